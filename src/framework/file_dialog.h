// The system's open and save dialogs for one file, filled the same way for
// every page.
#pragma once
#include <windows.h>

#include <string>

namespace fw {

struct FileDialogRequest {
    HWND owner = nullptr;  // the dialog is owned by this window's top-level window
    // Pairs of description and pattern kept apart with '|', as the text
    // store holds them.
    std::wstring filter;
    std::wstring title;          // none: the system's own
    std::wstring initialFolder;  // none: the system's choice
    std::wstring initialName;
    DWORD flags = 0;  // added to OFN_EXPLORER | OFN_HIDEREADONLY
};

// The chosen path, or none when the user cancelled.
std::wstring AskOpenFile(const FileDialogRequest& request);
std::wstring AskSaveFile(const FileDialogRequest& request);

// '|' separated pairs as the dialogs want them: zero characters between and a
// second one at the end.
std::wstring DialogFilterText(const std::wstring& barSeparated);

}  // namespace fw
