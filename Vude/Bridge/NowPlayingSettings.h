#pragma once
// What the Now Playing pane (and the Focus pane's waveform switch) make of
// the now-playing item: whether it shows at all (it may keep out of the way
// while the player's own window is active), how long it stays once playback
// goes idle, whether a new track peeks, and how the notch draws it
// (NowPlayingLook). Read from the settings whenever a state arrives or a
// setting changes, so a change counts at once: switched off, the item
// standing goes too; a new look restyles the item showing. Plain values;
// the bridge carries out what they say.

#include "Platform/Desktop/ActiveWindowWatch.h"
#include "VudeKit/Date.h"
#include "VudeKit/SettingsStore.h"
#include "VudeServices/FocusModeState.h"
#include "VudeServices/NowPlayingState.h"
#include "Vude/Shell/Views/NowPlayingLook.h"

struct NowPlayingSettings {
    /// The activity at all: the ambient item and the new-track pill.
    bool enabled = true;
    /// How long the ambient item stays once nothing plays any more.
    Duration idleStay = std::chrono::seconds(3);
    /// A new track raises its own pill; otherwise the ambient item only
    /// changes its face.
    bool peekOnChange = true;
    /// Nothing shows while the playing player's window is the active one.
    bool hideWhileSourceActive = false;
    bool disableArtworkFlip = false;
    MediaBarStyle barStyle = MediaBarStyle::monochrome;
    /// While Focus is on, its symbol stands where the waveform would.
    bool focusReplacesWaveform = false;

    /// The settings as the store reads them now.
    static NowPlayingSettings read(const SettingsStore& settings);

    /// How the notch draws the item with Focus as `focus` stands.
    NowPlayingLook look(const FocusModeState& focus) const;

    /// Whether the item of `player` shows while `active` owns the active
    /// window (none: no window is active, or the desktop does not say).
    bool shows(const NowPlayingState& player, const std::optional<ActiveWindowOwner>& active) const;

    /// Whether the active window is the player's: the same process, or an
    /// application id (in any letter case) that is the player's desktop
    /// entry or its last part ("org.gnome.Lollypop" and "Lollypop" alike).
    static bool isPlayerInFront(const NowPlayingState& player, const ActiveWindowOwner& active);
};
