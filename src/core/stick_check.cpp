/*
 * Reads a stick's sector 0 into a SectorZero and turns it into report findings, parses check
 * records and the command line, and formats sizes for the report text. ReadSectorZero must run
 * first, because CheckSectorZero only reads what it gathered. The Report keeps its findings in the
 * order they were added, and Verdict names the first fault in that order.
 */
#include "core/stick_check.h"

#include "core/area_format.h"
#include "core/zip_reader.h"

#include <cstdio>
#include <cwctype>

namespace core::stickcheck {

namespace {

constexpr uint64_t kSector = 512;

uint32_t Le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::wstring Hex2(uint8_t value) {
    wchar_t text[8];
    std::swprintf(text, 8, L"0x%02X", value);
    return text;
}

std::wstring EntryText(int index, const core::mbr::Entry& entry) {
    return L"分区" + std::to_wstring(index + 1) + L"：类型 " + Hex2(entry.type) + L"，从 " +
           SizeText(entry.offset) + L" 起，" + SizeText(entry.length) + (entry.boot ? L"，活动" : L"");
}

bool IsHex(const std::wstring& text) {
    for (wchar_t c : text)
        if (!std::iswxdigit(c)) return false;
    return true;
}

}  // namespace

void Report::Add(std::wstring item, Level level, std::wstring detail) {
    findings_.push_back({std::move(item), level, std::move(detail)});
}

bool Report::HasFault() const {
    for (const Finding& finding : findings_)
        if (finding.level == Level::kFault) return true;
    return false;
}

// Because the scan follows insertion order, a missing signature is named ahead of missing boot
// code, and both are named ahead of any table fault.
std::wstring Report::Verdict() const {
    for (const Finding& finding : findings_)
        if (finding.level == Level::kFault) return L"结论：U盘不能正常启动 —— " + finding.item + L"：" + finding.detail;
    return L"结论：U盘具备启动所需的全部内容，可以正常启动";
}

SectorZero ReadSectorZero(const uint8_t (&sector)[512]) {
    SectorZero zero;
    zero.signature = sector[510] == 0x55 && sector[511] == 0xAA;
    // The scan stops at the first non-zero byte of the 440 boot-code bytes, and an all-zero area
    // leaves bootCode false.
    for (int i = 0; i < 440 && !zero.bootCode; ++i) zero.bootCode = sector[i] != 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* raw = sector + 446 + 16 * i;
        core::mbr::Entry& entry = zero.table[static_cast<size_t>(i)];
        entry.type = raw[4];
        entry.boot = raw[0] == 0x80;
        // Le32 yields 32 bits, and multiplying by the 64-bit sector size widens it first, so a
        // count of 0xFFFFFFFF sectors gives 2,199,023,255,040 bytes without wrapping.
        entry.offset = Le32(raw + 8) * kSector;
        entry.length = Le32(raw + 12) * kSector;
        // Flag bytes are judged in all four slots, empty ones included, but active and area
        // entries are taken only from non-empty slots.
        if (raw[0] != 0 && raw[0] != 0x80) ++zero.badFlags;
        if (entry.Empty()) continue;
        // The post-increment test records the index of the first active entry only; later active
        // entries only raise the count.
        if (entry.boot && zero.activeCount++ == 0) zero.active = i;
        if (entry.type == core::area::kPartitionType && zero.area < 0) zero.area = i;
    }
    return zero;
}

void CheckSectorZero(const SectorZero& zero, uint64_t diskBytes, Report& report) {
    report.Add(L"主引导记录签名", zero.signature ? Level::kOk : Level::kFault,
               zero.signature ? L"55 AA，正常" : L"第一个扇区没有 55 AA 签名，BIOS不会启动它");
    report.Add(L"引导代码", zero.bootCode ? Level::kOk : Level::kFault,
               zero.bootCode ? L"已写入" : L"主引导记录中没有引导代码，BIOS启动时无法继续");
    // Without the signature the table is not examined, so only the two findings above appear.
    if (!zero.signature) return;
    int used = 0;
    for (int i = 0; i < 4; ++i) {
        const core::mbr::Entry& entry = zero.table[static_cast<size_t>(i)];
        if (entry.Empty()) continue;
        ++used;
        // An entry must start past byte 0 and end within the disk. For example, an entry at 1 MiB
        // whose length equals the whole disk ends 1 MiB past it, which is a fault.
        const bool inside = entry.offset > 0 && entry.offset + entry.length <= diskBytes;
        report.Add(L"分区表", inside ? Level::kOk : Level::kFault,
                   EntryText(i, entry) + (inside ? L"" : L"，超出U盘的容量"));
    }
    if (used == 0) report.Add(L"分区表", Level::kFault, L"没有任何分区");
    // Exactly one active-flag finding is added: bad flag bytes come first, then no active entry,
    // then more than one.
    if (zero.badFlags > 0)
        report.Add(L"活动标志", Level::kFault, L"有分区的活动标志既不是 0x00 也不是 0x80");
    else if (zero.activeCount == 0)
        report.Add(L"活动标志", Level::kFault, L"没有活动分区，BIOS的引导代码找不到要启动的分区");
    else if (zero.activeCount > 1)
        report.Add(L"活动标志", Level::kFault, L"有 " + std::to_wstring(zero.activeCount) + L" 个活动分区，只能有一个");
    else
        report.Add(L"活动标志", Level::kOk, L"分区" + std::to_wstring(zero.active + 1) + L" 是活动分区");
}

std::vector<RecordLine> ParseCheckRecord(const std::string& text) {
    std::vector<RecordLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // The byte-order mark is dropped from any line, not only the first one, before the digest
        // width is checked.
        if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        size_t star = line.find(" *");
        // The digest part must be exactly 32 characters followed by " *"; any other line is
        // skipped.
        if (star != 32) continue;
        std::u16string wide = core::Utf8ToUtf16(line.data(), line.size());
        std::wstring all(wide.begin(), wide.end());
        RecordLine record{all.substr(0, 32), all.substr(34)};
        for (wchar_t& c : record.digest) c = static_cast<wchar_t>(std::towlower(c));
        if (IsHex(record.digest) && !record.file.empty()) lines.push_back(record);
    }
    return lines;
}

bool ParseCommand(const std::vector<std::wstring>& arguments, Command& command, std::wstring& error) {
    command = Command{};
    for (const std::wstring& argument : arguments) {
        // "/disk=" is six characters and the argument must be 7 or 8 long, so only one- or
        // two-digit numbers are taken. A bare "/disk=" or a longer argument falls through to the
        // unknown-argument error.
        if (argument.compare(0, 6, L"/disk=") == 0 && argument.size() > 6 && argument.size() < 9) {
            int number = 0;
            for (size_t i = 6; i < argument.size(); ++i) {
                if (!std::iswdigit(argument[i])) {
                    error = L"bad disk number: " + argument;
                    return false;
                }
                number = number * 10 + (argument[i] - L'0');
            }
            command.disk = number;
        } else if (argument == L"/full") {
            command.full = true;
        } else {
            error = L"unknown argument: " + argument;
            return false;
        }
    }
    // disk stays -1 unless a /disk argument was given, so "/full" alone fails with the usage text.
    if (command.disk < 0) error = L"usage: vcheck /disk=N [/full]";
    return command.disk >= 0;
}

// Units are binary and truncate below a gibibyte. For example, 314,572,800 bytes gives "300 MB",
// 1,536 MiB gives "1.5 GB", and anything under 1,024 bytes gives "0 KB".
std::wstring SizeText(uint64_t bytes) {
    wchar_t text[32];
    if (bytes >= (1ull << 30))
        std::swprintf(text, 32, L"%.1f GB", static_cast<double>(bytes) / (1ull << 30));
    else if (bytes >= (1ull << 20))
        std::swprintf(text, 32, L"%llu MB", static_cast<unsigned long long>(bytes >> 20));
    else
        std::swprintf(text, 32, L"%llu KB", static_cast<unsigned long long>(bytes >> 10));
    return text;
}

}  // namespace core::stickcheck
