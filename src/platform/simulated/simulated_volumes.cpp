/*
 * Moves simulated volume folders between their home folders and per-letter places under a drives
 * folder. A ledger file records which (letter, home) pairs are moved there now. Place is the one
 * entry point: it reads the ledger, sends home what is no longer wanted, moves in what is wanted
 * and rewrites the ledger with what actually landed. Letters are compared exactly, home paths
 * without regard to case.
 */
#include "platform/simulated/simulated_volumes.h"

#include "platform/simulated/machine_text.h"
#include "base/text_encoding.h"
#include "base/file_utils.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform::sim {

namespace {

using Placement = std::pair<wchar_t, std::wstring>;

bool SamePlacement(const Placement& a, const Placement& b) {
    return a.first == b.first && _wcsicmp(a.second.c_str(), b.second.c_str()) == 0;
}

bool Contains(const std::vector<Placement>& list, const Placement& item) {
    return std::any_of(list.begin(), list.end(), [&](const Placement& p) { return SamePlacement(p, item); });
}

}  // namespace

std::wstring VolumePlacement::DefaultDrivesRoot() {
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return {};
    char* cDrive = unixName(L"C:\\");
    if (cDrive == nullptr) return {};
    std::string path = cDrive;
    HeapFree(GetProcessHeap(), 0, cDrive);
    // ".../prefix/dosdevices/c:/" -> ".../prefix"
    const std::string tail = "/dosdevices/c:/";
    if (path.size() <= tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) return {};
    path.erase(path.size() - tail.size());
    std::wstring windowsPath = L"Z:" + FromUtf8(path) + L"/vevore-drives";
    std::replace(windowsPath.begin(), windowsPath.end(), L'/', L'\\');
    return windowsPath;
}

bool VolumePlacement::IsPlaceableLetter(wchar_t letter) { return letter >= L'D' && letter <= L'Y'; }

std::wstring VolumePlacement::LetterFolder(wchar_t letter) const {
    // A letter's place is a lower-case folder named by the letter, so 'E' under root R is R\e.
    return root_ + L"\\" + static_cast<wchar_t>(letter - L'A' + L'a');
}

std::vector<Placement> VolumePlacement::ReadLedger() const {
    std::vector<Placement> placed;
    std::ifstream in((root_ + L"\\ledger.txt").c_str(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::wstring text = Trim(FromUtf8(line));
        // Lines must look like "E|home"; lines with an unplaceable letter or nothing after the bar
        // are dropped.
        if (text.size() > 2 && text[1] == L'|' && IsPlaceableLetter(text[0])) placed.emplace_back(text[0], text.substr(2));
    }
    return placed;
}

void VolumePlacement::WriteLedger(const std::vector<Placement>& placed) const {
    std::ofstream out((root_ + L"\\ledger.txt").c_str(), std::ios::binary | std::ios::trunc);
    for (const Placement& p : placed) out << ToUtf8(std::wstring(1, p.first) + L"|" + p.second) << "\n";
}

// Something we did not put there occupies a letter's place; it is kept, not
// deleted, in case it holds anything of value.
void VolumePlacement::MoveAside(const std::wstring& folder) const {
    CreateFolderTree(root_ + L"\\stale");
    std::wstring target = root_ + L"\\stale\\" + FileNamePart(folder) + L"-" + std::to_wstring(GetTickCount());
    // An underscore is appended after each failed move, and after about a hundred tries the folder
    // is left where it is.
    for (int n = 0; !MoveFileExW(folder.c_str(), target.c_str(), 0) && n < 100; ++n)
        target += L"_";
}

void VolumePlacement::Place(const std::vector<Placement>& wanted) {
    unlinked_.clear();
    if (root_.empty() || !IsFolder(root_)) return;
    std::vector<Placement> placed;
    for (const Placement& current : ReadLedger()) {
        std::wstring shown = LetterFolder(current.first);
        // A still-wanted entry whose folder is in place stays; otherwise its folder goes home, or
        // aside when the home path already exists or the move fails.
        if (Contains(wanted, current) && IsFolder(shown)) {
            placed.push_back(current);
            continue;
        }
        if (!IsFolder(shown)) continue;
        if (FileExists(current.second) || !MoveFileExW(shown.c_str(), current.second.c_str(), 0)) MoveAside(shown);
    }
    for (const Placement& want : wanted) {
        if (!IsPlaceableLetter(want.first) || Contains(placed, want)) continue;
        std::wstring shown = LetterFolder(want.first);
        // Whatever occupies the letter's place now is not in the ledger, so it is moved aside
        // rather than overwritten.
        if (FileExists(shown)) MoveAside(shown);
        if (!CreateFolderTree(want.second) || !MoveFileExW(want.second.c_str(), shown.c_str(), 0)) continue;
        placed.push_back(want);
    }
    WriteLedger(placed);
    for (const Placement& p : placed) {
        wchar_t root[] = {p.first, L':', L'\\', 0};
        // A placed letter whose root Wine cannot see was not linked by the harness; its folder
        // stays placed and the letter is reported through Unlinked.
        if (GetFileAttributesW(root) == INVALID_FILE_ATTRIBUTES) unlinked_.push_back(p.first);
    }
}

}  // namespace platform::sim
