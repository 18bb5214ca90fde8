#pragma once
// Which animation a change of the notch's state moves on. Into the open Desk
// the open spring, otherwise the close spring; but a level HUD's pill (the
// volume, the brightness: a pill whose accessory is a level bar) comes,
// changes and goes at the speed its pane sets (Vude::Motion::hud). With
// reduced motion every animation becomes the short ease, except a change
// that shows at once, which has no motion to reduce. A plain value the
// view model asks at each change.

#include "Vude/Shell/NotchSizing.h"
#include "VudeKit/NotchState.h"
#include "VudeUI/Tokens.h"

#include <optional>

struct NotchMotion {
    /// The HUD speed of `state`'s pill; none when it shows no level bar.
    static std::optional<HUDSpeed> hudSpeed(const NotchState& state);
    /// The animation of the change from `from` to `to`.
    static Vude::Animation forChange(const NotchState& from, const NotchState& to, bool reduceMotion);
    /// How long a window shrinking towards `to` on `animation` waits: until
    /// the animation has had its time (a smooth HUD's is longer than the
    /// close spring's), never less than the notch's own delay.
    static Duration shrinkDelay(const NotchState& to, const Vude::Animation& animation);
};
