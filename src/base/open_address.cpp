#include "base/open_address.h"

#include "base/text_encoding.h"
#include "base/text_store.h"
#include "core/web_address.h"

#include <shellapi.h>

#include <atomic>

namespace {

bool ReadDefaultValue(const std::wstring& subKey, std::wstring& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = sizeof(buffer) - sizeof(wchar_t);
    LONG status = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return false;
    value = buffer;
    return true;
}

// The address becomes one quoted argument of the browser's command, so it
// must not be able to close the quotes or smuggle in a second command line.
bool SafeAsArgument(const std::wstring& address) {
    for (wchar_t c : address)
        if (c == L'"' || c < 0x20 || c == 0x7F) return false;
    return !address.empty();
}

// The shell first, then the command registered for web pages.
int LaunchBrowser(const std::wstring& address) {
    auto shell = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, GetText(lit::kOpenVerb), address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (shell > 32) return 1;
    std::wstring className, registered, command;
    if (!ReadDefaultValue(GetText(lit::kBrowserClassKey), className)) return 0;
    if (!ReadDefaultValue(className + GetText(lit::kOpenCommandSuffix), registered)) return 0;
    if (!BrowserCommandFor(registered, address, command)) return 0;
    return WinExec(ToAnsi(command).c_str(), SW_SHOWNORMAL) > 31 ? 1 : 0;
}

std::atomic<BrowserLauncher> g_launcher{nullptr};

}  // namespace

int OpenAddress(const std::wstring& address) {
    // The shell would start a program path, open a share or hand a
    // registered scheme to its handler, elevated: only web pages go on.
    if (!core::IsWebAddress(address)) return 0;
    BrowserLauncher launcher = g_launcher.load();
    return launcher ? launcher(address) : LaunchBrowser(address);
}

void SetBrowserLauncher(BrowserLauncher launcher) { g_launcher.store(launcher); }

bool BrowserCommandFor(const std::wstring& registered, const std::wstring& address, std::wstring& command) {
    if (!SafeAsArgument(address)) return false;
    command = registered;
    size_t cut = command.find(GetText(lit::kCommandMarkerQuoted));
    if (cut == std::wstring::npos) cut = command.find(GetText(lit::kCommandMarkerBare));
    if (cut != std::wstring::npos) command.erase(cut);
    while (!command.empty() && command.back() == L' ') command.pop_back();
    command += GetText(lit::kQuotedArgumentOpen) + address + GetText(lit::kQuotedArgumentClose);
    return true;
}
