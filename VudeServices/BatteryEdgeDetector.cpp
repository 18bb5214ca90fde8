#include "VudeServices/BatteryEdgeDetector.h"

void BatteryEdgeDetector::begin(const BatteryState& state, bool hasBattery)
{
    m_previous = state;
    m_previousIsReading = hasBattery;
}

void BatteryEdgeDetector::setLowBatteryThreshold(double threshold)
{
    if (threshold == m_lowBatteryThreshold)
        return;
    m_lowBatteryThreshold = threshold;
    // A slider dragged across the level now must not raise a pill at every
    // step: the state now decides the latch, and only a later crossing warns.
    if (m_previous && m_previousIsReading)
        m_lowBatteryLatched = !m_previous->isPluggedIn && m_previous->percentage <= threshold;
}

std::vector<BatteryEvent> BatteryEdgeDetector::poll(const std::optional<BatteryState>& reading)
{
    if (!reading)
        return {};
    BatteryState state = *reading;
    if (m_previous)
        state.lowPowerMode = m_previous->lowPowerMode;
    if (!m_previous || !m_previousIsReading) {
        m_previous = state;
        m_previousIsReading = true;
        return {};
    }

    std::vector<BatteryEvent> events;
    const BatteryState& previous = *m_previous;
    if (state.isPluggedIn != previous.isPluggedIn)
        events.push_back(state.isPluggedIn ? BatteryEvent::pluggedIn(state.percentage)
                                           : BatteryEvent::unplugged(state.percentage));
    if (state.isCharged && !previous.isCharged)
        events.push_back(BatteryEvent::charged());
    if (!state.isPluggedIn && state.percentage <= m_lowBatteryThreshold && !m_lowBatteryLatched) {
        m_lowBatteryLatched = true;
        events.push_back(BatteryEvent::lowBattery(state.percentage));
    } else if (state.isPluggedIn || state.percentage > m_lowBatteryThreshold + hysteresis) {
        m_lowBatteryLatched = false;
    }
    m_previous = state;
    return events;
}

std::optional<BatteryEvent> BatteryEdgeDetector::lowPowerModeChanged(bool enabled)
{
    if (m_previous) {
        if (m_previous->lowPowerMode == enabled)
            return std::nullopt;
        m_previous->lowPowerMode = enabled;
    }
    return BatteryEvent::lowPowerMode(enabled);
}
