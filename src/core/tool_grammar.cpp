/*
 * Turns each tool's command structure into one Windows-style command line, and parses such a line,
 * already split into arguments, back into the structure, with a reason for anything the grammar
 * refuses. BuildCommand collects the arguments in order and JoinArguments quotes each one, so
 * SplitArguments on the other side yields the same list. Each ParseCommand first resets its
 * output, loads the switches into an Arguments object and pulls out each expected switch. It then
 * calls Done, which fails on any switch left over or a wrong count of plain arguments. Failures
 * are sticky: only the first message reaches the caller's error string.
 */
#include "core/tool_grammar.h"

#include <cwctype>
#include <map>

namespace core::tools {

namespace {

// Switch names, the size word max and file-system names are compared after this lowering, so
// /SZ:MAX and /sz:max read alike.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Accepts decimal, or hex after a 0x or 0X prefix, and writes value only on success. The
// ten-character cap keeps the total inside 64 bits: ten decimal digits stay below 10^10, and 0x
// plus eight hex digits stay below 2^32, so the limit check cannot be fooled by wrapping. A bare
// "0x" is read as decimal and fails on the x, while "0x1F" gives 31. The limit is inclusive: with
// limit 4, "4" passes and "5" fails.
bool ParseUnsigned(const std::wstring& text, uint32_t limit, uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t number = 0;
    bool hex = text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        wchar_t c = static_cast<wchar_t>(std::towlower(text[i]));
        int digit = (c >= L'0' && c <= L'9') ? c - L'0' : (hex && c >= L'a' && c <= L'f') ? c - L'a' + 10 : -1;
        if (digit < 0) return false;
        number = number * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    if (number > limit) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

// Only plain decimal digits are allowed, so 0x1 is refused even though ParseUnsigned would take
// it. An empty text passes the digit loop and fails in ParseUnsigned. The result lies in
// lowest..9999.
bool ParseDisk(const std::wstring& text, int lowest, int& disk) {
    uint32_t value = 0;
    for (wchar_t c : text)
        if (!std::iswdigit(c)) return false;
    if (!ParseUnsigned(text, 9999, value) ||
        static_cast<int>(value) < lowest)
        return false;
    disk = static_cast<int>(value);
    return true;
}

// Writes only the low eight bits as two upper-case digits: 7 gives "0x07" and 238 gives "0xEE".
// ParseUnsigned reads both back.
std::wstring Hex2(uint32_t value) {
    const wchar_t* digits = L"0123456789ABCDEF";
    return std::wstring(L"0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// The switches and plain arguments of one command line. A switch is "/name"
// or "/name<separator>value"; each may be given once.
class Arguments {
public:
    // An argument counts as a switch only when it has at least two characters and starts with a
    // slash, so a lone "/" is plain. The name runs up to the first separator and is lowered. The
    // value, kept as given, is everything after that separator, so "/v:A:B" with ':' gives name v
    // and value "A:B". The first copy of a repeated name is kept and the repeat fails.
    Arguments(const std::vector<std::wstring>& arguments, wchar_t separator, std::wstring& error) : error_(error) {
        for (const std::wstring& argument : arguments) {
            if (argument.size() < 2 || argument[0] != L'/') {
                plain_.push_back(argument);
                continue;
            }
            size_t split = argument.find(separator);
            std::wstring name = Lower(argument.substr(1, split == std::wstring::npos ? std::wstring::npos : split - 1));
            Value value{split != std::wstring::npos, split == std::wstring::npos ? L"" : argument.substr(split + 1)};
            if (!switches_.emplace(name, value).second) Fail(L"repeated switch /" + name);
        }
    }
    bool Ok() const { return ok_; }
    const std::vector<std::wstring>& Plain() const { return plain_; }
    // A switch without a value.
    bool Flag(const wchar_t* name) {
        // Each accessor erases the switch it reads, which is how Done later finds switches nobody
        // asked for. A switch that wrongly carries a value still counts as present here; the
        // failure is recorded in ok_ and surfaces through Done.
        auto it = switches_.find(name);
        if (it == switches_.end()) return false;
        if (it->second.has) Fail(std::wstring(L"/") + name + L" takes no value");
        switches_.erase(it);
        return true;
    }
    // Returns false and records "missing /name" when absent. Callers that ignore the result still
    // fail later through Done.
    bool Require(const wchar_t* name) { return Flag(name) || Fail(std::wstring(L"missing /") + name); }
    // A switch with a value; false when absent.
    bool Text(const wchar_t* name, std::wstring& value) {
        auto it = switches_.find(name);
        if (it == switches_.end()) return false;
        // An empty value, as in "/label=", fails like a missing one, but the method still returns
        // true and copies out the empty text.
        if (!it->second.has || it->second.text.empty()) Fail(std::wstring(L"/") + name + L" needs a value");
        value = it->second.text;
        switches_.erase(it);
        return true;
    }
    bool Number(const wchar_t* name, uint32_t limit, uint32_t& value) {
        std::wstring text;
        if (!Text(name, text)) return false;
        // On a bad number the failure is recorded, yet true is returned and value keeps what the
        // caller put there. Callers therefore test the value afterwards: a rejected /unit leaves
        // 0, which then fails the zero check.
        if (!ParseUnsigned(text, limit, value)) Fail(std::wstring(L"bad number for /") + name + L": " + text);
        return true;
    }
    // Everything given was used, and nothing failed.
    bool Done(size_t plainCount) {
        // std::map keeps names sorted, so with several leftovers the alphabetically first is
        // named. Each check runs only while ok_ holds, which keeps the earliest message.
        if (ok_ && !switches_.empty()) Fail(L"unknown switch /" + switches_.begin()->first);
        if (ok_ && plain_.size() != plainCount) Fail(L"expected " + std::to_wstring(plainCount) + L" plain argument(s)");
        return ok_;
    }
    // Always returns false, so it can end a condition such as Flag(name) || Fail(...). error_
    // refers to the caller's string, which must outlive this object.
    bool Fail(const std::wstring& message) {
        if (ok_) error_ = message;
        ok_ = false;
        return false;
    }

private:
    // has tells "/name" apart from "/name<separator>"; in both cases text may be empty.
    struct Value {
        bool has;
        std::wstring text;
    };
    std::map<std::wstring, Value> switches_;
    std::vector<std::wstring> plain_;
    std::wstring& error_;
    bool ok_ = true;
};

// Compared without case; an unknown name leaves fileSystem unchanged and returns false.
bool ParseFileSystem(const std::wstring& text, FileSystem& fileSystem) {
    std::wstring name = Lower(text);
    if (name == L"fat32") fileSystem = FileSystem::kFat32;
    else if (name == L"exfat") fileSystem = FileSystem::kExFat;
    else if (name == L"ntfs") fileSystem = FileSystem::kNtfs;
    else return false;
    return true;
}

// Exactly a letter and a colon, stored upper-cased: "e:" becomes "E:", while "e:\" and "ee:" are
// refused.
bool ParseLetter(const std::wstring& text, std::wstring& letter) {
    if (text.size() != 2 || text[1] != L':' || !std::iswalpha(text[0])) return false;
    letter = std::wstring{static_cast<wchar_t>(std::towupper(text[0])), L':'};
    return true;
}

// Used by the tools whose disk numbers start at 0. The switch is required and limited to decimal
// 0..9999.
bool DiskSwitch(Arguments& args, const wchar_t* name, int& disk) {
    std::wstring text;
    if (!args.Text(name, text)) return args.Fail(std::wstring(L"missing /") + name);
    return ParseDisk(text, 0, disk) || args.Fail(L"bad disk number: " + text);
}

}  // namespace

// Outside quotes, spaces and tabs end an argument and runs of them are skipped. Leading or
// trailing blanks therefore give no empty arguments, and an all-blank line gives none, while a
// quoted "" still gives one empty argument.
std::vector<std::wstring> SplitArguments(const std::wstring& line) {
    std::vector<std::wstring> arguments;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= line.size()) break;
        std::wstring argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            // Backslashes are only special right before a quote. 2n of them give n backslashes and
            // toggle quoting; 2n+1 give n backslashes and a literal quote. Example: a\\"b c"
            // yields a\b c as one argument.
            size_t slashes = 0;
            while (i < line.size() && line[i] == L'\\') ++slashes, ++i;
            if (i < line.size() && line[i] == L'"') {
                argument.append(slashes / 2, L'\\');
                if (slashes % 2 == 1) {
                    argument += L'"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                    argument += L'"';  // "" inside quotes: a literal quote
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                // Backslashes not followed by a quote are kept as they are. A blank after them is
                // left for the outer loop, which ends the argument there.
                argument.append(slashes, L'\\');
                if (i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t'))) argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// Inverse of SplitArguments: text without blanks or quotes comes back as it is. Anything else,
// including the empty text, is wrapped in quotes so it survives as one argument.
std::wstring QuoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t slashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they precede a quote.
        // Before a quote they are doubled and one more escapes it; elsewhere they are written
        // once. Example: a"b becomes "a\"b".
        quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(slashes * 2, L'\\');
    return quoted + L"\"";
}

std::wstring JoinArguments(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    // QuoteArgument never returns empty text, so line.empty() holds only before the first
    // argument.
    for (const std::wstring& argument : arguments) line += (line.empty() ? L"" : L" ") + QuoteArgument(argument);
    return line;
}

const wchar_t* FileSystemName(FileSystem fileSystem) {
    switch (fileSystem) {
    case FileSystem::kFat32: return L"FAT32";
    case FileSystem::kExFat: return L"EXFAT";
    case FileSystem::kNtfs: return L"NTFS";
    }
    // Reached only for a value outside the three enumerators.
    return L"FAT32";
}

FileSystem RestoreFileSystem(uint64_t sizeBytes) {
    // 32ull << 30 is 34,359,738,368 bytes, so a stick of exactly 32 GiB still gets FAT32.
    return sizeBytes > (32ull << 30) ? FileSystem::kExFat : FileSystem::kFat32;
}

std::wstring ToolLogLine(const std::wstring& tool, const std::wstring& commandLine, int exitCode) {
    std::wstring flat = commandLine;
    // Tabs and line breaks in the command line become spaces, so it adds no extra field or line to
    // the log entry. The tool name is not changed.
    for (wchar_t& c : flat)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return tool + L"\t" + flat + L"\t" + std::to_wstring(exitCode);
}

std::wstring BuildCommand(const PartitionerCommand& c) {
    // The partitioner takes the disk number as its first plain argument, which ParseCommand reads
    // back from Plain()[0].
    std::vector<std::wstring> a = {std::to_wstring(c.disk)};
    if (c.verb == PartitionerCommand::Verb::kDeleteAll) {
        a.insert(a.end(), {L"/del", L"/all", L"/y"});
        return JoinArguments(a);
    }
    // sizeMB 0 is written as max, which ParseCommand reads back as 0.
    a.insert(a.end(), {L"/cre", L"/pri", L"/sz:" + (c.sizeMB == 0 ? std::wstring(L"max") : std::to_wstring(c.sizeMB))});
    if (c.type != 0) a.push_back(L"/typ:" + Hex2(c.type));
    if (c.format) {
        a.push_back(L"/for");
        // FAT32 is what ParseCommand assumes when /fs is absent, so it is left out.
        if (c.fileSystem != FileSystem::kFat32) a.push_back(std::wstring(L"/fs:") + FileSystemName(c.fileSystem));
        if (c.quick) a.push_back(L"/q");
        if (c.hasLabel) a.push_back(L"/v:" + c.label);
    }
    // Written in upper case; switch names are lowered on parsing, so it still matches "end".
    if (c.atEnd) a.push_back(L"/END");
    a.push_back(L"/y");
    return JoinArguments(a);
}

bool ParseCommand(const std::vector<std::wstring>& arguments, PartitionerCommand& c, std::wstring& error) {
    // Resetting first means fields the parse below leaves unset keep the struct's defaults rather
    // than an earlier command's values.
    c = PartitionerCommand{};
    Arguments args(arguments, L':', error);
    // Only the first plain argument is checked here, and Done(1) at the end refuses any further
    // ones. Disk numbers start at 1 for this tool.
    if (args.Plain().empty() || !ParseDisk(args.Plain()[0], 1, c.disk)) return args.Fail(L"expected a disk number from 1");
    // The result is ignored: a missing /y is recorded in ok_, which makes every later return
    // false.
    args.Require(L"y");
    if (args.Flag(L"del")) {
        c.verb = PartitionerCommand::Verb::kDeleteAll;
        args.Require(L"all");
        // Done(1) fails if creation switches such as /sz were given together with /del.
        return args.Done(1);
    }
    c.verb = PartitionerCommand::Verb::kCreate;
    if (!args.Require(L"cre") || !args.Require(L"pri")) return false;
    std::wstring size, text;
    if (!args.Text(L"sz", size)) return args.Fail(L"missing /sz");
    // The size is max in any case, or 1..0x7FFFFFFF in decimal or hex; max leaves sizeMB at 0.
    if (Lower(size) != L"max" && (!ParseUnsigned(size, 0x7FFFFFFF, c.sizeMB) || c.sizeMB == 0))
        return args.Fail(L"bad size: " + size);
    uint32_t type = 0;
    // Number returns false when /typ is absent, which leaves type 0 and skips the check. An
    // explicit 0 is refused because 0 already means no /typ, and the other three listed values are
    // refused too.
    if (args.Number(L"typ", 0xFF, type) && (type == 0 || type == 0x05 || type == 0x0F || type == 0xEE))
        return args.Fail(L"type cannot be used: " + Hex2(type));
    c.type = static_cast<uint8_t>(type);
    c.format = args.Flag(L"for");
    c.quick = args.Flag(L"q");
    // The file system is parsed before the /for rule is checked, so an unknown name is reported
    // first.
    if (args.Text(L"fs", text) && !ParseFileSystem(text, c.fileSystem)) return args.Fail(L"unknown file system " + text);
    c.hasLabel = args.Text(L"v", c.label);
    // An FAT32 value cannot tell an absent /fs from /fs:FAT32, so /fs:FAT32 without /for passes
    // this check.
    if (!c.format && (c.quick || c.hasLabel || c.fileSystem != FileSystem::kFat32))
        return args.Fail(L"/q, /fs and /v need /for");
    if (c.format && c.type != 0) return args.Fail(L"/typ and /for exclude each other");
    c.atEnd = args.Flag(L"end");
    return args.Done(1);
}

std::wstring BuildCommand(const BootRecordCommand& c) {
    // /partition is written only when it differs from 1, the entry ParseCommand assumes when the
    // switch is absent.
    std::vector<std::wstring> a = {L"/device=" + std::to_wstring(c.disk)};
    if (c.verb == BootRecordCommand::Verb::kActivate) {
        a.insert(a.end(), {L"/partitions", L"/activate"});
        if (c.entry != 1) a.push_back(L"/partition=" + std::to_wstring(c.entry));
    } else {
        a.insert(a.end(), {L"/mbr", L"/install", L"/code=" + c.codeFile, L"/keep_dpt"});
    }
    a.push_back(L"/quiet");
    return JoinArguments(a);
}

bool ParseCommand(const std::vector<std::wstring>& arguments, BootRecordCommand& c, std::wstring& error) {
    c = BootRecordCommand{};
    Arguments args(arguments, L'=', error);
    // Disk numbers start at 0 here, and both forms require /quiet.
    if (!DiskSwitch(args, L"device", c.disk) || !args.Require(L"quiet")) return false;
    if (args.Flag(L"partitions")) {
        args.Require(L"activate");
        uint32_t entry = 1;
        // entry starts at 1, so an absent /partition selects entry 1. The limit 4 and the zero
        // check keep it in 1..4. A bad number leaves 1 and is caught by Done.
        if (args.Number(L"partition", 4, entry) && entry == 0) return args.Fail(L"entries count from 1");
        c.entry = static_cast<int>(entry);
        return args.Done(0);
    }
    c.verb = BootRecordCommand::Verb::kWriteCode;
    // The three flags and /code are required. Done(0) allows nothing else, neither switches nor
    // plain arguments.
    if (!args.Require(L"mbr") || !args.Require(L"install") || !args.Require(L"keep_dpt")) return false;
    if (!args.Text(L"code", c.codeFile)) return args.Fail(L"missing /code");
    return args.Done(0);
}

std::wstring BuildCommand(const TableCommand& c) {
    // A swap writes both entries in decimal, as in 1,3. A type change writes the entry in decimal
    // and the type through Hex2, as in 2,0x07.
    std::wstring pair = std::to_wstring(c.first) + L"," +
                        (c.verb == TableCommand::Verb::kSwap ? std::to_wstring(c.second)
                                                             : Hex2(static_cast<uint32_t>(c.second)));
    return JoinArguments({L"/disk=" + std::to_wstring(c.disk),
                          (c.verb == TableCommand::Verb::kSwap ? L"/swap=" : L"/type=") + pair});
}

bool ParseCommand(const std::vector<std::wstring>& arguments, TableCommand& c, std::wstring& error) {
    c = TableCommand{};
    Arguments args(arguments, L'=', error);
    if (!DiskSwitch(args, L"disk", c.disk)) return false;
    std::wstring pair;
    // /swap is tried first. If both are given, /type stays unread and Done reports it as unknown.
    bool swap = args.Text(L"swap", pair);
    if (!swap && !args.Text(L"type", pair)) return args.Fail(L"expected /swap or /type");
    c.verb = swap ? TableCommand::Verb::kSwap : TableCommand::Verb::kType;
    // Only the first comma splits, so "1,2,3" leaves "2,3" for the second number, which then
    // fails. Both halves accept decimal or hex.
    size_t comma = pair.find(L',');
    uint32_t first = 0, second = 0;
    // Entries lie in 1..4, and for /type the second number is a type byte 1..0xFF. Example:
    // "2,0x07" gives first 2 and second 7, while "/swap=2,2" is refused.
    bool ok = comma != std::wstring::npos && ParseUnsigned(pair.substr(0, comma), 4, first) && first >= 1 &&
              ParseUnsigned(pair.substr(comma + 1), swap ? 4 : 0xFF, second) && (swap ? second >= 1 : second != 0);
    if (!ok || (swap && first == second)) return args.Fail(L"bad entries: " + pair);
    c.first = static_cast<int>(first);
    c.second = static_cast<int>(second);
    return args.Done(0);
}

std::wstring BuildCommand(const AreaCommand& c) {
    using Verb = AreaCommand::Verb;
    std::vector<std::wstring> a;
    // Apply and check carry no disk. The file and then the drive letter are plain arguments, in
    // the order ParseCommand expects.
    if (c.verb == Verb::kApply || c.verb == Verb::kCheck)
        return JoinArguments({c.verb == Verb::kApply ? L"/apply" : L"/check", c.file, c.letter});
    if (c.verb == Verb::kRefresh) return L"/refresh";
    a.push_back(L"/disk=" + std::to_wstring(c.disk));
    switch (c.verb) {
    case Verb::kPrepare: a.push_back(L"/prepare"); break;
    case Verb::kMeasure: a.push_back(L"/measure"); break;
    case Verb::kFormat:
        a.insert(a.end(), {L"/format", L"/unit=" + std::to_wstring(c.unit), L"/size=" + std::to_wstring(c.sizeMB)});
        break;
    // Only kWrite reaches here, since the other verbs returned earlier or matched a case above.
    // Optional switches are left out when empty, and the file goes last as a plain argument.
    default:
        a.push_back(L"/write");
        if (!c.option.empty()) a.push_back(L"/opt=" + c.option);
        if (!c.name.empty()) a.push_back(L"/name=" + c.name);
        a.push_back(c.file);
    }
    return JoinArguments(a);
}

bool ParseCommand(const std::vector<std::wstring>& arguments, AreaCommand& c, std::wstring& error) {
    using Verb = AreaCommand::Verb;
    c = AreaCommand{};
    Arguments args(arguments, L'=', error);
    // If both /apply and /check are given, /check is never read and Done reports it. The disk
    // verbs below behave the same way and are tried in the order prepare, measure, format, write.
    bool apply = args.Flag(L"apply"), check = !apply && args.Flag(L"check");
    if (apply || check) {
        c.verb = apply ? Verb::kApply : Verb::kCheck;
        // Exactly two plain arguments, file then letter. Done(2) also refuses any /disk or other
        // switch.
        if (args.Plain().size() != 2 || !ParseLetter(args.Plain()[1], c.letter)) return args.Fail(L"expected FILE X:");
        c.file = args.Plain()[0];
        return args.Done(2);
    }
    if (args.Flag(L"refresh")) {
        c.verb = Verb::kRefresh;
        return args.Done(0);
    }
    if (!DiskSwitch(args, L"disk", c.disk)) return false;
    if (args.Flag(L"prepare")) {
        c.verb = Verb::kPrepare;
    } else if (args.Flag(L"measure")) {
        c.verb = Verb::kMeasure;
    } else if (args.Flag(L"format")) {
        c.verb = Verb::kFormat;
        // Power-of-two test: x & (x - 1) clears the lowest set bit, so 64 & 63 is 0 and passes,
        // while 96 & 95 is 64 and fails. Zero also gives 0 there, hence the separate zero check.
        if (!args.Number(L"unit", 128, c.unit) || (c.unit & (c.unit - 1)) != 0 || c.unit == 0)
            return args.Fail(L"expected /unit=1..128, a power of two");
        if (!args.Number(L"size", 0x7FFFFFFF, c.sizeMB) || c.sizeMB == 0) return args.Fail(L"expected /size=MB");
    } else if (args.Flag(L"write")) {
        c.verb = Verb::kWrite;
        // Both are optional; when absent they stay empty, which BuildCommand treats as not given.
        args.Text(L"opt", c.option);
        args.Text(L"name", c.name);
        if (args.Plain().size() != 1) return args.Fail(L"expected the file to write");
        c.file = args.Plain()[0];
        return args.Done(1);
    } else {
        return args.Fail(L"expected /prepare, /format, /measure or /write");
    }
    return args.Done(0);
}

std::wstring BuildCommand(const RestoreCommand& c) {
    std::vector<std::wstring> a = {L"/disk=" + std::to_wstring(c.disk)};
    // An empty label means the tool's default and is left out.
    if (!c.label.empty()) a.push_back(L"/label=" + c.label);
    return JoinArguments(a);
}

bool ParseCommand(const std::vector<std::wstring>& arguments, RestoreCommand& c, std::wstring& error) {
    c = RestoreCommand{};
    Arguments args(arguments, L'=', error);
    if (!DiskSwitch(args, L"disk", c.disk)) return false;
    args.Text(L"label", c.label);
    return args.Done(0);
}

std::wstring BuildCommand(const ImageCommand& c) {
    std::vector<std::wstring> a = {L"/out=" + c.output, L"/from=" + c.folder, L"/label=" + c.label};
    // A size of 0 stands for what the files need and is omitted, which is why ParseCommand refuses
    // an explicit /size=0.
    if (c.sizeMB != 0) a.push_back(L"/size=" + std::to_wstring(c.sizeMB));
    if (!c.codeFile.empty()) a.push_back(L"/code=" + c.codeFile);
    return JoinArguments(a);
}

bool ParseCommand(const std::vector<std::wstring>& arguments, ImageCommand& c, std::wstring& error) {
    c = ImageCommand{};
    Arguments args(arguments, L'=', error);
    // All three switches are required. When one is missing, the rest may stay unread, but the
    // first failure is the message kept.
    if (!args.Text(L"out", c.output) || !args.Text(L"from", c.folder) || !args.Text(L"label", c.label))
        return args.Fail(L"expected /out, /from and /label");
    if (args.Number(L"size", 0x7FFFFFFF, c.sizeMB) && c.sizeMB == 0) return args.Fail(L"bad /size");
    args.Text(L"code", c.codeFile);
    return args.Done(0);
}

}  // namespace core::tools
