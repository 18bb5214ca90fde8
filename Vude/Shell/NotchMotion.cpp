#include "Vude/Shell/NotchMotion.h"

#include <algorithm>

std::optional<HUDSpeed> NotchMotion::hudSpeed(const NotchState& state)
{
    const ActivityPayload* payload = state.payload();
    if (!payload)
        return std::nullopt;
    if (const auto* bar = payload->trailing().as<ActivityTrailing::Bar>())
        return bar->look.speed;
    return std::nullopt;
}

Vude::Animation NotchMotion::forChange(const NotchState& from, const NotchState& to, bool reduceMotion)
{
    Vude::Animation animation = to.isOpen() ? Vude::Motion::open : Vude::Motion::close;
    std::optional<HUDSpeed> speed = hudSpeed(to);
    // A HUD pill leaves at its own speed; a pill that comes comes at its
    // own, whatever stood before.
    const bool leaving = to.kind() == NotchState::Kind::closed || to.kind() == NotchState::Kind::hidden;
    if (!speed && leaving)
        speed = hudSpeed(from);
    if (speed && !to.isOpen())
        animation = Vude::Motion::hud(Vude::hudSpeed(*speed));
    if (animation.isInstant())
        return animation;
    return Vude::Motion::respectingReduceMotion(animation, reduceMotion);
}

Duration NotchMotion::shrinkDelay(const NotchState& to, const Vude::Animation& animation)
{
    const Duration own = animation.curve == Vude::Animation::Curve::spring ? animation.response : animation.duration;
    return std::max(NotchSizing::shrinkDelayTo(to), own);
}
