// Writes a machine back in the description syntax that ParseMachine reads.
#include "platform/simulated/machine_description.h"
#include "platform/simulated/machine_text.h"
#include "base/text_encoding.h"

#include <iterator>

namespace platform::sim {

namespace {

// Gathers wide description text; FormatMachine converts it to UTF-8 once at the end.
class Writer {
public:
    void Section(const std::wstring& header) {
        // Puts a blank line before every section but the first.
        if (!text_.empty()) text_ += L"\n";
        text_ += L"[" + header + L"]\n";
    }
    void Value(const wchar_t* key, const std::wstring& value) { text_ += std::wstring(key) + L" = " + value + L"\n"; }
    void Line(const std::wstring& line) { text_ += line + L"\n"; }
    void Number(const wchar_t* key, ULONGLONG value) { Value(key, std::to_wstring(value)); }
    void Hex(const wchar_t* key, ULONGLONG value, int digits) {
        wchar_t buffer[24];
        // Pads with zeros to the given digit count in uppercase: signature 0x1A2B with 8 digits
        // becomes "0x00001A2B". 24 characters hold "0x", 16 digits and the terminator.
        swprintf(buffer, 24, L"0x%0*llX", digits, value);
        Value(key, buffer);
    }
    void Failures(unsigned bits, const FlagName* names, size_t count) {
        // With no bits set, no fail key is written at all.
        if (bits != 0) Value(L"fail", FailureNames(bits, names, count));
    }
    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
};

// The keys written always include path, number, bus, removable, geometry, mediatype and style. The
// signature is written only for MBR and diskid only for GPT, while the optional keys appear only
// when set.
void WriteDisk(Writer& out, const MachineDisk& disk) {
    out.Section(L"disk");
    out.Value(L"path", disk.interfacePath);
    out.Number(L"number", disk.number);
    out.Value(L"bus", BusTypeName(disk.busType));
    out.Number(L"removable", disk.removable ? 1 : 0);
    if (disk.hasVendor) out.Value(L"vendor", Quote(FromAnsi(disk.vendor)));
    if (disk.hasProduct) out.Value(L"product", Quote(FromAnsi(disk.product)));
    // The geometry is four space-separated decimals, in the order ParseGeometry reads them.
    out.Value(L"geometry", std::to_wstring(disk.cylinders) + L" " + std::to_wstring(disk.tracksPerCylinder) + L" " +
                               std::to_wstring(disk.sectorsPerTrack) + L" " + std::to_wstring(disk.bytesPerSector));
    out.Number(L"mediatype", disk.mediaType);
    out.Value(L"style", StyleName(disk.style));
    if (disk.style == PARTITION_STYLE_MBR) out.Hex(L"signature", disk.signature, 8);
    if (disk.style == PARTITION_STYLE_GPT) out.Value(L"diskid", GuidText(disk.diskId));
    out.Failures(disk.failures, kDiskFailureNames, std::size(kDiskFailureNames));
    if (!disk.bootCode.empty()) out.Value(L"bootcode", disk.bootCode);
    if (!disk.sectorsFile.empty()) out.Value(L"sectors", disk.sectorsFile);
    if (disk.rawTable) out.Number(L"rawtable", 1);
}

void WriteArea(Writer& out, const MachineArea& area) {
    // A disk without an area writes no [area] section. Each file gets its own [areafile] section
    // after it.
    if (!area.present) return;
    out.Section(L"area");
    out.Number(L"offset", area.offset);
    out.Number(L"size", area.size);
    out.Number(L"unit", area.unit);
    for (const MachineAreaFile& file : area.files) {
        out.Section(L"areafile");
        out.Value(L"name", Quote(file.name));
        out.Number(L"sector", file.firstSector);
        out.Number(L"count", file.sectorCount);
        out.Value(L"md5", file.md5);
    }
}

// GPT or MBR keys are chosen by the disk's style, so partitions of a RAW-style disk take the MBR
// branch. free is written only when a file system is named.
void WritePartition(Writer& out, const MachineDisk& disk, const MachinePartition& part) {
    out.Section(L"partition");
    out.Number(L"number", part.number);
    out.Number(L"offset", static_cast<ULONGLONG>(part.offset));
    out.Number(L"length", static_cast<ULONGLONG>(part.length));
    if (disk.style == PARTITION_STYLE_GPT) {
        out.Value(L"type", GuidText(part.typeGuid));
        out.Value(L"id", GuidText(part.idGuid));
        out.Hex(L"attributes", part.attributes, 16);
        if (!part.name.empty()) out.Value(L"name", Quote(part.name));
    } else {
        out.Hex(L"type", part.mbrType, 2);
        out.Number(L"boot", part.boot ? 1 : 0);
        out.Number(L"recognized", part.recognized ? 1 : 0);
        out.Number(L"hidden", part.hiddenSectors);
    }
    if (!part.letter.empty()) out.Value(L"letter", part.letter);
    if (!part.fileSystem.empty()) out.Value(L"fs", part.fileSystem);
    if (!part.label.empty()) out.Value(L"label", Quote(part.label));
    if (!part.fileSystem.empty()) out.Number(L"free", part.freeBytes);
    if (!part.folder.empty()) out.Value(L"folder", part.folder);
    if (part.system) out.Number(L"system", 1);
    out.Failures(part.failures, kVolumeFailureNames, std::size(kVolumeFailureNames));
}

}  // namespace

std::string FormatMachine(const Machine& machine) {
    Writer out;
    std::wstring facts[kMachineFactLines];
    FormatMachineFacts(machine.facts, facts);
    bool anyFact = false;
    for (const std::wstring& line : facts) anyFact = anyFact || !line.empty();
    // A [machine] section appears only when a flag or a fact is set.
    if (machine.interfacesFail || machine.removableFirstOnly || anyFact) {
        out.Section(L"machine");
        if (machine.interfacesFail) out.Value(L"interfaces", L"fail");
        if (machine.removableFirstOnly) out.Number(L"removablefirstonly", 1);
        for (const std::wstring& line : facts)
            if (!line.empty()) out.Line(line);
    }
    // Each disk is followed by its partitions and then its area. Drives, definitions and wmi come
    // after all disks.
    for (const MachineDisk& disk : machine.disks) {
        WriteDisk(out, disk);
        for (const MachinePartition& part : disk.partitions) WritePartition(out, disk, part);
        WriteArea(out, disk.area);
    }
    for (const MachineDrive& drive : machine.drives) {
        out.Section(L"drive " + drive.letter);
        out.Value(L"type", DriveTypeName(drive.type));
        if (drive.hasDevice) {
            out.Number(L"disk", drive.disk);
            out.Number(L"partition", drive.partition);
        }
        out.Failures(drive.failures, kVolumeFailureNames, std::size(kVolumeFailureNames));
    }
    for (const MachineDefinition& definition : machine.definitions) {
        out.Section(L"define " + definition.letter);
        out.Value(L"target", definition.target);
    }
    if (!machine.wmi.empty() || machine.wmiFailures) {
        out.Section(L"wmi");
        out.Failures(machine.wmiFailures, kWmiFailureNames, std::size(kWmiFailureNames));
        for (const MachineWmiValue& value : machine.wmi)
            out.Value((value.className + L"." + value.property).c_str(), WmiValueSyntax(value));
    }
    return ToUtf8(out.Text());
}

}  // namespace platform::sim
