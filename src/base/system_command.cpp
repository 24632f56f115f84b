/*
 * Builds full paths to Windows programs under the system Windows folder. From a 32-bit process on
 * 64-bit Windows, it uses the native-folder name instead of the system folder. SystemCommandPathIn
 * does the path work from given facts, and SystemCommandPath only gathers them.
 */
#include "base/system_command.h"

#include "base/text_store.h"

#include <windows.h>

namespace {

bool PlainFileName(const std::wstring& name) {
    // Separators, a drive colon, quotes, control characters and dot names are refused so the name
    // cannot leave the folder; "..\x.exe" yields an empty path.
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name)
        if (c == L'\\' || c == L'/' || c == L':' || c == L'"' || c < 0x20) return false;
    return true;
}

}  // namespace

bool RunsUnderWow64() {
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Looked up at run time; a missing export reads as not WOW64.
    HMODULE kernel = GetModuleHandleA(GetTextA(lita::kKernelLibrary));
    auto query = kernel ? reinterpret_cast<IsWow64Fn>(
                              reinterpret_cast<void*>(GetProcAddress(kernel, GetTextA(lita::kWow64Query))))
                        : nullptr;
    BOOL wow64 = FALSE;
    return query && query(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring SystemCommandPathIn(const std::wstring& windowsFolder, bool wow64, const std::wstring& name) {
    if (windowsFolder.empty() || !PlainFileName(name)) return {};
    std::wstring path = windowsFolder;
    // A separator is added only when missing, so "C:\Windows" and "C:\Windows\" give the same
    // path.
    if (path.back() != L'\\') path += L'\\';
    path += GetText(wow64 ? lit::kNativeSystemFolder : lit::kSystemFolder);
    return path + L'\\' + name;
}

std::wstring SystemCommandPath(const std::wstring& name) {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return SystemCommandPathIn(windows, RunsUnderWow64(), name);
}
