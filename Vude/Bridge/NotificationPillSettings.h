#pragma once
// What the Sound, Display, Battery, Connectivity and Focus panes make of
// their activities' pills: whether an event raises one, how long it stays,
// what it leaves out and how its level bar looks and moves, read from the
// settings at the moment a pill is built (so a change counts for the next
// pill) and applied again to the pills still standing when the settings
// change (a hidden percentage or label, a bar's style, go at once).
// Plain values; the bridge reads them and carries out what they say.
//
// An activity switched off raises none of its pills, its warnings included.
// Every pill of an activity stays the duration its pane sets. The Display
// pane's settings serve the keyboard backlight's pill too: both are the
// brightness HUD. The low-battery thresholds are the services' business
// (they decide what a crossing is): here they are only read, as fractions.

#include "VudeKit/ActivityModels.h"
#include "VudeKit/Date.h"
#include "VudeKit/SettingsStore.h"
#include "VudeServices/BatteryState.h"
#include "VudeServices/BluetoothEvent.h"

struct NotificationPillSettings {
    /// A level HUD: the volume, or the display and keyboard brightness.
    struct HUD {
        bool enabled = true;
        Duration duration = std::chrono::milliseconds(1500);
        /// The device's name goes; the symbol and the bar stay.
        bool hideLabel = false;
        /// The bar's look: its style, its speed and the percentage after it.
        BarLook look = {};

        bool shows() const { return enabled; }
    };

    struct Battery {
        bool enabled = true;
        Duration duration = std::chrono::seconds(5);
        bool hidePercentage = false;
        bool warnLow = true;
        /// 0...1.
        double lowThreshold = 0.2;
        bool notifyLowPowerMode = true;

        /// Whether the event raises a pill: none while the activity is off,
        /// no warning while warnings are off, no power-saver pill while
        /// those are off.
        bool shows(const BatteryEvent& event) const;
    };

    struct Connectivity {
        bool enabled = true;
        Duration duration = std::chrono::seconds(5);
        bool warnLow = true;
        /// 0...1.
        double lowThreshold = 0.2;

        bool shows(const BluetoothEvent& event) const;
    };

    struct Focus {
        bool enabled = true;
        Duration duration = std::chrono::seconds(5);
        /// The mode's name goes; "On" or "Off" stays.
        bool hideLabel = false;

        bool shows() const { return enabled; }
    };

    HUD sound;
    /// The display's and the keyboard backlight's. The display's own "hide
    /// label" setting has no control, so its pills always keep their label.
    HUD display = {.look = {.style = BarStyle::glow}};
    Battery battery;
    Connectivity connectivity;
    Focus focus;

    /// Whether the activity of `kind` shows its pills at all; true for the
    /// kinds these panes do not switch.
    bool shows(ActivityKind kind) const;

    /// The settings as the store reads them now (within their ranges).
    static NotificationPillSettings read(const SettingsStore& settings);

    /// `pill` as these settings show it: its stay, and without what they
    /// hide. Pills of other kinds come back unchanged.
    ActivityPayload styled(const ActivityPayload& pill) const;
};
