/*
 * Examines a stick without writing to it and builds a report of findings. Run opens the physical
 * disk for reading, keeping the handle in disk_ for the destructor to close, then reads sector 0
 * and checks the table. With exactly one active partition it checks that partition's boot files,
 * the check records under \vevore\, the files they name and the images each boot store starts.
 * With a hidden area it decodes the area's header and digests each of its files straight from the
 * disk. Each slow step reports progress first, and most steps add a finding and carry on rather
 * than stop.
 */
#include "stick_check/stick_examination.h"

#include "stick_check/boot_store_reader.h"

#include "common/read_file_handle.h"
#include "core/area_format.h"
#include "core/md5.h"
#include "disk/storage_queries.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace check {

namespace {

namespace sc = core::stickcheck;
using sc::Level;

// Digests read 1 MiB at a time, so one buffer of that size serves a file of any length.
constexpr DWORD kChunk = 1u << 20;
// The storage descriptor's bus-type value for USB.
constexpr int kUsbBus = 7;

std::wstring Hex(const uint8_t (&digest)[16]) {
    const wchar_t* digits = L"0123456789abcdef";
    std::wstring hex;
    // Two lower-case hex digits per byte, high nibble first, so 16 bytes give 32 characters; e.g.
    // 0x3a gives "3a".
    for (uint8_t b : digest) hex += {digits[b >> 4], digits[b & 15]};
    return hex;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What a boot from the active partition reads, and why.
// A stick made on 32-bit Windows carries only the 32-bit UEFI loader: it
// boots, but only on 32-bit UEFI firmware (`narrower` says so).
struct BootFile {
    const wchar_t* path;
    const wchar_t* role;
    // Used only when path is missing: if alternative exists, it is reported as a note with the
    // narrower text instead of a fault.
    const wchar_t* alternative = nullptr;
    const wchar_t* narrower = nullptr;
};
const BootFile kBootFiles[] = {
    {L"\\bootmgr", L"BIOS启动的启动管理器"},
    {L"\\Boot\\BCD", L"BIOS启动菜单"},
    {L"\\EFI\\Boot\\bootx64.efi", L"UEFI启动程序", L"\\EFI\\Boot\\bootia32.efi", L"仅32位UEFI电脑可以启动"},
    {L"\\EFI\\Microsoft\\Boot\\BCD", L"UEFI启动菜单"},
    {L"\\vevore\\boot.sdi", L"PE内存盘支持文件"},
};

// Returns the whole file, or empty when it cannot be opened, is over 1 MiB, or reads short.
std::string ReadSmallFile(const std::wstring& path) {
    tools::ReadFileHandle file(path);
    std::string text;
    if (!file.Ok() || file.Size() > (1u << 20)) return text;
    text.resize(static_cast<size_t>(file.Size()));
    DWORD done = 0;
    if (!text.empty() && (!file.Read(&text[0], static_cast<DWORD>(text.size()), done) || done != text.size())) text.clear();
    return text;
}

}  // namespace

// MD5 of the file, fed in 1 MiB reads until a read fails or returns 0 bytes; empty when the file
// cannot be opened.
std::wstring FileDigest(const std::wstring& path) {
    tools::ReadFileHandle file(path);
    if (!file.Ok()) return L"";
    auto buffer = std::make_unique<uint8_t[]>(kChunk);
    core::Md5 md5;
    DWORD done = 0;
    while (file.Read(buffer.get(), kChunk, done) && done > 0) md5.Update(buffer.get(), done);
    if (!file.Read(buffer.get(), 0, done)) return L"";
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest);
}

StickExamination::StickExamination(tools::ToolContext& context, const sc::Command& command)
    : context_(context), command_(command) {}

StickExamination::~StickExamination() {
    if (disk_ != INVALID_HANDLE_VALUE) context_.storage->CloseDevice(disk_);
}

// The title starts as the disk number so failure messages can name it; once the size is known it
// becomes model, size and number.
bool StickExamination::OpenDisk(sc::Report& report) {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(command_.disk);
    title_ = L"磁盘 " + std::to_wstring(command_.disk);
    disk_ = context_.storage->OpenDevice(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (disk_ == INVALID_HANDLE_VALUE) {
        report.Add(L"U盘", Level::kFault, L"无法打开" + title_ + L"，U盘可能已被拔出");
        return false;
    }
    auto descriptor = std::make_unique<BYTE[]>(disk::kDescriptorBufferSize);
    auto media = std::make_unique<BYTE[]>(disk::kMediaTypesBufferSize);
    disk::DescriptorFacts facts;
    DISK_GEOMETRY geometry = {};
    disk::ReadDescriptor(*context_.storage, disk_, descriptor.get(), L"", L"", facts);
    // A failed read or a size of 0 ends the examination, since later checks measure against
    // sizeBytes_.
    if (!disk::ReadMediaSize(*context_.storage, disk_, media.get(), geometry, sizeBytes_) || sizeBytes_ == 0) {
        report.Add(L"U盘", Level::kFault, title_ + L" 没有可读的介质");
        return false;
    }
    title_ = disk::TrimmedText(facts.model) + L"，" + sc::SizeText(sizeBytes_) + L"，" + title_;
    // A non-USB disk is still examined, only noted.
    report.Add(L"U盘", facts.busType == kUsbBus ? Level::kOk : Level::kNote,
               title_ + (facts.busType == kUsbBus ? L"" : L"（不是USB磁盘）"));
    return true;
}

sc::Report StickExamination::Run(const Progress& progress) {
    sc::Report report;
    if (progress) progress(L"正在读取主引导记录……");
    // On failure the report holds only OpenDisk's fault.
    if (!OpenDisk(report)) return report;
    uint8_t sector[512] = {};
    if (!context_.writer->ReadSectors(disk_, 0, sector, sizeof sector)) {
        report.Add(L"主引导记录", Level::kFault, L"第一个扇区无法读取");
        return report;
    }
    const sc::SectorZero zero = sc::ReadSectorZero(sector);
    sc::CheckSectorZero(zero, sizeBytes_, report);
    // Boot files are checked only when sector 0 has the boot signature and exactly one entry is
    // active; with zero or several active entries no boot-file finding is added here.
    if (zero.signature && zero.activeCount == 1)
        CheckBootFiles(zero.table[static_cast<size_t>(zero.active)], report, progress);
    // Without the signature neither the area check nor its note runs.
    if (zero.signature && zero.area >= 0)
        CheckArea(zero.table[static_cast<size_t>(zero.area)], report, progress);
    else if (zero.signature)
        report.Add(L"隐藏分区", Level::kNote, L"没有隐藏分区（单分区方式或写入镜像方式制作的U盘没有）");
    return report;
}

// The letter of the disk's volume that starts at `offset`; empty without.
std::wstring StickExamination::LetterOfPartition(uint64_t offset) {
    // Room for the layout header and 128 entries; the loop below never reads past entry 128, even
    // if the count says more.
    const DWORD size = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry) + 128 * sizeof(PARTITION_INFORMATION_EX);
    auto buffer = std::make_unique<BYTE[]>(size);
    if (!context_.storage->GetDriveLayout(disk_, buffer.get(), size)) return L"";
    const auto* layout = reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(buffer.get());
    DWORD partition = 0;
    // Takes the first entry starting at exactly offset; partition stays 0 when none does, and 0
    // then matches no volume.
    for (DWORD i = 0; i < layout->PartitionCount && i < 128 && partition == 0; ++i)
        if (static_cast<uint64_t>(layout->PartitionEntry[i].StartingOffset.QuadPart) == offset)
            partition = layout->PartitionEntry[i].PartitionNumber;
    std::wstring letter;
    STORAGE_DEVICE_NUMBER number = {};
    disk::ForEachLetterVolume(*context_.storage, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, number,
                              [&](const wchar_t* text, const STORAGE_DEVICE_NUMBER& at) {
                                  // A volume counts only if it sits on this disk number and
                                  // partition number, and the first one found wins.
                                  if (letter.empty() && partition != 0 && static_cast<int>(at.DeviceNumber) == command_.disk &&
                                      at.PartitionNumber == partition)
                                      letter = text;
                              });
    return letter;
}

void StickExamination::CheckBootFiles(const core::mbr::Entry& boot, sc::Report& report, const Progress& progress) {
    if (progress) progress(L"正在检查启动分区上的文件……");
    const std::wstring letter = LetterOfPartition(boot.offset);
    if (letter.empty()) {
        report.Add(L"启动文件", Level::kNote, L"活动分区没有盘符，无法检查其中的启动文件");
        return;
    }
    for (const BootFile& file : kBootFiles) {
        const bool present = Exists(letter + file.path);
        // A missing 64-bit loader with the 32-bit one present is a note, not a fault.
        if (!present && file.alternative && Exists(letter + file.alternative)) {
            report.Add(L"启动文件", Level::kNote,
                       letter + file.alternative + L"（" + file.role + L"，" + file.narrower + L"）");
            continue;
        }
        report.Add(L"启动文件", present ? Level::kOk : Level::kFault,
                   letter + file.path + (present ? L"（" : L" 不存在（") + file.role + L"）");
    }
    std::vector<sc::RecordLine> records;
    // Without any *.md5 file the PE images cannot be found; the stores are still checked, against
    // an empty record list.
    if (ReadRecordLines(letter + L"\\vevore\\", records))
        CheckRecordFiles(letter + L"\\vevore\\", records, report, progress);
    else
        report.Add(L"PE文件", Level::kFault, letter + L"\\vevore\\ 中没有校验记录（*.md5），找不到PE文件");
    // Both the BIOS and the UEFI store are checked against the same records.
    for (const wchar_t* store : {L"\\Boot\\BCD", L"\\EFI\\Microsoft\\Boot\\BCD"})
        CheckStoreTargets(letter, store, records, report, progress);
}

bool StickExamination::ReadRecordLines(const std::wstring& folder, std::vector<sc::RecordLine>& lines) {
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"*.md5").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        // Lines of every *.md5 file are pooled in the order FindNextFileW returns the files.
        for (const sc::RecordLine& line : sc::ParseCheckRecord(ReadSmallFile(folder + found.cFileName))) lines.push_back(line);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

// Each entry of the store must start an image that is on the partition the
// boot manager reads, and is the image its check record names.
void StickExamination::CheckStoreTargets(const std::wstring& letter, const wchar_t* store,
                                         const std::vector<sc::RecordLine>& records, sc::Report& report,
                                         const Progress& progress) {
    std::vector<std::wstring> images;
    switch (ReadRamdiskImages(letter + store, images)) {
    case StoreRead::kMissing: return;  // named with the boot files
    case StoreRead::kUnreadable:
        report.Add(L"启动菜单", Level::kNote, letter + store + L" 无法读取，没有检查其中的菜单项");
        return;
    case StoreRead::kRead: break;
    }
    // A store read without error but with no RAM-disk entry is a fault: it boots no PE.
    if (images.empty()) report.Add(L"启动菜单", Level::kFault, letter + store + L" 中没有启动PE的菜单项");
    for (const std::wstring& image : images) CheckStoreTarget(letter, store, image, records, report, progress);
}

void StickExamination::CheckStoreTarget(const std::wstring& letter, const wchar_t* store, const std::wstring& image,
                                        const std::vector<sc::RecordLine>& records, sc::Report& report,
                                        const Progress& progress) {
    const std::wstring path = letter + image;
    const std::wstring menu = std::wstring(L"（") + store + L" 的菜单项启动它）";
    if (!Exists(path)) {
        report.Add(L"启动菜单", Level::kFault, path + L" 不存在" + menu);
        return;
    }
    const auto record = std::find_if(records.begin(), records.end(), [&](const sc::RecordLine& line) {
        return _wcsicmp((L"\\vevore\\" + line.file).c_str(), image.c_str()) == 0;
    });
    if (record == records.end()) {
        report.Add(L"启动菜单", Level::kNote, path + menu + L" 校验记录中没有它的校验值，没有校验内容");
        return;
    }
    // The quick test stops at existence; only the full test reads and hashes the image.
    if (!command_.full) {
        report.Add(L"启动菜单", Level::kOk, path + menu + L"（快速测试不校验内容）");
        return;
    }
    if (progress) progress(L"正在校验 " + path + L"……");
    const bool same = FileDigest(path) == record->digest;
    report.Add(L"启动菜单", same ? Level::kOk : Level::kFault, path + menu + (same ? L" 校验值相符" : L" 校验值与记录不符"));
}

// The check record names the pre-boot images the stick's menu starts; the
// full test compares each with its digest.
void StickExamination::CheckRecordFiles(const std::wstring& folder, const std::vector<sc::RecordLine>& lines,
                                        sc::Report& report, const Progress& progress) {
    // An empty record is a fault, and the loop then adds nothing.
    if (lines.empty()) report.Add(L"PE文件", Level::kFault, L"校验记录中没有任何文件");
    for (const sc::RecordLine& line : lines) {
        const std::wstring path = folder + line.file;
        if (!Exists(path)) {
            report.Add(L"PE文件", Level::kFault, path + L" 不存在");
            continue;
        }
        if (!command_.full) {
            report.Add(L"PE文件", Level::kOk, path + L"（快速测试不校验内容）");
            continue;
        }
        if (progress) progress(L"正在校验 " + path + L"……");
        const bool same = FileDigest(path) == line.digest;
        report.Add(L"PE文件", same ? Level::kOk : Level::kFault, path + (same ? L" 校验值相符" : L" 校验值与记录不符"));
    }
}

void StickExamination::CheckArea(const core::mbr::Entry& entry, sc::Report& report, const Progress& progress) {
    if (progress) progress(L"正在读取隐藏分区……");
    std::vector<uint8_t> header(core::area::kHeaderBytes);
    core::area::Area area;
    // The header is read at the partition's start and decoded with no size limit; the limit is
    // checked against the partition below.
    if (!context_.writer->ReadSectors(disk_, entry.offset, header.data(), core::area::kHeaderBytes) ||
        !core::area::DecodeHeader(header.data(), header.size(), UINT64_MAX, area)) {
        report.Add(L"隐藏分区", Level::kFault, L"隐藏分区的头部无法读取或已损坏");
        return;
    }
    // Every size below is bounded by the partition's room on the stick
    // first, so no product or sum of them can wrap.
    const uint64_t room = entry.offset < sizeBytes_ ? std::min(entry.length, sizeBytes_ - entry.offset) : 0;
    // Whole sectors only; a partial trailing sector does not count.
    const uint64_t roomSectors = room / core::area::kSectorBytes;
    if (area.sizeSectors > roomSectors) {
        report.Add(L"隐藏分区", Level::kFault, L"头部记录的大小超出了隐藏分区");
        return;
    }
    const uint64_t areaBytes = area.sizeSectors * core::area::kSectorBytes;
    report.Add(L"隐藏分区", area.files.empty() ? Level::kFault : Level::kOk,
               sc::SizeText(areaBytes) + L"，" + std::to_wstring(area.files.size()) + L" 个文件" +
                   (area.files.empty() ? L"，没有PE镜像" : L""));
    for (const core::area::FileEntry& file : area.files) {
        // A file must lie inside the area and its bytes must fit its sectors: byteSize needs
        // byteSize / kSectorBytes rounded up, so one byte more than two sectors needs three.
        // firstSector is compared with sizeSectors minus sectorCount, which the first test keeps
        // from going negative, so no sum can wrap.
        if (file.sectorCount > area.sizeSectors || file.firstSector > area.sizeSectors - file.sectorCount ||
            file.byteSize / core::area::kSectorBytes + (file.byteSize % core::area::kSectorBytes != 0) >
                file.sectorCount) {
            report.Add(L"隐藏分区文件", Level::kFault, file.name + L" 的位置超出了隐藏分区");
            continue;
        }
        if (progress) progress(L"正在校验隐藏分区中的 " + file.name + L"……");
        // The file's bytes start firstSector sectors into the partition.
        const std::wstring digest = DiskDigest(entry.offset + file.firstSector * core::area::kSectorBytes, file.byteSize);
        // An empty digest means a read failed and is reported as unreadable rather than corrupt.
        const bool same = !digest.empty() && digest == Hex(file.md5);
        report.Add(L"隐藏分区文件", same ? Level::kOk : Level::kFault,
                   file.name + L"（" + sc::SizeText(file.byteSize) + L"）" +
                       (same ? L" 校验值相符" : digest.empty() ? L" 无法读取" : L" 校验值不符，文件已损坏"));
    }
}

std::wstring StickExamination::DiskDigest(uint64_t offset, uint64_t bytes) {
    auto buffer = std::make_unique<uint8_t[]>(kChunk);
    core::Md5 md5;
    for (uint64_t done = 0; done < bytes;) {
        const uint64_t left = bytes - done;
        const DWORD part = left < kChunk ? static_cast<DWORD>(left) : kChunk;
        // Rounds up to whole 512-byte sectors: 1000 bytes are read as 1024 but only 1000 are
        // hashed. Full 1 MiB chunks are already whole, so only the last read is padded.
        const DWORD padded = (part + 511) / 512 * 512;
        if (!context_.writer->ReadSectors(disk_, offset + done, buffer.get(), padded)) return L"";
        md5.Update(buffer.get(), part);
        done += part;
    }
    uint8_t digest[16];
    md5.Final(digest);
    return Hex(digest);
}

}  // namespace check
