// The one owner of an open file handle. Moving hands the handle on; the
// handle is closed when its owner goes or is given another. A copy of a
// value that holds an owner (a catalogue record copied into a list) never
// shares or duplicates the handle: the copy starts closed and opens its
// own when it needs one. So no copy leaks a handle or keeps a file locked
// after the record that opened it is gone.
#pragma once
#include <windows.h>

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    // Copies start closed (see above); assigning a copy closes ours.
    FileHandle(const FileHandle&) {}
    FileHandle& operator=(const FileHandle& other) {
        if (this != &other) Close();
        return *this;
    }

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }
    void Reset(HANDLE handle) {
        Close();
        handle_ = handle;
    }
    HANDLE Release() {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    void Close() {
        if (IsOpen()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
