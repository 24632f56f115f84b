// The file a task writes while it is incomplete. Received bytes are
// gathered in large blocks that a writer thread puts on disk, so the
// network is read while the disk is busy.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace down {

class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Opens or creates the file; keepContent false empties it.
    bool Open(const std::wstring& path, bool keepContent);
    // Bytes on disk plus bytes still on their way.
    uint64_t Size() const { return size_; }
    // False once a write has failed.
    bool Append(const void* data, size_t count);
    bool Truncate();
    // Waits until every byte is on disk; false when a write failed.
    bool Flush();
    // Flushes and closes; false when a write failed.
    bool Close();

private:
    using Block = std::vector<char>;
    void WriterLoop();
    bool HandOver();

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    Block filling_;
    size_t filled_ = 0;
    uint64_t size_ = 0;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<Block, size_t>> queued_;  // blocks to write, with their lengths
    std::vector<Block> spare_;
    int writing_ = 0;
    bool failed_ = false;
    bool quit_ = false;
    std::thread writer_;
};

// Size of a file on disk, 0 when it does not exist.
uint64_t FileSizeOf(const std::wstring& path);

}  // namespace down
