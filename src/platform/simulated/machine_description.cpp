/*
 * Reads a machine description text into a Machine, line by line, and writes one back through a
 * temporary file. ParseMachine decodes the UTF-8 text and splits it into lines, skipping blanks
 * and comments. It sends "[...]" headers to Parser::StartSection and "key = value" lines to
 * Parser::SetValue. SetValue routes each line, by the current section, to a setter that acts on
 * the last disk, partition, drive, area file or definition appended. Every header that needs a
 * record appends it before switching section, so the setters can use back(). The first error stops
 * parsing and is reported with its line number.
 */
#include "platform/simulated/machine_description.h"

#include "platform/simulated/machine_text.h"
#include "base/text_encoding.h"

#include <cwchar>
#include <cwctype>
#include <fstream>
#include <iterator>

namespace platform::sim {

namespace {

// Writes straight into the caller's machine and error. line counts every line read, blank and
// comment lines included, so messages carry the file's own line numbers.
struct Parser {
    Machine& machine;
    std::wstring& error;
    int line = 0;
    // Which record the next key belongs to; it changes only when a header is accepted.
    enum class Section { None, Machine, Disk, Partition, Drive, Define, Area, AreaFile, Wmi } section = Section::None;

    // Always returns false, so setters can end with "return ok || Fail(...)".
    bool Fail(const std::wstring& message) {
        error = L"line " + std::to_wstring(line) + L": " + message;
        return false;
    }

    // Null until the first [disk] header has appended a disk.
    MachineDisk* LastDisk() { return machine.disks.empty() ? nullptr : &machine.disks.back(); }

    bool StartSection(const std::wstring& header);
    bool SetValue(const std::wstring& rawKey, const std::wstring& value);
    bool SetWmiValue(const std::wstring& rawKey, const std::wstring& value);
    bool SetMachineValue(const std::wstring& key, const std::wstring& value);
    bool SetDiskValue(MachineDisk& disk, const std::wstring& key, const std::wstring& value);
    bool SetPartitionValue(MachinePartition& part, const std::wstring& key, const std::wstring& value);
    bool SetDriveValue(MachineDrive& drive, const std::wstring& key, const std::wstring& value);
    bool SetAreaValue(MachineArea& area, const std::wstring& key, const std::wstring& value);
    bool SetAreaFileValue(MachineAreaFile& file, const std::wstring& key, const std::wstring& value);
};

// The header is split at its first space, e.g. "Drive E:" gives name "drive" and argument "E:".
// Names are compared in lower case; only drive and define use the argument. [machine] and [wmi]
// may repeat and keep filling the same record, while each [disk] appends a new disk.
bool Parser::StartSection(const std::wstring& header) {
    std::wstring name = header, argument;
    size_t space = header.find(L' ');
    if (space != std::wstring::npos) {
        name = header.substr(0, space);
        argument = Trim(header.substr(space + 1));
    }
    name = Lower(name);
    if (name == L"machine") {
        section = Section::Machine;
    } else if (name == L"wmi") {
        section = Section::Wmi;
    } else if (name == L"disk") {
        machine.disks.emplace_back();
        section = Section::Disk;
    } else if (name == L"partition") {
        // A partition always joins the disk appended last.
        if (!LastDisk()) return Fail(L"[partition] before any [disk]");
        LastDisk()->partitions.emplace_back();
        section = Section::Partition;
    } else if (name == L"area") {
        if (!LastDisk()) return Fail(L"[area] before any [disk]");
        // Each disk has one area; a second [area] on the same disk reuses it, and later keys
        // overwrite earlier ones.
        LastDisk()->area.present = true;
        section = Section::Area;
    } else if (name == L"areafile") {
        // Area files need an [area] already given on the last disk.
        if (!LastDisk() || !LastDisk()->area.present) return Fail(L"[areafile] before any [area]");
        LastDisk()->area.files.emplace_back();
        section = Section::AreaFile;
    } else if (name == L"drive" || name == L"define") {
        std::wstring letter;
        if (!ParseLetter(argument, letter)) return Fail(L"expected a drive letter such as E: in [" + header + L"]");
        if (name == L"drive") {
            machine.drives.push_back(MachineDrive{letter});
            section = Section::Drive;
        } else {
            // The target stays empty until a target key follows.
            machine.definitions.push_back(MachineDefinition{letter, L""});
            section = Section::Define;
        }
    } else {
        return Fail(L"unknown section [" + header + L"]");
    }
    return true;
}

// Keys are matched in lower case, except in [wmi], which gets the raw key so class and property
// names stay as written.
bool Parser::SetValue(const std::wstring& rawKey, const std::wstring& value) {
    const std::wstring key = Lower(rawKey);
    switch (section) {
    case Section::Wmi: return SetWmiValue(rawKey, value);
    case Section::None: return Fail(L"value outside a section");
    case Section::Machine: return SetMachineValue(key, value);
    // back() is safe here: the header that set this section appended the record first, and a later
    // [disk] changes the section.
    case Section::Disk: return SetDiskValue(machine.disks.back(), key, value);
    case Section::Partition: return SetPartitionValue(machine.disks.back().partitions.back(), key, value);
    case Section::Drive: return SetDriveValue(machine.drives.back(), key, value);
    case Section::Area: return SetAreaValue(machine.disks.back().area, key, value);
    case Section::AreaFile: return SetAreaFileValue(machine.disks.back().area.files.back(), key, value);
    case Section::Define:
        // A [define] section accepts only target.
        if (key != L"target") return Fail(L"unknown key " + key);
        machine.definitions.back().target = value;
        return true;
    }
    return false;
}

bool Parser::SetMachineValue(const std::wstring& key, const std::wstring& value) {
    if (key == L"removablefirstonly")
        return ParseBool(value, machine.removableFirstOnly) || Fail(L"expected removablefirstonly = 0|1");
    if (key == L"interfaces") {
        if (value != L"ok" && value != L"fail") return Fail(L"expected interfaces = ok|fail");
        machine.interfacesFail = value == L"fail";
        return true;
    }
    // These five keys go to ParseMachineFact, which fills machine.facts; any other key is rejected
    // here.
    if (key != L"memory" && key != L"installed-memory" && key != L"firmware" && key != L"time" && key != L"host32")
        return Fail(L"unknown machine key " + key);
    return ParseMachineFact(key, value, machine.facts) || Fail(L"bad value for " + key + L": " + value);
}

// "Class.Property = value", names kept as written; or "fail = connect|query".
bool Parser::SetWmiValue(const std::wstring& rawKey, const std::wstring& value) {
    // Only the key "fail" is matched case-insensitively; every other key keeps its case.
    if (Lower(rawKey) == L"fail")
        return ParseFailures(value, kWmiFailureNames, std::size(kWmiFailureNames), machine.wmiFailures) ||
               Fail(L"expected fail = connect|query");
    size_t dot = rawKey.find(L'.');
    // The split is at the first dot, e.g. "A.B.C" gives class "A" and property "B.C". An empty
    // class or property is rejected.
    if (dot == std::wstring::npos || dot == 0 || dot + 1 == rawKey.size())
        return Fail(L"expected Class.Property = value in [wmi]");
    MachineWmiValue property;
    property.className = rawKey.substr(0, dot);
    property.property = rawKey.substr(dot + 1);
    if (!ParseWmiValue(value, property)) return Fail(L"bad WMI value for " + rawKey + L": " + value);
    // Properties are appended in file order; repeats are kept, not merged.
    machine.wmi.push_back(property);
    return true;
}

// Each branch sets ok; an unknown key fails at once with its own message instead of "bad value".
bool Parser::SetDiskValue(MachineDisk& disk, const std::wstring& key, const std::wstring& value) {
    bool ok = true;
    ULONGLONG number = 0;
    if (key == L"path") {
        disk.interfacePath = value;
    } else if (key == L"number") {
        // Checked to fit 32 bits before narrowing, so 4294967296 is rejected rather than wrapped
        // to 0.
        ok = ParseNumber(value, number) && number <= 0xFFFFFFFFull;
        disk.number = static_cast<DWORD>(number);
    } else if (key == L"bus") {
        ok = ParseBusType(value, disk.busType);
    } else if (key == L"removable") {
        ok = ParseBool(value, disk.removable);
    } else if (key == L"vendor") {
        // The flag is set even for an empty value, so a vendor given as empty differs from one not
        // given.
        disk.hasVendor = true;
        disk.vendor = ToAnsi(value);
    } else if (key == L"product") {
        disk.hasProduct = true;
        disk.product = ToAnsi(value);
    } else if (key == L"geometry") {
        ok = ParseGeometry(value, disk);
    } else if (key == L"mediatype") {
        ok = ParseNumber(value, number);
        disk.mediaType = static_cast<DWORD>(number);
    } else if (key == L"style") {
        ok = ParseStyle(value, disk.style);
    } else if (key == L"signature") {
        ok = ParseNumber(value, number) && number <= 0xFFFFFFFFull;
        disk.signature = static_cast<DWORD>(number);
    } else if (key == L"diskid") {
        ok = ParseGuid(value, disk.diskId);
    } else if (key == L"fail") {
        ok = ParseFailures(value, kDiskFailureNames, std::size(kDiskFailureNames), disk.failures);
    } else if (key == L"bootcode") {
        // Lowered so it compares with lower-case MD5 text.
        disk.bootCode = Lower(value);
    } else if (key == L"sectors") {
        disk.sectorsFile = value;
    } else if (key == L"rawtable") {
        ok = ParseBool(value, disk.rawTable);
    } else {
        return Fail(L"unknown disk key " + key);
    }
    return ok || Fail(L"bad value for " + key + L": " + value);
}

bool Parser::SetPartitionValue(MachinePartition& part, const std::wstring& key, const std::wstring& value) {
    bool ok = true;
    ULONGLONG number = 0;
    if (key == L"number") {
        ok = ParseNumber(value, number) && number <= 0xFFFFFFFFull;
        part.number = static_cast<DWORD>(number);
    } else if (key == L"offset" || key == L"length") {
        // Capped at the largest LONGLONG so the cast keeps the value positive.
        ok = ParseNumber(value, number) && number <= 0x7FFFFFFFFFFFFFFFull;
        (key == L"offset" ? part.offset : part.length) = static_cast<LONGLONG>(number);
    } else if (key == L"type") {
        // A value starting with '{' is a GPT type GUID; anything else is an MBR type byte up to
        // 0xFF. For example "type = 7" sets mbrType 7 and leaves typeGuid alone.
        if (!value.empty() && value[0] == L'{') {
            ok = ParseGuid(value, part.typeGuid);
        } else {
            ok = ParseNumber(value, number) && number <= 0xFF;
            part.mbrType = static_cast<BYTE>(number);
        }
    } else if (key == L"boot") {
        ok = ParseBool(value, part.boot);
    } else if (key == L"recognized") {
        ok = ParseBool(value, part.recognized);
    } else if (key == L"hidden") {
        ok = ParseNumber(value, number) && number <= 0xFFFFFFFFull;
        part.hiddenSectors = static_cast<DWORD>(number);
    } else if (key == L"id") {
        ok = ParseGuid(value, part.idGuid);
    } else if (key == L"attributes") {
        ok = ParseNumber(value, part.attributes);
    } else if (key == L"name") {
        part.name = value;
    } else if (key == L"letter") {
        ok = ParseLetter(value, part.letter);
    } else if (key == L"fs") {
        part.fileSystem = value;
    } else if (key == L"label") {
        part.label = value;
    } else if (key == L"free") {
        ok = ParseNumber(value, part.freeBytes);
    } else if (key == L"folder") {
        part.folder = value;
    } else if (key == L"system") {
        ok = ParseBool(value, part.system);
    } else if (key == L"fail") {
        ok = ParseFailures(value, kVolumeFailureNames, std::size(kVolumeFailureNames), part.failures);
    } else {
        return Fail(L"unknown partition key " + key);
    }
    return ok || Fail(L"bad value for " + key + L": " + value);
}

bool Parser::SetDriveValue(MachineDrive& drive, const std::wstring& key, const std::wstring& value) {
    bool ok = true;
    ULONGLONG number = 0;
    if (key == L"type") {
        ok = ParseDriveType(value, drive.type);
    } else if (key == L"disk" || key == L"partition") {
        ok = ParseNumber(value, number) && number <= 0xFFFFFFFFull;
        (key == L"disk" ? drive.disk : drive.partition) = static_cast<DWORD>(number);
        // Either key alone marks the drive as answering the device-number query; the other field
        // stays 0.
        drive.hasDevice = true;
    } else if (key == L"fail") {
        ok = ParseFailures(value, kVolumeFailureNames, std::size(kVolumeFailureNames), drive.failures);
    } else {
        return Fail(L"unknown drive key " + key);
    }
    return ok || Fail(L"bad value for " + key + L": " + value);
}

bool Parser::SetAreaValue(MachineArea& area, const std::wstring& key, const std::wstring& value) {
    ULONGLONG number = 0;
    // Every area key is numeric, so the value is parsed before the key is known.
    bool ok = ParseNumber(value, number);
    if (key == L"offset") {
        area.offset = number;
    } else if (key == L"size") {
        area.size = number;
    } else if (key == L"unit") {
        ok = ok && number <= 0xFFFFFFFFull;
        area.unit = static_cast<DWORD>(number);
    } else {
        return Fail(L"unknown area key " + key);
    }
    return ok || Fail(L"bad value for " + key + L": " + value);
}

bool Parser::SetAreaFileValue(MachineAreaFile& file, const std::wstring& key, const std::wstring& value) {
    ULONGLONG number = 0;
    bool ok = true;
    if (key == L"name") {
        file.name = value;
    } else if (key == L"sector" || key == L"count") {
        ok = ParseNumber(value, number);
        (key == L"sector" ? file.firstSector : file.sectorCount) = number;
    } else if (key == L"md5") {
        // Lowered so it compares with lower-case hex digests.
        file.md5 = Lower(value);
    } else {
        return Fail(L"unknown areafile key " + key);
    }
    return ok || Fail(L"bad value for " + key + L": " + value);
}

}  // namespace

// The machine is reset first; after a failure it holds whatever was read before the bad line.
bool ParseMachine(const std::string& text, Machine& machine, std::wstring& error) {
    machine = Machine{};
    Parser parser{machine, error};
    std::wstring all = FromUtf8(text);
    // A leading byte order mark is dropped so the first line parses as written.
    if (!all.empty() && all[0] == 0xFEFF) all.erase(0, 1);
    size_t start = 0;
    // "<=" also handles the last line when it has no newline; text ending in '\n' yields one extra
    // empty line, which is skipped.
    while (start <= all.size()) {
        size_t end = all.find(L'\n', start);
        if (end == std::wstring::npos) end = all.size();
        std::wstring line = Trim(all.substr(start, end - start));
        start = end + 1;
        ++parser.line;
        // Comments start with '#' or ';' as the first character after trimming; there are no
        // trailing comments.
        if (line.empty() || line[0] == L'#' || line[0] == L';') continue;
        if (line[0] == L'[') {
            if (line.back() != L']') return parser.Fail(L"unclosed section header");
            if (!parser.StartSection(Trim(line.substr(1, line.size() - 2)))) return false;
            continue;
        }
        // Split at the first '=', so a value may itself contain '='; the value is trimmed, then
        // unquoted.
        size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) return parser.Fail(L"expected key = value");
        if (!parser.SetValue(Trim(line.substr(0, equals)), Unquote(Trim(line.substr(equals + 1)))))
            return false;
    }
    return true;
}

bool ReadMachineFile(const std::wstring& path, Machine& machine, std::wstring& error) {
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) {
        error = L"cannot open " + path;
        return false;
    }
    // The whole file is read as raw bytes; ParseMachine does the UTF-8 decoding.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParseMachine(text, machine, error)) {
        // The path is put in front of the line-numbered message.
        error = path + L": " + error;
        return false;
    }
    return true;
}

bool WriteMachineFile(const std::wstring& path, const Machine& machine) {
    // The temporary file sits beside the target, and MoveFileExW renames it onto the target.
    std::wstring temporary = path + L".writing";
    {
        std::ofstream out(temporary.c_str(), std::ios::binary | std::ios::trunc);
        if (!out) return false;
        std::string text = FormatMachine(machine);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // flush reports a failed write before the file is moved into place; on failure the
        // temporary file is left behind.
        if (!out.flush()) return false;
    }
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

// For example "\Device\Harddisk2\Partition1" gives disk 2 and partition 1. The text is lowered
// first, so case does not matter.
bool ParsePartitionTarget(const std::wstring& target, DWORD& disk, DWORD& partition) {
    std::wstring lower = Lower(target);
    const std::wstring head = L"\\device\\harddisk", middle = L"\\partition";
    if (lower.compare(0, head.size(), head) != 0) return false;
    // The partition marker is looked for only after the prefix.
    size_t split = lower.find(middle, head.size());
    if (split == std::wstring::npos) return false;
    ULONGLONG d = 0, p = 0;
    std::wstring diskText = lower.substr(head.size(), split - head.size());
    std::wstring partText = lower.substr(split + middle.size());
    // Both parts must pass IsDecimal before they are parsed, and each must fit 32 bits.
    if (!IsDecimal(diskText) || !IsDecimal(partText)) return false;
    if (!ParseNumber(diskText, d) || !ParseNumber(partText, p) || d > 0xFFFFFFFFull || p > 0xFFFFFFFFull)
        return false;
    disk = static_cast<DWORD>(d);
    partition = static_cast<DWORD>(p);
    return true;
}

}  // namespace platform::sim
