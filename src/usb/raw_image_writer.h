// Puts a file onto a device's sectors and proves it: once everything is
// written (so a stick that wraps its addresses round is caught too), every
// byte is read back and its MD5 compared with the source's, which is known
// already (a catalogue file checked at download) or taken from the source
// again at the same time, on a second thread. Reads run a chunk ahead of the
// writes and digests. Used by the hidden-area tool and measured by
// bench/raw_write_bench.
#pragma once
#include "platform/storage_writer.h"

#include <cstdint>
#include <functional>

enum class RawWriteResult { kOk, kSourceRead, kWrite, kReadBack, kMismatch };

class RawImageWriter {
public:
    static constexpr DWORD kChunk = 4u << 20;  // as dd bs=4M
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    explicit RawImageWriter(platform::StorageWriter& writer);
    // Writes `size` bytes of `source` (a file handle at its start, open so
    // that nobody writes it meanwhile) to `target` from byte `offset` (a
    // sector multiple; the last sector is padded with zeros). `knownMd5` may
    // be null. `md5` receives the digest read back.
    RawWriteResult Write(HANDLE target, uint64_t offset, HANDLE source, uint64_t size, const uint8_t* knownMd5,
                         const Progress& progress, uint8_t (&md5)[16]);

private:
    RawWriteResult WriteAll(HANDLE target, uint64_t offset, HANDLE source, uint64_t size, const Progress& progress);

    platform::StorageWriter& writer_;
};
