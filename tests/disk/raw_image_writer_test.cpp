// The raw image writer on a file target: what reaches the target, the
// read-back proof and each way a write can fail. Sizes span several chunks
// with a tail that is not a whole sector, so the read-ahead and the padding
// are both on the way.
#include "core/md5.h"
#include "platform/storage_writer.h"
#include "usb/raw_image_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Sectors of a plain file; every other storage call is refused. It can
// fail writes or reads from a byte offset on, or flip one byte it reads.
class FileSectors : public platform::StorageWriter {
public:
    // Each field is a byte offset on the target, and ~0ull means never. A read or write fails if
    // its end goes past its limit, so one that ends exactly on the limit still succeeds. flipAt
    // names the one target byte whose lowest bit is flipped whenever a read covers it.
    ULONGLONG failWriteFrom = ~0ull, failReadFrom = ~0ull, flipAt = ~0ull;

    bool ReadSectors(HANDLE disk, ULONGLONG offset, void* buffer, DWORD bytes) override {
        DWORD done = 0;
        // The limit is checked before any seek or read, so a refused read touches nothing.
        if (offset + bytes > failReadFrom || !Seek(disk, offset) || !ReadFile(disk, buffer, bytes, &done, nullptr))
            return false;
        // Only the caller's buffer is changed, while the file keeps the byte that was written.
        // Only a read-back digest can then show the difference.
        if (flipAt >= offset && flipAt < offset + bytes) static_cast<uint8_t*>(buffer)[flipAt - offset] ^= 0x01;
        return done == bytes;
    }
    bool WriteSectors(HANDLE disk, ULONGLONG offset, const void* buffer, DWORD bytes) override {
        DWORD done = 0;
        // Because of the short-circuit, a write over the limit leaves the target file as it was.
        // Bytes written by earlier chunks stay in place.
        return offset + bytes <= failWriteFrom && Seek(disk, offset) && WriteFile(disk, buffer, bytes, &done, nullptr) &&
               done == bytes;
    }
    // Every volume and layout call reports failure. A raw write that needed any of them would fail
    // here.
    bool LockVolume(HANDLE) override { return false; }
    bool DismountVolume(HANDLE) override { return false; }
    bool VolumeDiskExtents(HANDLE, void*, DWORD) override { return false; }
    bool CreateMbrDisk(HANDLE, DWORD) override { return false; }
    bool SetDriveLayout(HANDLE, const DRIVE_LAYOUT_INFORMATION_EX*, DWORD) override { return false; }
    bool UpdateProperties(HANDLE) override { return false; }
    bool FormatVolume(const wchar_t*, platform::FileSystemKind, const wchar_t*, bool, DWORD) override { return false; }
    bool SetLabel(const wchar_t*, const wchar_t*) override { return false; }
    bool VolumeNames(std::vector<std::wstring>&) override { return false; }
    bool SetMountPoint(const wchar_t*, const wchar_t*) override { return false; }
    bool DeleteMountPoint(const wchar_t*) override { return false; }

private:
    // Offsets are absolute from the start of the file. Writing at kOffset on an empty target
    // therefore makes the file grow to at least kOffset plus the bytes written.
    static bool Seek(HANDLE file, ULONGLONG offset) {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    }
};

// The folder that GetTempPathW returns ends in a separator, so the name is appended directly.
std::wstring TempPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

class RawImageWriterTest : public ::testing::Test {
protected:
    // With two whole chunks and a 1000-byte tail, the writer has three chunks to handle. The last
    // one is not a whole number of 512-byte sectors, so it needs padding.
    const uint64_t kSize = 2ull * RawImageWriter::kChunk + 1000;
    // 4096 bytes is eight 512-byte sectors, so every sector the writer touches starts on a sector
    // boundary.
    const uint64_t kOffset = 4096;  // the file starts a few sectors in, as in an area
    // The names are fixed, so each test reuses the same two files. TearDown removes them after
    // every test.
    std::wstring sourcePath_ = TempPath(L"raw_writer_source.bin"), targetPath_ = TempPath(L"raw_writer_target.bin");
    std::vector<uint8_t> bytes_;
    uint8_t md5_[16] = {};

    void SetUp() override {
        bytes_.resize(kSize);
        // The value depends on the byte's position, so a chunk written at the wrong offset or
        // twice would not compare equal.
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        core::Md5 digest;
        digest.Update(bytes_.data(), bytes_.size());
        digest.Final(md5_);
        // CREATE_ALWAYS truncates any file left from an earlier run.
        HANDLE file = CreateFileW(sourcePath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD done = 0;
        ASSERT_TRUE(WriteFile(file, bytes_.data(), static_cast<DWORD>(bytes_.size()), &done, nullptr));
        CloseHandle(file);
    }
    void TearDown() override {
        DeleteFileW(sourcePath_.c_str());
        DeleteFileW(targetPath_.c_str());
    }

    // One write of the whole source (or `size` bytes of it) with the
    // target's bytes afterwards in `target`.
    RawWriteResult Write(FileSectors& sectors, const uint8_t* known, uint8_t (&readBack)[16],
                         std::vector<uint8_t>& target, uint64_t size = 0, std::vector<uint64_t>* progress = nullptr) {
        // The target is recreated empty on every call. Its length afterwards therefore comes only
        // from this write.
        HANDLE source = CreateFileW(sourcePath_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        HANDLE disk = CreateFileW(targetPath_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        RawImageWriter writer(sectors);
        // A size of 0 stands for the whole source. The lambda records only the bytes done so far
        // and ignores the total.
        RawWriteResult result = writer.Write(disk, kOffset, source, size != 0 ? size : kSize, known,
                                             [progress](uint64_t done, uint64_t) {
                                                 if (progress != nullptr) progress->push_back(done);
                                             }, readBack);
        // The target is read back even when the writer failed, so a case can inspect a partial
        // target.
        LARGE_INTEGER length = {};
        GetFileSizeEx(disk, &length);
        target.resize(static_cast<size_t>(length.QuadPart));
        DWORD done = 0;
        // The writer leaves the file pointer wherever its last sector call put it, so it is moved
        // back to 0 before the whole file is read.
        SetFilePointerEx(disk, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
        if (!target.empty()) ReadFile(disk, target.data(), static_cast<DWORD>(target.size()), &done, nullptr);
        CloseHandle(disk);
        CloseHandle(source);
        return result;
    }
};

TEST_F(RawImageWriterTest, WritesTheSourceAtItsOffsetPaddedToASectorAndProvesIt) {
    // With known set, the source digest is handed in. With nullptr, the writer has to compute the
    // digest itself. The read-back digest must equal md5_ in both runs.
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "digest known" : "digest taken by the writer");
        FileSectors sectors;
        uint8_t readBack[16] = {};
        std::vector<uint8_t> target;
        std::vector<uint64_t> progress;
        ASSERT_EQ(RawWriteResult::kOk, Write(sectors, known ? md5_ : nullptr, readBack, target, 0, &progress));
        EXPECT_EQ(0, std::memcmp(readBack, md5_, 16));
        // The size is rounded up to whole sectors. A 1000-byte tail alone would give (1000 + 511)
        // / 512 * 512 = 1024.
        uint64_t padded = (kSize + 511) / 512 * 512;
        // The file ends exactly at the padded end, so nothing is written past the last sector.
        ASSERT_EQ(kOffset + padded, target.size());
        EXPECT_EQ(0, std::memcmp(target.data() + kOffset, bytes_.data(), kSize));
        // Only the bytes between the data's end and the padded end are checked, and all of them
        // must be zero.
        for (uint64_t i = kOffset + kSize; i < target.size(); ++i) ASSERT_EQ(0, target[i]) << "padding at " << i;
        // Progress is reported once per chunk as a running total. The last value is the source
        // size, not the padded size.
        std::vector<uint64_t> chunks{RawImageWriter::kChunk, 2ull * RawImageWriter::kChunk, kSize};
        EXPECT_EQ(chunks, progress);
    }
}

TEST_F(RawImageWriterTest, EachFailureHasItsOwnResult) {
    struct Case {
        const char* what;
        bool known;
        uint64_t size;  // 0: the whole source
        ULONGLONG failWriteFrom, failReadFrom, flipAt;
        bool wrongDigest;
        RawWriteResult expected;
    };
    // The second chunk starts on the target at kOffset + kChunk. kSecondChunk is therefore 512
    // bytes into it. A write limit here lets the first chunk through and stops the second. A flip
    // here lands inside the second chunk.
    const ULONGLONG kNever = ~0ull, kSecondChunk = 4096 + RawImageWriter::kChunk + 512;
    // The read limit kSecondChunk + kChunk passes the second chunk's read, which ends 512 bytes
    // short of it, and stops the last chunk's read. Asking for 3 chunks from a source of 2 chunks
    // plus 1000 bytes makes the third source read come up short.
    const Case cases[] = {
        {"one byte reads back different, digest known", true, 0, kNever, kNever, kSecondChunk, false, RawWriteResult::kMismatch},
        {"one byte reads back different, digest taken", false, 0, kNever, kNever, kSecondChunk, false, RawWriteResult::kMismatch},
        {"the known digest is not the source's", true, 0, kNever, kNever, kNever, true, RawWriteResult::kMismatch},
        {"the source is shorter than asked", false, 3ull * RawImageWriter::kChunk, kNever, kNever, kNever, false,
         RawWriteResult::kSourceRead},
        {"a write fails in the second chunk", true, 0, kSecondChunk, kNever, kNever, false, RawWriteResult::kWrite},
        {"a read-back fails in the last chunk", false, 0, kNever, kSecondChunk + RawImageWriter::kChunk, kNever, false,
         RawWriteResult::kReadBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSectors sectors;
        sectors.failWriteFrom = c.failWriteFrom;
        sectors.failReadFrom = c.failReadFrom;
        sectors.flipAt = c.flipAt;
        // Each case works on its own copy, so flipping a byte never changes md5_ for the cases
        // that follow.
        uint8_t known[16];
        std::memcpy(known, md5_, 16);
        // Write and read-back both succeed here. The mismatch can only come from comparing the
        // read-back with the digest that was handed in.
        if (c.wrongDigest) known[15] ^= 0xFF;
        uint8_t readBack[16] = {};
        std::vector<uint8_t> target;
        EXPECT_EQ(c.expected, Write(sectors, c.known ? known : nullptr, readBack, target, c.size));
    }
}

}  // namespace
