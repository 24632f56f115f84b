#include "block_writer.h"

#include <algorithm>
#include <cstring>

namespace down {

namespace {
// Blocks small enough to stay in the processor's cache between the copy
// from the network and the write: larger ones measured slower.
constexpr size_t kBlockBytes = 512u << 10;
constexpr size_t kBlocks = 16;
// Each block goes to the file in writes of this size. Writes of a whole
// block measured slower at times under Linux's page cache (whose pieces
// grow with the write), and a write without an OVERLAPPED costs Wine no
// call to its server.
constexpr size_t kWriteBytes = 128u << 10;

class Locked {
public:
    explicit Locked(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~Locked() { ReleaseSRWLockExclusive(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SRWLOCK& lock_;
};
}  // namespace

void BlockWriter::Start(HANDLE file) {
    Stop();
    file_ = file;
    failed_ = false;
    quit_ = false;
    blocks_ = std::vector<Block>(kBlocks);
    spare_.clear();
    for (Block& block : blocks_) {
        block.bytes.resize(kBlockBytes);
        spare_.push_back(&block);
    }
    thread_ = std::thread(&BlockWriter::Loop, this);
}

bool BlockWriter::Stop() {
    if (!thread_.joinable()) return !failed_;
    bool drained = Drain();
    {
        Locked guard(lock_);
        quit_ = true;
        WakeAllConditionVariable(&changed_);
    }
    thread_.join();
    blocks_.clear();
    spare_.clear();
    return drained;
}

// Only this thread writes through the handle while blocks are queued, so
// the file pointer is set once per block and each write goes on from there.
bool BlockWriter::WriteBlock(const Block& block) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(block.offset);
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
    for (size_t done = 0; done < block.used;) {
        size_t piece = std::min(block.used - done, kWriteBytes);
        DWORD chunk = 0;
        if (!WriteFile(file_, block.bytes.data() + done, static_cast<DWORD>(piece), &chunk, nullptr) || chunk == 0)
            return false;
        done += chunk;
    }
    return true;
}

void BlockWriter::Loop() {
    Locked guard(lock_);
    for (;;) {
        while (!quit_ && queued_.empty()) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        if (queued_.empty()) return;
        Block* block = queued_.front();
        queued_.pop_front();
        ++writing_;
        bool ok = !failed_;
        ReleaseSRWLockExclusive(&lock_);
        ok = ok && WriteBlock(*block);
        if (ok && block->written) *block->written += block->used;
        AcquireSRWLockExclusive(&lock_);
        --writing_;
        failed_ = failed_ || !ok;
        spare_.push_back(block);
        WakeAllConditionVariable(&changed_);
    }
}

BlockWriter::Block* BlockWriter::Take() {
    Locked guard(lock_);
    while (!failed_ && spare_.empty()) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    if (failed_) return nullptr;
    Block* block = spare_.back();
    spare_.pop_back();
    block->used = 0;
    return block;
}

void BlockWriter::Queue(Block* block) {
    Locked guard(lock_);
    queued_.push_back(block);
    WakeAllConditionVariable(&changed_);
}

void BlockWriter::Release(Block* block) {
    Locked guard(lock_);
    spare_.push_back(block);
    WakeAllConditionVariable(&changed_);
}

bool BlockWriter::Failed() {
    Locked guard(lock_);
    return failed_;
}

bool BlockWriter::Drain() {
    Locked guard(lock_);
    while (!queued_.empty() || writing_ > 0) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    return !failed_;
}

FileStream::FileStream(BlockWriter& writer, uint64_t offset)
    : writer_(writer), position_(offset), written_(offset) {}

FileStream::~FileStream() {
    Flush();
    // The writer advances this stream's counter, so it must be done first.
    writer_.Drain();
}

bool FileStream::Append(const void* data, size_t count) {
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        if (!filling_) {
            filling_ = writer_.Take();
            if (!filling_) return false;
            filling_->offset = position_;
            filling_->written = &written_;
        }
        size_t room = filling_->bytes.size() - filling_->used;
        size_t take = count < room ? count : room;
        std::memcpy(filling_->bytes.data() + filling_->used, bytes, take);
        filling_->used += take;
        position_ += take;
        bytes += take;
        count -= take;
        if (filling_->used == filling_->bytes.size()) {
            writer_.Queue(filling_);
            filling_ = nullptr;
        }
    }
    return true;
}

bool FileStream::Flush() {
    if (filling_) {
        if (filling_->used > 0)
            writer_.Queue(filling_);
        else
            writer_.Release(filling_);
        filling_ = nullptr;
    }
    return !writer_.Failed();
}

}  // namespace down
