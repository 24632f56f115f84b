// The file a task writes while it is incomplete, with the writer thread
// that puts received blocks on disk.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <cstdint>
#include <string>

#include "block_writer.h"

namespace down {

class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile() { Close(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Opens or creates the file; keepContent false empties it.
    bool Open(const std::wstring& path, bool keepContent);
    // Length of the file when it was opened or last truncated or reserved.
    uint64_t Length() const { return length_; }
    BlockWriter& Writer() { return writer_; }
    // Empties the file; no stream may be open.
    bool Truncate();
    // Sets the length of the file, which segments then fill at their offsets.
    bool Reserve(uint64_t length);
    // Writes what is queued and closes; false when a write failed.
    bool Close();

private:
    bool SetLength(uint64_t length);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    uint64_t length_ = 0;
    BlockWriter writer_;
};

// Size of a file on disk, 0 when it does not exist.
uint64_t FileSizeOf(const std::wstring& path);

}  // namespace down
