// The one rule for a file name that comes from outside (a catalogue, an
// archive, a caller of the download engine) and is joined to a folder.
// Pure code, shared by the program and its components.
#pragma once
#include <string>

namespace filenames {

// True for a plain file name that stays inside the folder it is joined to:
// not empty, at most 255 characters, no path separator, drive or stream
// colon, no "." or ".." (also after Windows drops trailing dots and
// spaces), no character Windows forbids in names, and no device name such
// as CON, NUL, COM1 or LPT9 (with or without an extension).
bool IsSafeLocalFileName(const std::wstring& name);

// True for a relative path ('\\' or '/' between parts) that stays inside the
// folder it is joined to (an archive item): every part is a safe local file
// name as above, so no empty part, no leading separator, no drive, no "."
// or "..".
bool IsSafeRelativePath(const std::wstring& path);

}  // namespace filenames
