// The disk model built from fixture machines, field for field.
#include "disk/disk_scanner.h"
#include "machine_fixture.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

// One expected summary record; nullptr texts stand for the none value.
struct Expected {
    DWORD disk;
    DWORD number;
    // Partition style as a number: the MBR fixtures give 0 and the GPT fixture gives 1.
    int style;
    // Bus type as the disk reports it; records on USB disks carry 7.
    int bus;
    LONGLONG offset;
    const wchar_t* typeName;
    const wchar_t* idText;
    BOOL prefix;
    const wchar_t* attributes;
    const wchar_t* name;
    const wchar_t* letter;
    const wchar_t* fileSystem;
    const wchar_t* label;
    // Free and total size in MiB; free is 0 for a partition without a letter or whose volume does
    // not answer.
    double freeMiB;
    double sizeMiB;
};

// Maps nullptr to None() so a table row can state that a letter, file system or label is absent.
std::wstring OrNone(const wchar_t* text) { return text ? std::wstring(text) : None(); }

// Checks one summary record against a table row and against its disk: the device path and model
// must be the disk's own, the key must be what PartitionKey makes of the numbers, and
// mountedLetter must be empty because no test here mounts anything.
void ExpectRecord(const Expected& want, const total_partition_info& got, const disk_info& disk) {
    SCOPED_TRACE(testing::Message() << "disk " << want.disk << " partition " << want.number);
    EXPECT_EQ(want.disk, got.diskNumber);
    EXPECT_EQ(disk.devicePath, got.devicePath);
    EXPECT_EQ(disk.model, got.model);
    EXPECT_EQ(want.bus, got.busType);
    EXPECT_EQ(want.style, got.partitionStyle);
    EXPECT_EQ(want.number, got.partitionNumber);
    EXPECT_EQ(DiskScanner::PartitionKey(want.disk, want.number), got.partitionKey);
    EXPECT_EQ(want.offset, got.startingOffset);
    EXPECT_EQ(std::wstring(want.typeName), got.typeName);
    EXPECT_EQ(std::wstring(want.idText), got.idText);
    EXPECT_EQ(want.prefix, got.typePrefixFlag);
    EXPECT_EQ(std::wstring(want.attributes), got.attributesText);
    EXPECT_EQ(std::wstring(want.name), got.nameText);
    EXPECT_EQ(OrNone(want.letter), got.letter);
    EXPECT_EQ(None(), got.mountedLetter);
    EXPECT_EQ(OrNone(want.fileSystem), got.fileSystem);
    EXPECT_EQ(OrNone(want.label), got.label);
    // The installed system is checked only for letterless partitions, which have none; lettered
    // ones depend on the files on their volume.
    if (!want.letter) {
        EXPECT_EQ(None(), got.installedSystem);
    }
    EXPECT_DOUBLE_EQ(want.freeMiB, got.freeMiB);
    EXPECT_DOUBLE_EQ(want.sizeMiB, got.sizeMiB);
}

// Checks the disk-level fields; style is the text form, empty when the layout could not be read.
void ExpectDisk(const disk_info& got, DWORD number, const wchar_t* model, int bus, int removable,
                const wchar_t* style, ULONGLONG size) {
    SCOPED_TRACE(testing::Message() << "disk " << number);
    EXPECT_EQ(number, got.diskNumber);
    EXPECT_EQ(std::wstring(model), got.model);
    EXPECT_EQ(bus, got.busType);
    EXPECT_EQ(removable, got.removable);
    EXPECT_EQ(std::wstring(style), got.partitionStyleText);
    EXPECT_EQ(size, got.sizeBytes);
}

// Sizes from geometry, cylinders * 255 * 63 * 512, so k500GB is 60801 * 8225280 = 500105249280
// bytes and k1000Cylinders is 8225280000 bytes.
const ULONGLONG k500GB = 60801ull * 255 * 63 * 512;
const ULONGLONG k1000Cylinders = 1000ull * 255 * 63 * 512;

TEST(DiskScanner, MbrDiskWithSystemAndDataPartition) {
    ScannedMachine machine(L"mbr-basic.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    ASSERT_EQ(1u, scanner.disks.size());
    // The model keeps the runs of spaces inside the reported text.
    ExpectDisk(scanner.disks[0], 0, L"WDC     WD5000AAKX-00ERMA0", 11, 0, L"MBR", k500GB);
    EXPECT_NE(std::wstring::npos, scanner.disks[0].devicePath.find(L"prod_wd5000aakx"));

    ASSERT_EQ(2u, scanner.letters.size());
    EXPECT_EQ(L"C:", scanner.letters[0].letter);
    EXPECT_EQ(1u, scanner.letters[0].partitionNumber);
    EXPECT_EQ(L"D:", scanner.letters[1].letter);
    EXPECT_EQ(0u, scanner.letters[1].diskNumber);
    EXPECT_EQ(2u, scanner.letters[1].partitionNumber);
    EXPECT_EQ(L"Harddisk0\\Partition2", scanner.letters[1].partitionKey);

    ASSERT_EQ(2u, scanner.partitions.size());
    const partition_info& raw = scanner.partitions[1];
    // The raw layout entry keeps the MBR fields: HiddenSectors is the starting offset in 512-byte
    // sectors, 0x1900100000 = 107375230976 bytes / 512 = 209717248, and every byte of the style
    // union from index 8 onward is zero.
    EXPECT_EQ(0, raw.partitionStyle);
    EXPECT_EQ(0x1900100000ll, raw.startingOffset);
    EXPECT_EQ(365618ll << 20, raw.partitionLength);
    EXPECT_EQ(2u, raw.partitionNumber);
    EXPECT_EQ(0x07, raw.styleInfo.Mbr.PartitionType);
    EXPECT_FALSE(raw.styleInfo.Mbr.BootIndicator);
    EXPECT_TRUE(raw.styleInfo.Mbr.RecognizedPartition);
    EXPECT_EQ(209717248u, raw.styleInfo.Mbr.HiddenSectors);
    for (size_t i = 8; i < sizeof(raw.styleInfo.raw); ++i) EXPECT_EQ(0, raw.styleInfo.raw[i]);

    // D: begins where C: ends: C: starts at 1 MiB and is 102400 MiB long, so D: starts at 102401
    // MiB = 0x1900100000. For MBR the name column shows the hidden sectors, 2048 for C:, and the
    // id column shows the active or inactive text.
    const Expected want[] = {
        {0, 1, 0, 11, 1 << 20, L"NTFS", L"活动", FALSE, L"1", L"2048", L"C:", L"NTFS", L"系统", 40960, 102400},
        {0, 2, 0, 11, 0x1900100000ll, L"NTFS", L"非活动", FALSE, L"1", L"209717248", L"D:", L"NTFS", L"数据", 307200,
         365618},
    };
    ASSERT_EQ(2u, scanner.totalPartitions.size());
    for (size_t i = 0; i < 2; ++i) ExpectRecord(want[i], scanner.totalPartitions[i], scanner.disks[0]);
}

TEST(DiskScanner, GptDiskWithEfiReservedWindowsAndRecovery) {
    ScannedMachine machine(L"gpt-uefi.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    ASSERT_EQ(1u, scanner.disks.size());
    ExpectDisk(scanner.disks[0], 0, L"NVMeSamsung SSD 970 EVO Plus 500GB", 17, 0, L"GPT", k500GB);
    // Each GPT partition starts where the previous one ends: 1 + 100 = 101, 101 + 16 = 117, 117 +
    // 475000 = 475117 MiB. The id column is the partition's own GUID, the name column is its GPT
    // name, and the attributes are 16 hex digits.
    const Expected want[] = {
        {0, 1, 1, 17, 1 << 20, L"EFI System", L"{0B3D5F71-93A5-4C7E-8D21-6E4F8A0B2C13}", FALSE,
         L"0x8000000000000000", L"EFI system partition", nullptr, nullptr, nullptr, 0, 100},
        {0, 2, 1, 17, 101 << 20, L"Microsoft Reserved", L"{1C4E6A82-A4B6-4D8F-9E32-7F5A9B1C3D24}", FALSE,
         L"0x0000000000000000", L"Microsoft reserved partition", nullptr, nullptr, nullptr, 0, 16},
        {0, 3, 1, 17, 117 << 20, L"Basic Data", L"{2D5F7B93-B5C7-4E90-AF43-806BAC2D4E35}", FALSE,
         L"0x0000000000000000", L"Basic data partition", L"C:", L"NTFS", L"", 204800, 475000},
        {0, 4, 1, 17, 475117ll << 20, L"Windows Recovery", L"{3E6F8CA4-C6D8-4FA1-B054-917CBD3E5F46}", FALSE,
         L"0x8000000000000001", L"Basic data partition", nullptr, nullptr, nullptr, 0, 800},
    };
    ASSERT_EQ(4u, scanner.totalPartitions.size());
    ASSERT_EQ(4u, scanner.partitions.size());
    for (size_t i = 0; i < 4; ++i) ExpectRecord(want[i], scanner.totalPartitions[i], scanner.disks[0]);
    const PARTITION_INFORMATION_GPT& efi = scanner.partitions[0].styleInfo.Gpt;
    // The type GUID is separate from the idText shown above: its first field is 0xC12A7328, while
    // the record's id starts with 0B3D5F71.
    EXPECT_EQ(0xC12A7328ul, efi.PartitionType.Data1);
    EXPECT_EQ(0x8000000000000000ull, efi.Attributes);
    EXPECT_EQ(std::wstring(L"EFI system partition"), efi.Name);
}

TEST(DiskScanner, ExtendedContainerAndLinksGiveNoRecords) {
    ScannedMachine machine(L"mbr-extended.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    // Only the three data partitions appear, and all of them show 63 in the name column.
    const Expected want[] = {
        {0, 1, 0, 3, 32256, L"NTFS", L"活动", FALSE, L"1", L"63", L"C:", L"NTFS", L"", 10240, 61440},
        {0, 2, 0, 3, 64424574033ll, L"NTFS", L"非活动", FALSE, L"1", L"63", L"D:", L"NTFS", L"文档", 153600, 204800},
        {0, 3, 0, 3, 279172972032ll, L"FAT32", L"非活动", FALSE, L"1", L"63", L"E:", L"FAT32", L"游戏", 9216,
         203776},
    };
    ASSERT_EQ(3u, scanner.totalPartitions.size());
    ASSERT_EQ(3u, scanner.partitions.size());
    for (size_t i = 0; i < 3; ++i) ExpectRecord(want[i], scanner.totalPartitions[i], scanner.disks[0]);
    EXPECT_EQ(L"ST3500418AS", scanner.disks[0].model);  // no product text: the default (empty)
}

TEST(DiskScanner, BlankDiskIsListedAsRawWithoutPartitions) {
    ScannedMachine machine(L"raw-disk.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    // The blank second disk is still listed, as RAW with its full size, but it adds no partition
    // record; the one record belongs to disk 0.
    ASSERT_EQ(2u, scanner.disks.size());
    ExpectDisk(scanner.disks[1], 1, L"TOSHIBA DT01ACA100", 11, 0, L"RAW", 121601ull * 255 * 63 * 512);
    ASSERT_EQ(1u, scanner.totalPartitions.size());
    EXPECT_EQ(0u, scanner.totalPartitions[0].diskNumber);
}

TEST(DiskScanner, DisksSortByUnsignedNumberKeepingEnumerationOrderAndSurviveFailures) {
    ScannedMachine machine(L"odd.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    // The locked disk cannot be opened and is left out; the one without a
    // number sorts last; the one whose descriptor fails has no texts.
    ASSERT_EQ(8, scanner.interfaceCount);
    ASSERT_EQ(7u, scanner.disks.size());
    // Disks are ordered by unsigned disk number: 0x80000000 follows 8 instead of coming first as a
    // negative signed value, 0xFFFFFFFF marks the disk without a number, and the two disks
    // numbered 5 stay in enumeration order, FIRST before SECOND.
    ExpectDisk(scanner.disks[0], 0, L"SYSTEMDISK", 11, 0, L"MBR", k500GB);
    ExpectDisk(scanner.disks[1], 5, L"FIRST", 1, 0, L"RAW", k1000Cylinders);
    ExpectDisk(scanner.disks[2], 5, L"SECOND", 1, 0, L"RAW", k1000Cylinders);
    // The disk whose descriptor fails gets an empty model and bus 0, while its size and RAW style
    // are still read.
    ExpectDisk(scanner.disks[3], 6, L"", 0, 0, L"RAW", k1000Cylinders);
    ExpectDisk(scanner.disks[4], 8, L"NOLAYOUT", 11, 0, L"", k1000Cylinders);
    ExpectDisk(scanner.disks[5], 0x80000000u, L"BIGNUMBER", 10, 0, L"RAW", k1000Cylinders);
    ExpectDisk(scanner.disks[6], 0xFFFFFFFFu, L"NONUMBER", 11, 0, L"RAW", k1000Cylinders);

    // Offsets chain again, 1 + 499 = 500, 500 + 204800 = 205300 and 205300 + 10240 = 215540 MiB,
    // and the name column is the offset in sectors, for example 500 MiB * 2048 = 1024000. An
    // unknown MBR type is named in hex, 0x27.
    const Expected want[] = {
        {0, 1, 0, 11, 1 << 20, L"0x27", L"非活动", FALSE, L"1", L"2048", nullptr, nullptr, nullptr, 0, 499},
        {0, 2, 0, 11, 500 << 20, L"NTFS", L"活动", FALSE, L"1", L"1024000", L"C:", L"NTFS", L"", 20480, 204800},
        {0, 3, 0, 11, 205300ll << 20, L"Hidden NTFS", L"非活动", TRUE, L"1", L"420454400", nullptr, nullptr, nullptr,
         0, 10240},
        // D: has a letter but its volume does not answer.
        {0, 4, 0, 11, 215540ll << 20, L"NTFS", L"非活动", FALSE, L"1", L"441425920", L"D:", nullptr, nullptr, 0,
         256000},
    };
    ASSERT_EQ(4u, scanner.totalPartitions.size());
    for (size_t i = 0; i < 4; ++i) ExpectRecord(want[i], scanner.totalPartitions[i], scanner.disks[0]);
    EXPECT_EQ(None(), scanner.totalPartitions[3].installedSystem);
}

TEST(DiskScanner, OnlyTheFirst64InterfacesAreExamined) {
    ScannedMachine machine(L"many-interfaces.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    // The disk numbers in this fixture start at 6, so disks[i] is number i + 6 and the 64th disk
    // examined is 69.
    EXPECT_EQ(64, scanner.interfaceCount);
    ASSERT_EQ(64u, scanner.disks.size());
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(i + 6, scanner.disks[i].diskNumber);
    EXPECT_EQ(L"ARRAY LUN 06", scanner.disks[0].model);
}

TEST(DiskScanner, TwoDisksInDiskOrderAndUsbPartitionsMarked) {
    ScannedMachine two(L"two-disks.machine");
    ASSERT_TRUE(two.Ready());
    DiskScanner& scanner = two.scanner;
    ASSERT_EQ(2u, scanner.disks.size());
    EXPECT_EQ(L"Samsung SSD 860 EVO 250GB", scanner.disks[0].model);
    ASSERT_EQ(4u, scanner.totalPartitions.size());
    // Records follow disk order and then partition order, so disk 1's letterless partition sits
    // between D: and E:.
    const wchar_t* order[] = {L"C:", L"D:", nullptr, L"E:"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(OrNone(order[i]), scanner.totalPartitions[i].letter);
    EXPECT_EQ(1u, scanner.totalPartitions[2].diskNumber);
}

TEST(DiskScanner, UsbPartitionsCarryBusType7) {
    ScannedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    ASSERT_EQ(4u, scanner.disks.size());
    EXPECT_EQ(L"WD      Elements 25A2", scanner.disks[1].model);  // trimmed at both ends only
    EXPECT_EQ(0u, scanner.disks[3].sizeBytes);                    // the card reader has no medium
    EXPECT_EQ(L"", scanner.disks[3].partitionStyleText);
    ASSERT_EQ(4u, scanner.totalPartitions.size());
    int usb = 0;
    // Counts the records whose bus type is 7; three of the four sit on USB disks.
    for (const total_partition_info& record : scanner.totalPartitions) usb += record.busType == 7;
    EXPECT_EQ(3, usb);
    EXPECT_EQ(L"E:", scanner.totalPartitions[2].letter);
    EXPECT_EQ(L"exFAT", scanner.totalPartitions[1].fileSystem);
}

TEST(DiskScanner, EveryHandleClosedAndBuffersSizedAsTheStackExpects) {
    SimulatedMachine machine(L"odd.machine");
    ASSERT_TRUE(machine.Ready());
    // Installing the simulated storage lets a default-constructed scanner use it; the empty
    // Platform installed after Refresh undoes this so later tests see no leftover storage.
    platform::Install(platform::Platform{&machine.Storage(), nullptr, nullptr});
    DiskScanner scanner;  // the installed platform's storage
    scanner.Refresh();
    platform::Install(platform::Platform{});
    // The simulation records every call: no handle is left open after Refresh, the buffer sizes
    // the scanner passed are recorded, and disks and volumes are opened read-write with shared
    // read and write.
    auto calls = machine->Calls();
    EXPECT_EQ(0, calls.openHandles);
    EXPECT_EQ(551u, calls.descriptorSize);
    EXPECT_EQ(520u, calls.mediaSize);
    EXPECT_EQ(14592u, calls.layoutSize);
    EXPECT_EQ(static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE), calls.diskAccess);
    EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE), calls.diskShare);
    EXPECT_EQ(static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE), calls.volumeAccess);
    EXPECT_EQ(4u, scanner.totalPartitions.size());
}

TEST(DiskScanner, RefreshStartsOverAndNoInterfaceSetMeansNoDisks) {
    ScannedMachine machine(L"mbr-basic.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    // A second Refresh rebuilds every list rather than appending to it, so the counts stay those
    // of one scan.
    scanner.Refresh();
    EXPECT_EQ(1u, scanner.disks.size());
    EXPECT_EQ(2u, scanner.letters.size());
    EXPECT_EQ(2u, scanner.partitions.size());
    EXPECT_EQ(2u, scanner.totalPartitions.size());

    platform::sim::Machine broken = machine->GetMachine();
    // A copy of the machine whose interface enumeration fails, placed in fresh storage, so the
    // first machine is unaffected.
    broken.interfacesFail = true;
    platform::SimulatedStorage memory;
    memory.SetMachine(broken);
    DiskScanner blind(&memory);
    blind.Refresh();
    EXPECT_EQ(0, blind.interfaceCount);
    EXPECT_TRUE(blind.disks.empty());
    EXPECT_TRUE(blind.totalPartitions.empty());
    EXPECT_EQ(2u, blind.letters.size());  // the letters do not depend on the interfaces
}

// The key lookup compares exactly: a different letter case, a partition that does not exist and an
// empty key all give the none value.
TEST(DiskScanner, FindLetterByKeyIsExact) {
    ScannedMachine machine(L"mbr-basic.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    EXPECT_EQ(L"D:", scanner.FindLetterByKey(L"Harddisk0\\Partition2"));
    EXPECT_EQ(None(), scanner.FindLetterByKey(L"harddisk0\\partition2"));
    EXPECT_EQ(None(), scanner.FindLetterByKey(L"Harddisk0\\Partition3"));
    EXPECT_EQ(None(), scanner.FindLetterByKey(L""));
}

}  // namespace
