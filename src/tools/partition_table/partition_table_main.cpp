// vtable: swaps two entries of a stick's partition table, or gives an entry
// another type. Disk numbers count from 0.
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/tool_grammar.h"

namespace {

using core::tools::TableCommand;

// Opens the disk locked, reads its table, applies the one change and writes the table back under
// the signature it was read with; each failing step returns its exit code at once.
int ChangeTable(tools::ToolContext& context) {
    TableCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    tools::StickDisk disk(context);
    if (int code = disk.OpenLocked(command.disk)) return code;
    core::mbr::Table table;
    DWORD signature = 0;
    int style = 0;
    if (!disk.ReadTable(table, signature, style) || style != PARTITION_STYLE_MBR)
        return tools::Fail(core::tools::kExitLayout, L"no MBR table");
    // Entry numbers count from 1, so entries 1 and 2 become indexes 0 and 1; for a retype, second
    // is not an entry but the new type, narrowed to a byte.
    bool changed = command.verb == TableCommand::Verb::kSwap
                       ? core::mbr::Swap(table, command.first - 1, command.second - 1)
                       : core::mbr::Retype(table, command.first - 1, static_cast<uint8_t>(command.second));
    if (!changed) return tools::Fail(core::tools::kExitLayout, L"the entries cannot be changed so");
    if (!disk.WriteTable(table, signature)) return tools::Fail(core::tools::kExitLayout, L"the table cannot be written");
    tools::Print(L"table changed\n");
    return core::tools::kExitOk;
}

}  // namespace

int wmain() { return tools::RunTool(L"vtable", ChangeTable); }
