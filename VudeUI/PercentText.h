#pragma once
// The text of a percent accessory: a fraction times 100 as a whole number
// followed by "%". Shared by the pill that draws it and the metrics that
// measure it, so both always agree.

#include <string>

/// 0.456 reads "45%", 0.29 "29%", 0.999 "99%", -0.29 "-29%". The product is
/// truncated toward zero after a nudge of a few ulps away from zero, so
/// fractions such as 0.29 (28.999999999999996 in binary) read as written.
/// NaN and infinities read "0%"; values beyond 64 bits saturate.
std::string percentText(double fraction);

/// The percentage a level bar shows after it: the level to the nearest whole
/// percent within 0...100, as the sound server and the desktop's own sliders
/// say it (a volume set to 30 % comes back as 0.29998779296875 and reads
/// "30%", a keyboard at 2 of 3 steps "67%"). NaN reads "0%".
std::string levelPercentText(double fraction);
