// Durations and byte counts as the pages show them.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

std::wstring FormatDuration(int seconds);
// The system page's variant: TB and larger use their own format.
std::wstring FormatSize(ULONGLONG bytes);
// The download page's variant: always one format.
std::wstring FormatSizeFixed(ULONGLONG bytes);

void SplitByDelimiters(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& out);
void SplitByChar(const std::wstring& text, wchar_t delimiter, std::vector<std::wstring>& out);

// Opens an address in the user's browser; non-zero when a program took it.
int OpenAddress(const std::wstring& address);
// The registered browser command cut before its argument marker, with the
// address appended as one quoted argument; false for an address that could
// break out of the quotes (a quote or a control character).
bool BrowserCommandFor(const std::wstring& registered, const std::wstring& address, std::wstring& command);
