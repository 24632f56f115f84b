// A system that records what the program asked for instead of doing it:
// reboots are counted, sleeps return at once and are logged, the clock and
// the memory size and the firmware are whatever the test or the machine
// description sets.
#pragma once
#include "platform/platform.h"
#include "platform/simulated/machine_description.h"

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
    bool InstalledMemoryBytes(ULONGLONG& bytes) override;
    Firmware FirmwareType() override { return firmware_; }
    EXECUTION_STATE SetExecutionState(EXECUTION_STATE flags) override;
    bool UefiFirmware() override { return uefi_; }
    // The attributes, then what a test planted there. Wine keeps no owner
    // and makes no reparse point, so a planted folder carries its standing
    // in a marker file that moves with it when it is renamed.
    FolderStanding InspectOwnFolder(const std::wstring& path) override;
    // Makes a folder at `path` that counts as a junction (kLink) or as
    // owned by someone else (kForeign).
    static bool PlantFolder(const std::wstring& path, FolderStanding standing);
    bool Windows32Bit() override { return windows32_; }

    // Takes the memory, firmware and clock a description gives.
    void Configure(const sim::MachineFacts& facts);

    int RebootRequests() const { return rebootRequests_; }
    // The next reboot requests are refused, as Windows may refuse them.
    void SetRebootRefused(bool refused) { rebootRefused_ = refused; }
    void SetUefiFirmware(bool uefi) { uefi_ = uefi; }
    void SetWindows32Bit(bool windows32) { windows32_ = windows32; }
    std::vector<DWORD> Sleeps() const;
    void SetLocalTime(const SYSTEMTIME& time);
    void SetPhysicalMemoryBytes(ULONGLONG bytes) { memoryBytes_ = bytes; }
    // Zero: the function that reports installed memory fails.
    void SetInstalledMemoryBytes(ULONGLONG bytes) {
        installedBytes_ = bytes;
        installedGiven_ = true;
    }
    void SetFirmware(Firmware firmware) { firmware_ = firmware; }
    EXECUTION_STATE LastExecutionState() const { return executionState_; }

private:
    std::atomic<int> rebootRequests_{0};
    std::atomic<bool> rebootRefused_{false};
    std::atomic<bool> uefi_{false};
    std::atomic<bool> windows32_{false};
    mutable std::mutex mutex_;
    std::vector<DWORD> sleeps_;
    bool fixedTime_ = false;
    SYSTEMTIME time_ = {};
    std::atomic<ULONGLONG> memoryBytes_{8ull << 30};
    // Without a value of its own the installed memory is the total.
    std::atomic<bool> installedGiven_{false};
    std::atomic<ULONGLONG> installedBytes_{0};
    std::atomic<Firmware> firmware_{Firmware::kBios};
    std::atomic<EXECUTION_STATE> executionState_{0};
};

}  // namespace platform
