// What the stick replays compare: the stick's block of the machine
// description as the simulated tools left it, a listing of the files on the
// stick's volumes, the tool logs with the places that differ between
// machines put as placeholders, and the commands `vevore-cli stick-plan`
// prints for the same machine.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace replay {

// The description VevoreSim works on while it runs (its sandbox copy).
std::wstring RunningMachineFile();
// The [disk] block of disk `number` with its partitions and area, as
// written; a signature other than `signature` (a new, random one) as "(new)".
std::string DiskBlock(const std::string& description, int number, const std::string& signature);
// One line per file on the lettered volumes of disk `number`: partition
// number, letter, path, size, attributes (RHS) and MD5; sorted.
std::string StickListing(const std::wstring& machineFile, int number);

// The text from byte `from` of a file (what one job added to a log).
std::string ReadFrom(const std::wstring& path, size_t from);
size_t FileBytes(const std::wstring& path);

// The work folder (a random name in the temporary folder) as "<work>".
std::string WithWorkPlaceholder(const std::string& log);
// Tool-log lines ("tool<TAB>arguments<TAB>exit") without the exit code, and
// the boot tool's log lines ("exit<TAB>arguments") as "VevoreBcd<TAB>
// arguments", each with the folders that differ between the program and
// the plan made placeholders: <work>, <images>, <windows>; and the sizes
// as <MB>: the plan reads no component file, so its sizes hold only the
// fixed parts (the golden files keep the job's sizes).
std::vector<std::string> CommandsOfToolLog(const std::string& log);
std::vector<std::string> CommandsOfBcdLog(const std::string& log);
// `vevore-cli stick-plan` on a machine file, the stick disk and a mode, with
// the demo catalogue; its command lines (the result line dropped) split as
// above: our tools and bcdboot first, the store commands second.
struct Plan {
    std::vector<std::string> tools, stores;
    std::string result;  // its last line
};
Plan StickPlan(const std::wstring& machineFile, int disk, const wchar_t* mode);

}  // namespace replay
