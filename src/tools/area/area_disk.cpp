/*
 * Command-line operations on a USB stick's area partition and on image copies. AreaDisk finds the
 * area partition in the stick's partition table, reads and decodes its header within the room the
 * partition really has, and rewrites the header with a read-back check after each change. Write
 * streams a file raw into sectors that Allocate hands out, prints progress dots, records the
 * data's MD5 and updates the header; Note reports the resulting layout. PlaceImage copies a file
 * into a volume's image folder, or in check mode only compares it, by MD5 of both files.
 * RefreshUsbDisks asks each stick the guard accepts to update its properties.
 */
#include "area/area_disk.h"

#include "common/read_file_handle.h"

#include "core/md5.h"
#include "core/tool_grammar.h"
#include "usb/raw_image_writer.h"
#include "usb/stick_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace tools {

namespace {

// 1 << 20 is 1,048,576 bytes: the read buffer of FileDigest.
const DWORD kChunk = 1u << 20;
const int kDots = 20;  // one per 5 per cent: the program counts them
const wchar_t kImageFolder[] = L"\\vevore\\";
using core::tools::kExitIo;
using core::tools::kExitLayout;
using core::tools::kExitOk;

// Two lowercase digits per byte, high nibble first: byte 0xA7 becomes "a7", so a 16-byte digest
// gives 32 characters.
std::wstring Hex(const uint8_t (&digest)[16]) {
    const wchar_t* digits = L"0123456789abcdef";
    std::wstring text;
    for (uint8_t b : digest) text += std::wstring{digits[b >> 4], digits[b & 15]};
    return text;
}

// MD5 of a whole file; false when it cannot be read to its end.
bool FileDigest(const std::wstring& path, uint8_t (&digest)[16]) {
    // Returns false when the file cannot be opened.
    ReadFileHandle file(path);
    if (!file.Ok()) return false;
    auto buffer = std::make_unique<uint8_t[]>(kChunk);
    core::Md5 md5;
    DWORD done = 0;
    while (file.Read(buffer.get(), kChunk, done) && done > 0) md5.Update(buffer.get(), done);
    // The loop stops both at the end of the file and on a failed read. A final zero-length read
    // must also succeed before the digest counts.
    if (!file.Read(buffer.get(), 0, done)) return false;
    md5.Final(digest);
    return true;
}

// When there is no separator, npos + 1 wraps to 0 and the whole path is returned: "a\b.iso" gives
// "b.iso", and "b.iso" gives "b.iso".
std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

}  // namespace

// Takes the first non-empty table entry of the area partition type. The signature and the table
// style are read but not used.
bool AreaDisk::FindPartition(uint64_t& offset, uint64_t& length) {
    core::mbr::Table table;
    DWORD signature = 0;
    int style = 0;
    // A table that cannot be read counts the same as a missing partition.
    if (!disk_.ReadTable(table, signature, style)) return false;
    for (const core::mbr::Entry& entry : table) {
        if (entry.Empty() || entry.type != core::area::kPartitionType) continue;
        offset = entry.offset;
        length = entry.length;
        return true;
    }
    return false;
}

// The header's sizes are bounded by the room its partition has on the
// stick before anything is read or written by them.
bool AreaDisk::ReadArea(uint64_t& offset, core::area::Area& area) {
    // Only the fixed-size header is read; the files it lists are not touched here.
    uint64_t length = 0;
    std::vector<uint8_t> header(core::area::kHeaderBytes);
    if (!FindPartition(offset, length) ||
        !context_.writer->ReadSectors(disk_.Handle(), offset, header.data(), core::area::kHeaderBytes))
        return false;
    const uint64_t disk = disk_.SizeBytes();
    // The partition may claim more than the stick holds. For example, 8 GiB at a 1 MiB offset on a
    // 4 GiB stick gives room = 4 GiB - 1 MiB. An offset past the end gives 0.
    const uint64_t room = offset < disk ? std::min(length, disk - offset) : 0;
    // The room, in sectors, limits what DecodeHeader accepts.
    return core::area::DecodeHeader(header.data(), header.size(), room / core::area::kSectorBytes, area);
}

bool AreaDisk::WriteHeader(uint64_t offset, const core::area::Area& area) {
    // back has the header's length and is filled by reading the same sectors back.
    std::vector<uint8_t> header = core::area::EncodeHeader(area), back(header.size());
    auto bytes = static_cast<DWORD>(header.size());
    // Succeeds only if the write and the read-back both work and the bytes read back equal the
    // bytes written.
    return context_.writer->WriteSectors(disk_.Handle(), offset, header.data(), bytes) &&
           context_.writer->ReadSectors(disk_.Handle(), offset, back.data(), bytes) && back == header;
}

void AreaDisk::Note(uint64_t offset, const core::area::Area& area) {
    AreaRecord record;
    record.offset = offset;
    record.size = area.sizeSectors * core::area::kSectorBytes;
    record.unit = area.unit;
    // Each file's first sector is made absolute on the disk by adding the partition offset in
    // sectors.
    for (const core::area::FileEntry& file : area.files)
        record.files.push_back({file.name, offset / core::area::kSectorBytes + file.firstSector, file.sectorCount, Hex(file.md5)});
    NoteArea(disk_.Number(), record);
}

int AreaDisk::Format(uint32_t unit, uint32_t sizeMB) {
    uint64_t offset = 0, length = 0;
    if (!FindPartition(offset, length)) return Fail(kExitLayout, L"the stick has no area partition");
    core::area::Area area;
    area.unit = unit;
    // Shifting left by 11 multiplies by 2048. For example, 100 MB gives 204,800 sectors, cut down
    // to the partition's sector count if that is smaller.
    area.sizeSectors = std::min<uint64_t>(static_cast<uint64_t>(sizeMB) << 11, length / core::area::kSectorBytes);
    if (!WriteHeader(offset, area)) return Fail(kExitIo, L"the area header did not stay written");
    Note(offset, area);
    // Integer division by 2048: 150,000 sectors are reported as 73 MB.
    Print(L"area of " + std::to_wstring(area.sizeSectors / 2048) + L" MB\n");
    return kExitOk;
}

int AreaDisk::Write(const std::wstring& path, const std::wstring& givenName) {
    uint64_t offset = 0, first = 0, count = 0;
    core::area::Area area;
    if (!ReadArea(offset, area)) return Fail(kExitLayout, L"the stick has no formatted area");
    // Without a given name, the source's file name is used.
    std::wstring name = givenName.empty() ? FileNameOf(path) : givenName;
    // Names must be non-empty, no longer than kMaxName, and free of ':'.
    if (name.empty() || name.size() > core::area::kMaxName || name.find(L':') != std::wstring::npos)
        return Fail(core::tools::kExitBadArguments, L"bad name: " + name);
    // An entry with the same name, ignoring case, is dropped before allocation, so the name
    // appears only once in the header.
    area.files.erase(std::remove_if(area.files.begin(), area.files.end(),
                                    [&](const core::area::FileEntry& f) { return _wcsicmp(f.name.c_str(), name.c_str()) == 0; }),
                     area.files.end());
    ReadFileHandle file(path);
    if (!file.Ok()) return Fail(core::tools::kExitBadArguments, L"cannot read " + path);
    uint64_t size = file.Size();
    // Fails with kExitLayout when Allocate finds no run of sectors for the file's size.
    if (!core::area::Allocate(area, size, first, count)) return Fail(kExitLayout, L"the area is full");
    int dots = 0;
    auto progress = [&](uint64_t done, uint64_t total) {
        // Dots are printed until their count reaches done * 20 / total. At half the bytes that is
        // 10 in all, one dot per 5 per cent.
        for (; dots < static_cast<int>(done * kDots / total); ++dots) Print(L".");
    };
    // The MD5 field starts empty; the writer fills it while writing.
    core::area::FileEntry entry{name, first, count, size, {}};
    RawImageWriter writer(*context_.writer);
    // The data goes to the partition offset plus the first allocated sector, in bytes.
    switch (writer.Write(disk_.Handle(), offset + first * core::area::kSectorBytes, file.Get(), size, nullptr, progress,
                         entry.md5)) {
    case RawWriteResult::kOk: break;
    case RawWriteResult::kSourceRead: return Fail(kExitIo, L"\ncannot read " + path);
    case RawWriteResult::kMismatch: return Fail(kExitIo, L"\nwhat was written reads back different");
    default: return Fail(kExitIo, L"\nthe write failed");
    }
    // The entry joins the header only after the data has been written without error. The error
    // messages start with a newline so they end the line of dots.
    area.files.push_back(entry);
    // Fails if the header does not read back exactly as written.
    if (!WriteHeader(offset, area)) return Fail(kExitIo, L"\nthe area header did not stay written");
    Note(offset, area);
    Print(L"\n" + name + L" " + Hex(entry.md5) + L"\n");
    return kExitOk;
}

int AreaDisk::Measure() {
    uint64_t offset = 0;
    core::area::Area area;
    // Prints the report only when a decoded area exists, but returns success either way.
    if (ReadArea(offset, area)) Print(core::area::Report(area));
    return kExitOk;
}

int PlaceImage(ToolContext& context, const std::wstring& file, const std::wstring& letter, bool check) {
    // Access 0 is enough to ask the volume for its disk number.
    HANDLE volume = context.storage->OpenDevice((L"\\\\.\\" + letter).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE);
    STORAGE_DEVICE_NUMBER number = {};
    bool known = volume != INVALID_HANDLE_VALUE && context.storage->GetDeviceNumber(volume, &number);
    if (volume != INVALID_HANDLE_VALUE) context.storage->CloseDevice(volume);
    // Fails unless both the open and the query succeeded; the handle is closed in either case.
    if (!known) return Fail(core::tools::kExitDiskNotFound, letter + L" is no volume of a disk");
    StickDisk disk(context);
    if (int code = disk.Open(static_cast<int>(number.DeviceNumber))) return code;
    // With letter "E:", a file "c:\x\a.iso" becomes "E:\vevore\a.iso".
    std::wstring folder = letter + kImageFolder, target = folder + FileNameOf(file);
    // In check mode nothing is copied: only the copy already there is compared.
    if (!check) {
        // The result is not checked, because the folder may already exist; a real failure shows up
        // in the copy.
        CreateDirectoryW(folder.c_str(), nullptr);
        if (!CopyFileW(file.c_str(), target.c_str(), FALSE)) return Fail(kExitIo, L"cannot copy to " + target);
    }
    uint8_t source[16], copy[16];
    // Succeeds only if both files can be read through and their digests are equal.
    if (!FileDigest(file, source) || !FileDigest(target, copy) || std::memcmp(source, copy, 16) != 0)
        return Fail(kExitIo, target + L" differs from " + file);
    Print(target + L" " + Hex(copy) + L"\n");
    return kExitOk;
}

int RefreshUsbDisks(ToolContext& context) {
    ProtectedPlaces places = ProtectedPlaces::OfThisSystem(L"", L"");
    // Tries physical drives 0..31.
    for (int number = 0; number < 32; ++number) {
        std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(number);
        StickGuard guard(*context.storage, context.writer, places);
        // Drives the guard does not capture, with this system's protected places, are skipped.
        if (guard.Capture(path, L"") != GuardResult::kOk) continue;
        HANDLE disk = context.storage->OpenDevice(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (disk == INVALID_HANDLE_VALUE) continue;
        // Opened read-write only for the property update, then closed.
        context.writer->UpdateProperties(disk);
        context.storage->CloseDevice(disk);
    }
    // Succeeds even when no drive was refreshed.
    return kExitOk;
}

}  // namespace tools
