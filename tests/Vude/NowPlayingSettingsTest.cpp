// What the Now Playing settings make of the item: when its player's window
// counts as in front; how the notch draws it: the waveform's colours for
// each progress bar style (as the pane's preview draws them), taken from the
// cover and kept legible on black; the look the settings and Focus give;
// and which face of a turning cover shows when.
#include "Vude/Bridge/NowPlayingSettings.h"
#include "Vude/Shell/Views/ArtworkFlip.h"
#include "Vude/Shell/Views/NowPlayingLook.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Vude::Color;

TEST(NowPlayingSettingsTest, ThePlayersWindowIsKnownByItsProcessOrItsApplication)
{
    NowPlayingState lollypop;
    lollypop.bundleIdentifier = "org.gnome.Lollypop";
    lollypop.processIdentifier = 4242;
    NowPlayingState vlc;
    vlc.bundleIdentifier = "vlc.desktop";
    NowPlayingState unnamed;
    unnamed.processIdentifier = 77;
    struct Row {
        const char* why;
        NowPlayingState player;
        ActiveWindowOwner window;
        bool inFront;
    } rows[] = {
        {"the same process", lollypop, {4242, {}}, true},
        {"another process of no known application", lollypop, {1, {}}, false},
        {"its application id", lollypop, {1, {"org.gnome.Lollypop"}}, true},
        {"its window class, in another letter case", lollypop, {std::nullopt, {"lollypop"}}, true},
        {"a class that only contains the name", lollypop, {std::nullopt, {"lollypop-helper"}}, false},
        {"an entry named with its file suffix", vlc, {std::nullopt, {"VLC"}}, true},
        {"another application", vlc, {std::nullopt, {"org.gnome.TextEditor", "gnome-text-editor"}}, false},
        {"a player without a name, by process only", unnamed, {77, {"x"}}, true},
        {"nothing to compare", unnamed, {std::nullopt, {"x"}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(NowPlayingSettings::isPlayerInFront(row.player, row.window), row.inFront);
    }

    NowPlayingSettings settings;
    const ActiveWindowOwner player{4242, {}};
    EXPECT_TRUE(settings.shows(lollypop, player)) << "by default it shows whatever is in front";
    settings.hideWhileSourceActive = true;
    EXPECT_FALSE(settings.shows(lollypop, player));
    EXPECT_TRUE(settings.shows(lollypop, std::nullopt)) << "no window is active";
    EXPECT_TRUE(settings.shows(lollypop, ActiveWindowOwner{1, {"firefox"}}));
    settings.enabled = false;
    EXPECT_FALSE(settings.shows(lollypop, std::nullopt)) << "switched off";
}

TEST(NowPlayingSettingsTest, TheWaveformTakesThePreviewsColoursFromTheCover)
{
    const Color cover{0xC8503C}; // a light enough red: kept as it is
    const Color dark{0x140A05};  // nearly black: lifted
    struct Row {
        const char* why;
        MediaBarStyle style;
        std::optional<Color> artwork;
        WaveformFill fill;
    } rows[] = {
        {"monochrome is the accent, whatever the cover", MediaBarStyle::monochrome, cover,
         {Vude::Accent::x500, Vude::Accent::x500}},
        {"monochrome without a cover", MediaBarStyle::monochrome, std::nullopt,
         {Vude::Accent::x500, Vude::Accent::x500}},
        {"artwork colour: the cover's, solid", MediaBarStyle::colored, cover, {cover, cover}},
        {"artwork colour without a cover: the preview's sample", MediaBarStyle::colored, std::nullopt,
         {Color{0x8A7F70}, Color{0x8A7F70}}},
        {"gradient without a cover: the preview's two colours", MediaBarStyle::gradient, std::nullopt,
         {Color{0x8A7F70}, Color{0xD8CFC0}}},
        {"gradient: from the cover's colour to it lightened", MediaBarStyle::gradient, cover,
         {cover, WaveformFill::towardsWhite(cover, WaveformFill::gradientLift)}},
        {"a dark cover's colour is lifted before use", MediaBarStyle::colored, dark,
         {WaveformFill::legible(dark), WaveformFill::legible(dark)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(WaveformFill::of(row.style, row.artwork), row.fill);
    }
    EXPECT_TRUE(WaveformFill::of(MediaBarStyle::colored, cover).isSolid());
    EXPECT_FALSE(WaveformFill::of(MediaBarStyle::gradient, cover).isSolid());
}

TEST(NowPlayingSettingsTest, ADarkColourIsLiftedJustEnoughToShowOnBlack)
{
    struct Row {
        const char* why;
        Color colour;
        Color legible;
    } rows[] = {
        {"black becomes a mid grey", Color{0x000000}, Color{0x737373}},
        {"light enough stays", Color{0xC8503C}, Color{0xC8503C}},
        {"white stays", Color{0xFFFFFF}, Color{0xFFFFFF}},
        {"a dark blue keeps its hue, lighter", Color{0x0A1440}, Color{0x616884}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const Color legible = WaveformFill::legible(row.colour);
        EXPECT_EQ(legible.hex(), row.legible.hex());
        EXPECT_GE(WaveformFill::lightness(legible), WaveformFill::minimumLightness - 0.005);
    }
    EXPECT_EQ(WaveformFill::towardsWhite(Color{0x000000}, 2).hex(), 0xFFFFFFu) << "at most white";
    EXPECT_EQ(WaveformFill::towardsWhite(Color{0x204060}, -1).hex(), 0x204060u) << "never darker";
}

NowPlayingSettings nowPlayingSettingsAfter(const std::function<void(SettingsStore&)>& change)
{
    SettingsStore store(std::make_shared<InMemoryUserDefaults>());
    change(store);
    return NowPlayingSettings::read(store);
}

TEST(NowPlayingSettingsTest, TheSettingsAndFocusGiveTheLook)
{
    const FocusModeState off;
    const FocusModeState on{.isActive = true, .modeName = "Reading", .symbol = "book.fill"};
    struct Row {
        const char* why;
        std::function<void(SettingsStore&)> change;
        FocusModeState focus;
        NowPlayingLook look;
    } rows[] = {
        {"defaults", [](SettingsStore&) {}, off, {MediaBarStyle::monochrome, true, std::nullopt}},
        {"defaults leave the waveform to Focus", [](SettingsStore&) {}, on,
         {MediaBarStyle::monochrome, true, std::nullopt}},
        {"the bar style", [](SettingsStore& s) { s.setNowPlayingBarStyle(MediaBarStyle::gradient); }, off,
         {MediaBarStyle::gradient, true, std::nullopt}},
        {"no flip", [](SettingsStore& s) { s.setNowPlayingDisableArtworkFlip(true); }, off,
         {MediaBarStyle::monochrome, false, std::nullopt}},
        {"Focus replaces the waveform while on, with its mode's symbol",
         [](SettingsStore& s) { s.setFocusReplaceWaveform(true); }, on,
         {MediaBarStyle::monochrome, true, "book.fill"}},
        {"and not while off", [](SettingsStore& s) { s.setFocusReplaceWaveform(true); }, off,
         {MediaBarStyle::monochrome, true, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(nowPlayingSettingsAfter(row.change).look(row.focus), row.look);
    }
    EXPECT_EQ((NowPlayingLook{MediaBarStyle::colored, false, "moon.fill"}).description(),
              "colored, no flip, focus moon.fill");
}

TEST(NowPlayingSettingsTest, ATurningCoverShowsItsOldFaceNarrowingThenItsNewFaceWidening)
{
    struct Row {
        double progress;
        bool old;
        double width;
    } rows[] = {
        {0, true, 1},         {0.25, true, 0.7071}, {0.49, true, 0.0314}, {0.5, false, 0},
        {0.75, false, 0.7071}, {1, false, 1},       {-1, true, 1},        {2, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.progress);
        const ArtworkFlip::Face face = ArtworkFlip::face(row.progress);
        EXPECT_EQ(face.old, row.old);
        EXPECT_NEAR(face.widthScale, row.width, 1e-4);
    }
}

} // namespace
