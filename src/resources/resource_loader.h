// The three embedded resources (type "BINARY", enciphered with the key
// texts of the build), the skin lookup by name, and the start-up work that
// unpacks the tool archive into the work folder.
#pragma once
#include "resources/resource_p7z.h"
#include "resources/resource_zip.h"

#include <windows.h>

#include <string>

enum EmbeddedResourceId : UINT {
    kToolArchiveResource = 145,
    kSkinArchiveResource = 147,
    kArchiveLibraryResource = 155,
};

// XTEA key of a key text: MD5 of its ANSI bytes.
void ResourceKeyFromPassphrase(const std::wstring& passphrase, uint8_t key[16]);

// Loads resource `id` of `module` (null: this program) into `target`:
// deciphered with the passphrase's key, or as stored when it is empty.
// 1 on success, 0 on failure; silent.
int LoadEncipheredResource(CResourceFile& target, UINT id, const std::wstring& passphrase, HMODULE module = nullptr);
int LoadArchiveLibraryResource(CResourceFile& target, const std::wstring& passphrase);
int LoadToolArchiveResource(CResourceP7z& target, const std::wstring& passphrase);
int LoadSkinArchiveResource(CResourceZip& target, const std::wstring& passphrase);

// The first entry of `archive` whose name ends with `name` (case ignored),
// unpacked into a malloc'd block the caller frees; its size goes to
// sizeOut. Null (sizeOut untouched) for no name, no match, a folder or a
// failure. The application's LoadAsset passes its skin archive.
uint8_t* LoadAssetFrom(CResourceZip& archive, const wchar_t* name, int32_t* sizeOut);

// The extraction thread's work: writes the archive library into the work
// folder, extracts the tool archive there through it, deletes the library.
// Returns the extraction result (0 success, -1 library not loaded or not
// written whole).
int RunToolExtraction(const std::wstring& workDir, const std::wstring& resourceKey);

// Starts RunToolExtraction on its own thread; the thread's exit code is its
// result (0: every tool is there). The handle is the caller's to keep or
// close. Null when the thread did not start.
HANDLE StartToolExtraction(const std::wstring& workDir, const std::wstring& resourceKey);
