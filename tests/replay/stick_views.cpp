/*
 * Builds the texts the stick replays compare with golden files. Helpers cut one disk's block out
 * of the machine description and list the files on that disk's volumes. Others take what a job
 * appended to a log and run the command-line planner into a file. Log lines and plan lines both
 * pass through WithPlaceholders, so folders and sizes that differ between runs read the same on
 * both sides. StickPlan splits the planner's lines by the same boot-tool tag that CommandsOfBcdLog
 * adds to the boot tool's log, so plan and logs line up.
 */
#include "stick_views.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "gui_support.h"
#include "platform/simulated/machine_description.h"
#include "platform/simulated/machine_edits.h"
#include "replay_harness.h"

namespace replay {

namespace {

// Each byte goes to tolower as unsigned char, as tolower requires for values above 127. Multi-byte
// UTF-8 characters pass through byte by byte.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); });
    return text;
}

// Splits on '\n', drops a trailing '\r' so CRLF and LF text give the same lines, and skips empty
// lines. For example, "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// GetTempPathW's result ends in a backslash, which WithWorkPlaceholder counts on when it looks for
// the work folder's name right after it.
std::string TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return ToUtf8(temp);
}

// Three letters in fixed order: read-only, hidden, system, with '-' for each one absent. A hidden
// read-only file gives "RH-".
std::string AttributeLetters(DWORD attributes) {
    std::string letters;
    letters += (attributes & FILE_ATTRIBUTE_READONLY) ? 'R' : '-';
    letters += (attributes & FILE_ATTRIBUTE_HIDDEN) ? 'H' : '-';
    letters += (attributes & FILE_ATTRIBUTE_SYSTEM) ? 'S' : '-';
    return letters;
}

// A number after `option` as "<MB>".
std::string WithoutNumber(std::string line, const std::string& option) {
    // Only the first occurrence of option is handled, and a line with no digits after it comes
    // back unchanged. For example, "/sz:512 x" with "/sz:" becomes "/sz:<MB> x".
    size_t at = line.find(option);
    if (at == std::string::npos) return line;
    size_t start = at + option.size(), end = start;
    while (end < line.size() && isdigit(static_cast<unsigned char>(line[end]))) ++end;
    return end == start ? line : line.replace(start, end - start, "<MB>");
}

// The folders the program and the plan name differently, and the sizes:
// the plan reads no component file, so its sizes hold only the fixed parts
// (the golden files keep the job's sizes).
std::string WithPlaceholders(std::string line) {
    // Image folders on C: and D: both become <images>, so lines naming either drive compare equal.
    line = WithoutNumber(WithoutNumber(line, "/sz:"), "/size=");
    line = WithWorkPlaceholder(line);
    line = Replaced(line, "C:\\Vevore\\work", "<work>");
    line = Replaced(line, "C:\\VevoreImages", "<images>");
    line = Replaced(line, "D:\\VevoreImages", "<images>");
    return Replaced(line, "C:\\Windows", "<windows>");
}

// Runs the program with its output into a file; the output as UTF-8 text.
std::string RunToFile(const std::wstring& program, const std::wstring& arguments, DWORD& exitCode) {
    // Standard output and error share one file handle. Both the inheritable security attributes
    // and the TRUE inherit flag passed to CreateProcessW are needed for the child to write to it.
    std::wstring outFile = guitest::MakeTempFolder(L"stick-plan") + L"\\out.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    // When the output file cannot be created, the result is empty and exitCode keeps whatever the
    // caller had in it.
    if (out == INVALID_HANDLE_VALUE) return {};
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    // The quoted program path leads the command line as the child's first argument. CreateProcessW
    // may write into this buffer, hence a non-const string.
    std::wstring line = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    // 255 stays as the exit code when the process cannot be started.
    exitCode = 255;
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &process)) {
        // Waits at most two minutes. A child still running then makes GetExitCodeProcess report
        // STILL_ACTIVE.
        WaitForSingleObject(process.hProcess, 120000);
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    return ReadBytes(outFile);
}

// "name = X.img" (quoted or not): an image our builder made.
bool EndsWithImageName(std::string line) {
    // A closing quote is dropped first, so both name = X.img and name = "X.img" match. A name of
    // four or fewer characters never matches.
    if (!line.empty() && line.back() == '"') line.pop_back();
    return line.size() > 4 && line.compare(line.size() - 4, 4, ".img") == 0;
}

}  // namespace

// The temporary path already ends in a backslash, so the sandbox folder name is appended directly.
std::wstring RunningMachineFile() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + GetText(lit::kSimMachineSandbox) + L"\\" + GetText(lit::kSimMachineFile);
}

// A [disk] header opens a block, [partition], [area] and [areafile] headers inside a disk extend
// it, and any other header closes it. The first closed block whose first "number = " line names
// exactly the wanted number is kept.
std::string DiskBlock(const std::string& description, int number, const std::string& signature) {
    // A disk's block: its [disk] section and the [partition], [area] and
    // [areafile] sections that follow it.
    std::string block, found, name;
    bool inDisk = false;
    const std::string wanted = "number = " + std::to_string(number);
    // finish always clears block, so lines of a rejected disk never carry into the next one.
    auto finish = [&] {
        size_t first = block.find("number = ");
        // Comparing with the trailing newline keeps disk 1 from matching "number = 12".
        if (found.empty() && first != std::string::npos && block.compare(first, wanted.size() + 1, wanted + "\n") == 0)
            found = block;
        block.clear();
    };
    for (const std::string& line : Lines(description)) {
        if (line.rfind("[", 0) == 0) {
            const bool part = line == "[partition]" || line == "[area]" || line == "[areafile]";
            // Inside a disk, its own subsection headers are passed over. Any other header closes
            // the block, and only a [disk] header starts a new one.
            if (!(inDisk && part)) {
                if (inDisk) finish();
                inDisk = line == "[disk]";
            }
        }
        // name holds the latest name = line seen anywhere, so the md5 check below looks at the
        // name given before that md5 line.
        if (line.rfind("name = ", 0) == 0) name = line;
        // A new disk signature is random, and so is the volume id inside an
        // image our builder made: shown as such.
        if (inDisk && line.rfind("signature = ", 0) == 0 && line != "signature = " + signature)
            block += "signature = (new)\n";
        else if (inDisk && line.rfind("md5 = ", 0) == 0 && EndsWithImageName(name))
            block += "md5 = (built image)\n";
        else if (inDisk) block += line + "\n";
    }
    // The last block has no header after it and is finished here.
    if (inDisk) finish();
    // A missing disk gives a line such as "(no disk 2)", so the golden comparison shows the
    // absence.
    return found.empty() ? "(no disk " + std::to_string(number) + ")\n" : found;
}

std::string StickListing(const std::wstring& machineFile, int number) {
    platform::sim::Machine machine;
    std::wstring error;
    // The machine file is read through the simulated machine's model; a read failure becomes one
    // line carrying the reader's message.
    if (!platform::sim::ReadMachineFile(machineFile, machine, error)) return "(unreadable: " + ToUtf8(error) + ")\n";
    std::vector<std::string> lines;
    for (const platform::sim::MachineDisk& disk : machine.disks) {
        if (static_cast<int>(disk.number) != number) continue;
        for (const platform::sim::MachinePartition& part : disk.partitions) {
            // A volume the host does not mount (only the first partition of
            // removable media is) keeps its files in its folder; its letter,
            // if the description still names one, is shown as "-".
            const bool unmounted = part.letter.empty() || platform::sim::HiddenByFirstOnly(machine, disk, part);
            // An unmounted volume without a file system or folder has nothing to list. Mounted
            // volumes are listed from their letter's root.
            if (unmounted && (part.fileSystem.empty() || part.folder.empty())) continue;
            // An unmounted volume's folder sits beside the machine file. With machine file
            // C:\t\sb\m.ini and folder p2, the root is C:\t\sb\p2\.
            const std::wstring root =
                unmounted ? machineFile.substr(0, machineFile.find_last_of(L'\\') + 1) + part.folder + L"\\"
                          : part.letter + L"\\";
            const std::string shown = unmounted ? std::string("-") : ToUtf8(part.letter);
            std::vector<FilePathInfo> files;
            CollectFiles(root, files);
            for (const FilePathInfo& file : files) {
                // CollectFiles gives full paths under root; the prefix is cut by length and any
                // leading backslashes are removed.
                std::wstring relative = file.path.substr(root.size());
                while (!relative.empty() && relative[0] == L'\\') relative.erase(0, 1);
                lines.push_back("part" + std::to_string(part.number) + " " + shown + "\\" + ToUtf8(relative) + "\t" + std::to_string(file.sizeBytes) + "\t" +
                                AttributeLetters(GetFileAttributesW(file.path.c_str())) + "\t" +
                                ToUtf8(FileMd5Hex(file.path)));
            }
        }
    }
    // Sorting makes the listing independent of partition order and of the order CollectFiles walks
    // folders.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Taken before a job runs, so ReadFrom can return just what that job appended.
size_t FileBytes(const std::wstring& path) { return ReadBytes(path).size(); }

std::string ReadFrom(const std::wstring& path, size_t from) {
    std::string text = ReadBytes(path);
    // A start at or past the end, as when the log did not grow, gives an empty string.
    return from < text.size() ? text.substr(from) : std::string();
}

// The temporary folder is matched case-insensitively and replaced together with the next path
// component. With temp c:\tmp\, "C:\TMP\ab12\x.wim" becomes "<work>\x.wim".
std::string WithWorkPlaceholder(const std::string& log) {
    const std::string temp = Lower(TempFolder());
    std::string text = log;
    // The text is lowercased again on each pass because every replacement changes its length. The
    // search resumes one past the replaced spot.
    for (size_t at = Lower(text).find(temp); at != std::string::npos; at = Lower(text).find(temp, at + 1)) {
        size_t slash = text.find('\\', at + temp.size());
        // If no backslash follows the work folder's name, the scan stops and leaves that
        // occurrence and any later ones as they are.
        if (slash == std::string::npos) break;
        text.replace(at, slash - at, "<work>");
    }
    return text;
}

std::vector<std::string> CommandsOfToolLog(const std::string& log) {
    std::vector<std::string> commands;
    for (const std::string& line : Lines(log)) {
        // Everything after the last tab is dropped as the exit code, so "vpart\targs\t0" becomes
        // "vpart\targs". A line with no tab stays whole.
        size_t exit = line.rfind('\t');
        commands.push_back(WithPlaceholders(exit == std::string::npos ? line : line.substr(0, exit)));
    }
    return commands;
}

std::vector<std::string> CommandsOfBcdLog(const std::string& log) {
    std::vector<std::string> commands;
    for (const std::string& line : Lines(log)) {
        // The boot tool's log puts the exit code before the first tab. It is replaced by the tag
        // StickPlan uses to send lines to plan.stores, so "0\t/s x" gets the tag in place of "0".
        size_t tab = line.find('\t');
        commands.push_back(WithPlaceholders("VevoreBcd\t" + (tab == std::string::npos ? line : line.substr(tab + 1))));
    }
    return commands;
}

Plan StickPlan(const std::wstring& machineFile, int disk, const wchar_t* mode) {
    const std::wstring catalogue = guitest::FromUnixPath(VEVORE_DEMO_WEB) + L"\\catalog.ini";
    DWORD code = 0;
    // The command-line tool comes from the build folder and gets the machine file, disk number,
    // mode and demo catalogue, each path quoted.
    std::string out = RunToFile(guitest::BuildDir() + L"\\vevore-cli.exe",
                                L"stick-plan \"" + machineFile + L"\" " + std::to_wstring(disk) + L" " + mode + L" \"" +
                                    catalogue + L"\"",
                                code);
    Plan plan;
    for (const std::string& line : Lines(out)) {
        // Result, refusal and warning lines are not commands. Each one overwrites plan.result, so
        // the last such line is the one kept.
        if (line.rfind("result\t", 0) == 0 || line.rfind("refused\t", 0) == 0 || line.rfind("warning:", 0) == 0) {
            plan.result = line;
            continue;
        }
        (line.rfind("VevoreBcd\t", 0) == 0 ? plan.stores : plan.tools).push_back(WithPlaceholders(line));
    }
    // A nonzero exit, including 255 when the tool could not be started, is appended, so such a run
    // cannot match a golden result line.
    if (code != 0) plan.result += " (exit " + std::to_string(code) + ")";
    return plan;
}

}  // namespace replay
