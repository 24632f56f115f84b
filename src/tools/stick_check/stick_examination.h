// The stick check's reading of one disk, read only (the disk is opened for
// reading and nothing is ever written): sector 0, the boot files on the
// active partition under its letter, the check record's files, the image
// each entry of its boot stores starts, and the hidden area with a digest
// of every file in it.
#pragma once
#include "common/tool_runtime.h"
#include "core/stick_check.h"

#include <functional>
#include <string>
#include <vector>

namespace check {

class StickExamination {
public:
    using Progress = std::function<void(const std::wstring& text)>;

    StickExamination(tools::ToolContext& context, const core::stickcheck::Command& command);
    ~StickExamination();
    StickExamination(const StickExamination&) = delete;
    StickExamination& operator=(const StickExamination&) = delete;

    // The findings; `progress` hears what is being read.
    core::stickcheck::Report Run(const Progress& progress);
    // "SanDisk Cruzer Blade，7.5 GB，磁盘 2" once Run has opened the disk.
    const std::wstring& Title() const { return title_; }

private:
    bool OpenDisk(core::stickcheck::Report& report);
    std::wstring LetterOfPartition(uint64_t offset);
    void CheckBootFiles(const core::mbr::Entry& boot, core::stickcheck::Report& report, const Progress& progress);
    // The lines of every check record in `folder`; false when it has none.
    static bool ReadRecordLines(const std::wstring& folder, std::vector<core::stickcheck::RecordLine>& lines);
    void CheckRecordFiles(const std::wstring& folder, const std::vector<core::stickcheck::RecordLine>& lines,
                          core::stickcheck::Report& report, const Progress& progress);
    void CheckStoreTargets(const std::wstring& letter, const wchar_t* store,
                           const std::vector<core::stickcheck::RecordLine>& records, core::stickcheck::Report& report,
                           const Progress& progress);
    void CheckStoreTarget(const std::wstring& letter, const wchar_t* store, const std::wstring& image,
                          const std::vector<core::stickcheck::RecordLine>& records, core::stickcheck::Report& report,
                          const Progress& progress);
    void CheckArea(const core::mbr::Entry& area, core::stickcheck::Report& report, const Progress& progress);
    // MD5 (lower-case hex) of `bytes` bytes of the disk from `offset`; empty
    // when they cannot be read.
    std::wstring DiskDigest(uint64_t offset, uint64_t bytes);

    tools::ToolContext& context_;
    core::stickcheck::Command command_;
    HANDLE disk_ = INVALID_HANDLE_VALUE;
    uint64_t sizeBytes_ = 0;
    std::wstring title_;
};

// MD5 (lower-case hex) of a whole file; empty when it cannot be read.
std::wstring FileDigest(const std::wstring& path);

}  // namespace check
