// The simulated machine: disks, their layouts, drive letters and volumes, as
// read from and written to a machine description file. The file format is
// documented in tests/fixtures/machines/README.md; test tools that stand in
// for a partitioner load a description, change it and save it again.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace platform::sim {

// What a disk's queries answer; a set bit makes that query fail.
enum DiskFailure : unsigned {
    kFailOpen = 1u << 0,
    kFailProperty = 1u << 1,
    kFailMedia = 1u << 2,  // no medium: a card reader without a card
    kFailNumber = 1u << 3,
    kFailLayout = 1u << 4,
    kFailRead = 1u << 5,
};

// What a volume answers under its letter; a set bit makes that call fail.
enum VolumeFailure : unsigned {
    kFailVolumeInfo = 1u << 0,
    kFailFreeSpace = 1u << 1,
    kFailVolumeOpen = 1u << 2,
    kFailVolumeNumber = 1u << 3,
    kFailVolumeLock = 1u << 4,  // in use: the volume cannot be locked
};

struct MachinePartition {
    DWORD number = 0;  // 0: an empty MBR slot or an extended-partition container
    LONGLONG offset = 0;
    LONGLONG length = 0;
    // MBR entry
    BYTE mbrType = 0;
    bool boot = false;
    bool recognized = true;
    DWORD hiddenSectors = 0;
    // GPT entry
    GUID typeGuid = {};
    GUID idGuid = {};
    ULONGLONG attributes = 0;
    std::wstring name;
    // Volume: without a file system the volume queries fail, as for RAW.
    std::wstring letter;  // "E:", or empty
    std::wstring fileSystem;
    std::wstring label;
    ULONGLONG freeBytes = 0;
    std::wstring folder;  // the volume's files; relative to the description's folder
    bool system = false;  // the running Windows was started from it (its boot or EFI partition)
    unsigned failures = 0;  // VolumeFailure bits
};

// The image area our hidden-area tool keeps on a stick, as the tool records
// it: where it lies, its allocation unit and the files written into it.
struct MachineAreaFile {
    std::wstring name;
    ULONGLONG firstSector = 0;
    ULONGLONG sectorCount = 0;
    std::wstring md5;  // lower-case hex of the file's bytes
};

struct MachineArea {
    bool present = false;
    ULONGLONG offset = 0;  // bytes from the start of the disk
    ULONGLONG size = 0;    // bytes
    DWORD unit = 0;        // allocation unit in sectors
    std::vector<MachineAreaFile> files;
};

struct MachineDisk {
    std::wstring interfacePath;
    DWORD number = 0;
    int busType = 3;  // STORAGE_BUS_TYPE; 3 = ATA
    bool removable = false;
    bool hasVendor = false;
    bool hasProduct = false;
    std::string vendor;  // narrow texts as the descriptor carries them
    std::string product;
    LONGLONG cylinders = 0;
    DWORD tracksPerCylinder = 0;
    DWORD sectorsPerTrack = 0;
    DWORD bytesPerSector = 512;
    DWORD mediaType = 12;  // FixedMedia
    int style = 2;  // PARTITION_STYLE: 0 MBR, 1 GPT, 2 RAW
    DWORD signature = 0;
    GUID diskId = {};
    std::vector<MachinePartition> partitions;  // in layout order
    unsigned failures = 0;  // DiskFailure bits
    // MD5 of the boot code (the first 440 bytes of sector 0) last written,
    // empty while none was written.
    std::wstring bootCode;
    // File holding every sector written raw to the disk (images, the area,
    // boot code), relative to the description; empty until the first write.
    std::wstring sectorsFile;
    // Sector 0 was last written whole with a boot record (a disk image): it
    // reads back as written, and the layout was taken from its table.
    bool rawTable = false;
    MachineArea area;
};

// A letter that no partition carries: CD-ROM, network, RAM disk, or a
// removable drive without a medium.
struct MachineDrive {
    std::wstring letter;
    UINT type = DRIVE_UNKNOWN;
    bool hasDevice = false;  // answers the device-number query with disk/partition
    DWORD disk = 0;
    DWORD partition = 0;
    unsigned failures = 0;  // kFailVolumeOpen, kFailVolumeNumber
};

// A DOS device definition made through the storage: a temporary letter.
struct MachineDefinition {
    std::wstring letter;
    std::wstring target;  // \Device\HarddiskN\PartitionM
};

// Facts of the [machine] section that the simulated system answers.
struct MachineFacts {
    enum InstalledMemory { kInstalledNotGiven, kInstalledGiven, kInstalledFails };
    ULONGLONG memoryBytes = 0;  // 0: not given
    int installedMemory = kInstalledNotGiven;
    ULONGLONG installedMemoryBytes = 0;
    int firmware = 0;  // 0 not given, 1 legacy BIOS, 2 UEFI
    bool hasTime = false;
    SYSTEMTIME time = {};  // the local time, to the minute
    bool windows32 = false;  // the running Windows is 32-bit (host32)
};

// One property of the [wmi] section, typed as WMI would answer it.
struct MachineWmiValue {
    enum Type { kString, kBool, kI4, kUi4, kUi1, kI4Array, kStringArray, kNull };
    std::wstring className;
    std::wstring property;
    Type type = kString;
    std::wstring text;                 // kString
    std::vector<LONG> numbers;         // kBool, kI4, kUi4, kUi1 (one), kI4Array
    std::vector<std::wstring> strings; // kStringArray
};

enum WmiFailure : unsigned {
    kWmiFailConnect = 1u << 0,  // no connection at all
    kWmiFailQuery = 1u << 1,    // connects, but every query fails
};

struct Machine {
    bool interfacesFail = false;
    MachineFacts facts;
    std::vector<MachineWmiValue> wmi;
    unsigned wmiFailures = 0;
    // Old Windows mounts only the first partition of removable media: the
    // others get no letter and their volumes do not answer.
    bool removableFirstOnly = false;
    std::vector<MachineDisk> disks;  // in interface enumeration order
    std::vector<MachineDrive> drives;
    std::vector<MachineDefinition> definitions;
};

// Text of the description file (UTF-8) to machine and back. Errors name the
// line.
bool ParseMachine(const std::string& text, Machine& machine, std::wstring& error);
std::string FormatMachine(const Machine& machine);

bool ReadMachineFile(const std::wstring& path, Machine& machine, std::wstring& error);
// Written to a temporary file first and moved over the old one, so a reader
// never sees half a description.
bool WriteMachineFile(const std::wstring& path, const Machine& machine);

// "TYPE:value" of a [wmi] property (see the machines README) and back.
bool ParseWmiValue(const std::wstring& text, MachineWmiValue& value);
std::wstring WmiValueSyntax(const MachineWmiValue& value);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back.
std::wstring GuidText(const GUID& guid);
bool ParseGuid(const std::wstring& text, GUID& guid);

// Splits "\Device\HarddiskN\PartitionM" (case ignored); false otherwise.
bool ParsePartitionTarget(const std::wstring& target, DWORD& disk, DWORD& partition);

}  // namespace platform::sim
