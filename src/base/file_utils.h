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
// Non-zero when the folder and everything below it was removed.
int DeleteFolderTree(const wchar_t* folder);
void CollectFiles(const std::wstring& folder, std::vector<FilePathInfo>& files);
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
