#include "Vude/Bridge/NotificationPillSettings.h"

namespace {

// `pill` staying `duration`, without its title or its percentage when asked.
ActivityPayload restyled(const ActivityPayload& pill, Duration duration, bool hideTitle, bool hidePercentage)
{
    const bool percentage = pill.trailing().as<ActivityTrailing::Percent>() != nullptr;
    return ActivityPayload(pill.id(), pill.kind(), pill.priority(), pill.dedupeKey(), pill.leading(),
                           hideTitle ? std::optional<std::string>() : pill.title(), pill.subtitle(),
                           hidePercentage && percentage ? ActivityTrailing::none() : pill.trailing(), duration,
                           pill.interaction(), pill.createdAt());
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

NotificationPillSettings NotificationPillSettings::read(const SettingsStore& settings)
{
    return {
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
