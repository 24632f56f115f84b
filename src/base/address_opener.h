// Every address the windows open (links, update pages) goes through here,
// so a test can record the addresses instead of starting a browser.
#pragma once
#include <string>

using AddressOpener = int (*)(const std::wstring& address);

// Opens the address with the installed opener (the browser by default);
// non-zero when a program took it.
int OpenAddressVia(const std::wstring& address);
// Installs an opener; null restores the browser.
void SetAddressOpener(AddressOpener opener);
