/*
 * Builds every StickCommand of the stick procedures. Each method fills one of the core::tools
 * command structs and turns it into an argument line with BuildCommand. That line is paired with
 * the tool's path in the work folder from ToolPath. The area, table and boot record tools get the
 * disk number as stored, counted from 0, while the partitioner gets it plus one. BootFiles and
 * Store pass text that skips the grammar.
 */
#include "usb/stick_commands.h"

#include "base/text_store.h"
#include "core/tool_grammar.h"

#include <cstdarg>
#include <cwchar>

using namespace core::tools;

std::wstring StickFormat(const wchar_t* format, ...) {
    wchar_t buffer[2048];
    va_list args;
    va_start(args, format);
    // _vsnwprintf writes at most 2047 characters and leaves no terminator when the text is cut.
    // The last slot is therefore zeroed afterwards, so a cut text comes back shortened.
    int written = _vsnwprintf(buffer, 2047, format, args);
    va_end(args);
    buffer[2047] = 0;
    if (written < 0) buffer[2047] = 0;
    return buffer;
}

std::wstring StickCommand::Name() const {
    size_t slash = program.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? program : program.substr(slash + 1);
    // Both slash kinds end the folder part, and the suffix test ignores case. It needs at least
    // one character before the suffix: C:\w\Tool.EXE gives Tool, while a bare .exe stays as it is.
    if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".exe") == 0) name.resize(name.size() - 4);
    return name;
}

StickCommands::StickCommands(std::wstring workFolder, int diskNumber)
    : workFolder_(std::move(workFolder)), disk_(diskNumber) {}

std::wstring StickCommands::ToolPath(const wchar_t* fileName) const {
    std::wstring path = workFolder_;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    return path + fileName;
}

namespace {

// Only verb and disk are set here; every other field keeps its default.
AreaCommand Area(AreaCommand::Verb verb, int disk) {
    AreaCommand command;
    command.verb = verb;
    command.disk = disk;
    return command;
}

// atEnd is passed through as given: CreateEfi and CreateArea set it, and CreateData does not.
PartitionerCommand Create(int disk, uint32_t sizeMB, bool atEnd) {
    PartitionerCommand command;
    command.verb = PartitionerCommand::Verb::kCreate;
    command.disk = disk;
    command.sizeMB = sizeMB;
    command.atEnd = atEnd;
    return command;
}

}  // namespace

StickCommand StickCommands::PrepareArea() const {
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(Area(AreaCommand::Verb::kPrepare, disk_))};
}

StickCommand StickCommands::MeasureArea() const {
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(Area(AreaCommand::Verb::kMeasure, disk_))};
}

StickCommand StickCommands::FormatArea(uint32_t sizeMB) const {
    AreaCommand command = Area(AreaCommand::Verb::kFormat, disk_);
    command.unit = 8;
    command.sizeMB = sizeMB;
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(command)};
}

StickCommand StickCommands::WriteArea(const std::wstring& file, const std::wstring& name) const {
    AreaCommand command = Area(AreaCommand::Verb::kWrite, disk_);
    command.file = file;
    command.name = name;
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(command)};
}

StickCommand StickCommands::ApplyImage(const std::wstring& file, const std::wstring& letter) const {
    // Apply and check differ only in their verb; both go through PlaceImage.
    return PlaceImage(AreaCommand::Verb::kApply, file, letter);
}

StickCommand StickCommands::CheckImage(const std::wstring& file, const std::wstring& letter) const {
    return PlaceImage(AreaCommand::Verb::kCheck, file, letter);
}

StickCommand StickCommands::PlaceImage(AreaCommand::Verb verb, const std::wstring& file,
                                       const std::wstring& letter) const {
    AreaCommand command = Area(verb, disk_);
    command.file = file;
    command.letter = letter;
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(command)};
}

StickCommand StickCommands::RefreshDisks() const {
    return {ToolPath(GetText(lit::kStickArea)), BuildCommand(Area(AreaCommand::Verb::kRefresh, disk_))};
}

StickCommand StickCommands::DeleteAll() const {
    PartitionerCommand command;
    // Only the disk is set, shifted by one for the partitioner, so disk 0 is given as 1.
    command.disk = disk_ + 1;
    return {ToolPath(GetText(lit::kStickPartitioner)), BuildCommand(command)};
}

StickCommand StickCommands::CreateEfi(uint32_t sizeMB) const {
    PartitionerCommand command = Create(disk_ + 1, sizeMB, true);
    command.format = true;
    command.quick = true;
    command.hasLabel = true;
    command.label = L"EFI";
    return {ToolPath(GetText(lit::kStickPartitioner)), BuildCommand(command)};
}

StickCommand StickCommands::CreateArea(uint32_t sizeMB) const {
    PartitionerCommand command = Create(disk_ + 1, sizeMB, true);
    command.type = 0xDA;
    return {ToolPath(GetText(lit::kStickPartitioner)), BuildCommand(command)};
}

StickCommand StickCommands::CreateData(const std::wstring& label, FileSystem fileSystem) const {
    // Size 0 and no atEnd, unlike the EFI and area partitions.
    PartitionerCommand command = Create(disk_ + 1, 0, false);
    command.format = true;
    command.quick = true;
    command.fileSystem = fileSystem;
    command.hasLabel = true;
    command.label = label;
    return {ToolPath(GetText(lit::kStickPartitioner)), BuildCommand(command)};
}

StickCommand StickCommands::Swap(int first, int second) const {
    TableCommand command;
    // The table tool takes the disk as stored, counted from 0, unlike the partitioner.
    command.disk = disk_;
    command.first = first;
    command.second = second;
    return {ToolPath(GetText(lit::kStickTable)), BuildCommand(command)};
}

StickCommand StickCommands::WriteBootCode() const {
    BootRecordCommand command;
    command.verb = BootRecordCommand::Verb::kWriteCode;
    command.disk = disk_;
    // The MBR code file is taken from the work folder, beside the tools.
    command.codeFile = ToolPath(GetText(lit::kStickMbrCode));
    return {ToolPath(GetText(lit::kStickBootRecord)), BuildCommand(command)};
}

StickCommand StickCommands::Activate(int entry) const {
    BootRecordCommand command;
    // Only disk and entry are set; the verb keeps its default.
    command.disk = disk_;
    command.entry = entry;
    return {ToolPath(GetText(lit::kStickBootRecord)), BuildCommand(command)};
}

StickCommand StickCommands::BuildImage(const std::wstring& output, const std::wstring& folder,
                                       const std::wstring& label, bool bootable) const {
    ImageCommand command;
    command.output = output;
    command.folder = folder;
    command.label = label;
    // The MBR code goes into the image only when it is to be bootable; otherwise codeFile stays
    // empty.
    if (bootable) command.codeFile = ToolPath(GetText(lit::kStickMbrCode));
    return {ToolPath(GetText(lit::kStickImageBuilder)), BuildCommand(command)};
}

StickCommand StickCommands::BootFiles(const std::wstring& bootFileProgram, const std::wstring& windowsFolder,
                                      const std::wstring& letter) {
    // The Windows folder is passed through QuoteArgument, while the letter goes in as given. The
    // program path is used as passed, not through ToolPath.
    return {bootFileProgram, StickFormat(GetText(lit::kStickBootFileArguments), QuoteArgument(windowsFolder).c_str(),
                                        letter.c_str())};
}

StickCommand StickCommands::Store(const core::BootStep& step) const {
    // The step's text is the whole argument line, taken as it is without BuildCommand.
    return {ToolPath(GetText(lit::kStickStoreTool)), step.text};
}
