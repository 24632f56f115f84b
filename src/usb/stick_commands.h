// Every command line of the stick procedures, built through the tools'
// shared grammar: the program's full path in the work folder (or Windows'
// own by full path) and its arguments.
#pragma once
#include <cstdint>
#include <string>

#include "core/boot_commands.h"
#include "core/tool_grammar.h"

// A printf-style text of the stick procedures (at most 2047 characters).
std::wstring StickFormat(const wchar_t* format, ...);

struct StickCommand {
    std::wstring program;    // full path
    std::wstring arguments;
    // The program's file name without ".exe", as the tool log names it.
    std::wstring Name() const;
};

class StickCommands {
public:
    // `diskNumber` from 0; the partitioner counts from 1.
    StickCommands(std::wstring workFolder, int diskNumber);

    StickCommand PrepareArea() const;
    StickCommand MeasureArea() const;
    StickCommand FormatArea(uint32_t sizeMB) const;
    StickCommand WriteArea(const std::wstring& file, const std::wstring& name) const;
    StickCommand ApplyImage(const std::wstring& file, const std::wstring& letter) const;
    StickCommand CheckImage(const std::wstring& file, const std::wstring& letter) const;
    StickCommand RefreshDisks() const;

    StickCommand DeleteAll() const;
    StickCommand CreateEfi(uint32_t sizeMB) const;
    StickCommand CreateArea(uint32_t sizeMB) const;
    // The data partition over the free space from the start of the stick.
    StickCommand CreateData(const std::wstring& label, core::tools::FileSystem fileSystem) const;

    StickCommand Swap(int first, int second) const;
    StickCommand WriteBootCode() const;
    // Marks table entry `entry` (from 1) active.
    StickCommand Activate(int entry) const;

    StickCommand BuildImage(const std::wstring& output, const std::wstring& folder, const std::wstring& label,
                            bool bootable) const;

    // Windows' boot files onto the stick's letter.
    static StickCommand BootFiles(const std::wstring& bootFileProgram, const std::wstring& windowsFolder,
                                  const std::wstring& letter);
    // One command of a store plan, through the work folder's forwarder.
    StickCommand Store(const core::BootStep& step) const;

    // The programs a procedure needs in the work folder, and the MBR code.
    std::wstring ToolPath(const wchar_t* fileName) const;

private:
    // The area tool's /apply or /check.
    StickCommand PlaceImage(core::tools::AreaCommand::Verb verb, const std::wstring& file,
                            const std::wstring& letter) const;

    std::wstring workFolder_;
    int disk_;
};
