#include "platform/simulated/simulated_system.h"

namespace platform {

bool SimulatedSystem::RequestReboot() {
    ++rebootRequests_;
    OutputDebugStringW(L"[simulated] reboot requested\n");
    return !rebootRefused_;
}

void SimulatedSystem::Sleep(DWORD milliseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    sleeps_.push_back(milliseconds);
}

std::vector<DWORD> SimulatedSystem::Sleeps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
}

void SimulatedSystem::SetLocalTime(const SYSTEMTIME& time) {
    std::lock_guard<std::mutex> lock(mutex_);
    time_ = time;
    fixedTime_ = true;
}

SYSTEMTIME SimulatedSystem::LocalTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (fixedTime_) return time_;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

ULONGLONG SimulatedSystem::PhysicalMemoryBytes() { return memoryBytes_; }

EXECUTION_STATE SimulatedSystem::SetExecutionState(EXECUTION_STATE flags) {
    return executionState_.exchange(flags);
}

}  // namespace platform
