// The file a task writes while it is incomplete. Writes are gathered in a
// large buffer so the disk sees few, big requests.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <cstdint>
#include <string>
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
    // Bytes on disk plus bytes still buffered.
    uint64_t Size() const { return size_; }
    bool Append(const void* data, size_t count);
    bool Truncate();
    bool Flush();
    // Flushes and closes; false when the last flush failed.
    bool Close();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::vector<char> buffer_;
    size_t buffered_ = 0;
    uint64_t size_ = 0;
};

// Size of a file on disk, 0 when it does not exist.
uint64_t FileSizeOf(const std::wstring& path);

}  // namespace down
