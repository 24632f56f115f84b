// The work folder: a fresh folder in the temporary folder, named with ten
// random letters and digits, that holds the extracted tools for one run and
// is deleted at exit.
#pragma once
#include <string>

// Ten characters of [A-Za-z0-9]. The generator is seeded with the current
// second on every call, so two calls in the same second give the same name.
std::wstring MakeRandomFolderName();

// Tries up to five names below `tempFolder` (which ends with a separator)
// when it is usable; otherwise, or when none became a folder, one name
// beside the program in `moduleDir`. Returns the folder's path.
std::wstring CreateWorkFolder(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir);
