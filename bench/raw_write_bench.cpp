// Writes a file onto a file target through our raw image writer (the path
// of the hidden-area tool: 4 MiB sector writes, then a read-back by MD5) and
// prints the milliseconds taken. Usage: raw_write_bench SOURCE TARGET [MD5]
// With MD5 (hex) the source's digest is taken as known (a catalogue file
// checked at download); without it the writer takes the source's digest too.
#include "platform/win32/win32_storage_writer.h"
#include "usb/raw_image_writer.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 1;
    uint8_t known[16] = {}, md5[16] = {};
    bool haveKnown = argc > 3 && wcslen(argv[3]) == 32;
    for (int i = 0; haveKnown && i < 16; ++i) known[i] = static_cast<uint8_t>(wcstoul(std::wstring(argv[3] + 2 * i, 2).c_str(), nullptr, 16));
    HANDLE source = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    HANDLE target = CreateFileW(argv[2], GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size = {};
    if (source == INVALID_HANDLE_VALUE || target == INVALID_HANDLE_VALUE || !GetFileSizeEx(source, &size)) return 2;
    platform::Win32StorageWriter writer;
    RawImageWriter raw(writer);
    ULONGLONG start = GetTickCount64();
    RawWriteResult result = raw.Write(target, 0, source, static_cast<uint64_t>(size.QuadPart), haveKnown ? known : nullptr,
                                      nullptr, md5);
    ULONGLONG elapsed = GetTickCount64() - start;
    CloseHandle(source);
    CloseHandle(target);
    std::printf("%llu ms %s\n", elapsed, result == RawWriteResult::kOk ? "verified" : "FAILED");
    return result == RawWriteResult::kOk ? 0 : 3;
}
