// vpart: deletes every partition of a stick, or creates a primary partition
// (formatted and labelled when asked). Disk numbers count from 1.
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/tool_grammar.h"

namespace {

using core::tools::PartitionerCommand;
// One mebibyte: the requested size in MB is multiplied by it, and the new partition's byte offset
// is divided by it for the message.
const uint64_t kMiB = 1ull << 20;

// Mixes the tick count with the process id shifted 16 bits; the final OR sets the lowest bit, so
// the signature is never zero.
DWORD NewSignature() { return (GetTickCount() ^ (GetCurrentProcessId() << 16)) | 1u; }

// Any choice other than exFAT or NTFS maps to FAT32.
platform::FileSystemKind KindOf(core::tools::FileSystem fileSystem) {
    switch (fileSystem) {
    case core::tools::FileSystem::kExFat: return platform::FileSystemKind::ExFat;
    case core::tools::FileSystem::kNtfs: return platform::FileSystemKind::Ntfs;
    default: return platform::FileSystemKind::Fat32;
    }
}

int DeleteAll(tools::ToolContext& context, tools::StickDisk& disk) {
    // Deletion is done by giving the disk a new MBR with a fresh signature, after which the disk's
    // properties are updated.
    if (!context.writer->CreateMbrDisk(disk.Handle(), NewSignature()) || !context.writer->UpdateProperties(disk.Handle()))
        return tools::Fail(core::tools::kExitLayout, L"the partitions cannot be deleted");
    tools::Print(L"all partitions deleted\n");
    return core::tools::kExitOk;
}

int Create(tools::ToolContext& context, tools::StickDisk& disk, const PartitionerCommand& command) {
    core::mbr::Table table, result;
    DWORD signature = 0;
    int style = PARTITION_STYLE_RAW, slot = -1;
    if (!disk.ReadTable(table, signature, style)) return tools::Fail(core::tools::kExitLayout, L"the table cannot be read");
    if (style == PARTITION_STYLE_GPT) return tools::Fail(core::tools::kExitLayout, L"a GPT disk: delete its partitions first");
    // A disk with no table is given an MBR first; its new signature is kept so the table written
    // below carries it.
    if (style == PARTITION_STYLE_RAW) {
        signature = NewSignature();
        if (!context.writer->CreateMbrDisk(disk.Handle(), signature))
            return tools::Fail(core::tools::kExitLayout, L"the disk cannot be given a table");
    }
    // A type given on the command line wins; otherwise FAT32 gets the FAT32 type, and NTFS and
    // exFAT share the other.
    uint8_t type = command.type != 0 ? command.type
                   : command.fileSystem == core::tools::FileSystem::kFat32 ? core::mbr::kTypeFat32
                                                                           : core::mbr::kTypeNtfsExfat;
    // For a size of 100 MB the request is 100 × 1048576 = 104857600 bytes; on success result holds
    // the new table and slot the zero-based entry that was filled.
    if (!core::mbr::PlacePartition(table, disk.SizeBytes(), command.sizeMB * kMiB, command.atEnd, type, result, slot))
        return tools::Fail(core::tools::kExitLayout, L"no room for the partition");
    if (!disk.WriteTable(result, signature)) return tools::Fail(core::tools::kExitLayout, L"the table cannot be written");
    disk.ReleaseVolumes();
    uint64_t offset = result[static_cast<size_t>(slot)].offset;
    // Entries are printed from 1, so slot 0 shows as partition 1.
    tools::Print(L"partition " + std::to_wstring(slot + 1) + L" created at " + std::to_wstring(offset / kMiB) + L" MB\n");
    if (!command.format) return core::tools::kExitOk;
    std::wstring letter;
    // The new volume is looked up by its starting offset; its letter plus a backslash is the root
    // handed to the format.
    if (!disk.LetterOf(offset, letter)) return tools::Fail(core::tools::kExitFormat, L"the new volume did not appear");
    std::wstring label = command.hasLabel ? command.label : L"";
    if (!context.writer->FormatVolume((letter + L"\\").c_str(), KindOf(command.fileSystem), label.c_str(), command.quick, 0))
        return tools::Fail(core::tools::kExitFormat, letter + L" cannot be formatted");
    tools::Print(letter + L" formatted " + core::tools::FileSystemName(command.fileSystem) + L"\n");
    return core::tools::kExitOk;
}

int Partition(tools::ToolContext& context) {
    PartitionerCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    tools::StickDisk disk(context);
    if (int code = disk.OpenLocked(command.disk - 1)) return code;
    return command.verb == PartitionerCommand::Verb::kDeleteAll ? DeleteAll(context, disk) : Create(context, disk, command);
}

}  // namespace

int wmain() { return tools::RunTool(L"vpart", Partition); }
