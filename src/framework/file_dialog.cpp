/*
 * Wraps the system's open and save file dialogs: both public calls fill one OPENFILENAMEW in
 * AskFile and differ only in the system function passed in.
 */
#include "framework/file_dialog.h"

#include <commdlg.h>

#include <cwchar>
#include <vector>

namespace fw {

namespace {

std::wstring AskFile(const FileDialogRequest& request, BOOL(WINAPI* ask)(OPENFILENAMEW*)) {
    // The buffer is zero-filled and the copy stops one short of its end, so the initial name stays
    // terminated even when it is MAX_PATH characters or longer.
    std::vector<wchar_t> file(MAX_PATH, L'\0');
    wcsncpy(file.data(), request.initialName.c_str(), file.size() - 1);
    const std::wstring filter = DialogFilterText(request.filter);
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = request.owner ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    if (!request.title.empty()) dialog.lpstrTitle = request.title.c_str();
    if (!request.initialFolder.empty()) dialog.lpstrInitialDir = request.initialFolder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | request.flags;
    if (!ask(&dialog)) return std::wstring();
    return std::wstring(file.data());
}

}  // namespace

std::wstring AskOpenFile(const FileDialogRequest& request) { return AskFile(request, GetOpenFileNameW); }

std::wstring AskSaveFile(const FileDialogRequest& request) { return AskFile(request, GetSaveFileNameW); }

std::wstring DialogFilterText(const std::wstring& barSeparated) {
    std::wstring filter = barSeparated;
    for (wchar_t& c : filter)
        if (c == L'|') c = L'\0';
    // Example: L"Text|*.txt" becomes Text, zero, *.txt, zero, and the string's own terminator
    // supplies the second zero at the end.
    return filter + L'\0';
}

}  // namespace fw
