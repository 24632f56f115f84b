#include "partial_file.h"

#include <cstring>

namespace down {

namespace {
constexpr size_t kBufferBytes = 4u << 20;
}  // namespace

PartialFile::~PartialFile() { Close(); }

bool PartialFile::Open(const std::wstring& path, bool keepContent) {
    Close();
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          keepContent ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, &end, FILE_END)) {
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(end.QuadPart);
    buffer_.resize(kBufferBytes);
    buffered_ = 0;
    return true;
}

bool PartialFile::Append(const void* data, size_t count) {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        size_t room = buffer_.size() - buffered_;
        size_t take = count < room ? count : room;
        std::memcpy(buffer_.data() + buffered_, bytes, take);
        buffered_ += take;
        size_ += take;
        bytes += take;
        count -= take;
        if (buffered_ == buffer_.size() && !Flush()) return false;
    }
    return true;
}

bool PartialFile::Flush() {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    size_t written = 0;
    while (written < buffered_) {
        DWORD chunk = 0;
        DWORD want = static_cast<DWORD>(buffered_ - written);
        if (!WriteFile(handle_, buffer_.data() + written, want, &chunk, nullptr) || chunk == 0)
            return false;
        written += chunk;
    }
    buffered_ = 0;
    return true;
}

bool PartialFile::Truncate() {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    buffered_ = 0;
    if (!SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
        return false;
    size_ = 0;
    return true;
}

bool PartialFile::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool flushed = Flush();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    buffer_.clear();
    buffer_.shrink_to_fit();
    buffered_ = 0;
    return flushed;
}

uint64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace down
