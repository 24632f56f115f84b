// What our stick check program finds out about a stick, read only: the
// master boot record (signature, boot code, table, active entry), the boot
// files on the active partition, the hidden image area's header and its
// files' digests. Each finding is one line of the report; the verdict
// names the first fault, or says the stick has what a boot needs.
//
//   stick check command line:  "/disk=N" (quick) or "/disk=N /full"
//   (full also compares the boot partition's files with its check record)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/mbr_layout.h"

namespace core::stickcheck {

// The window: its class, and the ids of the controls a test reads.
constexpr wchar_t kWindowClass[] = L"VevoreStickCheck";
constexpr int kHeaderId = 200;   // which stick was read
constexpr int kListId = 201;     // the findings
constexpr int kVerdictId = 202;  // the verdict line, "结论：……" once the reading is over
constexpr int kCloseId = 203;

enum class Level {
    kOk,       // what a boot needs is there
    kNote,     // worth knowing; not needed for a boot, or not checkable here
    kFault,    // a boot would fail here
};

struct Finding {
    std::wstring item;    // "主引导记录签名"
    Level level = Level::kOk;
    std::wstring detail;  // what was found
};

class Report {
public:
    void Add(std::wstring item, Level level, std::wstring detail);
    const std::vector<Finding>& Findings() const { return findings_; }
    bool HasFault() const;
    // "结论：……" naming the first fault, or that the stick boots.
    std::wstring Verdict() const;

private:
    std::vector<Finding> findings_;
};

// Sector 0 as read from the disk.
struct SectorZero {
    bool signature = false;     // 55 AA at 510
    bool bootCode = false;      // anything in the first 440 bytes
    core::mbr::Table table;     // the four entries
    int activeCount = 0;        // entries marked 0x80
    int active = -1;            // the first active entry (from 0), or -1
    int badFlags = 0;           // entries whose flag byte is neither 0 nor 0x80
    int area = -1;              // the first entry of the hidden area's type, or -1
};
SectorZero ReadSectorZero(const uint8_t (&sector)[512]);

// The findings of sector 0 for a disk of `diskBytes`.
void CheckSectorZero(const SectorZero& zero, uint64_t diskBytes, Report& report);

// The check record "<md5 hex> *<file>" lines (UTF-8); lines that are not of
// that form are skipped.
struct RecordLine {
    std::wstring digest;  // lower-case
    std::wstring file;
};
std::vector<RecordLine> ParseCheckRecord(const std::string& text);

struct Command {
    int disk = -1;
    bool full = false;
};
// "/disk=N" with an optional "/full"; false with the reason otherwise.
bool ParseCommand(const std::vector<std::wstring>& arguments, Command& command, std::wstring& error);

// "2.0 GB", "300 MB", "512 KB".
std::wstring SizeText(uint64_t bytes);

}  // namespace core::stickcheck
