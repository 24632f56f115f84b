// Reads a stream in chunks on a thread of its own, one chunk ahead of the
// caller: while the caller writes or digests one buffer, the next is filled.
//
//   ChunkPipe pipe(size, chunk, [&](uint64_t at, uint8_t* data, DWORD bytes) { ... });
//   while (pipe.Next(data, bytes)) { ...use data... }
//   if (pipe.Failed()) ...
//
// The reader is joined before the pipe goes, also when the caller stops
// early.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class ChunkPipe {
public:
    // `read` fills `bytes` of the stream from byte `at` into `data`, whose
    // room is the chunk size rounded up to a sector; false stops the stream.
    using Read = std::function<bool(uint64_t at, uint8_t* data, DWORD bytes)>;

    ChunkPipe(uint64_t size, DWORD chunk, Read read);
    ~ChunkPipe();
    ChunkPipe(const ChunkPipe&) = delete;
    ChunkPipe& operator=(const ChunkPipe&) = delete;

    // The next chunk, writable until the next call; false at the end of the
    // stream or after a failed read.
    bool Next(uint8_t*& data, DWORD& bytes);
    bool Failed() const { return failed_; }

private:
    static unsigned __stdcall ReaderThread(void* self);
    void ReadAll();

    uint64_t size_;
    DWORD chunk_;
    Read read_;
    std::vector<uint8_t> buffers_[2];
    DWORD filled_[2] = {};
    HANDLE free_ = nullptr, ready_ = nullptr, thread_ = nullptr;
    volatile LONG stop_ = 0;
    uint64_t taken_ = 0;   // chunks handed to the caller
    bool failed_ = false;  // written by the reader before it signals `ready_`
    bool ended_ = false;
};
