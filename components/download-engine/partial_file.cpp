#include "partial_file.h"

#include <cstring>

namespace down {

namespace {
// Blocks small enough to stay in the processor's cache between the copy
// from the network and the write: larger ones measured slower.
constexpr size_t kBlockBytes = 512u << 10;
constexpr size_t kBlocks = 8;  // one being filled, the rest queued or spare
}  // namespace

PartialFile::~PartialFile() { Close(); }

bool PartialFile::Open(const std::wstring& path, bool keepContent) {
    Close();
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          keepContent ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, &end, FILE_END)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return false;
    }
    size_ = static_cast<uint64_t>(end.QuadPart);
    filling_.assign(kBlockBytes, '\0');
    filled_ = 0;
    failed_ = false;
    quit_ = false;
    spare_.assign(kBlocks - 1, Block(kBlockBytes));
    writer_ = std::thread(&PartialFile::WriterLoop, this);
    return true;
}

void PartialFile::WriterLoop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return quit_ || !queued_.empty(); });
        if (queued_.empty()) return;
        auto [block, length] = std::move(queued_.front());
        queued_.pop_front();
        ++writing_;
        bool ok = !failed_;
        guard.unlock();
        for (size_t done = 0; ok && done < length;) {
            DWORD chunk = 0;
            ok = WriteFile(handle_, block.data() + done, static_cast<DWORD>(length - done), &chunk, nullptr) &&
                 chunk > 0;
            done += chunk;
        }
        guard.lock();
        --writing_;
        failed_ = failed_ || !ok;
        spare_.push_back(std::move(block));
        changed_.notify_all();
    }
}

// Queues the filled block and takes a spare one, waiting while the disk is
// behind; false once a write has failed.
bool PartialFile::HandOver() {
    std::unique_lock<std::mutex> guard(lock_);
    queued_.emplace_back(std::move(filling_), filled_);
    changed_.notify_all();
    changed_.wait(guard, [this] { return failed_ || !spare_.empty(); });
    if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
    }
    filled_ = 0;
    return !failed_;
}

bool PartialFile::Append(const void* data, size_t count) {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        size_t take = count < kBlockBytes - filled_ ? count : kBlockBytes - filled_;
        std::memcpy(filling_.data() + filled_, bytes, take);
        filled_ += take;
        size_ += take;
        bytes += take;
        count -= take;
        if (filled_ == kBlockBytes && !HandOver()) return false;
    }
    return true;
}

bool PartialFile::Flush() {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    if (filled_ > 0 && !HandOver()) return false;
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return queued_.empty() && writing_ == 0; });
    return !failed_;
}

bool PartialFile::Truncate() {
    if (!Flush()) return false;
    if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) return false;
    size_ = 0;
    return true;
}

bool PartialFile::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool flushed = Flush();
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
        changed_.notify_all();
    }
    writer_.join();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    filling_ = Block();
    spare_.clear();
    filled_ = 0;
    return flushed;
}

uint64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace down
