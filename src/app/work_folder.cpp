#include "app/work_folder.h"

#include "base/text_store.h"

#include <windows.h>
#include <ntsecapi.h>
#include <sddl.h>

namespace {

const wchar_t kNameCharacters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kNameCharacterCount = 62;
// Bytes at or above this would favour the first characters: drawn again.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kNameCharacterCount;

// One new folder under `parent` (which ends with a separator), or empty.
std::wstring CreateUnder(const std::wstring& parent, const std::function<std::wstring()>& nextName) {
    for (int attempt = 0; attempt < kWorkFolderTries; ++attempt) {
        std::wstring name = nextName();
        if (name.empty()) return {};
        std::wstring folder = parent + name;
        if (CreatePrivateFolder(folder)) return folder;
        // Another name only when this one is taken; any other failure
        // (no such parent, no rights) would fail for every name.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

}  // namespace

std::wstring MakeRandomFolderName() {
    std::wstring name;
    unsigned char bytes[32];
    while (name.size() < 10) {
        if (!RtlGenRandom(bytes, sizeof(bytes))) return {};
        for (unsigned char b : bytes)
            if (b < kUnbiasedLimit && name.size() < 10) name += kNameCharacters[b % kNameCharacterCount];
    }
    return name;
}

PrivateFolderAccess::PrivateFolderAccess() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(GetText(lit::kWorkFolderAccess), SDDL_REVISION_1,
                                                             &descriptor, nullptr))
        descriptor_ = descriptor;
}

PrivateFolderAccess::~PrivateFolderAccess() {
    if (descriptor_) LocalFree(descriptor_);
}

bool CreatePrivateFolder(const std::wstring& path) {
    PrivateFolderAccess access;
    if (!access.Descriptor()) return false;
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), access.Descriptor(), FALSE};
    // Fails with ERROR_ALREADY_EXISTS for anything of that name: an existing
    // folder is never taken over.
    return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

std::wstring CreateWorkFolderNamed(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir,
                                   const std::function<std::wstring()>& nextName) {
    if (tempUsable && !tempFolder.empty()) {
        std::wstring folder = CreateUnder(tempFolder, nextName);
        if (!folder.empty()) return folder;
    }
    if (moduleDir.empty()) return {};
    return CreateUnder(moduleDir + GetText(lit::kPathSeparator), nextName);
}

HANDLE HoldFolder(const std::wstring& folder) {
    // Access to the folder's contents, not only its attributes: a handle
    // without it takes no part in sharing and would stop nothing.
    return CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring CreateWorkFolder(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir) {
    return CreateWorkFolderNamed(tempFolder, tempUsable, moduleDir, MakeRandomFolderName);
}
