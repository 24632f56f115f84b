// Opening an address in the user's browser: the shell first, then the
// command registered for web pages.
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
// The registered browser command cut before its argument marker, with the
// address appended as one quoted argument; false for an address that could
// break out of the quotes (a quote or a control character).
bool BrowserCommandFor(const std::wstring& registered, const std::wstring& address, std::wstring& command);
