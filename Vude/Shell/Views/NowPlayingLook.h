#pragma once
// How the notch draws the now-playing item, as the Now Playing and Focus
// panes set it: the waveform's colours (the progress bar style, drawn as the
// pane's preview draws it), whether a new track's cover turns over to show
// itself, and, while Focus is on and the user asked for it, the Focus
// symbol standing where the waveform would. Plain values, decided once and
// painted by the ambient item and the pill.

#include "VudeKit/SettingEnums.h"
#include "VudeUI/Tokens.h"

#include <optional>
#include <string>

struct NowPlayingLook {
    MediaBarStyle barStyle = MediaBarStyle::monochrome;
    /// A new track's cover turns over; otherwise it simply replaces the
    /// old one.
    bool flipsArtwork = true;
    /// Set while Focus is on and replaces the waveform: the symbol drawn
    /// in its place.
    std::optional<std::string> focusSymbol;
    /// Drawn instead of a Focus symbol the symbol catalogue does not know.
    static constexpr const char* fallbackFocusSymbol = "moon.fill";

    /// "gradient, flips, focus moon.fill": for the developer trace.
    std::string description() const;

    bool operator==(const NowPlayingLook&) const = default;
};

/// The waveform's colours from its leading to its trailing edge; the same
/// twice for a solid fill.
struct WaveformFill {
    Vude::Color leading;
    Vude::Color trailing;

    /// What the pane's preview of `style` shows, taken from the artwork's
    /// colour where the style asks for it (none: no cover, or one not yet
    /// decoded, and the preview's sample colour stands in).
    static WaveformFill of(MediaBarStyle style, std::optional<Vude::Color> artwork);

    /// The sample colour the preview draws for the artwork's.
    static constexpr Vude::Color sampleArtwork{0x8A7F70};
    /// The preview's gradient end for it.
    static constexpr Vude::Color sampleArtworkLight{0xD8CFC0};
    /// The lightness (0...1) below which an artwork colour is lifted: a
    /// dark cover's colour would vanish on the black notch.
    static constexpr double minimumLightness = 0.45;
    /// How far the gradient's end goes from the artwork colour towards white.
    static constexpr double gradientLift = 0.62;

    /// `colour`, lifted towards white until it is at least `minimumLightness`.
    static Vude::Color legible(Vude::Color colour);
    /// `colour` moved `fraction` of the way to white.
    static Vude::Color towardsWhite(Vude::Color colour, double fraction);
    /// HSL lightness: the mean of the largest and smallest component.
    static double lightness(Vude::Color colour);

    bool isSolid() const { return leading == trailing; }
    bool operator==(const WaveformFill&) const = default;
};
