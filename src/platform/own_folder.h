// The folders the program boots from or keeps images in (the pre-boot
// folders on the system drive, the image folder, the stick download
// folder) must be ours alone: the program runs elevated, and a folder
// anyone may write to, or a junction someone planted under that name,
// would let them choose what is booted. Every such folder is made through
// EnsureOwnFolder.
#pragma once
#include "platform/platform.h"

#include <string>

namespace platform {

// What stands at `path` from its attributes alone: missing, a link (any
// reparse point), a file, or a folder (kOurs; the owner is not looked at).
FolderStanding StandingFromAttributes(const std::wstring& path);

// Makes `path` a folder of ours. Missing: created with an access list for
// Administrators and SYSTEM only (protected, inherited by what is made
// inside). A link or a folder owned by someone else: renamed aside
// ("<path>.old-<n>") and a fresh folder made. A file: left as it is (false). A folder of ours: its access
// list is set again, closing one made by an earlier version. `system` is
// the seam that examines the place (null: the installed platform's, or
// the attributes alone without one). False when no folder of ours stands
// there afterwards; nothing is then to be written into it.
bool EnsureOwnFolder(const std::wstring& path, System* system = nullptr);

}  // namespace platform
