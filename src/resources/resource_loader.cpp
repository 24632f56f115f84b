/*
 * Turns the program's enciphered resources into usable containers and runs the start-up unpacking
 * of the tools. A passphrase becomes a 16-byte key through the digest's lowercase hex. The
 * resource is then opened and deciphered in a scratch container, and its block is handed to the
 * target, whose Attach prepares it. RunToolExtraction writes the archive library to the work
 * folder, lets a CResourceP7z extract the tool archive through it, and removes the file.
 * StartToolExtraction runs that on its own thread, which owns and frees the job.
 */
#include "resources/resource_loader.h"

#include "base/digest_helper.h"
#include "base/file_utils.h"
#include "base/text_store.h"

#include <process.h>

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

int HexValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    // Any character that is not a hex digit counts as 0.
    return 0;
}

// True only when every byte reached the file; a short or failed write leaves
// no file behind (a truncated library must never be loaded).
bool WriteLibraryFile(const std::wstring& path, const uint8_t* bytes, int32_t size) {
    if (!bytes || size <= 0) return false;
    if (WriteWholeFile(path, bytes, static_cast<size_t>(size))) return true;
    DeleteFileW(path.c_str());
    return false;
}

void DeleteLibraryFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
    // Clearing the attributes first lets a read-only file be deleted too.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

struct ExtractionJob {
    std::wstring workDir;
    std::wstring resourceKey;
};

unsigned __stdcall ExtractionThread(void* argument) {
    auto* job = static_cast<ExtractionJob*>(argument);
    const int result = RunToolExtraction(job->workDir, job->resourceKey);
    // The thread owns the job, and StartToolExtraction never touches it again once the thread has
    // started.
    delete job;
    return static_cast<unsigned>(result);
}

}  // namespace

void ResourceKeyFromPassphrase(const std::wstring& passphrase, uint8_t key[16]) {
    DigestHelper digest;
    digest.mode = DigestHelper::kTextMode;
    digest.outputFormat = DigestHelper::kLowerHex;
    digest.text = passphrase;
    const std::wstring hex = digest.Compute();
    for (int i = 0; i < 16; ++i) {
        // Each key byte comes from two hex digits, so "3f" at positions 2i and 2i+1 gives 0x3F.
        // Past the end of a shorter digest the byte is 0.
        const bool present = hex.size() >= static_cast<size_t>(2 * i + 2);
        key[i] = present ? static_cast<uint8_t>(HexValue(hex[2 * i]) << 4 | HexValue(hex[2 * i + 1])) : 0;
    }
}

int LoadEncipheredResource(CResourceFile& target, UINT id, const std::wstring& passphrase, HMODULE module) {
    const wchar_t* type = GetText(lit::kResourceType);
    // With no passphrase the target's own Open reads the stored bytes, so a CResourceZip also
    // opens its reader here.
    if (passphrase.empty()) return target.Open(module, id, type);
    uint8_t key[16];
    ResourceKeyFromPassphrase(passphrase, key);
    CResourceDecrypt scratch;
    scratch.Close();
    if (!scratch.Open(module, id, type) || !scratch.Decrypt(scratch.data, scratch.size, key)) return 0;
    const int32_t size = scratch.size;
    // GetBuffer marks scratch's block borrowed, so scratch's destructor leaves it alone. Flag 0
    // makes the target own and free it, and the virtual Attach lets a CResourceZip open its reader
    // over it.
    target.Attach(scratch.GetBuffer(), size, 0);
    return 1;
}

int LoadArchiveLibraryResource(CResourceFile& target, const std::wstring& passphrase) {
    return LoadEncipheredResource(target, kArchiveLibraryResource, passphrase);
}

int LoadToolArchiveResource(CResourceP7z& target, const std::wstring& passphrase) {
    return LoadEncipheredResource(target, kToolArchiveResource, passphrase);
}

int LoadSkinArchiveResource(CResourceZip& target, const std::wstring& passphrase) {
    return LoadEncipheredResource(target, kSkinArchiveResource, passphrase);
}

uint8_t* LoadAssetFrom(CResourceZip& archive, const wchar_t* name, int32_t* sizeOut) {
    if (!name) return nullptr;
    // The search runs in suffix mode from index 0, with the name cut to 519 characters plus a
    // terminating zero.
    archive.matchMode = CResourceZip::kMatchSuffix;
    archive.currentIndex = 0;
    std::wmemset(archive.namePattern, 0, CResourceZip::kPatternChars);
    std::wcsncpy(archive.namePattern, name, CResourceZip::kPatternChars - 1);
    ZipEntryInfo entry;
    if (!archive.FindEntry(entry)) return nullptr;
    uint8_t* bytes = archive.ExtractEntry(archive.currentIndex);
    // The size reported is the one FindEntry read for the matched entry.
    if (bytes && sizeOut) *sizeOut = entry.uncompressedSize;
    return bytes;
}

int RunToolExtraction(const std::wstring& workDir, const std::wstring& resourceKey) {
    CResourceFile library;
    if (!LoadArchiveLibraryResource(library, resourceKey)) return -1;
    const wchar_t* separator = GetText(lit::kPathSeparator);
    std::wstring folder = workDir;
    // Only the first character of the separator text is compared, and the separator is added when
    // the folder does not already end with it.
    if (!folder.empty() && folder.back() != separator[0]) folder += separator;
    const std::wstring libraryPath = folder + GetText(lit::kArchiveLibraryFile);
    if (!WriteLibraryFile(libraryPath, library.data, library.size)) return -1;
    // The library's bytes are freed once they are on disk, so the memory is not held through the
    // extraction.
    library.Close();
    int result;
    {
        CResourceP7z tools(libraryPath);
        // If this load fails, nothing is loaded and ExtractTo returns its open-failure code.
        LoadToolArchiveResource(tools, resourceKey);
        result = tools.ExtractTo(workDir);
        tools.Close();
    }
    DeleteLibraryFile(libraryPath);
    return result;
}

HANDLE StartToolExtraction(const std::wstring& workDir, const std::wstring& resourceKey) {
    auto* job = new (std::nothrow) ExtractionJob{workDir, resourceKey};
    if (!job) return nullptr;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &ExtractionThread, job, 0, nullptr);
    // When the thread did not start, the job is freed here and the null handle is returned.
    if (!thread) delete job;
    return reinterpret_cast<HANDLE>(thread);
}
