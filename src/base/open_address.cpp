#include "base/open_address.h"

#include "base/desktop_shell.h"
#include "base/text_store.h"
#include "core/web_address.h"

#include <windows.h>

#include <atomic>

namespace {

// The address becomes one quoted argument of a command line, so it must not
// be able to close the quotes or smuggle in a second command line.
bool SafeAsArgument(const std::wstring& address) {
    for (wchar_t c : address)
        if (c == L'"' || c < 0x20 || c == 0x7F) return false;
    return !address.empty();
}

// Explorer started with the address hands it to the user's running shell.
bool OpenThroughExplorer(const std::wstring& address) {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const std::wstring explorer = std::wstring(windows) + GetText(lit::kExplorerProgram);
    std::wstring command;
    if (!ExplorerCommandFor(explorer, address, command)) return false;
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(explorer.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The browser runs as the signed-in user, never with our rights: the
// desktop's shell opens the address, or else explorer passes it there.
int LaunchBrowser(const std::wstring& address) {
    return OpenThroughDesktopShell(address) || OpenThroughExplorer(address) ? 1 : 0;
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

bool ExplorerCommandFor(const std::wstring& explorerPath, const std::wstring& address, std::wstring& command) {
    if (!SafeAsArgument(address)) return false;
    const std::wstring quote = GetText(lit::kQuotedArgumentClose);
    command = quote + explorerPath + quote + GetText(lit::kQuotedArgumentOpen) + address + quote;
    return true;
}
