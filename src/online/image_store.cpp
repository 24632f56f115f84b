#include "online/image_store.h"

#include <mutex>

#include "core/catalog_text.h"
#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/text_cipher.h"

namespace {

std::mutex g_storeLock;
ImageStore g_store;

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path + GetText(lit::kPathSeparator) + name;
}

bool IsPlainFile(const std::wstring& path) { return FileExists(path) && !IsFolder(path); }

// MD5 of the whole file, upper case; progress goes to the caller's helper.
std::wstring DigestOf(const std::wstring& path, DigestHelper& progress) {
    progress.mode = DigestHelper::kFileMode;
    progress.algorithm = DigestHelper::kMd5;
    progress.outputFormat = DigestHelper::kUpperHex;
    progress.filePath = path;
    return progress.Compute();
}

std::wstring ReadRegistry(const std::wstring& path, const ImageStore& store, const std::wstring& key) {
    if (!IsPlainFile(path)) return {};
    CIni ini(path);
    ini.SetSection(store.registrySection);
    std::wstring raw = ini.GetString(key, GetText(lit::kRecordTextDefault));
    return raw.empty() ? std::wstring() : DecryptFromHex(raw, store.registryKey);
}

void WriteRegistry(const std::wstring& path, const ImageStore& store, const std::wstring& key,
                   const std::wstring& digest) {
    std::wstring enciphered = EncryptToHex(digest, store.registryKey);
    if (enciphered.empty()) return;
    CIni ini(path);
    ini.SetSection(store.registrySection);
    ini.WriteString(key, enciphered);
}

// Opens `path` as the record's handle so that nobody can write, rename or
// delete the file while we hold it: a digest taken afterwards describes
// the file that stays there. False when a writer has it open.
bool HoldFile(COnlinefileinfo& record, const std::wstring& path) {
    record.fileHandle.Close();
    record.fileSize = 0;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    record.fileHandle.Reset(file);
    record.fileSize = GetFileSize64(path);
    return true;
}

// The digest of a file we hold; empty when it cannot be held or read.
std::wstring HeldDigestOf(COnlinefileinfo& record, const std::wstring& path, DigestHelper& progress) {
    return HoldFile(record, path) ? DigestOf(path, progress) : std::wstring();
}

void DeleteRejected(COnlinefileinfo& record, const std::wstring& path) {
    // Our own read handle would keep the file alive.
    if (record.fileHandle.IsOpen()) {
        record.fileHandle.Close();
        record.fileSize = 0;
    }
    DeleteFileForced(path.c_str());
}

}  // namespace

void ConfigureImageStore(const std::wstring& imageFolder, const std::wstring& secondFolder) {
    std::lock_guard<std::mutex> guard(g_storeLock);
    g_store.imageFolder = imageFolder;
    g_store.registryName = GetText(lit::kImageRegistryName);
    g_store.registryPath = Join(imageFolder, g_store.registryName);
    g_store.secondFolder = secondFolder;
    g_store.registrySection = GetText(lit::kImageRegistrySection);
    g_store.registryKey = GetText(lit::kImageRegistryKey);
}

ImageStore CurrentImageStore() {
    std::lock_guard<std::mutex> guard(g_storeLock);
    return g_store;
}

std::wstring LocalPath(const COnlinefileinfo& record) {
    if (!record.altFolder.empty()) return Join(record.altFolder, record.fileName);
    ImageStore store = CurrentImageStore();
    if (!store.imageFolder.empty()) return Join(store.imageFolder, record.fileName);
    return record.fileName;
}

void OpenForRead(COnlinefileinfo& record) {
    if (record.fileHandle.IsOpen()) return;
    std::wstring path = LocalPath(record);
    if (!IsPlainFile(path)) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    record.fileSize = GetFileSize64(path);
    record.fileHandle.Reset(file);
}

bool IsKnownDigest(COnlinefileinfo& record, const std::wstring& digest) {
    ImageStore store = CurrentImageStore();
    std::wstring paths[3] = {store.registryPath};
    if (!store.secondFolder.empty()) paths[1] = Join(store.secondFolder, store.registryName);
    if (!record.altFolder.empty()) paths[2] = Join(record.altFolder, store.registryName);
    std::wstring found;
    for (const std::wstring& path : paths) {
        std::wstring digests = path.empty() ? std::wstring() : ReadRegistry(path, store, record.sectionName);
        if (digests.empty()) continue;
        // Kept apart so a digest can never be read across two lists.
        if (!found.empty()) found += GetText(lit::kDigestListSeparator);
        found += digests;
    }
    record.knownDigests = found.empty() ? record.sectionName + GetText(lit::kNoKnownDigests) : found;
    return core::ListContainsDigest(record.knownDigests, digest);
}

bool CatalogGivesDigest(const COnlinefileinfo& record) {
    return record.verifyMode != 0 && core::ListHasDigest(record.expectedHash);
}

bool IsAccepted(COnlinefileinfo& record, const std::wstring& digest) {
    if (digest.empty()) return false;
    if (record.verifyMode == 1)
        return core::ListContainsDigest(record.expectedHash, digest) || IsKnownDigest(record, digest);
    if (record.verifyMode == 2) return core::ListContainsDigest(record.expectedHash, digest);
    return false;
}

bool CheckLocalFile(COnlinefileinfo& record, DigestHelper& progress) {
    return CheckFileInFolder(record, CurrentImageStore().imageFolder, progress);
}

bool CheckFileInFolder(COnlinefileinfo& record, const std::wstring& folder, DigestHelper& progress) {
    record.state = kFileToDownload;
    std::wstring path = Join(folder, record.fileName);
    if (FileExists(path)) {
        const std::wstring digest = record.verifyMode == 0 ? std::wstring() : HeldDigestOf(record, path, progress);
        if (record.verifyMode == 0 || IsAccepted(record, digest)) {
            record.state = kFilePresent;
            record.verifiedPath = path;
        } else if (!digest.empty()) {
            // Only a file whose digest was read and rejected goes; one that
            // could not be read (or whose check was cancelled) may be good.
            DeleteRejected(record, path);
        }
    }
    OpenForRead(record);
    return record.state == kFileToDownload;
}

void CheckAtStartup(COnlinefileinfo& record) {
    ImageStore store = CurrentImageStore();
    record.state = kFileToDownload;
    const std::wstring places[3] = {store.imageFolder, record.altFolder, store.secondFolder};
    for (int i = 0; i < 3; ++i) {
        if (places[i].empty()) continue;
        std::wstring path = Join(places[i], record.fileName);
        if (!IsPlainFile(path)) continue;
        DigestHelper digester;
        std::wstring digest = record.verifyMode == 0 ? std::wstring() : HeldDigestOf(record, path, digester);
        if (record.verifyMode != 0 && !IsAccepted(record, digest)) {
            // Only the image folder is ours to clean; other folders keep their
            // files, and so does a file that could not be read.
            if (i == 0 && !digest.empty()) DeleteRejected(record, path);
            record.fileHandle.Close();
            record.fileSize = 0;
            continue;
        }
        record.state = kFilePresent;
        record.verifiedPath = path;
        if (i > 0 && IsFolder(store.imageFolder)) {
            std::wstring target = Join(store.imageFolder, record.fileName);
            // The copy is what is booted: it is held and digested itself,
            // and used only when it is the file that was checked.
            if (CopyFileTo(path, target, false) > 0) {
                const std::wstring copied = HeldDigestOf(record, target, digester);
                if (!copied.empty() && (digest.empty() || copied == digest)) {
                    WriteRegistry(store.registryPath, store, record.sectionName, copied);
                    record.verifiedPath = target;
                } else {
                    HoldFile(record, path);
                }
            }
        }
        return;
    }
}

bool VerifyDownloaded(COnlinefileinfo& record, DigestHelper& progress) {
    if (record.state != kFileToDownload) return true;
    if (record.verifyMode != 0) {
        // Every checked download is digested, also from the last link: an
        // unchecked file could be a broken or altered image that is booted.
        std::wstring path = LocalPath(record);
        std::wstring digest = HeldDigestOf(record, path, progress);
        if (digest.empty()) return false;  // could not be held or read, or cancelled: kept
        if (!IsAccepted(record, digest)) {
            DeleteRejected(record, path);
            return false;
        }
        ImageStore store = CurrentImageStore();
        WriteRegistry(store.registryPath, store, record.sectionName, digest);
    }
    OpenForRead(record);
    record.state = kFileDownloaded;
    return true;
}

void RecordVerified(const COnlinefileinfo& record, const std::wstring& iniPath) {
    ImageStore store = CurrentImageStore();
    WriteRegistry(iniPath, store, record.sectionName, FileMd5Hex(LocalPath(record)));
}
