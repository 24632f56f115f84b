// The one disk a tool works on, opened for writing only after the gate has
// passed it: a USB disk that holds none of the places the system lives on
// (the tools check this on their own, whatever the program checked before).
#pragma once
#include "common/tool_runtime.h"
#include "core/mbr_layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class StickDisk {
public:
    explicit StickDisk(ToolContext& context) : context_(context) {}
    ~StickDisk();
    StickDisk(const StickDisk&) = delete;
    StickDisk& operator=(const StickDisk&) = delete;

    // 0, or the exit code: disk not found, refused.
    int Open(int diskNumber);
    HANDLE Handle() const { return disk_; }
    int Number() const { return number_; }
    uint64_t SizeBytes() const { return sizeBytes_; }

    // Locks and dismounts every lettered volume of the disk until released;
    // 0 or kExitInUse.
    int LockVolumes();
    // Open, then LockVolumes.
    int OpenLocked(int diskNumber);
    void ReleaseVolumes();

    // The four primary entries and the PARTITION_STYLE; a disk without an
    // MBR table reads as empty.
    bool ReadTable(core::mbr::Table& table, DWORD& signature, int& style);
    // Writes the entries and has the system read them again.
    bool WriteTable(const core::mbr::Table& table, DWORD signature);
    // The drive letter of the partition that starts at `offset`; a volume
    // the system left without one gets the next free letter.
    bool LetterOf(uint64_t offset, std::wstring& letter);

private:
    bool PartitionNumberAt(uint64_t offset, DWORD& number);
    bool FindLetter(DWORD partition, std::wstring& letter);
    std::wstring NextFreeLetter();

    ToolContext& context_;
    HANDLE disk_ = INVALID_HANDLE_VALUE;
    int number_ = -1;
    uint64_t sizeBytes_ = 0;
    std::vector<HANDLE> locked_;
};

}  // namespace tools
