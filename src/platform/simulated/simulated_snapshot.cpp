// The snapshot a simulated machine leaves when the program asked for a
// restart: the files the pre-boot environment would find, and a listing of
// them that the replays compare.
#include "platform/simulated/simulated_storage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "base/text_encoding.h"

namespace platform {

namespace {

std::wstring AttributeLetters(DWORD attributes) {
    std::wstring letters;
    letters += (attributes & FILE_ATTRIBUTE_READONLY) ? L'R' : L'-';
    letters += (attributes & FILE_ATTRIBUTE_HIDDEN) ? L'H' : L'-';
    letters += (attributes & FILE_ATTRIBUTE_SYSTEM) ? L'S' : L'-';
    return letters;
}

// Copies the files under `source` to `target` (attributes too) and adds one
// listing line per file: name under `label`, size, attributes, MD5.
void CopyVolume(const std::wstring& source, const std::wstring& target, const std::wstring& label,
                std::vector<std::wstring>& lines) {
    CreateFolderTree(target);
    std::vector<FilePathInfo> files;
    if (IsFolder(source)) CollectFiles(source, files);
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

bool WriteLines(const std::wstring& path, const std::vector<std::wstring>& lines) {
    std::string text;
    for (const std::wstring& line : lines) text += ToUtf8(line) + "\n";
    return WriteWholeFile(path, text);
}

}  // namespace

bool SimulatedStorage::SaveSnapshot(const std::wstring& target) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (machineFile_.empty()) return false;
    placement_.RemoveAll();
    DeleteFolderTree(target.c_str());
    if (!CreateFolderTree(target)) return false;
    std::vector<std::wstring> lines;
    for (const sim::MachineDisk& disk : machine_.disks) {
        for (const sim::MachinePartition& part : disk.partitions) {
            if (part.fileSystem.empty()) continue;
            std::wstring label = L"disk" + std::to_wstring(disk.number) + L"-part" + std::to_wstring(part.number);
            CopyVolume(HomeOf(disk, part), target + L"\\" + label, label, lines);
        }
    }
    std::sort(lines.begin(), lines.end());
    bool described = sim::WriteMachineFile(target + L"\\" + FileNamePart(machineFile_), machine_);
    return WriteLines(target + L"\\files.txt", lines) && described;
}

}  // namespace platform
