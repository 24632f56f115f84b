/*
 * Imitates disk image tools over plain test folders. An image file is either a capture listing,
 * whose first line is the capture heading plus the image name, or a base path whose numbered
 * ".tree" subfolders each hold one image's files. Captures record each file's relative path, size
 * and MD5; tree copies and driver additions work on real files. Every walk goes through
 * SortedFiles, so results follow path order.
 */
#include "dism_images.h"

#include <algorithm>
#include <cstdio>

#include "base/file_utils.h"
#include "base/text_encoding.h"

namespace dism {

namespace {

const char kCaptureHeading[] = "DISM stand-in capture\t";

// Reads at most 511 bytes of the first line and strips its line endings; a missing or empty file
// gives an empty string.
std::string FirstLine(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) return {};
    char buffer[512] = {};
    std::string line = fgets(buffer, sizeof(buffer), file) ? buffer : "";
    fclose(file);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

// Sorting by full path fixes the order, so a half cut always keeps the same files.
std::vector<FilePathInfo> SortedFiles(const std::wstring& folder) {
    std::vector<FilePathInfo> files;
    CollectFiles(folder, files);
    std::sort(files.begin(), files.end(), [](const FilePathInfo& a, const FilePathInfo& b) { return a.path < b.path; });
    return files;
}

// Names ending in a backslash match as case-insensitive folder prefixes, the others only as the
// whole relative path: "\System Volume Information\x" is left out, "\sub\pagefile.sys" kept.
bool LeftOutOfCaptures(const std::wstring& relative) {
    static const wchar_t* const kLeftOut[] = {L"\\pagefile.sys", L"\\hiberfil.sys", L"\\swapfile.sys",
                                              L"\\System Volume Information\\", L"\\$Recycle.Bin\\"};
    for (const wchar_t* name : kLeftOut) {
        size_t length = wcslen(name);
        bool folder = name[length - 1] == L'\\';
        if (folder ? _wcsnicmp(relative.c_str(), name, length) == 0 : _wcsicmp(relative.c_str(), name) == 0)
            return true;
    }
    return false;
}

bool IsInf(const std::wstring& path) { return _wcsicmp(ExtensionPart(path).c_str(), L".inf") == 0; }

}  // namespace

// Index 0 never names a tree; an empty result means there is no such image.
std::wstring TreeOf(const std::wstring& imageFile, unsigned index) {
    std::wstring tree = imageFile + L".tree\\" + std::to_wstring(index);
    return index > 0 && IsFolder(tree) ? tree : L"";
}

// A capture listing is one image sized by the listing file itself. Otherwise trees count from 1 up
// to the first gap, so trees 1, 2 and 4 give two images.
std::vector<ImageInfo> ImagesOf(const std::wstring& imageFile) {
    std::vector<ImageInfo> images;
    std::string first = FirstLine(imageFile);
    if (first.rfind(kCaptureHeading, 0) == 0) {
        images.push_back({1, FromUtf8(first.substr(sizeof(kCaptureHeading) - 1)), GetFileSize64(imageFile)});
        return images;
    }
    for (unsigned index = 1; !TreeOf(imageFile, index).empty(); ++index) {
        ImageInfo info{index, L"Image " + std::to_wstring(index), 0};
        for (const FilePathInfo& file : SortedFiles(TreeOf(imageFile, index))) info.bytes += file.sizeBytes;
        images.push_back(info);
    }
    return images;
}

bool CopyTree(const std::wstring& tree, const std::wstring& target, bool half) {
    std::vector<FilePathInfo> files = SortedFiles(tree);
    // With half, five sorted files become the first two.
    if (half) files.resize(files.size() / 2);
    for (const FilePathInfo& file : files) {
        std::wstring copy = target + file.path.substr(tree.size());
        CreateFolderTree(ParentFolder(copy));
        // Clearing the attributes lets a read-only earlier copy be overwritten.
        SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!CopyFileW(file.path.c_str(), copy.c_str(), FALSE)) return false;
    }
    return true;
}

bool WriteCaptureListing(const std::wstring& folder, const std::wstring& imageFile, const std::wstring& name,
                         bool half) {
    std::string text = kCaptureHeading + ToUtf8(name) + "\n";
    std::wstring root = folder;
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    std::vector<FilePathInfo> files = SortedFiles(root);
    if (half) files.resize(files.size() / 2);
    for (const FilePathInfo& file : files) {
        // Trimming the trailing backslashes makes each relative path start with one, the form
        // LeftOutOfCaptures matches.
        std::wstring relative = file.path.substr(root.size());
        if (LeftOutOfCaptures(relative)) continue;
        text += ToUtf8(relative + L"\t" + std::to_wstring(file.sizeBytes) + L"\t" + FileMd5Hex(file.path)) + "\n";
    }
    FILE* out = _wfopen(imageFile.c_str(), L"wb");
    if (!out) return false;
    bool ok = fwrite(text.data(), 1, text.size(), out) == text.size();
    // A short write or a failed close both give false.
    return fclose(out) == 0 && ok;
}

// Returns the number of INF files added, or -1 when the folder or a copy fails.
int AddDrivers(const std::wstring& image, const std::wstring& driver, bool recurse) {
    std::vector<std::wstring> infs;
    if (!IsFolder(driver)) {
        if (FileExists(driver) && IsInf(driver)) infs.push_back(driver);
    } else {
        for (const FilePathInfo& file : SortedFiles(driver)) {
            // A file counts as top level whether driver was given with or without a trailing
            // backslash.
            bool top = ParentFolder(file.path) == driver || ParentFolder(file.path) + L"\\" == driver;
            if (IsInf(file.path) && (recurse || top)) infs.push_back(file.path);
        }
    }
    const std::wstring inf = image + L"\\Windows\\INF";
    if (!CreateFolderTree(inf)) return -1;
    unsigned next = 0;
    for (const std::wstring& path : infs) {
        while (FileExists(inf + L"\\oem" + std::to_wstring(next) + L".inf")) ++next;
        if (!CopyFileW(path.c_str(), (inf + L"\\oem" + std::to_wstring(next) + L".inf").c_str(), TRUE)) return -1;
    }
    return static_cast<int>(infs.size());
}

}  // namespace dism
