// The images the DISM stand-in works on. An image file is stood in for by a
// test tree prepared beside it, one folder per index (IMAGE.tree\1\,
// IMAGE.tree\2\, ...), or by a capture listing the stand-in wrote itself
// (one image).
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace dism {

// Exit codes, as Windows error numbers the way DISM returns them.
enum Exit : int {
    kOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kBadFormat = 11,
    kFileExists = 80,
    kBadParameter = 87,  // also an index the image does not hold
};

struct ImageInfo {
    unsigned index = 0;
    std::wstring name;
    ULONGLONG bytes = 0;
};

// The images `imageFile` holds, by index; empty when it is none of ours.
std::vector<ImageInfo> ImagesOf(const std::wstring& imageFile);
// The test tree of one index ("" when the image has no such tree).
std::wstring TreeOf(const std::wstring& imageFile, unsigned index);

// Copies the tree's files onto `target` (existing files replaced); with
// `half`, only the first half of them. False when a copy fails.
bool CopyTree(const std::wstring& tree, const std::wstring& target, bool half);
// Writes the listing of `folder` to `imageFile`: a first line naming the
// capture, then "path<TAB>size<TAB>MD5" per file in name order, leaving out
// what DISM leaves out by default (page and hibernation files, System Volume
// Information, the recycle bin). With `half`, half the files.
bool WriteCaptureListing(const std::wstring& folder, const std::wstring& imageFile, const std::wstring& name,
                         bool half);
// Puts every .inf under `driver` (a folder, below it with `recurse`, or one
// .inf file) into `image`\Windows\INF as oemN.inf. The count, -1 on failure.
int AddDrivers(const std::wstring& image, const std::wstring& driver, bool recurse);

}  // namespace dism
