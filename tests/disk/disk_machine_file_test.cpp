// The machine description and the simulated storage's answers to it.
#include "disk/disk_scanner.h"
#include "machine_fixture.h"
#include "platform/simulated/machine_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using platform::sim::Machine;
using platform::sim::MachineDisk;
using platform::sim::MachinePartition;

// Reads the whole file in binary mode so line endings reach the parser unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each fixture is parsed, formatted, parsed again and formatted again; the two formatted texts
// must be equal, so formatting reaches a fixed point after one pass, and the chosen disk and
// partition fields must agree.
TEST(MachineFile, EveryFixtureSurvivesWritingAndReading) {
    const wchar_t* fixtures[] = {L"mbr-basic.machine",   L"gpt-uefi.machine",      L"two-disks.machine",
                                 L"mbr-extended.machine", L"raw-disk.machine",     L"usb.machine",
                                 L"all-letters.machine", L"many-interfaces.machine", L"odd.machine"};
    for (const wchar_t* name : fixtures) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        Machine first;
        std::wstring error;
        ASSERT_TRUE(platform::sim::ParseMachine(ReadBytes(MachinePath(name)), first, error)) << ToUtf8(error);
        std::string written = platform::sim::FormatMachine(first);
        Machine second;
        ASSERT_TRUE(platform::sim::ParseMachine(written, second, error)) << ToUtf8(error);
        EXPECT_EQ(written, platform::sim::FormatMachine(second));
        ASSERT_EQ(first.disks.size(), second.disks.size());
        for (size_t d = 0; d < first.disks.size(); ++d) {
            const MachineDisk& a = first.disks[d];
            const MachineDisk& b = second.disks[d];
            EXPECT_EQ(a.vendor, b.vendor);
            EXPECT_EQ(a.product, b.product);
            EXPECT_EQ(a.failures, b.failures);
            ASSERT_EQ(a.partitions.size(), b.partitions.size());
            for (size_t p = 0; p < a.partitions.size(); ++p) {
                EXPECT_EQ(a.partitions[p].label, b.partitions[p].label);
                EXPECT_EQ(a.partitions[p].offset, b.partitions[p].offset);
                // GUIDs are compared byte for byte over the whole structure.
                EXPECT_EQ(0, memcmp(&a.partitions[p].idGuid, &b.partitions[p].idGuid, sizeof(GUID)));
            }
        }
        EXPECT_EQ(first.drives.size(), second.drives.size());
    }
}

TEST(MachineFile, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[partition]\nnumber = 1\n", "line 1: [partition] before any [disk]"},
        {"[disk]\nnumber = 1\ncolour = blue\n", "line 3: unknown disk key colour"},
        {"[disk]\nnumber = twelve\n", "line 2: bad value for number: twelve"},
        {"[disk]\ngeometry = 1 2 3\n", "line 2: bad value for geometry: 1 2 3"},
        {"[disk]\n[partition]\nletter = 7:\n", "line 3: bad value for letter: 7:"},
        {"[disk]\nfail = open, melt\n", "line 2: bad value for fail: open, melt"},
        {"[drive]\n", "line 1: expected a drive letter such as E: in [drive]"},
        {"number = 1\n", "line 1: value outside a section"},
        {"[disk\n", "line 1: unclosed section header"},
        {"[disk]\nnumber\n", "line 2: expected key = value"},
        {"[floppy]\n", "line 1: unknown section [floppy]"},
    };
    for (const Case& c : cases) {
        Machine machine;
        std::wstring error;
        EXPECT_FALSE(platform::sim::ParseMachine(c.text, machine, error)) << c.text;
        EXPECT_EQ(c.message, ToUtf8(error));
    }
}

// Number suffixes are binary multiples whether written K, M, GiB or TB, so 3TB is 3 << 40 =
// 3298534883328. Fractions, signs, a bare 0x and an empty text fail, as does 16777216T, which is
// 2^24 << 40 = 2^64 and overflows 64 bits, like the decimal 18446744073709551616.
TEST(MachineFile, NumbersTakeHexAndBinarySuffixes) {
    struct Case {
        const char* text;
        bool ok;
        ULONGLONG value;
    };
    const Case cases[] = {
        {"4096", true, 4096},         {"0x1F", true, 31},           {"64K", true, 65536},
        {"512M", true, 512ull << 20}, {"2GiB", true, 2ull << 30},  {"3TB", true, 3ull << 40},
        {"1.5G", false, 0},           {"-1", false, 0},             {"0x", false, 0},
        {"", false, 0},               {"16777216T", false, 0},      {"18446744073709551616", false, 0},
    };
    for (const Case& c : cases) {
        Machine machine;
        std::wstring error;
        // Each text is set as the length of the only partition on the only disk, a minimal
        // description that still reaches the number parser.
        std::string text = std::string("[disk]\n[partition]\nlength = ") + c.text + "\n";
        EXPECT_EQ(c.ok, platform::sim::ParseMachine(text, machine, error)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.value, static_cast<ULONGLONG>(machine.disks[0].partitions[0].length)) << c.text;
        }
    }
}

// Builds one GPT disk with count partitions numbered from 1, each 1 MiB long and starting at its
// number in MiB, so partition 1 lies at 1 MiB and partition 101 ends at 102 MiB with no overlap.
Machine DiskWithPartitions(size_t count) {
    Machine machine;
    MachineDisk disk;
    disk.interfacePath = L"\\\\?\\scsi#disk&ven_test#1";
    disk.style = PARTITION_STYLE_GPT;
    for (size_t i = 0; i < count; ++i) {
        MachinePartition part;
        part.number = static_cast<DWORD>(i + 1);
        part.offset = static_cast<LONGLONG>(i + 1) << 20;
        part.length = 1 << 20;
        disk.partitions.push_back(part);
    }
    machine.disks.push_back(disk);
    return machine;
}

// With 101 entries the layout is read in full; with 102 the layout read fails as a whole, so
// Refresh records no partitions and leaves the style text empty.
TEST(SimulatedStorage, LayoutOfMoreThan101EntriesDoesNotFitTheBuffer) {
    platform::SimulatedStorage storage;
    DiskScanner scanner(&storage);
    storage.SetMachine(DiskWithPartitions(101));
    scanner.Refresh();
    EXPECT_EQ(101u, scanner.totalPartitions.size());
    EXPECT_EQ(L"GPT", scanner.disks[0].partitionStyleText);
    storage.SetMachine(DiskWithPartitions(102));
    scanner.Refresh();
    EXPECT_EQ(0u, scanner.totalPartitions.size());
    EXPECT_EQ(L"", scanner.disks[0].partitionStyleText);
}

TEST(SimulatedStorage, OverlongDescriptorTextsAreCutAtTheBuffer) {
    Machine machine = DiskWithPartitions(0);
    machine.disks[0].hasVendor = machine.disks[0].hasProduct = true;
    machine.disks[0].vendor = std::string(600, 'V');
    machine.disks[0].product = "PRODUCT";
    platform::SimulatedStorage storage;
    storage.SetMachine(machine);
    DiskScanner scanner(&storage);
    scanner.Refresh();
    ASSERT_EQ(1u, scanner.disks.size());
    // The product's offset lies past the 551 bytes; the vendor text ends there.
    EXPECT_EQ(std::wstring(551 - 36, L'V'), scanner.disks[0].model);
}

TEST(SimulatedStorage, FirstSectorCarriesThePrimaryEntries) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    // Physical drive 2 is opened read-only, and its first sector is checked against the standard
    // MBR layout.
    HANDLE disk = machine->OpenDevice(L"\\\\.\\PhysicalDrive2", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(INVALID_HANDLE_VALUE, disk);
    BYTE sector[512];
    ASSERT_TRUE(machine->ReadFirstSector(disk, sector));
    machine->CloseDevice(disk);
    // Bytes 510 and 511 hold the 0x55 0xAA boot signature.
    EXPECT_EQ(0x55, sector[510]);
    EXPECT_EQ(0xAA, sector[511]);
    // Assembles a little-endian 32-bit value from four bytes, the byte order used by MBR fields.
    auto dword = [&](size_t at) { return sector[at] | sector[at + 1] << 8 | sector[at + 2] << 16 | sector[at + 3] << 24; };
    // The table starts at byte 446 with 16-byte entries; 0x80 in the first byte marks the first
    // entry active, byte 4 is its type and bytes 8 to 11 are its first sector, here 2048, which is
    // 1 MiB at 512 bytes per sector.
    EXPECT_EQ(0x80, sector[446]);
    EXPECT_EQ(0x07, sector[446 + 4]);
    EXPECT_EQ(2048, dword(446 + 8));
    EXPECT_EQ(0x0C, sector[462 + 4]);
    // The second entry starts 14001 MiB in, which is 14001 * 2048 sectors, and the third has type
    // 0, an empty slot.
    EXPECT_EQ(14001 * 2048, dword(462 + 8));
    EXPECT_EQ(0, sector[478 + 4]);

    HANDLE reader = machine->OpenDevice(L"\\\\.\\PhysicalDrive3", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    EXPECT_FALSE(machine->ReadFirstSector(reader, sector));  // no card
    machine->CloseDevice(reader);
    // A drive number with no disk cannot be opened at all, unlike drive 3, which opens but has no
    // readable sector.
    EXPECT_EQ(INVALID_HANDLE_VALUE, machine->OpenDevice(L"\\\\.\\PhysicalDrive9", GENERIC_READ, 0));
}

TEST(SimulatedStorage, ChangesByAnotherProgramAreSeenAtTheNextScan) {
    ScannedMachine machine(L"raw-disk.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    EXPECT_EQ(L"RAW", scanner.disks[1].partitionStyleText);
    EXPECT_FALSE(RootVisible(L"F:"));

    // A partitioner gives the blank disk one NTFS partition with F:.
    machine.Edit([](Machine& m) {
        MachineDisk& blank = m.disks[1];
        blank.style = PARTITION_STYLE_MBR;
        MachinePartition part;
        part.number = 1;
        part.offset = 1 << 20;
        part.length = 900ll << 30;
        part.mbrType = 0x07;
        part.letter = L"F:";
        part.fileSystem = L"NTFS";
        part.freeBytes = 900ll << 30;
        blank.partitions.push_back(part);
    });
    scanner.Refresh();
    EXPECT_EQ(L"MBR", scanner.disks[1].partitionStyleText);
    ASSERT_EQ(2u, scanner.totalPartitions.size());
    EXPECT_EQ(L"F:", scanner.totalPartitions[1].letter);
    EXPECT_EQ(L"NTFS", scanner.totalPartitions[1].fileSystem);
    EXPECT_TRUE(RootVisible(L"F:"));
    // The new volume is usable at once: a file written through F: reads back.
    TestFolder::Write(L"F:\\new.txt", "x");
    EXPECT_EQ("x", TestFolder::Read(L"F:\\new.txt"));
}

TEST(SimulatedStorage, VolumesGoHomeWhenTheMachineCloses) {
    std::wstring home;
    {
        SimulatedMachine machine(L"mbr-basic.machine");
        ASSERT_TRUE(machine.Ready());
        EXPECT_EQ("notes\r\n", TestFolder::Read(L"D:\\资料\\readme.txt"));
        TestFolder::Write(L"D:\\written.txt", "kept");
        // Close removes the D: root while the machine object still exists; the end of the scope
        // then destroys it.
        machine->Close();
        EXPECT_FALSE(RootVisible(L"D:"));
    }
    // The fixture itself was never touched.
    EXPECT_FALSE(FileExists(MachinePath(L"volumes\\mbr-basic-d\\written.txt")));
    EXPECT_TRUE(FileExists(MachinePath(L"volumes\\mbr-basic-d\\资料\\readme.txt")));
}

// A sandbox an earlier run could not delete holds nothing of this machine:
// its files must not show on a volume that has no folder of its own.
TEST(SimulatedStorage, ACopyStartsFromAnEmptySandbox) {
    // The sandbox is seeded with a stale file in the folder a volume would use, so OpenCopy has to
    // empty it rather than reuse what it finds.
    TestFolder folder;
    const std::wstring sandbox = folder.Path() + L"\\machine";
    CreateFolderTree(sandbox + L"\\volumes\\disk0-part1");
    TestFolder::Write(sandbox + L"\\volumes\\disk0-part1\\stale.txt", "left by another machine");
    platform::SimulatedStorage storage;
    std::wstring error;
    ASSERT_TRUE(storage.OpenCopy(MachinePath(L"mbr-basic.machine"), sandbox, error)) << ToUtf8(error);
    EXPECT_FALSE(FileExists(sandbox + L"\\volumes\\disk0-part1\\stale.txt"));
    storage.Close();
}

}  // namespace
