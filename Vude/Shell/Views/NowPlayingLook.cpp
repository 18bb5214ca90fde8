#include "Vude/Shell/Views/NowPlayingLook.h"

#include <algorithm>
#include <cmath>

std::string NowPlayingLook::description() const
{
    std::string text = std::string(rawValue(barStyle)) + (flipsArtwork ? ", flips" : ", no flip");
    if (focusSymbol)
        text += ", focus " + *focusSymbol;
    return text;
}

double WaveformFill::lightness(Vude::Color colour)
{
    const double high = std::max({colour.red(), colour.green(), colour.blue()});
    const double low = std::min({colour.red(), colour.green(), colour.blue()});
    return (high + low) / 2;
}

Vude::Color WaveformFill::towardsWhite(Vude::Color colour, double fraction)
{
    const double t = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    const auto move = [t](int component) {
        return static_cast<std::uint32_t>(std::lround(component + (255 - component) * t));
    };
    return Vude::Color((move(colour.red255()) << 16) | (move(colour.green255()) << 8) | move(colour.blue255()));
}

Vude::Color WaveformFill::legible(Vude::Color colour)
{
    // Moving towards white raises the lightness linearly: L + (1 − L)·t.
    const double current = lightness(colour);
    if (current >= minimumLightness)
        return Vude::Color(colour.hex());
    return towardsWhite(colour, (minimumLightness - current) / (1 - current));
}

WaveformFill WaveformFill::of(MediaBarStyle style, std::optional<Vude::Color> artwork)
{
    switch (style) {
    case MediaBarStyle::monochrome:
        return {Vude::Accent::x500, Vude::Accent::x500};
    case MediaBarStyle::colored: {
        const Vude::Color colour = artwork ? legible(*artwork) : sampleArtwork;
        return {colour, colour};
    }
    case MediaBarStyle::gradient:
        if (!artwork)
            return {sampleArtwork, sampleArtworkLight};
        return {legible(*artwork), towardsWhite(legible(*artwork), gradientLift)};
    }
    return {Vude::Accent::x500, Vude::Accent::x500};
}
