// Page file entries as Windows writes them into its memory settings.
#include "core/page_files.h"

#include <gtest/gtest.h>

TEST(PageFiles, LettersOfEveryEntryForm) {
    struct Case {
        std::vector<std::wstring> entries;
        std::wstring letters;
    };
    const Case cases[] = {
        {{L"\\??\\C:\\pagefile.sys"}, L"C"},
        {{L"C:\\pagefile.sys 1024 4096", L"e:\\pagefile.sys 0 0"}, L"CE"},
        {{L"?:\\pagefile.sys"}, L"D"},  // system-managed, on the system drive (D: here)
        {{L"  F:\\swap\\pagefile.sys", L"\\??\\F:\\swap\\pagefile.sys"}, L"F"},  // once
        {{L"", L"pagefile.sys", L"\\\\server\\share\\pagefile.sys", L"1:\\pagefile.sys", L"C:pagefile.sys"}, L""},
        {{}, L""},
    };
    for (const Case& c : cases) {
        std::vector<wchar_t> letters = core::PageFileLetters(c.entries, L'd');
        EXPECT_EQ(c.letters, std::wstring(letters.begin(), letters.end())) << (c.entries.empty() ? "" : "case");
    }
}
