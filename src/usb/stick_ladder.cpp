/*
 * Turns a mode into the procedures to try, then takes them in order until one makes the stick,
 * collecting the failure reasons along the way.
 */
#include "usb/stick_ladder.h"

std::vector<StickMode> StickRungs(StickMode mode) {
    if (mode != StickMode::kAuto) return {mode};
    return {StickMode::kTwoPartition, StickMode::kOnePartition, StickMode::kImageWriter};
}

StickClimb ClimbStickLadder(const std::vector<StickMode>& rungs, const std::function<StickResult(StickMode)>& take,
                            const std::function<bool()>& stopped) {
    StickClimb climb;
    for (size_t rung = 0; rung < rungs.size(); ++rung) {
        // Every rung before this one failed.
        if (rung > 0 && stopped && stopped()) break;
        climb.result = take(rungs[rung]);
        if (climb.result.Succeeded()) break;
        // Only back-to-back repeats are dropped: reasons A, A, B are kept as A, B, but A, B, A
        // keeps all three.
        if (climb.reasons.empty() || climb.reasons.back() != climb.result.reason)
            climb.reasons.push_back(climb.result.reason);
    }
    return climb;
}
