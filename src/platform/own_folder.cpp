/*
 * Makes sure a path holds a plain folder that carries the program's protected access list.
 * EnsureOwnFolder builds one security descriptor from a text resource. It then examines the place
 * through the installed System seam, or through the attributes alone. Depending on what it finds,
 * it either sets the list again on an existing folder, moves a link or foreign folder aside under
 * a numbered name, refuses a file, or creates the folder with that descriptor. A folder that
 * appears under the name between the check and the creation sends the loop back to examination,
 * for up to kAttempts rounds.
 */
#include "platform/own_folder.h"

#include "base/text_store.h"

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>

namespace platform {

namespace {

// Numbered aside names tried, 1 through 100, before RenameAside gives up.
constexpr int kAsideNames = 100;
// Rounds of examine-then-create before EnsureOwnFolder gives up.
constexpr int kAttempts = 3;

class OwnFolderDescriptor {
public:
    // If the conversion fails, descriptor_ stays null; EnsureOwnFolder checks Get() and refuses to
    // go on.
    OwnFolderDescriptor() {
        ConvertStringSecurityDescriptorToSecurityDescriptorW(GetText(lit::kOwnFolderAccess), SDDL_REVISION_1,
                                                             &descriptor_, nullptr);
    }
    // The conversion allocates the descriptor with LocalAlloc, so it is released with LocalFree.
    ~OwnFolderDescriptor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    // Copies are deleted so the descriptor buffer is freed exactly once.
    OwnFolderDescriptor(const OwnFolderDescriptor&) = delete;
    OwnFolderDescriptor& operator=(const OwnFolderDescriptor&) = delete;
    PSECURITY_DESCRIPTOR Get() const { return descriptor_; }
    // The returned list points inside descriptor_ and is valid only while this object lives; null
    // when there is no descriptor or it has no DACL.
    PACL Dacl() const {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        if (!descriptor_ || !GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) || !present)
            return nullptr;
        return dacl;
    }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

bool RenameAside(const std::wstring& path) {
    for (int n = 1; n <= kAsideNames; ++n) {
        wchar_t aside[MAX_PATH * 2];
        // A negative result means the name did not fit or formatting failed; no move is tried
        // then.
        if (swprintf(aside, MAX_PATH * 2, GetText(lit::kOwnFolderAsideFormat), path.c_str(), n) < 0) return false;
        // A name that already exists is skipped, so nothing standing aside earlier is replaced.
        if (GetFileAttributesW(aside) != INVALID_FILE_ATTRIBUTES) continue;
        // Moves a link itself, never what it names.
        if (MoveFileExW(path.c_str(), aside, 0)) return true;
    }
    return false;
}

// The access list again, for a folder we own already; what inherits from
// it inside follows.
bool CloseExisting(const std::wstring& path, const OwnFolderDescriptor& access) {
    PACL dacl = access.Dacl();
    if (!dacl) return false;
    // PROTECTED stops the parent folder's inherited entries from being merged into the list.
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 dacl, nullptr) == ERROR_SUCCESS;
}

// Uses the given seam, else the installed platform's, else the attributes alone.
FolderStanding Inspect(const std::wstring& path, System* system) {
    if (!system) system = Current().system;
    return system ? system->InspectOwnFolder(path) : StandingFromAttributes(path);
}

}  // namespace

// Never answers kForeign, because the owner is not read.
FolderStanding StandingFromAttributes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FolderStanding::kMissing;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderStanding::kLink;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderStanding::kFile;
    return FolderStanding::kOurs;
}

bool EnsureOwnFolder(const std::wstring& path, System* system) {
    OwnFolderDescriptor access;
    if (path.empty() || !access.Get()) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // kLink and kForeign fall through to creation once the old item is moved aside; kMissing
        // goes straight to creation.
        switch (Inspect(path, system)) {
        case FolderStanding::kOurs:
            return CloseExisting(path, access);
        case FolderStanding::kLink:
        case FolderStanding::kForeign:
            if (!RenameAside(path)) return false;
            break;
        case FolderStanding::kFile:
            return false;
        case FolderStanding::kMissing:
            break;
        }
        // FALSE: the handle is not inherited; the descriptor is applied to the new folder.
        SECURITY_ATTRIBUTES attributes = {sizeof(attributes), access.Get(), FALSE};
        // Fails for anything made under that name meanwhile: examined again.
        if (CreateDirectoryW(path.c_str(), &attributes)) return true;
        // Only a name that appeared meanwhile leads to another round; any other error ends the
        // attempt.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

}  // namespace platform
