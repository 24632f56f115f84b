// Reads ZIP archives held in memory (stored and deflated entries, no
// password, no ZIP64). Every malformed input yields a result code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace core {

enum ZipResult : uint32_t {
    kZipOk = 0,
    kZipMoreData = 0x600,      // the entry did not fit the limit
    kZipCorrupt = 0x700,
    kZipReadFailure = 0x800,   // the entry's bytes lie outside the archive
    kZipBadArgument = 0x10000,
    kZipWrongHandle = 0x80000,
};

// Same layout as a Windows FILETIME: 100 ns units since 1601-01-01.
struct ZipFileTime {
    uint32_t low = 0;
    uint32_t high = 0;
};

constexpr int kZipNameChars = 260;  // with the terminator

struct ZipEntryInfo {
    int32_t index = 0;  // for the request with index -1: the entry count
    char16_t name[kZipNameChars] = {};
    uint32_t attributes = 0;  // Windows attribute bits, 0x10 = folder
    ZipFileTime accessTime, creationTime, modifiedTime;
    int32_t compressedSize = 0;
    int32_t uncompressedSize = 0;
};

using ZipHandle = void*;

// The buffer stays the caller's and must outlive the handle. Null when the
// bytes are not a readable archive.
ZipHandle ZipOpenMemory(const void* buffer, size_t length);
uint32_t ZipGetEntry(ZipHandle handle, int32_t index, ZipEntryInfo* entry);
// Unpacks at most `limit` bytes into `buffer`.
uint32_t ZipUnpackEntry(ZipHandle handle, int32_t index, void* buffer, uint32_t limit);
void ZipClose(ZipHandle handle);

// Strips drive prefixes, leading separators and everything up to a climbing
// "..": the name an entry is listed under.
std::u16string CleanZipEntryName(std::u16string name);

// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const char* text, size_t length);

}  // namespace core
