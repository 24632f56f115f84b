#include "partial_file.h"

namespace down {

bool PartialFile::Open(const std::wstring& path, bool keepContent) {
    Close();
    // Content not kept goes with the old file, so the file is made anew
    // rather than emptied: under Wine an emptied file is cut to length 0,
    // after which Linux's ext4 writes all of its data out when it is closed.
    DWORD disposition = OPEN_ALWAYS;
    if (!keepContent) {
        DeleteFileW(path.c_str());
        disposition = GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? CREATE_NEW : CREATE_ALWAYS;
    }
    handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return false;
    }
    length_ = static_cast<uint64_t>(size.QuadPart);
    writer_.Start(handle_);
    return true;
}

bool PartialFile::SetLength(uint64_t length) {
    if (handle_ == INVALID_HANDLE_VALUE || !writer_.Drain()) return false;
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) return false;
    length_ = length;
    return true;
}

bool PartialFile::Truncate() { return SetLength(0); }

bool PartialFile::Reserve(uint64_t length) { return SetLength(length); }

bool PartialFile::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    bool written = writer_.Stop();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return written;
}

uint64_t FileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace down
