// The drive letters of the page files Windows names in its memory
// management settings: "ExistingPageFiles" ("\??\C:\pagefile.sys") and
// "PagingFiles" ("C:\pagefile.sys 1024 4096", "?:\pagefile.sys" for a page
// file the system manages on the system drive).
#pragma once
#include <string>
#include <vector>

namespace core {

// Upper-case letters, each once, in the order first seen. `systemDrive` is
// the letter "?:" stands for.
std::vector<wchar_t> PageFileLetters(const std::vector<std::wstring>& entries, wchar_t systemDrive);

}  // namespace core
