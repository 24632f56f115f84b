// The work folder: a new folder in the temporary folder, named with ten
// random letters and digits from the system's random source, that holds
// the extracted tools for one run and is deleted at exit. The program runs
// elevated and loads libraries and starts tools from it, so it must be
// ours alone: it is created new (never an existing folder of that name)
// and only Administrators and SYSTEM may write in it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

constexpr int kWorkFolderTries = 8;

// Ten characters of [A-Za-z0-9] from the system's random source; empty when
// the source fails.
std::wstring MakeRandomFolderName();

// The security descriptor every work folder is created with: a protected
// access list (nothing inherited from the parent) giving Administrators and
// SYSTEM full control and authenticated users reading and running only.
class PrivateFolderAccess {
public:
    PrivateFolderAccess();
    ~PrivateFolderAccess();
    PrivateFolderAccess(const PrivateFolderAccess&) = delete;
    PrivateFolderAccess& operator=(const PrivateFolderAccess&) = delete;
    // Null when the descriptor could not be built.
    void* Descriptor() const { return descriptor_; }

private:
    void* descriptor_ = nullptr;
};

// Creates `path` as a new folder whose access list lets only Administrators
// and SYSTEM write (everyone else may read and run). False when anything
// already has that name or the folder could not be made with that list.
bool CreatePrivateFolder(const std::wstring& path);

// Tries up to kWorkFolderTries names below `tempFolder` (which ends with a
// separator) when it is usable, then as many beside the program in
// `moduleDir`. Returns the new folder's path, or empty when none could be
// created: the caller must then not write or run anything.
std::wstring CreateWorkFolder(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir);

// The same with the names taken from `nextName` (tests choose them).
std::wstring CreateWorkFolderNamed(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir,
                                   const std::function<std::wstring()>& nextName);

// A handle on `folder` that lets others read and write inside it but not
// rename or delete it while it is open (no delete sharing);
// INVALID_HANDLE_VALUE when the folder cannot be opened.
HANDLE HoldFolder(const std::wstring& folder);
