// Pure checks on outside values: which local file names and relative paths
// (catalogue records, archive items) are safe to create, the category order
// values of the global section, and the digest lists of the image checks.
#pragma once
#include <string>

namespace core {

// True for a plain file name that stays inside the folder it is joined to:
// not empty, at most 255 characters, no path separator, drive or stream
// colon, no "." or ".." (also after Windows drops trailing dots and
// spaces), no character Windows forbids in names, and no device name such
// as CON, NUL, COM1 or LPT9 (with or without an extension).
bool IsSafeLocalFileName(const std::wstring& name);

// True for a relative path ('\\' or '/' between parts) that stays inside the
// folder it is joined to: every part is a safe local file name as above, so
// no empty part, no leading separator, no drive, no "." or "..".
bool IsSafeRelativePath(const std::wstring& path);

// A category value "ORDER-SHOW": split at the one '-', both parts trimmed;
// ORDER holds the four letters z, g, p and m each once, SHOW four '0' or
// '1' not all '0'. Sets both outputs only when the value is valid.
bool ParseCategoryValue(const std::wstring& value, std::wstring& order, std::wstring& show);

// True when the non-empty digest occurs anywhere in the list, exactly.
bool ListContainsDigest(const std::wstring& list, const std::wstring& digest);

// The text without spaces, tabs and line ends at either end.
std::wstring TrimBlanks(const std::wstring& text);

// Upper case for the ASCII letters; digests and hex texts are ASCII.
std::wstring AsciiUpper(std::wstring text);

}  // namespace core
