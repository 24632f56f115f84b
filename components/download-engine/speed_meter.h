// Transfer speed over the last two seconds. A transfer that received
// nothing during the last second reads 0, so a stalled server is visible
// to the caller at the next poll.
#pragma once
#include <cstdint>
#include <deque>

namespace down {

class SpeedMeter {
public:
    void Reset();
    // Called often (every 100 ms or so) with the running byte count.
    void Sample(uint64_t nowMs, uint64_t bytes);
    uint32_t BytesPerSecond() const { return speed_; }

private:
    struct Point {
        uint64_t ms;
        uint64_t bytes;
    };
    std::deque<Point> points_;
    uint64_t lastGrowthMs_ = 0;
    uint32_t speed_ = 0;
};

}  // namespace down
