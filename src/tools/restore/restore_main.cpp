// vrestore: gives a stick back one partition over the whole disk, exFAT
// above 32 GB and FAT32 below. Disk numbers count from 0.
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/tool_grammar.h"

namespace {

int Restore(tools::ToolContext& context) {
    core::tools::RestoreCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    tools::StickDisk disk(context);
    if (int code = disk.OpenLocked(command.disk)) return code;
    // Same recipe as vpart's: the OR with 1 keeps the signature from being zero.
    DWORD signature = (GetTickCount() ^ (GetCurrentProcessId() << 16)) | 1u;
    core::tools::FileSystem fileSystem = core::tools::RestoreFileSystem(disk.SizeBytes());
    bool fat32 = fileSystem == core::tools::FileSystem::kFat32;
    // The value-initialised table starts empty; with a requested size of 0 and atEnd false,
    // PlacePartition fills the entry it reports in slot, and that entry is then made active.
    core::mbr::Table table{}, result;
    int slot = -1;
    // The steps run in order and stop at the first failure; all share one message, so which step
    // failed is not shown.
    if (!context.writer->CreateMbrDisk(disk.Handle(), signature) ||
        !core::mbr::PlacePartition(table, disk.SizeBytes(), 0, false,
                                   fat32 ? core::mbr::kTypeFat32 : core::mbr::kTypeNtfsExfat, result, slot) ||
        !core::mbr::Activate(result, slot) || !disk.WriteTable(result, signature))
        return tools::Fail(core::tools::kExitLayout, L"the stick cannot be repartitioned");
    disk.ReleaseVolumes();
    std::wstring letter;
    if (!disk.LetterOf(result[static_cast<size_t>(slot)].offset, letter))
        return tools::Fail(core::tools::kExitFormat, L"the new volume did not appear");
    // The file system chosen from the size decides both the partition type above and the format
    // here.
    auto kind = fat32 ? platform::FileSystemKind::Fat32 : platform::FileSystemKind::ExFat;
    // Always a quick format, with the command's label.
    if (!context.writer->FormatVolume((letter + L"\\").c_str(), kind, command.label.c_str(), true, 0))
        return tools::Fail(core::tools::kExitFormat, letter + L" cannot be formatted");
    tools::Print(letter + L" " + core::tools::FileSystemName(fileSystem) + L"\n");
    return core::tools::kExitOk;
}

}  // namespace

int wmain() { return tools::RunTool(L"vrestore", Restore); }
