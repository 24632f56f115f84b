// The user's documents, desktop and favourites, made up for a test: the
// real folders are never touched. Tree lists what a folder holds.
#pragma once
#include "../unit/win/test_folder.h"
#include "backup/user_files.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeUser {
public:
    FakeUser() {
        for (UserFolderKind kind : kUserFolderOrder) CreateFolderTree(Folder(kind));
    }
    std::wstring Folder(UserFolderKind kind) const {
        const wchar_t* names[] = {L"Documents", L"Desktop", L"Favorites"};
        return home_ / names[static_cast<size_t>(kind)];
    }
    std::function<bool(UserFolderKind, std::wstring&)> Lookup() const {
        return [this](UserFolderKind kind, std::wstring& path) {
            path = Folder(kind);
            return true;
        };
    }
    void Put(UserFolderKind kind, const std::wstring& relative, const std::string& bytes) const {
        PutFile(Folder(kind) + L"\\" + relative, bytes);
    }
    static void PutFile(const std::wstring& path, const std::string& bytes) {
        CreateFolderTree(ParentFolder(path));
        TestFolder::Write(path, bytes);
    }

private:
    TestFolder home_;
};

// Relative path → content of every file below a folder.
inline std::map<std::wstring, std::string> Tree(const std::wstring& root) {
    std::vector<FilePathInfo> files;
    CollectFiles(root, files);
    std::map<std::wstring, std::string> tree;
    for (const FilePathInfo& file : files) tree[file.path.substr(root.size())] = TestFolder::Read(file.path);
    return tree;
}
