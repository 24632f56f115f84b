// vboot: marks a partition active, or writes MBR boot code while keeping the
// disk signature and the partition table. Disk numbers count from 0.
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/tool_grammar.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using core::tools::BootRecordCommand;
const size_t kCodeBytes = 440;  // the signature and the table follow

// The table is read, changed in memory, then written back with the signature it had.
int Activate(tools::StickDisk& disk, const BootRecordCommand& command) {
    core::mbr::Table table;
    DWORD signature = 0;
    int style = 0;
    if (!disk.ReadTable(table, signature, style) || style != PARTITION_STYLE_MBR)
        return tools::Fail(core::tools::kExitLayout, L"no MBR table");
    // Entries count from 1 for the user, so entry 1 is table index 0.
    if (!core::mbr::Activate(table, command.entry - 1))
        return tools::Fail(core::tools::kExitLayout, L"entry " + std::to_wstring(command.entry) + L" is empty");
    if (!disk.WriteTable(table, signature)) return tools::Fail(core::tools::kExitLayout, L"the table cannot be written");
    tools::Print(L"entry " + std::to_wstring(command.entry) + L" active\n");
    return core::tools::kExitOk;
}

int WriteCode(tools::ToolContext& context, tools::StickDisk& disk, const BootRecordCommand& command) {
    std::ifstream in(command.codeFile.c_str(), std::ios::binary);
    std::vector<char> code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) return tools::Fail(core::tools::kExitBadArguments, L"the code file cannot be read");
    // Files of 440 to 512 bytes are accepted, but only the first 440 are used.
    if (code.size() < kCodeBytes || code.size() > 512)
        return tools::Fail(core::tools::kExitBadArguments, L"boot code must be 440 to 512 bytes");
    BYTE sector[512], back[512];
    if (!context.writer->ReadSectors(disk.Handle(), 0, sector, 512))
        return tools::Fail(core::tools::kExitIo, L"the first sector cannot be read");
    // Only the code area is replaced; the signature, the partition table and the trailing bytes
    // read from sector 0 are written back unchanged.
    std::memcpy(sector, code.data(), kCodeBytes);
    // The sector is read back and compared byte for byte, so a write the disk silently dropped is
    // also reported.
    if (!context.writer->WriteSectors(disk.Handle(), 0, sector, 512) ||
        !context.writer->ReadSectors(disk.Handle(), 0, back, 512) || std::memcmp(sector, back, 512) != 0)
        return tools::Fail(core::tools::kExitIo, L"the boot code did not stay written");
    tools::Print(L"boot code written\n");
    return core::tools::kExitOk;
}

int BootRecord(tools::ToolContext& context) {
    BootRecordCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    tools::StickDisk disk(context);
    if (int code = disk.Open(command.disk)) return code;
    // Any verb other than activate writes boot code.
    return command.verb == BootRecordCommand::Verb::kActivate ? Activate(disk, command) : WriteCode(context, disk, command);
}

}  // namespace

int wmain() { return tools::RunTool(L"vboot", BootRecord); }
