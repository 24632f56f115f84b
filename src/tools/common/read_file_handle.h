// A file our tools read from start to end (an image, a file for the area):
// opened so that nobody writes it meanwhile, closed when it goes.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace tools {

class ReadFileHandle {
public:
    explicit ReadFileHandle(const std::wstring& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~ReadFileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    ReadFileHandle(const ReadFileHandle&) = delete;
    ReadFileHandle& operator=(const ReadFileHandle&) = delete;
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const {
        LARGE_INTEGER size = {};
        return GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
    bool Read(void* buffer, DWORD bytes, DWORD& done) { return ReadFile(handle_, buffer, bytes, &done, nullptr) != FALSE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace tools
