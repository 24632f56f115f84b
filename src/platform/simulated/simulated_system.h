// A system that records what the program asked for instead of doing it:
// reboots are counted, sleeps return at once and are logged, the clock and
// the memory size are whatever the test sets.
#pragma once
#include "platform/platform.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

class SimulatedSystem : public System {
public:
    bool RequestReboot() override;
    void Sleep(DWORD milliseconds) override;
    SYSTEMTIME LocalTime() override;
    ULONGLONG PhysicalMemoryBytes() override;
    EXECUTION_STATE SetExecutionState(EXECUTION_STATE flags) override;
    bool UefiFirmware() override { return uefi_; }

    int RebootRequests() const { return rebootRequests_; }
    // The next reboot requests are refused, as Windows may refuse them.
    void SetRebootRefused(bool refused) { rebootRefused_ = refused; }
    void SetUefiFirmware(bool uefi) { uefi_ = uefi; }
    std::vector<DWORD> Sleeps() const;
    void SetLocalTime(const SYSTEMTIME& time);
    void SetPhysicalMemoryBytes(ULONGLONG bytes) { memoryBytes_ = bytes; }
    EXECUTION_STATE LastExecutionState() const { return executionState_; }

private:
    std::atomic<int> rebootRequests_{0};
    std::atomic<bool> rebootRefused_{false};
    std::atomic<bool> uefi_{false};
    mutable std::mutex mutex_;
    std::vector<DWORD> sleeps_;
    bool fixedTime_ = false;
    SYSTEMTIME time_ = {};
    std::atomic<ULONGLONG> memoryBytes_{8ull << 30};
    std::atomic<EXECUTION_STATE> executionState_{0};
};

}  // namespace platform
