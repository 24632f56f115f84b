/*
 * Turns page-file entries from Windows' memory management settings into drive letters. EntryLetter
 * reduces one entry to the letter it starts with, and PageFileLetters gathers those letters
 * without repeats.
 */
#include "core/page_files.h"

#include <algorithm>
#include <cwctype>

namespace core {

namespace {

// The letter of one entry, 0 when it names none.
wchar_t EntryLetter(std::wstring entry, wchar_t systemDrive) {
    // Leading blanks and tabs are skipped, and an entry made only of them names no drive.
    size_t start = entry.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return 0;
    entry.erase(0, start);
    for (const wchar_t* prefix : {L"\\??\\", L"\\\\?\\", L"\\\\.\\"}) {
        std::wstring head(prefix);
        if (entry.compare(0, head.size(), head) == 0) {
            entry.erase(0, head.size());
            break;
        }
    }
    // Only the first three characters are looked at, so trailing sizes as in "C:\pagefile.sys 1024
    // 4096" still give C.
    if (entry.size() < 3 || entry[1] != L':' || entry[2] != L'\\') return 0;
    if (entry[0] == L'?') return static_cast<wchar_t>(std::towupper(systemDrive));
    wchar_t letter = static_cast<wchar_t>(std::towupper(entry[0]));
    return (letter >= L'A' && letter <= L'Z') ? letter : 0;
}

}  // namespace

std::vector<wchar_t> PageFileLetters(const std::vector<std::wstring>& entries, wchar_t systemDrive) {
    std::vector<wchar_t> letters;
    for (const std::wstring& entry : entries) {
        wchar_t letter = EntryLetter(entry, systemDrive);
        if (letter != 0 && std::find(letters.begin(), letters.end(), letter) == letters.end()) letters.push_back(letter);
    }
    return letters;
}

}  // namespace core
