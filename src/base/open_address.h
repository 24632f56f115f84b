// Opening an address in the user's browser, started as the signed-in user
// (not elevated, as this program runs).
#pragma once
#include <string>

// Opens an address in the user's browser; non-zero when a program took it.
// Anything but an http or https web address is refused (zero) before the
// shell sees it.
int OpenAddress(const std::wstring& address);

// What starts the browser once an address has passed; tests install one
// that records instead, null restores the shell and the registered browser.
using BrowserLauncher = int (*)(const std::wstring& address);
void SetBrowserLauncher(BrowserLauncher launcher);
// The command line that starts explorer (`explorerPath`, a full path) with
// the address as its one quoted argument; false for an address that could
// leave the quotes (a quote or a control character).
bool ExplorerCommandFor(const std::wstring& explorerPath, const std::wstring& address, std::wstring& command);
