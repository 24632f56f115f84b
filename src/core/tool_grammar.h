// The command lines of our own disk tools, shared by the program (which
// builds them) and the tools (which parse them), so both sides read one
// grammar. Arguments follow Windows' command-line rules; switches are
// case-insensitive; every value that could hold a blank is quoted.
//
//   partitioner (disk numbers from 1):
//     G /del /all /y
//     G /cre /pri /sz:MB|max [/typ:0xNN] [/for [/fs:FAT32|EXFAT|NTFS] [/q] [/v:LABEL]] [/END] /y
//   boot-record tool (disk numbers from 0):
//     /device=D /partitions /activate [/partition=N] /quiet
//     /device=D /mbr /install /code=FILE /keep_dpt /quiet
//   partition-table tool:
//     /disk=D /swap=A,B          entries A and B of the table change places
//     /disk=D /type=N,0xNN       entry N gets another type
//   hidden image-area tool:
//     /disk=D /prepare | /disk=D /format /unit=SECTORS /size=MB | /disk=D /measure
//     /disk=D /write [/opt=TEXT] [/name=NAME] FILE
//     /apply FILE X:  |  /check FILE X:  |  /refresh
//   stick restore tool:   /disk=D [/label=NAME]
//   image builder:        /out=FILE /from=FOLDER /label=NAME [/size=MB] [/code=MBR-CODE-FILE]
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace core::tools {

// Exit codes every tool uses.
enum ToolExit : int {
    kExitOk = 0,
    kExitBadArguments = 1,
    kExitDiskNotFound = 2,
    kExitRefused = 3,  // not a USB disk, or a disk the system lives on
    kExitInUse = 4,    // a volume could not be locked
    kExitLayout = 5,   // the partition table could not be read or written
    kExitFormat = 6,
    kExitIo = 7,  // a read or write failed, or what was written reads back different
};

enum class FileSystem { kFat32, kExFat, kNtfs };

// CommandLineToArgvW's rules for the arguments after the program name, and
// the quoting that gives each argument back unchanged.
std::vector<std::wstring> SplitArguments(const std::wstring& line);
std::wstring QuoteArgument(const std::wstring& argument);
std::wstring JoinArguments(const std::vector<std::wstring>& arguments);

struct PartitionerCommand {
    enum class Verb { kDeleteAll, kCreate } verb = Verb::kDeleteAll;
    int disk = 0;           // from 1
    uint32_t sizeMB = 0;    // 0: the largest free space
    uint8_t type = 0;       // 0: the file system's own type
    bool format = false;
    bool quick = false;
    FileSystem fileSystem = FileSystem::kFat32;
    bool hasLabel = false;
    std::wstring label;
    bool atEnd = false;     // place it at the end of the free space
    bool operator==(const PartitionerCommand&) const = default;
};

struct BootRecordCommand {
    enum class Verb { kActivate, kWriteCode } verb = Verb::kActivate;
    int disk = 0;       // from 0
    int entry = 1;      // table entry to activate, from 1
    std::wstring codeFile;
    bool operator==(const BootRecordCommand&) const = default;
};

struct TableCommand {
    enum class Verb { kSwap, kType } verb = Verb::kSwap;
    int disk = 0;
    int first = 0;   // entries from 1
    int second = 0;  // kSwap: the other entry; kType: the new type byte
    bool operator==(const TableCommand&) const = default;
};

struct AreaCommand {
    enum class Verb { kPrepare, kFormat, kMeasure, kWrite, kApply, kCheck, kRefresh } verb = Verb::kPrepare;
    int disk = 0;
    uint32_t unit = 0;    // kFormat: sectors per allocation unit
    uint32_t sizeMB = 0;  // kFormat
    std::wstring option;  // kWrite
    std::wstring name;    // kWrite: name in the area; empty = the file's name
    std::wstring file;    // kWrite, kApply, kCheck
    std::wstring letter;  // kApply, kCheck: "E:"
    bool operator==(const AreaCommand&) const = default;
};

struct RestoreCommand {
    int disk = 0;
    std::wstring label;  // empty: the tool's default
    bool operator==(const RestoreCommand&) const = default;
};

struct ImageCommand {
    std::wstring output;
    std::wstring folder;
    std::wstring label;
    uint32_t sizeMB = 0;  // 0: what the files need
    std::wstring codeFile;  // MBR boot code
    bool operator==(const ImageCommand&) const = default;
};

std::wstring BuildCommand(const PartitionerCommand& command);
std::wstring BuildCommand(const BootRecordCommand& command);
std::wstring BuildCommand(const TableCommand& command);
std::wstring BuildCommand(const AreaCommand& command);
std::wstring BuildCommand(const RestoreCommand& command);
std::wstring BuildCommand(const ImageCommand& command);

// False with a one-line reason for anything the grammar does not allow.
bool ParseCommand(const std::vector<std::wstring>& arguments, PartitionerCommand& command, std::wstring& error);
bool ParseCommand(const std::vector<std::wstring>& arguments, BootRecordCommand& command, std::wstring& error);
bool ParseCommand(const std::vector<std::wstring>& arguments, TableCommand& command, std::wstring& error);
bool ParseCommand(const std::vector<std::wstring>& arguments, AreaCommand& command, std::wstring& error);
bool ParseCommand(const std::vector<std::wstring>& arguments, RestoreCommand& command, std::wstring& error);
bool ParseCommand(const std::vector<std::wstring>& arguments, ImageCommand& command, std::wstring& error);

// The file system the restore tool gives a stick of this size: FAT32 up to
// 32 GiB, exFAT above.
FileSystem RestoreFileSystem(uint64_t sizeBytes);
const wchar_t* FileSystemName(FileSystem fileSystem);

// One line of the tool log the simulated tools append to:
// tool <TAB> command line <TAB> exit code.
std::wstring ToolLogLine(const std::wstring& tool, const std::wstring& commandLine, int exitCode);

}  // namespace core::tools
