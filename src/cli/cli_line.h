// One output record of vevore-cli: tab-separated field=value pairs, the
// first naming the record type; a tab or line break inside a value is
// written as \t or \n.
#pragma once
#include <windows.h>

#include <cwchar>
#include <string>

#include "cli/cli_verbs.h"

class CliLine {
public:
    explicit CliLine(const wchar_t* record) { text_ = std::wstring(L"record=") + record; }
    CliLine& Text(const wchar_t* name, const std::wstring& value) {
        text_ += L"\t";
        text_ += name;
        text_ += L"=";
        for (wchar_t c : value) {
            if (c == L'\t') text_ += L"\\t";
            else if (c == L'\n') text_ += L"\\n";
            else text_ += c;
        }
        return *this;
    }
    CliLine& Number(const wchar_t* name, long long value) { return Text(name, std::to_wstring(value)); }
    CliLine& Real(const wchar_t* name, double value) {
        wchar_t text[64];
        swprintf(text, 64, L"%.3f", value);
        return Text(name, text);
    }
    CliLine& Bytes(const wchar_t* name, const BYTE* bytes, size_t count) {
        std::wstring hex;
        for (size_t i = 0; i < count; ++i) {
            wchar_t pair[4];
            swprintf(pair, 4, L"%02X", bytes[i]);
            hex += pair;
        }
        return Text(name, hex);
    }
    void Print() const { CliOut(text_); }

private:
    std::wstring text_;
};
