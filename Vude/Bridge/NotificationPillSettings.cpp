#include "Vude/Bridge/NotificationPillSettings.h"

namespace {

// `pill` staying `duration`, without its title or its percentage when asked,
// its level bar drawn with `look` when one is given.
ActivityPayload restyled(const ActivityPayload& pill, Duration duration, bool hideTitle, bool hidePercentage,
                         const std::optional<BarLook>& look = std::nullopt)
{
    ActivityTrailing trailing = pill.trailing();
    if (hidePercentage && trailing.as<ActivityTrailing::Percent>())
        trailing = ActivityTrailing::none();
    if (const auto* bar = trailing.as<ActivityTrailing::Bar>(); bar && look)
        trailing = ActivityTrailing::bar(bar->fraction, *look);
    return ActivityPayload(pill.id(), pill.kind(), pill.priority(), pill.dedupeKey(), pill.leading(),
                           hideTitle ? std::optional<std::string>() : pill.title(), pill.subtitle(), trailing,
                           duration, pill.interaction(), pill.createdAt());
}

ActivityPayload restyledHUD(const ActivityPayload& pill, const NotificationPillSettings::HUD& hud)
{
    return restyled(pill, hud.duration, hud.hideLabel, false, hud.look);
}

} // namespace

bool NotificationPillSettings::Battery::shows(const BatteryEvent& event) const
{
    if (!enabled)
        return false;
    if (event.as<BatteryEvent::LowBattery>())
        return warnLow;
    if (event.as<BatteryEvent::LowPowerMode>())
        return notifyLowPowerMode;
    return true;
}

bool NotificationPillSettings::Connectivity::shows(const BluetoothEvent& event) const
{
    if (!enabled)
        return false;
    return event.kind() != BluetoothEvent::Kind::lowBattery || warnLow;
}

bool NotificationPillSettings::shows(ActivityKind kind) const
{
    switch (kind) {
    case ActivityKind::sound:
        return sound.shows();
    case ActivityKind::display:
    case ActivityKind::keyboardBacklight:
        return display.shows();
    case ActivityKind::battery:
        return battery.enabled;
    case ActivityKind::connectivity:
        return connectivity.enabled;
    case ActivityKind::focus:
        return focus.shows();
    default:
        return true;
    }
}

NotificationPillSettings NotificationPillSettings::read(const SettingsStore& settings)
{
    return {
        .sound = {.enabled = settings.soundEnabled(),
                  .duration = durationFromSeconds(settings.soundDuration()),
                  .hideLabel = settings.soundHideLabel(),
                  .look = {.style = settings.soundBarStyle(),
                           .speed = settings.soundSpeed(),
                           .showsPercentage = settings.soundShowPercentage()}},
        .display = {.enabled = settings.displayEnabled(),
                    .duration = durationFromSeconds(settings.displayDuration()),
                    .look = {.style = settings.displayBarStyle(),
                             .speed = settings.displaySpeed(),
                             .showsPercentage = settings.displayShowPercentage()}},
        .battery = {.enabled = settings.batteryEnabled(),
                    .duration = durationFromSeconds(settings.batteryDuration()),
                    .hidePercentage = settings.batteryHidePercentage(),
                    .warnLow = settings.batteryWarnLow(),
                    .lowThreshold = settings.batteryLowThreshold() / 100,
                    .notifyLowPowerMode = settings.batteryNotifyLowPowerMode()},
        .connectivity = {.enabled = settings.connectivityEnabled(),
                         .duration = durationFromSeconds(settings.connectivityDuration()),
                         .warnLow = settings.connectivityWarnLow(),
                         .lowThreshold = settings.connectivityLowThreshold() / 100},
        .focus = {.enabled = settings.focusEnabled(),
                  .duration = durationFromSeconds(settings.focusDuration()),
                  .hideLabel = settings.focusHideLabel()},
    };
}

ActivityPayload NotificationPillSettings::styled(const ActivityPayload& pill) const
{
    switch (pill.kind()) {
    case ActivityKind::sound:
        return restyledHUD(pill, sound);
    case ActivityKind::display:
    case ActivityKind::keyboardBacklight:
        return restyledHUD(pill, display);
    case ActivityKind::battery:
        return restyled(pill, battery.duration, false, battery.hidePercentage);
    case ActivityKind::connectivity:
        return restyled(pill, connectivity.duration, false, false);
    case ActivityKind::focus:
        return restyled(pill, focus.duration, focus.hideLabel, false);
    default:
        return pill;
    }
}
