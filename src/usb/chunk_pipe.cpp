/*
 * Reads a stream of `size` bytes in chunks on a background thread into two alternating buffers, so
 * the caller can use one chunk while the next is read. free_ counts empty buffers, starting at
 * two, and ready_ counts filled ones. The reader takes free_ before filling a buffer and releases
 * ready_ after; Next releases free_ for the chunk it handed out before. A failed read leaves 0 in
 * filled_, which ends both sides.
 */
#include "usb/chunk_pipe.h"

#include "base/thread.h"

#include <algorithm>

namespace {

const DWORD kSector = 512;

}  // namespace

ChunkPipe::ChunkPipe(uint64_t size, DWORD chunk, Read read) : size_(size), chunk_(chunk), read_(std::move(read)) {
    // Rounded up to whole sectors, e.g. a chunk of 1000 gets 1024 bytes, so sector-rounded reads
    // fit.
    DWORD room = (chunk + kSector - 1) / kSector * kSector;
    buffers_[0].resize(room);
    buffers_[1].resize(room);
    free_ = CreateSemaphoreW(nullptr, 2, 2, nullptr);
    ready_ = CreateSemaphoreW(nullptr, 0, 2, nullptr);
    if (free_ != nullptr && ready_ != nullptr) thread_ = StartThread(ReaderThread, this);
    // Without a thread, Next returns false at once.
    if (thread_ == nullptr) failed_ = true;
}

ChunkPipe::~ChunkPipe() {
    if (thread_ != nullptr) {
        InterlockedExchange(&stop_, 1);
        // stop_ is set before the release, so the woken reader sees it and returns.
        ReleaseSemaphore(free_, 1, nullptr);  // a reader waiting for room sees the stop
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (free_ != nullptr) CloseHandle(free_);
    if (ready_ != nullptr) CloseHandle(ready_);
}

unsigned __stdcall ChunkPipe::ReaderThread(void* self) {
    static_cast<ChunkPipe*>(self)->ReadAll();
    return 0;
}

// Chunk n goes to buffer n % 2; the caller hands a buffer back by asking
// for the chunk after it.
void ChunkPipe::ReadAll() {
    uint64_t index = 0;
    // With size 10 MiB and chunk 4 MiB, the chunks start at 0, 4 and 8 MiB and hold 4, 4 and 2
    // MiB.
    for (uint64_t at = 0; at < size_; at += chunk_, ++index) {
        WaitForSingleObject(free_, INFINITE);
        if (stop_ != 0) return;
        DWORD bytes = static_cast<DWORD>(std::min<uint64_t>(chunk_, size_ - at));
        bool ok = read_(at, buffers_[index % 2].data(), bytes);
        filled_[index % 2] = ok ? bytes : 0;
        if (!ok) failed_ = true;
        ReleaseSemaphore(ready_, 1, nullptr);
        if (!ok) return;
    }
}

bool ChunkPipe::Next(uint8_t*& data, DWORD& bytes) {
    if (ended_ || thread_ == nullptr) return false;
    if (taken_ > 0) ReleaseSemaphore(free_, 1, nullptr);  // the caller is done with the previous chunk
    // Every chunk has been handed out; a size of 0 ends on the first call.
    if (taken_ * chunk_ >= size_) {
        ended_ = true;
        return false;
    }
    WaitForSingleObject(ready_, INFINITE);
    size_t slot = taken_ % 2;
    ++taken_;
    if (filled_[slot] == 0) {  // the read failed
        ended_ = true;
        return false;
    }
    data = buffers_[slot].data();
    bytes = filled_[slot];
    return true;
}
