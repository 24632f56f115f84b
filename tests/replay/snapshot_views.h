// What a replay compares of the snapshot VevoreSim keeps when a restart was
// asked for: the listing of every volume (the program's own copy named, not
// measured) and the boot stores with their copies, whole.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "replay_harness.h"

namespace replay {

inline std::string Stores(const std::wstring& snapshot) {
    std::string text;
    std::vector<FilePathInfo> files;
    CollectFiles(snapshot, files);
    std::sort(files.begin(), files.end(), [](const FilePathInfo& a, const FilePathInfo& b) { return a.path < b.path; });
    for (const FilePathInfo& file : files) {
        std::wstring name = FileNamePart(file.path);
        if (name.rfind(L"BCD", 0) != 0) continue;
        text += "== " + ToUtf8(file.path.substr(snapshot.size() + 1)) + "\n" + ReadBytes(file.path);
    }
    return text;
}

inline std::string Listing(const std::wstring& snapshot) {
    std::string listing = ReadBytes(snapshot + L"\\files.txt"), text;
    const std::string program = "\\VevoreSim.exe\t";
    for (size_t start = 0; start < listing.size();) {
        size_t end = listing.find('\n', start);
        std::string line = listing.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t at = line.find(program);
        if (at != std::string::npos) line = line.substr(0, at + program.size()) + "(this build)";
        text += line + "\n";
        start = end == std::string::npos ? listing.size() : end + 1;
    }
    return text;
}

inline std::wstring FindInSnapshot(const std::wstring& snapshot, const std::wstring& name) {
    std::vector<FilePathInfo> files;
    CollectFiles(snapshot, files);
    for (const FilePathInfo& file : files)
        if (_wcsicmp(FileNamePart(file.path).c_str(), name.c_str()) == 0) return file.path;
    return {};
}

}  // namespace replay
