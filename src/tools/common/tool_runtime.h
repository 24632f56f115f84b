// What every one of our disk tools shares: its arguments, the storage it
// works on, its exit with a code, and (in the simulated builds) the machine
// description it edits and the log it appends to.
//
// Simulated builds find the machine description in VEVORE_SIM_MACHINE and
// append "tool<TAB>command line<TAB>exit code" to the file named by
// VEVORE_TOOL_LOG; both are set by the simulated program for its children
// only. A file "tool-exits.txt" beside the description scripts exit codes:
// each line "tool<TAB>code" makes the next run of that tool end with that
// code at once, without touching anything; the line is used up.
#pragma once
#include "core/tool_grammar.h"
#include "platform/storage.h"
#include "platform/storage_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct ToolContext {
    std::wstring name;         // "vpart"
    std::wstring commandLine;  // the arguments as given, without the program
    std::vector<std::wstring> arguments;
    platform::Storage* storage = nullptr;
    platform::StorageWriter* writer = nullptr;
};

// Runs a tool's body with its context and returns its exit code, after the
// simulated build's scripted code and log line.
using ToolBody = int (*)(ToolContext& context);
int RunTool(const wchar_t* name, ToolBody body);

// The simulated build records the hidden area of a disk in the machine
// description; the real build does nothing.
struct AreaRecord {
    uint64_t offset = 0, size = 0;
    uint32_t unit = 0;
    struct File {
        std::wstring name;
        uint64_t firstSector = 0, sectorCount = 0;
        std::wstring md5;
    };
    std::vector<File> files;
};
void NoteArea(int disk, const AreaRecord& area);

// The simulated build appends "tool-event<TAB>event" to the tool log (what a
// window tool was asked to do); the real build does nothing.
void LogEvent(const std::wstring& tool, const std::wstring& event);
// The simulated build's script for a window tool: the first word of the
// file `name` beside the machine description (empty without one); the real
// build has none.
std::wstring SimulationScript(const wchar_t* name);

// Console output (UTF-16 to a console, UTF-8 when redirected).
void Print(const std::wstring& text);
void PrintError(const std::wstring& text);
// Reports and returns a failure code.
int Fail(int code, const std::wstring& message);

// 0 with the command parsed from the arguments, or the bad-arguments code.
template <typename Command>
int ParseArguments(const ToolContext& context, Command& command) {
    std::wstring error;
    return core::tools::ParseCommand(context.arguments, command, error) ? 0 : Fail(core::tools::kExitBadArguments, error);
}

}  // namespace tools
