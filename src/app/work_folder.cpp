#include "app/work_folder.h"

#include "base/file_utils.h"
#include "base/text_store.h"

#include <cstdlib>
#include <ctime>

std::wstring MakeRandomFolderName() {
    wchar_t name[11] = {};
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    for (int i = 0; i < 10; ++i) {
        int pick = std::rand() % 3;
        if (pick == 1)
            name[i] = static_cast<wchar_t>(L'A' + std::rand() % 26);
        else if (pick == 2)
            name[i] = static_cast<wchar_t>(L'a' + std::rand() % 26);
        else
            name[i] = static_cast<wchar_t>(L'0' + std::rand() % 10);
    }
    return name;
}

std::wstring CreateWorkFolder(const std::wstring& tempFolder, bool tempUsable, const std::wstring& moduleDir) {
    std::wstring folder;
    if (tempUsable) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            folder = tempFolder + MakeRandomFolderName();
            CreateFolderTree(folder);
            if (IsFolder(folder)) return folder;
        }
    }
    folder = moduleDir + GetText(lit::kPathSeparator) + MakeRandomFolderName();
    CreateFolderTree(folder);
    return folder;
}
