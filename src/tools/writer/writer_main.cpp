// vwriter: writes a disk image onto a USB stick from a window the program
// can drive (core/writer_contract.h): the stick is chosen among the drive
// letters of the disks the gate lets a tool write to, the volumes are
// locked and dismounted, and everything written is read back and compared.
#include "common/tool_runtime.h"
#include "core/writer_contract.h"
#include "writer/writer_window.h"

namespace {

HINSTANCE g_instance = nullptr;

int Writer(tools::ToolContext& context) {
    core::writer::WriterCommand command;
    std::wstring error;
    if (!core::writer::ParseWriterCommand(context.arguments, command, error))
        return tools::Fail(core::tools::kExitBadArguments, error);
    writer::WriterWindow window(context, command.image, tools::SimulationScript(L"writer-script.txt"));
    if (!window.Create(g_instance)) return tools::Fail(core::tools::kExitIo, L"the window cannot be made");
    return window.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    g_instance = instance;
    return tools::RunTool(L"vwriter", Writer);
}
