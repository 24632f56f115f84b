// The image file paths of the one-key backup and restore: the default
// backup path, the extension that follows the chosen image format, and the
// system drive test. Extensions are four characters with their dot
// (".GHO"); every comparison ignores case.
#pragma once
#include <string>

namespace core {

// The pieces of the default backup image path.
struct BackupPathParts {
    std::wstring folder;     // where backups go, without a trailing separator
    std::wstring separator;  // between the folder and the file name
    std::wstring prefix;     // the program's image-name prefix
    std::wstring joiner;     // between the prefix and the system's name
    std::wstring systemName; // the installed system's name
    std::wstring bitsText;   // the 64-bit or the 32-bit text
    std::wstring extension;  // of the chosen format
};

// The proposed file name without folder and extension: prefix, joiner,
// system name and bits text. Characters a file name cannot hold are left
// out of the system name; without a name the joiner goes too.
std::wstring BackupImageBaseName(const BackupPathParts& parts);
// folder + separator + base name + extension, all in upper case; empty when
// there is no folder.
std::wstring DefaultBackupImagePath(const BackupPathParts& parts);

// True when the last four characters of `path` are `extension`.
bool HasImageExtension(const std::wstring& path, const std::wstring& extension);
// `path` with `extension` appended unless it already ends with it.
std::wstring WithImageExtension(const std::wstring& path, const std::wstring& extension);
// The path after a format switch: the old extension, when the path ends
// with it, is dropped, and the new one appended. An empty path stays empty.
std::wstring SwitchImageExtension(const std::wstring& path, const std::wstring& oldExtension,
                                  const std::wstring& newExtension);
// True when `path` lies on `systemDrive` ("C:"): their drive letters agree.
bool IsOnSystemDrive(const std::wstring& path, const std::wstring& systemDrive);

// ASCII letters upper-cased; other characters (Chinese has no case) kept.
std::wstring UpperAscii(const std::wstring& text);

}  // namespace core
