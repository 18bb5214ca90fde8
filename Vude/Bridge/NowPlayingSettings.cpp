#include "Vude/Bridge/NowPlayingSettings.h"

#include <algorithm>
#include <string_view>

namespace {

std::string asciiLowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// "org.gnome.lollypop" → "lollypop".
std::string_view lastPart(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

} // namespace

NowPlayingSettings NowPlayingSettings::read(const SettingsStore& settings)
{
    return {
        .enabled = settings.nowPlayingEnabled(),
        .idleStay = durationFromSeconds(settings.nowPlayingIdleDuration()),
        .peekOnChange = settings.nowPlayingPeekOnChange(),
        .hideWhileSourceActive = settings.nowPlayingHideWhileSourceActive(),
        .disableArtworkFlip = settings.nowPlayingDisableArtworkFlip(),
        .barStyle = settings.nowPlayingBarStyle(),
        .focusReplacesWaveform = settings.focusReplaceWaveform(),
    };
}

NowPlayingLook NowPlayingSettings::look(const FocusModeState& focus) const
{
    NowPlayingLook look{.barStyle = barStyle, .flipsArtwork = !disableArtworkFlip, .focusSymbol = std::nullopt};
    if (focusReplacesWaveform && focus.isActive)
        look.focusSymbol = focus.symbol;
    return look;
}

bool NowPlayingSettings::shows(const NowPlayingState& player, const std::optional<ActiveWindowOwner>& active) const
{
    if (!enabled)
        return false;
    return !hideWhileSourceActive || !active || !isPlayerInFront(player, *active);
}

bool NowPlayingSettings::isPlayerInFront(const NowPlayingState& player, const ActiveWindowOwner& active)
{
    if (player.processIdentifier && active.processIdentifier && *player.processIdentifier == *active.processIdentifier)
        return true;
    if (!player.bundleIdentifier)
        return false;
    std::string entry = asciiLowercase(*player.bundleIdentifier);
    if (entry.ends_with(".desktop"))
        entry.resize(entry.size() - std::string_view(".desktop").size());
    const std::string_view shortName = lastPart(entry);
    if (shortName.empty())
        return false;
    return std::any_of(active.applicationIds.begin(), active.applicationIds.end(), [&](const std::string& id) {
        return lastPart(asciiLowercase(id)) == shortName;
    });
}
