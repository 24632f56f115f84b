/*
 * Writes a source file onto a device's sectors through platform::StorageWriter, then checks it by
 * MD5. Write runs WriteAll to the end first. It then reads the whole target range back and digests
 * it. Meanwhile the source's digest is taken again from the start of the same handle on a second
 * thread, unless a known digest is given. Every read goes through a ChunkPipe, so the next chunk
 * is read while the current one is written or digested.
 */
#include "usb/raw_image_writer.h"

#include "base/thread.h"
#include "core/md5.h"
#include "usb/chunk_pipe.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kSector = 512;

// Rounds up to whole sectors: 1000 bytes become 1024, and 512 stays 512. kChunk is a sector
// multiple, so only the last chunk grows.
DWORD Padded(DWORD bytes) { return (bytes + kSector - 1) / kSector * kSector; }

// The digest of a stream read ahead through a pipe; false when a read failed.
bool DigestOf(uint64_t size, const ChunkPipe::Read& read, uint8_t (&md5)[16]) {
    core::Md5 digest;
    ChunkPipe pipe(size, RawImageWriter::kChunk, read);
    uint8_t* data = nullptr;
    DWORD bytes = 0;
    while (pipe.Next(data, bytes)) digest.Update(data, bytes);
    // On a failed read md5 is left untouched and Final is never called.
    if (pipe.Failed()) return false;
    digest.Final(md5);
    return true;
}

// The source's digest, taken on a thread of its own while the caller reads
// the target back, so the two digests share the machine's cores.
struct SourceDigest {
    HANDLE source;
    uint64_t size;
    uint8_t md5[16] = {};
    bool ok = false;

    static unsigned __stdcall Run(void* self) {
        auto* job = static_cast<SourceDigest*>(self);
        LARGE_INTEGER start = {};
        // WriteAll left the handle at the end of the source, so it is moved back to the start
        // before digesting.
        job->ok = SetFilePointerEx(job->source, start, nullptr, FILE_BEGIN) &&
                  DigestOf(job->size, [job](uint64_t, uint8_t* data, DWORD bytes) {
                      DWORD got = 0;
                      return ReadFile(job->source, data, bytes, &got, nullptr) && got == bytes;
                  }, job->md5);
        return 0;
    }
};

}  // namespace

RawImageWriter::RawImageWriter(platform::StorageWriter& writer) : writer_(writer) {}

RawWriteResult RawImageWriter::Write(HANDLE target, uint64_t offset, HANDLE source, uint64_t size,
                                     const uint8_t* knownMd5, const Progress& progress, uint8_t (&md5)[16]) {
    RawWriteResult written = WriteAll(target, offset, source, size, progress);
    if (written != RawWriteResult::kOk) return written;
    SourceDigest sourceDigest{source, size};
    HANDLE thread = knownMd5 == nullptr ? StartThread(SourceDigest::Run, &sourceDigest) : nullptr;
    // When no thread could be started, the source is digested here before the read-back, not
    // beside it.
    if (knownMd5 == nullptr && thread == nullptr) SourceDigest::Run(&sourceDigest);
    bool readBack = DigestOf(size, [&](uint64_t at, uint8_t* data, DWORD bytes) {
        return writer_.ReadSectors(target, offset + at, data, Padded(bytes));
    }, md5);
    // Joined before sourceDigest, which lives on this stack, is read or goes out of scope.
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    if (!readBack) return RawWriteResult::kReadBack;
    if (knownMd5 == nullptr && !sourceDigest.ok) return RawWriteResult::kSourceRead;
    const uint8_t* expected = knownMd5 != nullptr ? knownMd5 : sourceDigest.md5;
    return std::memcmp(md5, expected, 16) == 0 ? RawWriteResult::kOk : RawWriteResult::kMismatch;
}

// The source onto the target, the next chunk read while one is written.
RawWriteResult RawImageWriter::WriteAll(HANDLE target, uint64_t offset, HANDLE source, uint64_t size,
                                        const Progress& progress) {
    ChunkPipe pipe(size, kChunk, [source](uint64_t, uint8_t* data, DWORD bytes) {
        DWORD got = 0;
        return ReadFile(source, data, bytes, &got, nullptr) && got == bytes;
    });
    uint64_t done = 0;
    uint8_t* data = nullptr;
    DWORD bytes = 0;
    while (pipe.Next(data, bytes)) {
        // Zeros fill the buffer's room from the end of the data up to the sector boundary, so the
        // padded last sector carries no old buffer bytes.
        std::memset(data + bytes, 0, Padded(bytes) - bytes);
        if (!writer_.WriteSectors(target, offset + done, data, Padded(bytes))) return RawWriteResult::kWrite;
        done += bytes;
        if (progress) progress(done, size);
    }
    // done counts unpadded bytes, so a stream that ended short without a failed read also gives
    // kSourceRead.
    return pipe.Failed() || done != size ? RawWriteResult::kSourceRead : RawWriteResult::kOk;
}
