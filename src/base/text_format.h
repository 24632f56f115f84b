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
