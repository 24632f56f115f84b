// Automatic mode's ladder: the two-partition layout, then the single
// partition, then the image writer; the first that makes the stick ends the
// climb. Every other mode is a ladder of one rung. The make job climbs it
// rung by rung and names every failure; `vevore-cli stick-plan` climbs it
// through the stick procedures.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "usb/stick_job.h"

// The procedures `mode` tries, in order.
std::vector<StickMode> StickRungs(StickMode mode);

// Where a climb ended: the result of the last rung taken, and the reasons of
// the rungs that failed in order (a reason the next rung repeats is named
// once). A climb that took no rung failed without a reason.
struct StickClimb {
    StickResult result = StickResult::Failure(L"");
    std::vector<std::wstring> reasons;
};

// Takes the rungs in order until one succeeds. After a rung that failed,
// `stopped` is asked (the program is closing, the gate has tripped): a
// stopped climb takes no further rung.
StickClimb ClimbStickLadder(const std::vector<StickMode>& rungs, const std::function<StickResult(StickMode)>& take,
                            const std::function<bool()>& stopped);
