// What a replay compares of the snapshot VevoreSim keeps when a restart was
// asked for: the listing of every volume (the program's own copy named, not
// measured), the boot stores with their copies, whole, and whether the
// snapshot opens as a machine of its own.
#pragma once
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "platform/simulated/simulated_storage.h"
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

// Opens the snapshot's description as a simulated machine (a copy of it) and
// finds every file of its listing on that machine with the listed size:
// under the volume's letter, or in its folder when it has none or has C:
// (the prefix's own drive, never shown from a folder).
inline ::testing::AssertionResult OpensAsMachine(const std::wstring& snapshot) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    platform::SimulatedStorage storage;
    std::wstring error;
    if (!storage.OpenCopy(snapshot + L"\\VevoreSim.machine", std::wstring(temp) + L"vevore-snapshot-machine", error))
        return ::testing::AssertionFailure() << "the snapshot does not open: " << ToUtf8(error);
    const platform::sim::Machine machine = storage.GetMachine();
    if (!machine.definitions.empty()) return ::testing::AssertionFailure() << "temporary letters survive the restart";
    std::string listing = ReadBytes(snapshot + L"\\files.txt");
    for (size_t start = 0, end; start < listing.size(); start = end + 1) {
        end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        const std::wstring line = FromUtf8(listing.substr(start, end - start));
        unsigned long disk = 0, part = 0;
        if (swscanf(line.c_str(), L"disk%lu-part%lu", &disk, &part) != 2) continue;
        const size_t slash = line.find(L'\\'), tab = line.find(L'\t');
        const std::wstring relative = line.substr(slash, tab - slash);
        std::wstring letter;
        for (const platform::sim::MachineDisk& d : machine.disks)
            for (const platform::sim::MachinePartition& p : d.partitions)
                if (d.number == disk && p.number == part) letter = p.letter;
        const bool shown = !letter.empty() && _wcsicmp(letter.c_str(), L"C:") != 0;
        const std::wstring path = shown ? letter + relative : storage.HomeFolder(disk, part) + relative;
        const std::wstring size = line.substr(tab + 1, line.find(L'\t', tab + 1) - tab - 1);
        if (!FileExists(path) || std::to_wstring(GetFileSize64(path)) != size)
            return ::testing::AssertionFailure() << "not on the machine as listed: " << ToUtf8(line);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace replay
