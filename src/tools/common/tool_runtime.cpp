/*
 * Runs every disk tool: RunTool loads libraries from the system folder only, fills a ToolContext
 * with the name, the raw arguments and their split form, then calls the tool's body. The real
 * build hands the body static Win32 storage and writer objects. The simulated build opens a
 * SimulatedStorage from the machine description named in the environment, may end at once with a
 * scripted code, and appends a log line for every run. Print and PrintError write UTF-16 to a
 * console and UTF-8 to a redirected handle.
 */
#include "common/tool_runtime.h"

#include "core/tool_grammar.h"
#include "base/library_search.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#ifdef VEVORE_SIMULATED
#include "platform/simulated/simulated_storage.h"
#else
#include "platform/win32/win32_storage.h"
#include "platform/win32/win32_storage_writer.h"
#endif

namespace tools {

namespace {

std::string Utf8(const std::wstring& text) {
    // The first call only measures the UTF-8 length; empty text gives 0 and an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void Write(DWORD which, const std::wstring& text) {
    HANDLE out = GetStdHandle(which);
    DWORD mode = 0, written = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    // GetConsoleMode succeeds only on a console handle; a file or pipe gets UTF-8 bytes instead.
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text.c_str(), static_cast<DWORD>(text.size()), &written, nullptr);
    } else {
        std::string bytes = Utf8(text);
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

// The command line after the program's own name, as Windows passed it.
std::wstring ArgumentsText() {
    std::wstring line = GetCommandLineW();
    size_t i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        // A quote toggles the state, so a space inside quotes does not end the program's name: for
        // "\"a b.exe\" apply x" the loop stops after the closing quote and the result is "apply
        // x".
        if (line[i] == L'"') quoted = !quoted;
        else if (!quoted && (line[i] == L' ' || line[i] == L'\t')) break;
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    return line.substr(i);
}

#ifdef VEVORE_SIMULATED
std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    // A value of 1024 characters or more does not fit, GetEnvironmentVariableW then returns the
    // size it needs, and it is treated as unset.
    return (length > 0 && length < 1024) ? std::wstring(value) : std::wstring();
}

// Takes the first scripted code for this tool out of tool-exits.txt.
bool ScriptedExit(const std::wstring& machineFile, const std::wstring& tool, int& code) {
    // The file sits in the description's folder; with no slash, find_last_of gives npos, npos + 1
    // wraps to 0, and the name stands alone.
    std::wstring file = machineFile.substr(0, machineFile.find_last_of(L"\\/") + 1) + L"tool-exits.txt";
    std::ifstream in(file.c_str(), std::ios::binary);
    if (!in) return false;
    std::string line, rest, wanted = Utf8(tool) + "\t";
    bool found = false;
    while (std::getline(in, line)) {
        // Only the first line for this tool is taken; every other line, including later lines for
        // it, is kept for the rewrite.
        if (!found && line.compare(0, wanted.size(), wanted) == 0) {
            // Text after the tab that is not a number gives code 0.
            code = std::atoi(line.c_str() + wanted.size());
            found = true;
            continue;
        }
        rest += line + "\n";
    }
    in.close();
    // The file is rewritten only when a line was used, so each scripted code ends exactly one run.
    if (found) std::ofstream(file.c_str(), std::ios::binary | std::ios::trunc) << rest;
    return found;
}

platform::SimulatedStorage* g_simulated = nullptr;

void AppendLog(const std::wstring& line) {
    std::wstring log = Environment(L"VEVORE_TOOL_LOG");
    if (log.empty()) return;
    std::ofstream(log.c_str(), std::ios::binary | std::ios::app) << Utf8(line) << "\n";
}
#endif

}  // namespace

void LogEvent([[maybe_unused]] const std::wstring& tool, [[maybe_unused]] const std::wstring& event) {
#ifdef VEVORE_SIMULATED
    AppendLog(tool + L"-event\t" + event);
#endif
}

std::wstring SimulationScript([[maybe_unused]] const wchar_t* name) {
#ifdef VEVORE_SIMULATED
    std::wstring machine = Environment(L"VEVORE_SIM_MACHINE");
    if (machine.empty()) return L"";
    std::ifstream in((machine.substr(0, machine.find_last_of(L"\\/") + 1) + name).c_str(), std::ios::binary);
    std::string word;
    in >> word;
    // Each byte of the word becomes one wide character.
    return std::wstring(word.begin(), word.end());
#else
    return L"";
#endif
}

void NoteArea([[maybe_unused]] int disk, [[maybe_unused]] const AreaRecord& area) {
#ifdef VEVORE_SIMULATED
    // Before RunTool has made the simulated storage there is nowhere to record the area.
    if (g_simulated == nullptr) return;
    platform::sim::MachineArea record;
    record.present = true;
    record.offset = area.offset;
    record.size = area.size;
    record.unit = area.unit;
    for (const AreaRecord::File& file : area.files)
        record.files.push_back({file.name, file.firstSector, file.sectorCount, file.md5});
    g_simulated->SetArea(static_cast<DWORD>(disk), record);
#endif
}

void Print(const std::wstring& text) { Write(STD_OUTPUT_HANDLE, text); }
void PrintError(const std::wstring& text) { Write(STD_ERROR_HANDLE, text); }

int Fail(int code, const std::wstring& message) {
    PrintError(message + L"\n");
    return code;
}

int RunTool(const wchar_t* name, ToolBody body) {
    LoadLibrariesFromSystemOnly();
    ToolContext context;
    context.name = name;
    context.commandLine = ArgumentsText();
    context.arguments = core::tools::SplitArguments(context.commandLine);
#ifdef VEVORE_SIMULATED
    // Never closed: closing would take the volumes off their letters, and
    // the program that ran us still shows them.
    auto* storage = g_simulated = new platform::SimulatedStorage();
    std::wstring machine = Environment(L"VEVORE_SIM_MACHINE"), error;
    // This code stays in place when the machine description is missing or cannot be opened.
    int code = core::tools::kExitDiskNotFound;
    if (machine.empty() || !storage->Open(machine, error)) {
        PrintError(L"no simulated machine: " + error + L"\n");
    } else if (!ScriptedExit(machine, context.name, code)) {
        context.storage = storage;
        context.writer = storage;
        code = body(context);
    }
    // The log line is written for scripted exits and failed opens too.
    AppendLog(core::tools::ToolLogLine(context.name, context.commandLine, code));
    return code;
#else
    // Static, so one pair of objects serves every call for the life of the process.
    static platform::Win32Storage storage;
    static platform::Win32StorageWriter writer;
    context.storage = &storage;
    context.writer = &writer;
    return body(context);
#endif
}

}  // namespace tools
