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

bool SimulatedSystem::InstalledMemoryBytes(ULONGLONG& bytes) {
    if (!installedGiven_) {
        bytes = memoryBytes_;
        return true;
    }
    if (installedBytes_ == 0) return false;
    bytes = installedBytes_;
    return true;
}

void SimulatedSystem::Configure(const sim::MachineFacts& facts) {
    if (facts.memoryBytes) memoryBytes_ = facts.memoryBytes;
    if (facts.installedMemory == sim::MachineFacts::kInstalledGiven) SetInstalledMemoryBytes(facts.installedMemoryBytes);
    if (facts.installedMemory == sim::MachineFacts::kInstalledFails) SetInstalledMemoryBytes(0);
    if (facts.firmware) firmware_ = static_cast<Firmware>(facts.firmware);
    if (facts.hasTime) SetLocalTime(facts.time);
    if (facts.windows32) windows32_ = true;
}

EXECUTION_STATE SimulatedSystem::SetExecutionState(EXECUTION_STATE flags) {
    return executionState_.exchange(flags);
}

}  // namespace platform
