// Which animation each change of the notch moves on: the HUD speed for the
// volume and brightness pills coming, changing and going, the open and
// close springs for everything else, and how long a shrinking window waits.
#include "Vude/Shell/NotchMotion.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using A = Vude::Animation;

ActivityPayload motionPill(ActivityKind kind, ActivityTrailing trailing)
{
    return ActivityPayload(Uuid::random(), kind, ActivityPriority::interrupt, std::nullopt,
                           ActivityGlyph::symbol("speaker.wave.2.fill"), "Speakers", std::nullopt,
                           std::move(trailing), 1500ms, std::nullopt, kReferenceDate);
}

NotchState volumeState(HUDSpeed speed, double level = 0.5)
{
    return NotchState::activity(motionPill(ActivityKind::sound, ActivityTrailing::bar(level, {.speed = speed})));
}

NotchState batteryState()
{
    return NotchState::activity(motionPill(ActivityKind::battery, ActivityTrailing::percent(0.8)));
}

TEST(NotchMotionTest, HUDPillsMoveAtTheirPanesSpeed)
{
    const A smooth = A::spring(500ms, 0.85);
    const A fast = A::spring(280ms, 0.85);
    const A instant = A::linear(0ms);
    const auto expanded = NotchState::activityExpanded(
        motionPill(ActivityKind::display, ActivityTrailing::bar(0.5, {.speed = HUDSpeed::smooth})));
    struct Row {
        const char* why;
        NotchState from;
        NotchState to;
        bool reduceMotion;
        A expected;
    } rows[] = {
        {"a volume pill comes at its speed", NotchState::closed(), volumeState(HUDSpeed::smooth), false, smooth},
        {"the fast speed", NotchState::closed(), volumeState(HUDSpeed::fast), false, fast},
        {"the instant speed shows at once", NotchState::closed(), volumeState(HUDSpeed::instant), false, instant},
        {"a new level glides at its speed", volumeState(HUDSpeed::smooth), volumeState(HUDSpeed::smooth, 0.75), false,
         smooth},
        {"the peek of a brightness pill", volumeState(HUDSpeed::smooth), expanded, false, smooth},
        {"it leaves at its speed", volumeState(HUDSpeed::smooth), NotchState::closed(), false, smooth},
        {"hidden at once", volumeState(HUDSpeed::instant), NotchState::hidden(), false, instant},
        {"another pill comes on the close spring", NotchState::closed(), batteryState(), false, Vude::Motion::close},
        {"also after a HUD pill", volumeState(HUDSpeed::instant), batteryState(), false, Vude::Motion::close},
        {"a HUD pill coming after another comes at its own", batteryState(), volumeState(HUDSpeed::smooth), false, smooth},
        {"another pill leaves on the close spring", batteryState(), NotchState::closed(), false, Vude::Motion::close},
        {"the Desk opens on its spring, whatever showed", volumeState(HUDSpeed::instant), NotchState::open(RiziDar::ravo),
         false, Vude::Motion::open},
        {"a drag is no leaving", volumeState(HUDSpeed::smooth), NotchState::dropTarget(), false, Vude::Motion::close},
        {"reduced motion: the short ease", NotchState::closed(), volumeState(HUDSpeed::smooth), true,
         Vude::Motion::reducedMotion},
        {"reduced motion leaves an instant change instant", NotchState::closed(), volumeState(HUDSpeed::instant), true,
         instant},
        {"reduced motion for the Desk", NotchState::closed(), NotchState::open(RiziDar::ravo), true,
         Vude::Motion::reducedMotion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(NotchMotion::forChange(row.from, row.to, row.reduceMotion), row.expected);
    }
}

// A window that shrinks waits until the surface is done moving: a smooth
// HUD takes longer than the close spring, a quicker one never shortens the
// notch's own wait.
TEST(NotchMotionTest, AShrinkingWindowWaitsForTheAnimation)
{
    struct Row {
        const char* why;
        NotchState to;
        A animation;
        Duration expected;
    } rows[] = {
        {"the close spring", NotchState::closed(), Vude::Motion::close, 340ms},
        {"into the open Desk", NotchState::open(RiziDar::tray), Vude::Motion::open, 420ms},
        {"a smooth HUD", NotchState::closed(), A::spring(500ms, 0.85), 500ms},
        {"a fast HUD: the notch's wait", NotchState::closed(), A::spring(280ms, 0.85), 340ms},
        {"an instant one: the notch's wait", volumeState(HUDSpeed::instant), A::linear(0ms), 340ms},
        {"the short ease", NotchState::closed(), Vude::Motion::reducedMotion, 340ms},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(NotchMotion::shrinkDelay(row.to, row.animation), row.expected);
    }
}

} // namespace
