// The running system's protected places: where Windows, this program and
// the page files live.
#include "core/page_files.h"
#include "usb/stick_guard.h"

namespace {

const wchar_t kMemorySettings[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

// The strings of a REG_MULTI_SZ value; none when it is missing.
std::vector<std::wstring> ReadMultiString(HKEY key, const wchar_t* name) {
    std::vector<std::wstring> strings;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ)
        return strings;
    std::wstring data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
        return strings;
    for (size_t start = 0; start < data.size() && data[start] != 0;) {
        size_t end = data.find(L'\0', start);
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::vector<std::wstring> PageFileEntries() {
    std::vector<std::wstring> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMemorySettings, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return entries;
    for (const wchar_t* name : {L"ExistingPageFiles", L"PagingFiles"}) {
        std::vector<std::wstring> found = ReadMultiString(key, name);
        entries.insert(entries.end(), found.begin(), found.end());
    }
    RegCloseKey(key);
    return entries;
}

}  // namespace

ProtectedPlaces ProtectedPlaces::OfThisSystem(const std::wstring& imageFolder, const std::wstring& workFolder) {
    ProtectedPlaces places;
    wchar_t buffer[MAX_PATH + 1] = {};
    UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) places.windowsFolder = buffer;
    places.systemDrive = places.windowsFolder.substr(0, 2);
    DWORD moduleLength = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    if (moduleLength > 0 && moduleLength < MAX_PATH) places.programPath = buffer;
    places.imageFolder = imageFolder;
    places.workFolder = workFolder;
    wchar_t systemLetter = places.systemDrive.empty() ? L'C' : places.systemDrive[0];
    places.pageFileLetters = core::PageFileLetters(PageFileEntries(), systemLetter);
    return places;
}
