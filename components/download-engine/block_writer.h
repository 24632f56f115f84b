// Received bytes are gathered in blocks that one writer thread puts on disk
// at their offsets, so the network is read while the disk is busy. Each
// stream writes one run of the file in order (the whole file, or one
// segment of it); several streams share the writer and its blocks.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

namespace down {

class BlockWriter {
public:
    struct Block {
        std::vector<char> bytes;
        size_t used = 0;
        uint64_t offset = 0;
        std::atomic<uint64_t>* written = nullptr;  // advanced once the block is on disk
    };

    BlockWriter() = default;
    ~BlockWriter() { Stop(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    void Start(HANDLE file);
    // Writes what is queued and ends the thread; false when a write failed.
    bool Stop();
    // A free block, waiting while all are queued; null once a write failed.
    Block* Take();
    void Queue(Block* block);
    // A block taken but not filled goes back unwritten.
    void Release(Block* block);
    // Waits until every queued block is on disk; false when a write failed.
    bool Drain();
    bool Failed();

private:
    void Loop();
    bool WriteBlock(const Block& block);

    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::vector<Block> blocks_;
    // Plain system locks: under Wine they wait in the process, where the
    // standard library's locks ask the Wine server on every hand-over.
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    std::deque<Block*> queued_;
    std::vector<Block*> spare_;
    int writing_ = 0;
    bool failed_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// One run of the file written in order from a start offset.
class FileStream {
public:
    FileStream(BlockWriter& writer, uint64_t offset);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // False once a write has failed.
    bool Append(const void* data, size_t count);
    // Queues the partly filled block; false once a write has failed.
    bool Flush();
    // Offset after the last byte appended.
    uint64_t Position() const { return position_; }
    // Offset up to which every byte is on disk.
    uint64_t Written() const { return written_; }

private:
    BlockWriter& writer_;
    BlockWriter::Block* filling_ = nullptr;
    uint64_t position_;
    std::atomic<uint64_t> written_;
};

}  // namespace down
