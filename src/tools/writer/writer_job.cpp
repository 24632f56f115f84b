/*
 * Carries out one write or verify request against a USB stick chosen by drive letter. RunWrite
 * checks the image file, maps the letter to a disk number and opens that disk through StickDisk.
 * It then either compares MD5 digests of image and disk (VerifyOnly), or locks the volumes and
 * hands the copy to RawImageWriter. Both paths build their status texts with Progress, and
 * VerifyOnly streams both sources through ChunkPipe. WritableLetters lists the letters whose disk
 * StickGuard accepts, for a caller to offer as targets.
 */
#include "writer/writer_job.h"

#include "common/read_file_handle.h"
#include "common/stick_disk.h"
#include "core/md5.h"
#include "disk/storage_queries.h"
#include "usb/chunk_pipe.h"
#include "usb/raw_image_writer.h"
#include "usb/stick_guard.h"

#include <cstring>

namespace writer {

namespace {

// Passed as the sharing argument of both volume enumerations below.
const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A disk image starts with a boot record: the signature, and entries that
// lie inside the image. The file pointer is put back at the start.
bool IsDiskImage(const tools::ReadFileHandle& image, uint64_t size) {
    uint8_t sector[512] = {};
    DWORD got = 0;
    // A short read counts as a failure, so an image under 512 bytes is never taken for a disk
    // image.
    bool read = ReadFile(image.Get(), sector, sizeof(sector), &got, nullptr) && got == sizeof(sector);
    // The pointer is rewound whether or not the read worked, because VerifyOnly's image reader
    // reads on from wherever the pointer stands.
    SetFilePointerEx(image.Get(), LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    // Bytes 510 and 511 must hold the MBR signature 0x55 0xAA.
    if (!read || sector[510] != 0x55 || sector[511] != 0xAA) return false;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // The four 16-byte partition entries start at offset 446: the type is at +4, the first
        // sector at +8 and the sector count at +12.
        const uint8_t* entry = sector + 446 + 16 * i;
        uint32_t first = 0, count = 0;
        std::memcpy(&first, entry + 8, 4);
        std::memcpy(&count, entry + 12, 4);
        // Type 0 marks an unused entry, which is skipped without checks.
        if (entry[4] == 0) continue;
        // The boot flag must be 0x00 or 0x80, and the entry must end inside the image. For
        // example, first 2048 and count 1000000 end at 1002048 * 512 = 513048576 bytes, so any
        // smaller image is rejected.
        if ((entry[0] & 0x7F) != 0 || count == 0 || (uint64_t(first) + count) * 512 > size) return false;
        any = true;
    }
    // A record whose four entries are all unused is not accepted.
    return any;
}

// Returns the disk number of the volume whose letter matches, ignoring case, or -1 when none does;
// if several match, the last one found wins.
int DiskOfLetter(tools::ToolContext& context, const std::wstring& letter) {
    int disk = -1;
    STORAGE_DEVICE_NUMBER number = {};
    disk::ForEachLetterVolume(*context.storage, 0, kShareAll, number,
                              [&](const wchar_t* found, const STORAGE_DEVICE_NUMBER& device) {
                                  if (_wcsicmp(found, letter.c_str()) == 0) disk = static_cast<int>(device.DeviceNumber);
                              });
    return disk;
}

std::wstring Progress(const wchar_t* verb, uint64_t done, uint64_t total, bool megabytes) {
    if (megabytes) return std::wstring(verb) + L" " + std::to_wstring(done >> 20) + L" MB";
    return std::wstring(verb) + L" " + std::to_wstring(total ? done * 100 / total : 100) + L"%";
}

// Compares the MD5 of the image's `size` bytes with the MD5 of the same number of bytes read from
// disk offset 0; nothing is written.
bool VerifyOnly(tools::ToolContext& context, tools::StickDisk& disk, const tools::ReadFileHandle& image, uint64_t size,
                const WriteRequest& request, const StatusSink& status) {
    // Only the disk pass reports, so the status line climbs from 0 to 100% once instead of twice.
    auto digestOf = [&](const ChunkPipe::Read& read, uint8_t (&md5)[16], bool report) {
        core::Md5 digest;
        ChunkPipe pipe(size, request.blockBytes, read);
        uint8_t* data = nullptr;
        DWORD bytes = 0;
        uint64_t done = 0;
        while (pipe.Next(data, bytes)) {
            digest.Update(data, bytes);
            done += bytes;
            if (report) status(Progress(L"正在校验", done, size, request.showMegabytes));
        }
        digest.Final(md5);
        // A failed chunk read ends the loop early; the result must come from Failed so that a
        // digest of partial data never counts as a match.
        return !pipe.Failed();
    };
    uint8_t fromImage[16], fromDisk[16];
    // The offset is ignored here: ReadFile moves forward from the pointer that IsDiskImage
    // rewound, in the same order the pipe asks for chunks.
    bool ok = digestOf([&](uint64_t, uint8_t* data, DWORD bytes) {
        DWORD got = 0;
        return ReadFile(image.Get(), data, bytes, &got, nullptr) && got == bytes;
    }, fromImage, false);
    // The && skips reading the disk when the image could not be read.
    ok = ok && digestOf([&](uint64_t at, uint8_t* data, DWORD bytes) {
        // Disk reads are rounded up to whole sectors. A last chunk of 1000 bytes reads 1024, which
        // fits because ChunkPipe rounds its buffers the same way; only the 1000 bytes go into the
        // digest.
        return context.writer->ReadSectors(disk.Handle(), at, data, (bytes + 511) / 512 * 512);
    }, fromDisk, true);
    return ok && std::memcmp(fromImage, fromDisk, 16) == 0;
}

}  // namespace

// A disk with two lettered volumes contributes both letters.
std::vector<std::wstring> WritableLetters(tools::ToolContext& context) {
    std::vector<std::wstring> letters;
    StickGuard guard(*context.storage, context.writer, ProtectedPlaces::OfThisSystem(L"", L""));
    STORAGE_DEVICE_NUMBER number = {};
    disk::ForEachLetterVolume(*context.storage, 0, kShareAll, number,
                              [&](const wchar_t* letter, const STORAGE_DEVICE_NUMBER& device) {
                                  if (guard.CheckDiskNumber(device.DeviceNumber) == GuardResult::kOk)
                                      letters.emplace_back(letter);
                              });
    return letters;
}

// The cheap checks on the file come before the disk is opened. The image must be strictly smaller
// than the disk. Each `return error = ..., false` sets the reason and then returns false through
// the comma operator.
bool RunWrite(tools::ToolContext& context, const WriteRequest& request, const StatusSink& status, std::wstring& error) {
    tools::ReadFileHandle image(request.image);
    uint64_t size = image.Ok() ? image.Size() : 0;
    if (!image.Ok() || size == 0) return error = L"映像文件无法读取", false;
    if (!IsDiskImage(image, size)) return error = L"不是磁盘映像", false;
    int number = DiskOfLetter(context, request.letter);
    if (number < 0) return error = L"找不到设备 " + request.letter, false;
    tools::StickDisk disk(context);
    if (disk.Open(number) != core::tools::kExitOk) return error = L"设备不是可写入的U盘", false;
    if (size >= disk.SizeBytes()) return error = L"映像不小于设备容量", false;
    // Verify-only leaves the volumes unlocked, since it only reads.
    if (request.verifyOnly) {
        if (!VerifyOnly(context, disk, image, size, request, status)) return error = L"设备内容与映像不一致", false;
        return true;
    }
    // Volumes are locked only on the write path, just before any byte is written.
    if (disk.LockVolumes() != core::tools::kExitOk) return error = L"设备正被使用", false;
    RawImageWriter raw(*context.writer, request.blockBytes);
    uint8_t md5[16];
    RawWriteResult result = raw.Write(disk.Handle(), 0, image.Get(), size, nullptr,
                                      [&](uint64_t done, uint64_t total) {
                                          status(Progress(L"正在写入", done, total, request.showMegabytes));
                                      }, md5);
    // Any result other than the three named ones is reported as a device write error.
    switch (result) {
    case RawWriteResult::kOk: return true;
    case RawWriteResult::kSourceRead: error = L"映像文件读取出错"; break;
    case RawWriteResult::kMismatch: error = L"写入后读回的内容不一致"; break;
    default: error = L"写入设备出错"; break;
    }
    return false;
}

}  // namespace writer
