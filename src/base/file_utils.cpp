/*
 * Wraps Win32 file calls into helpers that return plain codes or values. Copy and move check the
 * source, place the file inside a target folder and create missing parent folders first; deletion
 * clears attributes and removes junctions and symbolic links as links; CollectFiles walks a tree
 * into a list. The rest split paths at their last separator, read sizes, version resources and
 * digests, and write buffers in chunks.
 */
#include "base/file_utils.h"

#include "core/text_utils.h"
#include "base/digest_helper.h"
#include "base/text_store.h"

#include <cstdio>

namespace {

std::wstring DrivePlusFolder(const std::wstring& path) {
    wchar_t drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {};
    _wsplitpath_s(path.c_str(), drive, _MAX_DRIVE, dir, _MAX_DIR, nullptr, 0, nullptr, 0);
    std::wstring folder = std::wstring(drive) + dir;
    while (!folder.empty() && folder.back() == L'/') folder.pop_back();
    return folder;
}

// Checks shared by copy and move; 0 when the operation may go on.
int CheckSource(const std::wstring& source) {
    DWORD attributes = GetFileAttributesW(source.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kSourceMissing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kSourceIsFolder;
    return 0;
}

// When the target names an existing folder the file goes inside it.
std::wstring ResolveTarget(const std::wstring& source, const std::wstring& target) {
    if (!IsFolder(target)) return target;
    std::wstring folder = target;
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder + GetText(lit::kPathSeparator) + FileNamePart(source);
}

}  // namespace

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CreateFolderTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    if (IsFolder(folder)) return true;
    std::wstring trimmed = folder;
    while (trimmed.size() > 3 && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
    std::wstring parent = ParentFolder(trimmed);
    // Parents are created first by recursion; their result is not checked, because the final
    // IsFolder test alone decides success.
    if (!parent.empty() && parent != trimmed && !IsFolder(parent)) CreateFolderTree(parent);
    CreateDirectoryW(trimmed.c_str(), nullptr);
    return IsFolder(trimmed);
}

int CopyFileTo(const std::wstring& source, const std::wstring& target, bool noOverwrite) {
    if (int check = CheckSource(source)) return check;
    std::wstring real = ResolveTarget(source, target);
    // The existence check uses the resolved path, so a same-named file inside a target folder also
    // blocks the copy.
    if (noOverwrite && FileExists(real)) return kTargetExists;
    std::wstring folder = DrivePlusFolder(target);
    if (!folder.empty() && !IsFolder(folder) && !CreateFolderTree(folder)) return kTargetFolderMissing;
    // CopyFileW's boolean gives non-zero on success and 0 on failure, apart from the negative
    // codes above; with noOverwrite it also refuses a target that appeared meanwhile.
    return CopyFileW(source.c_str(), real.c_str(), noOverwrite ? TRUE : FALSE);
}

int MoveFileTo(const std::wstring& source, const std::wstring& target) {
    if (int check = CheckSource(source)) return check;
    std::wstring folder = ParentFolder(target);
    // Unlike the copy, the folder made here is the target's parent, worked out before the target
    // is resolved.
    if (!folder.empty() && !IsFolder(folder) && !CreateFolderTree(folder)) return kTargetFolderMissing;
    std::wstring real = ResolveTarget(source, target);
    return MoveFileExW(source.c_str(), real.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

int DeleteFileForced(const wchar_t* path) {
    if (!path) return 0;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return 1;
    // Folders are refused with 0 here; DeleteFolderTree is what removes them.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path) ? 1 : 0;
}

bool IsLinkEntry(DWORD attributes, DWORD reparseTag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
}

bool IsLinkPath(const std::wstring& path) {
    std::wstring entry = path;
    while (entry.size() > 3 && (entry.back() == L'\\' || entry.back() == L'/')) entry.pop_back();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(entry.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    // For a reparse point the find data carries the reparse tag in dwReserved0, which IsLinkEntry
    // tests for a name surrogate.
    return IsLinkEntry(found.dwFileAttributes, found.dwReserved0);
}

namespace {

// Removes one entry found in a folder; a link goes as a link.
bool RemoveEntry(const std::wstring& path, const WIN32_FIND_DATAW& found) {
    bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (IsLinkEntry(found.dwFileAttributes, found.dwReserved0))
        return (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) != 0;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return folder ? DeleteFolderTree(path.c_str()) != 0 : DeleteFileW(path.c_str()) != 0;
}

}  // namespace

int DeleteFolderTree(const wchar_t* folder) {
    if (!folder || !IsFolder(folder)) return 0;
    if (IsLinkPath(folder)) return RemoveDirectoryW(folder);
    std::wstring base = folder;
    if (base.back() != L'\\') base += GetText(lit::kPathSeparator);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((base + GetText(lit::kWildcard)).c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // The dot and dot-dot entries name this folder and its parent; skipping them keeps the
            // walk from recursing into the same folder or climbing out of the tree.
            if (name == GetText(lit::kDotEntry) || name == GetText(lit::kDotDotEntry)) continue;
            if (!RemoveEntry(base + name, found)) {
                FindClose(find);
                // The first entry that cannot be removed stops the walk with 0, leaving the folder
                // and its remaining contents in place.
                return 0;
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(folder);
}

void CollectFiles(const std::wstring& folder, std::vector<FilePathInfo>& files) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + GetText(lit::kAllFilesPattern)).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        std::wstring path = folder + GetText(lit::kPathSeparator) + name;
        // Links are tested before the directory bit because a folder junction also carries
        // FILE_ATTRIBUTE_DIRECTORY and would otherwise be recursed into.
        if (IsLinkEntry(found.dwFileAttributes, found.dwReserved0)) continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (_wcsicmp(name.c_str(), GetText(lit::kDotEntry)) == 0 ||
                _wcsicmp(name.c_str(), GetText(lit::kDotDotEntry)) == 0)
                continue;
            CollectFiles(path, files);
        } else {
            // The size joins the high and low 32-bit halves, e.g. high 1 and low 16 give
            // 4294967312 bytes.
            files.push_back({path, (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

ULONGLONG GetFileSize64(const std::wstring& path) {
    struct _stat64 status;
    if (_wstat64(path.c_str(), &status) != 0) return 0;
    return static_cast<ULONGLONG>(status.st_size);
}

std::wstring GetProductVersionText(const std::wstring& path) {
    if (!FileExists(path) || IsFolder(path)) return GetText(lit::kVersionUnknown);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size * 2 + 2, 0);
    std::wstring result = GetText(lit::kVersionInitial);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    if (size && GetFileVersionInfoW(path.c_str(), 0, size, block.data()) &&
        VerQueryValueW(block.data(), GetText(lit::kVersionRootBlock), reinterpret_cast<void**>(&info),
                       &infoLength) && info) {
        wchar_t text[64];
        // The four 16-bit product version parts come from two 32-bit fields, high word first, e.g.
        // an MS value of 0x00020001 gives 2 and 1.
        swprintf(text, 64, GetText(lit::kVersionFormat), HIWORD(info->dwProductVersionMS),
                 LOWORD(info->dwProductVersionMS), HIWORD(info->dwProductVersionLS),
                 LOWORD(info->dwProductVersionLS));
        result = text;
    }
    return result;
}

int CompareVersions(const wchar_t* a, const wchar_t* b) {
    if (!a || !b) return -2;
    return core::CompareVersionNumbers(a, b);
}

int DetectTextEncoding(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), GetText(lit::kReadBinaryMode));
    if (!file) return -1;
    uint8_t bytes[500];
    size_t count = fread(bytes, 1, sizeof(bytes), file);
    fclose(file);
    return core::ClassifyTextBytes(bytes, count);
}

std::wstring FileMd5Hex(const std::wstring& path) {
    if (!FileExists(path)) return GetText(lit::kNone);
    DigestHelper digester;
    digester.filePath = path;
    digester.outputFormat = DigestHelper::kUpperHex;
    const std::wstring hex = digester.Compute();
    // Empty when the file could not be read to its end: never the digest of
    // its first part.
    return digester.outcome == DigestHelper::kEmptyFile ? GetText(lit::kDigestInitial) : hex;
}

std::wstring ParentFolder(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\/");
    if (at == std::wstring::npos) return L"";
    return path.substr(0, at);
}

std::wstring FileNamePart(const std::wstring& path) {
    size_t at = path.find_last_of(L"\\/:");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring ExtensionPart(const std::wstring& path) {
    std::wstring name = FileNamePart(path);
    // The extension keeps its dot and is taken from the file name only, so a dot in a folder name
    // is never mistaken for one.
    size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? L"" : name.substr(dot);
}

bool WriteWholeFile(const std::wstring& path, const void* bytes, size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char* next = static_cast<const char*>(bytes);
    size_t left = size;
    bool wrote = true;
    while (wrote && left > 0) {
        // At most 0x40000000 bytes go per call, since WriteFile takes a DWORD count, e.g. 2.5 GiB
        // is written as 1, 1 and 0.5 GiB.
        const DWORD part = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        wrote = WriteFile(file, next, part, &written, nullptr) && written == part;
        next += part;
        left -= part;
    }
    // The handle is closed even after a failed write, and a failing close also makes the result
    // false.
    const bool closed = CloseHandle(file) != 0;
    return wrote && closed;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}
