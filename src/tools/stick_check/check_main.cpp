// vcheck: our stick check. Reads a stick, never writes to it, and shows in
// a window what a boot from it would need and whether it is there: the
// master boot record, the active partition's boot files and pre-boot
// images, and the hidden image area with the digest of every file in it.
//   vcheck /disk=N [/full]
#include "common/tool_runtime.h"
#include "core/stick_check.h"
#include "stick_check/check_window.h"

namespace {

HINSTANCE g_instance = nullptr;

int Check(tools::ToolContext& context) {
    core::stickcheck::Command command;
    std::wstring error;
    if (!core::stickcheck::ParseCommand(context.arguments, command, error))
        return tools::Fail(core::tools::kExitBadArguments, error);
    check::CheckWindow window(context, command);
    if (!window.Create(g_instance)) return tools::Fail(core::tools::kExitIo, L"the window cannot be made");
    return window.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    g_instance = instance;
    return tools::RunTool(L"vcheck", Check);
}
