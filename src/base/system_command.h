// Windows' own programs, always by full path: a bare name would be looked
// up beside our program and in the current folder first, where a planted
// copy would run with our rights.
#pragma once
#include <string>

// The program `name` (for example "bcdedit.exe") in the running Windows'
// own system folder; from a 32-bit process on 64-bit Windows the native
// folder through Sysnative, where the 64-bit programs are. Empty for a name
// that is not a plain file name, or when the Windows folder is unknown.
std::wstring SystemCommandPath(const std::wstring& name);

// The same from given facts: the Windows folder and whether this process
// runs under the 32-bit emulation of 64-bit Windows.
std::wstring SystemCommandPathIn(const std::wstring& windowsFolder, bool wow64, const std::wstring& name);

// True for a 32-bit process on 64-bit Windows.
bool RunsUnderWow64();
