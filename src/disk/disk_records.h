// The records of the disk model. Plain values; texts that have no value hold
// the none value of the text store (lit::kNone).
#pragma once
#include <windows.h>
#include <winioctl.h>

#include <string>

struct disk_info {
    DWORD diskNumber = 0;
    std::wstring devicePath;
    std::wstring model;  // vendor and product, trimmed
    int busType = 0;     // STORAGE_BUS_TYPE; 7 = USB
    int removable = 0;
    std::wstring partitionStyleText;  // empty while the layout was not read
    ULONGLONG sizeBytes = 0;
};

struct driver_letter_info {
    std::wstring letter;  // "C:"
    DWORD diskNumber = 0;
    DWORD partitionNumber = 0;
    std::wstring partitionKey;
};

// The layout entry's style-specific block: GPT fills all 112 bytes, MBR the
// first eight.
union partition_style_info {
    PARTITION_INFORMATION_MBR Mbr;
    PARTITION_INFORMATION_GPT Gpt;
    BYTE raw[112];
};
static_assert(sizeof(partition_style_info) == 112, "the layout entry's style block is 112 bytes");

struct partition_info {
    DWORD diskNumber = 0;
    int partitionStyle = 0;  // 0 MBR, 1 GPT, 2 RAW
    LONGLONG startingOffset = 0;
    LONGLONG partitionLength = 0;
    DWORD partitionNumber = 0;
    partition_style_info styleInfo = {};
};

struct total_partition_info {
    DWORD diskNumber = 0;
    std::wstring devicePath;
    std::wstring model;
    int busType = 0;
    int partitionStyle = 0;
    DWORD partitionNumber = 0;
    std::wstring partitionKey;
    LONGLONG startingOffset = 0;
    std::wstring typeName;
    std::wstring idText;
    BOOL typePrefixFlag = FALSE;
    std::wstring attributesText;
    std::wstring nameText;
    std::wstring letter;
    std::wstring mountedLetter;
    std::wstring fileSystem;
    std::wstring label;
    std::wstring installedSystem;
    double freeMiB = 0.0;
    double sizeMiB = 0.0;
};
