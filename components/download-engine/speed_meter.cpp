/*
 * Keeps a running byte count's samples from the last two seconds and turns the oldest and newest
 * into a rate. Trimming keeps at least two points, so a slow poller still has a span to divide by.
 */
#include "speed_meter.h"

namespace down {

namespace {
constexpr uint64_t kWindowMs = 2000;
constexpr uint64_t kIdleMs = 1000;
}  // namespace

void SpeedMeter::Reset() {
    points_.clear();
    lastGrowthMs_ = 0;
    speed_ = 0;
}

void SpeedMeter::Sample(uint64_t nowMs, uint64_t bytes) {
    if (points_.empty() || bytes > points_.back().bytes) lastGrowthMs_ = nowMs;
    points_.push_back(Point{nowMs, bytes});
    while (points_.size() > 2 && nowMs - points_.front().ms > kWindowMs) points_.pop_front();
    const Point& first = points_.front();
    uint64_t span = nowMs - first.ms;
    // A count that has not grown for a second, or has fallen below the oldest point, reads 0.
    // Otherwise 50000 bytes over a span of 1000 ms gives 50000 * 1000 / 1000 = 50000 bytes per
    // second; a zero span keeps the previous speed.
    if (nowMs - lastGrowthMs_ >= kIdleMs || bytes < first.bytes) {
        speed_ = 0;
        return;
    }
    if (span == 0) return;
    uint64_t rate = (bytes - first.bytes) * 1000 / span;
    speed_ = rate > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
}

}  // namespace down
