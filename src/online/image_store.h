// Local image files of catalogue records: where a record's file lives, the
// checks before and after a download, and the registries that remember the
// digests of files that passed. Digest progress is published through the
// caller's DigestHelper (fileSize, bytesDone).
#pragma once
#include <string>

#include "online/online_file_info.h"
#include "base/digest_helper.h"

// Process-wide, set once by the system information worker after it chose
// the image folder.
struct ImageStore {
    std::wstring imageFolder;
    std::wstring registryName;
    std::wstring registryPath;
    std::wstring secondFolder;
    std::wstring registrySection;
    std::wstring registryKey;
};

void ConfigureImageStore(const std::wstring& imageFolder, const std::wstring& secondFolder);
ImageStore CurrentImageStore();

// altFolder\fileName, else imageFolder\fileName, else fileName.
std::wstring LocalPath(const COnlinefileinfo& record);
// Opens the file at LocalPath for shared reading once, with its size.
void OpenForRead(COnlinefileinfo& record);
// verifyMode 1: the catalogue's hash text or a registry lists the digest;
// 2: only the catalogue's hash text counts. An empty digest (the file could
// not be read) is never accepted.
bool IsAccepted(COnlinefileinfo& record, const std::wstring& digest);
// The catalogue names the file's digest: it is judged by that, not by size.
bool CatalogGivesDigest(const COnlinefileinfo& record);
// Reads the record's digests from the registries into knownDigests.
bool IsKnownDigest(COnlinefileinfo& record, const std::wstring& digest);
// True when the file must be downloaded. A file in the image folder that
// fails the check is deleted.
bool CheckLocalFile(COnlinefileinfo& record, DigestHelper& progress);
// The same check for a file kept in a folder of its own (the USB maker's
// components): `folder`\fileName.
bool CheckFileInFolder(COnlinefileinfo& record, const std::wstring& folder, DigestHelper& progress);
// The same check in the image folder, altFolder and the second folder; a
// good copy found elsewhere is copied into the image folder and registered.
void CheckAtStartup(COnlinefileinfo& record);
// After a download: false (file deleted) when a checked record's digest is
// rejected; the accepted digest is registered.
bool VerifyDownloaded(COnlinefileinfo& record, DigestHelper& progress);
// Writes the enciphered digest of the record's file into the INI at iniPath.
void RecordVerified(const COnlinefileinfo& record, const std::wstring& iniPath);
