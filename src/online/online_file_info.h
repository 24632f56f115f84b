// One catalogue record: an operating-system image, a pre-boot image or a
// further file that can be downloaded and checked, with its link, digest
// and local state; and one download link. Records are values: copying one
// copies every field except the open image file, which has one owner (the
// copy starts with none, see FileHandle).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/file_handle.h"
#include "base/text_store.h"

struct COnlinefileinfo {
    COnlinefileinfo();
    // Back to the values after construction.
    void Reset() { *this = COnlinefileinfo(); }

    std::wstring label;           // 1
    int enabled = 1;              // 2
    std::wstring sectionName;     // 3 catalogue section; registry key of the file's digests
    std::wstring displayName;     // 4 shown in the download and selection pages
    std::wstring iconKind;        // 5
    std::wstring requirement;     // 6 GPT marker for entries; description of built-in records
    int number7 = 5;              // 7 rank among the entries (read, not interpreted here)
    std::wstring description;     // 8
    std::wstring bootImageId;     // 9
    std::wstring detailText;      // 10
    std::wstring fileName;        // 11 file name inside the image folder
    std::wstring expectedHash;    // 12 upper case; may list several digests
    std::wstring knownDigests;    // 13 digests read from the image registries
    std::wstring text14;          // 14
    std::wstring flagWords;       // 15 category words
    int verifyMode = 1;           // 16 0 no check, 1 digest or registry, 2 digest only
    int groupIndex = -1;          // 17
    int int18 = 1;                // 18
    int int19 = 0;                // 19 1 for built-in and pre-boot records
    int usbOffer = 0;             // 20
    std::wstring usbTitle;        // 21
    std::wstring usbDescription;  // 22
    int int23 = 0;                // 23
    uint8_t categoryFlags = 0x80; // 24
    std::wstring text25;          // 25
    int int26 = 0;                // 26
    int int27 = 0;                // 27
    std::wstring text28;          // 28
    int int29 = 1;                // 29
    int linkCount = 0;            // 30 0 or 1
    int linkCursor = 0;           // 31 next link to try
    int linkIndex = -1;           // 32 into the link list
    std::wstring altFolder;       // 33 second folder where the file may be
    int state = 0;                // 34 0 not checked, 1 to download, 2 present and accepted, 3 downloaded
    FileHandle fileHandle;        // 35 the image opened for reading
    uint64_t fileSize = 0;        // 36
    std::wstring verifiedPath;    // 37
};

struct CFileLinkInfo {
    int kind = 0;
    std::wstring url;
};

// The local file states of COnlinefileinfo::state.
enum OnlineFileState { kFileNotChecked = 0, kFileToDownload = 1, kFilePresent = 2, kFileDownloaded = 3 };
