/*
 * Indexes every file below a folder once, then reads files through that index. Open resets the
 * root and the list and lets Scan walk the tree recursively. Scan stores each file's path relative
 * to the root and turns its backslashes into '/'. LoadAsset matches a wanted name against the end
 * of each stored entry, ignoring case, and hands back the bytes in a malloc block that the caller
 * must free.
 */
#include "shell/skin_folder.h"

#include <cstdlib>
#include <cwchar>

namespace {

// A case-blind suffix test: the tail "banner.png" matches the entry "main/banner.png". A tail
// longer than the text never matches.
bool EndsWithNoCase(const std::wstring& text, const wchar_t* tail) {
    size_t n = wcslen(tail);
    return n <= text.size() && _wcsicmp(text.c_str() + text.size() - n, tail) == 0;
}

}  // namespace

bool SkinFolder::Open(const std::wstring& folder) {
    root_ = folder;
    entries_.clear();
    Scan(L"");
    return IsOpen();
}

void SkinFolder::Scan(const std::wstring& relative) {
    std::wstring pattern = root_ + L"\\" + relative + L"*";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            Scan(relative + name + L"\\");
        else
            entries_.push_back(relative + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    for (auto& entry : entries_)
        for (auto& ch : entry)
            if (ch == L'\\') ch = L'/';
}

unsigned char* SkinFolder::LoadAsset(const wchar_t* name, DWORD* size) const {
    if (!name || !*name) return nullptr;
    for (const auto& entry : entries_) {
        if (!EndsWithNoCase(entry, name)) continue;
        std::wstring path = root_ + L"\\" + entry;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only the first matching entry is tried; if that file cannot be opened, the result is
        // null.
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        DWORD length = GetFileSize(file, nullptr);
        // Allocating at least one byte means an empty file still yields a non-null block, reported
        // with size 0.
        auto* block = static_cast<unsigned char*>(std::malloc(length ? length : 1));
        DWORD read = 0;
        bool ok = block && length != INVALID_FILE_SIZE && ReadFile(file, block, length, &read, nullptr) &&
                  read == length;
        CloseHandle(file);
        if (!ok) {
            std::free(block);
            return nullptr;
        }
        if (size) *size = length;
        return block;
    }
    return nullptr;
}
