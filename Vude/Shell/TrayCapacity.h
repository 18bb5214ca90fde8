#pragma once
// How many items the tray keeps for the "Keep at most" setting, which is
// stored as a number: whole items (37.5 keeps 37), within the setting's range
// (a value written by hand beyond it keeps the nearest bound, so the tray
// never throws out every file it takes in), the default for no number at all.

#include "VudeKit/Numbers.h"
#include "VudeKit/SettingNumberRange.h"

#include <cstdint>

namespace TrayCapacity {

constexpr std::int64_t fromSetting(double trayMaxItems)
{
    return saturatingCast<std::int64_t>(SettingNumberRanges::trayMaxItems.clamped(trayMaxItems));
}

} // namespace TrayCapacity
