/*
 * Records the system requests a test inspects instead of carrying them out, and answers clock,
 * memory and firmware queries from values that a test or a machine description sets. Counters,
 * flags and memory sizes are atomics, while the sleep log and the fixed clock share one mutex. A
 * folder's standing is read from its attributes first, then from the one-digit marker file that
 * PlantFolder writes.
 */
#include "platform/simulated/simulated_system.h"

#include "base/file_utils.h"
#include "base/text_store.h"
#include "platform/own_folder.h"

namespace platform {

// Every request is counted, refused or not, so a test sees each attempt; the result only reports
// whether refusal was set.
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
    // Once SetLocalTime has run, every call returns that same moment; before that, the real local
    // time.
    if (fixedTime_) return time_;
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

ULONGLONG SimulatedSystem::PhysicalMemoryBytes() { return memoryBytes_; }

// Without SetInstalledMemoryBytes the installed size is the total memory; a given zero makes the
// call fail, which Configure uses for kInstalledFails.
bool SimulatedSystem::InstalledMemoryBytes(ULONGLONG& bytes) {
    if (!installedGiven_) {
        bytes = memoryBytes_;
        return true;
    }
    if (installedBytes_ == 0) return false;
    bytes = installedBytes_;
    return true;
}

// Zero or absent facts leave the current values, so a description overrides only what it names.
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

namespace platform {

namespace {

std::wstring MarkerOf(const std::wstring& folder) { return folder + L"\\" + GetText(lit::kSimFolderStanding); }

}  // namespace

FolderStanding SimulatedSystem::InspectOwnFolder(const std::wstring& path) {
    const FolderStanding standing = StandingFromAttributes(path);
    if (standing != FolderStanding::kOurs) return standing;
    HANDLE marker = CreateFileW(MarkerOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (marker == INVALID_HANDLE_VALUE) return standing;
    char digit = 0;
    DWORD read = 0;
    // Only a single digit 2 or 3 counts; an empty, unreadable or other marker keeps the standing
    // the attributes gave.
    const bool known = ReadFile(marker, &digit, 1, &read, nullptr) && read == 1 && (digit == '2' || digit == '3');
    CloseHandle(marker);
    return known ? static_cast<FolderStanding>(digit - '0') : standing;
}

bool SimulatedSystem::PlantFolder(const std::wstring& path, FolderStanding standing) {
    if (!CreateFolderTree(path)) return false;
    // The standing is written as its numeric value in one ASCII digit, the form InspectOwnFolder
    // reads back.
    return WriteWholeFile(MarkerOf(path), std::string(1, static_cast<char>('0' + static_cast<int>(standing))));
}

}  // namespace platform
