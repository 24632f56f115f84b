// File and folder helpers used by every feature. Results are the codes the
// callers test for; nothing here shows a message.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// One file found by CollectFiles.
struct FilePathInfo {
    std::wstring path;
    ULONGLONG sizeBytes = 0;
};

// Copy and move results besides the system call's boolean.
enum FileOperationResult {
    kSourceMissing = -1,
    kSourceIsFolder = -2,
    kTargetExists = -3,
    kTargetFolderMissing = -4,
};

int CopyFileTo(const std::wstring& source, const std::wstring& target, bool noOverwrite);
int MoveFileTo(const std::wstring& source, const std::wstring& target);
// 1 when the file is gone afterwards (also when it never existed).
int DeleteFileForced(const wchar_t* path);
// Non-zero when the folder and everything below it was removed. A junction
// or symbolic link is removed as a link, never entered: what it points to
// stays (also when `folder` itself is one).
int DeleteFolderTree(const wchar_t* folder);
// Every file below the folder. Junctions and symbolic links (of files and
// of folders) are left out and never entered: their targets lie outside the
// folder, and a link to a parent would never end.
void CollectFiles(const std::wstring& folder, std::vector<FilePathInfo>& files);
// True for a junction or symbolic link: a reparse point that names another
// place (the attributes and reparse tag of a found entry).
bool IsLinkEntry(DWORD attributes, DWORD reparseTag);
// True when `path` itself is a junction or symbolic link.
bool IsLinkPath(const std::wstring& path);
ULONGLONG GetFileSize64(const std::wstring& path);
std::wstring GetProductVersionText(const std::wstring& path);
int CompareVersions(const wchar_t* a, const wchar_t* b);
int DetectTextEncoding(const std::wstring& path);
std::wstring FileMd5Hex(const std::wstring& path);

std::wstring ParentFolder(const std::wstring& path);
std::wstring FileNamePart(const std::wstring& path);
std::wstring ExtensionPart(const std::wstring& path);

bool IsFolder(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Creates the folder and every missing parent; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& folder);
// Creates the file anew (or empties it) and writes `size` bytes into it.
// True only when every byte reached the file and it was closed; a file that
// came out short is left as it is, for the caller to judge.
bool WriteWholeFile(const std::wstring& path, const void* bytes, size_t size);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
