// The snapshot a simulated machine leaves when the program asked for a
// restart: a machine description of its own with every volume's files
// beside it, as the pre-boot environment would find them, and a listing of
// them that the replays compare.
#include "platform/simulated/simulated_storage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/text_encoding.h"

namespace platform {

namespace {

// The volume lettered C: is Wine's own drive, shared by every program of the
// prefix: only the entries of its root the caller names are taken from it.
const wchar_t kSystemLetter[] = L"C:";

std::wstring AttributeLetters(DWORD attributes) {
    std::wstring letters;
    letters += (attributes & FILE_ATTRIBUTE_READONLY) ? L'R' : L'-';
    letters += (attributes & FILE_ATTRIBUTE_HIDDEN) ? L'H' : L'-';
    letters += (attributes & FILE_ATTRIBUTE_SYSTEM) ? L'S' : L'-';
    return letters;
}

// Copies the files `files` found under `source` to the same places under
// `target` (attributes too) and adds one listing line per file: name under
// `label`, size, attributes, MD5.
void CopyFiles(const std::wstring& source, const std::vector<FilePathInfo>& files, const std::wstring& target,
               const std::wstring& label, std::vector<std::wstring>& lines) {
    CreateFolderTree(target);
    for (const FilePathInfo& file : files) {
        std::wstring relative = file.path.substr(source.size());
        DWORD attributes = GetFileAttributesW(file.path.c_str());
        std::wstring copy = target + relative;
        CreateFolderTree(ParentFolder(copy));
        CopyFileTo(file.path, copy, false);
        lines.push_back(label + relative + L"\t" + std::to_wstring(file.sizeBytes) + L"\t" +
                        AttributeLetters(attributes) + L"\t" + FileMd5Hex(file.path));
    }
}

// Every file of a volume's folder.
std::vector<FilePathInfo> VolumeFiles(const std::wstring& folder) {
    std::vector<FilePathInfo> files;
    if (IsFolder(folder)) CollectFiles(folder, files);
    return files;
}

// The named entries of the system drive's root, files and whole folders.
std::vector<FilePathInfo> SystemDriveFiles(const std::vector<std::wstring>& names) {
    std::vector<FilePathInfo> files;
    for (const std::wstring& name : names) {
        std::wstring path = std::wstring(kSystemLetter) + L"\\" + name;
        if (name.empty() || name.find(L'\\') != std::wstring::npos) continue;
        if (IsFolder(path))
            CollectFiles(path, files);
        else if (FileExists(path))
            files.push_back({path, GetFileSize64(path)});
    }
    return files;
}

bool WriteLines(const std::wstring& path, const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += ToUtf8(line) + "\n";
    return WriteWholeFile(path, text);
}

// "diskN-partM", made unique among the folders already given out (disk
// numbers may repeat).
std::wstring VolumeLabel(const sim::MachineDisk& disk, const sim::MachinePartition& part,
                         std::vector<std::wstring>& used) {
    std::wstring label = L"disk" + std::to_wstring(disk.number) + L"-part" + std::to_wstring(part.number);
    while (std::find(used.begin(), used.end(), label) != used.end()) label += L"x";
    used.push_back(label);
    return label;
}

}  // namespace

bool SimulatedStorage::SaveSnapshot(const std::wstring& target, const std::vector<std::wstring>& systemDriveNames) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (machineFile_.empty()) return false;
    placement_.RemoveAll();
    DeleteFolderTree(target.c_str());
    if (!CreateFolderTree(target)) return false;
    // A restarted machine has no temporary letters, and its volumes are the
    // folders beside its description.
    sim::Machine restarted = machine_;
    restarted.definitions.clear();
    std::vector<std::wstring> lines, used;
    for (sim::MachineDisk& disk : restarted.disks) {
        for (sim::MachinePartition& part : disk.partitions) {
            if (part.fileSystem.empty()) {
                part.folder.clear();
                continue;
            }
            const std::wstring home = HomeOf(disk, part);
            const bool system = _wcsicmp(part.letter.c_str(), kSystemLetter) == 0;
            part.folder = VolumeLabel(disk, part, used);
            if (system)
                CopyFiles(kSystemLetter, SystemDriveFiles(systemDriveNames), target + L"\\" + part.folder, part.folder,
                          lines);
            else
                CopyFiles(home, VolumeFiles(home), target + L"\\" + part.folder, part.folder, lines);
        }
        if (!disk.sectorsFile.empty()) {
            CreateFolderTree(ParentFolder(target + L"\\" + disk.sectorsFile));
            CopyFileTo(machineDir_ + L"\\" + disk.sectorsFile, target + L"\\" + disk.sectorsFile, false);
        }
    }
    std::sort(lines.begin(), lines.end());
    bool described = sim::WriteMachineFile(target + L"\\" + FileNamePart(machineFile_), restarted);
    return WriteLines(target + L"\\files.txt", lines) && described;
}

}  // namespace platform
