// varea: the hidden image area of a stick (core/area_format.h): prepare the
// disk, format the area, write files into it with a row of dots as
// progress, measure it for the program, place a pre-boot image on a volume
// and check it, and have the system read the USB disks again.
#include "area/area_disk.h"
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/tool_grammar.h"

namespace {

using core::tools::AreaCommand;

int Prepare(tools::ToolContext& context, int diskNumber) {
    tools::StickDisk disk(context);
    if (int code = disk.Open(diskNumber)) return code;
    if (int code = disk.LockVolumes()) return tools::Fail(code, L"area busy: prepare again");
    tools::Print(L"ready\n");
    return core::tools::kExitOk;
}

int OnArea(tools::ToolContext& context, const AreaCommand& command) {
    tools::StickDisk disk(context);
    if (int code = disk.Open(command.disk)) return code;
    tools::AreaDisk area(context, disk);
    switch (command.verb) {
    case AreaCommand::Verb::kFormat: return area.Format(command.unit, command.sizeMB);
    case AreaCommand::Verb::kWrite: return area.Write(command.file, command.name);
    default: return area.Measure();
    }
}

int Area(tools::ToolContext& context) {
    AreaCommand command;
    if (int code = tools::ParseArguments(context, command)) return code;
    switch (command.verb) {
    case AreaCommand::Verb::kPrepare: return Prepare(context, command.disk);
    case AreaCommand::Verb::kApply: return tools::PlaceImage(context, command.file, command.letter, false);
    case AreaCommand::Verb::kCheck: return tools::PlaceImage(context, command.file, command.letter, true);
    case AreaCommand::Verb::kRefresh: return tools::RefreshUsbDisks(context);
    default: return OnArea(context, command);
    }
}

}  // namespace

int wmain() { return tools::RunTool(L"varea", Area); }
