// Temporary drive letters for letterless partitions of the internal disks.
#include "disk/disk_scanner.h"
#include "machine_fixture.h"

#include <gtest/gtest.h>

namespace {

// Counts the drive-letter definitions the simulated machine holds right now, so each test can tell
// how many temporary letters are still alive after a mount or unmount.
size_t DefinitionCount(SimulatedMachine& machine) { return machine->GetMachine().definitions.size(); }

TEST(TemporaryLetters, EfiAndRecoveryGetLettersReservedPartitionDoesNot) {
    ScannedMachine machine(L"gpt-uefi.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    std::vector<std::wstring> notices;
    // Each mount reports one notice through this callback; with the EFI and recovery partitions
    // mounted, exactly two arrive, and the first names the EFI partition's key and its letter.
    scanner.SetMountNotice([&](const std::wstring& text) { notices.push_back(text); });

    scanner.MountLetterlessPartitions();
    EXPECT_TRUE(scanner.lettersMounted);
    const total_partition_info& efi = scanner.totalPartitions[0];
    EXPECT_EQ(L"D:", efi.letter);  // the first free letter: C: is taken
    EXPECT_EQ(L"D:", efi.mountedLetter);
    EXPECT_EQ(L"FAT32", efi.fileSystem);
    EXPECT_EQ(L"SYSTEM", efi.label);
    // The free space is read from the volume once it has a letter, so a partition that had no
    // letter at Refresh now shows 70 MiB.
    EXPECT_DOUBLE_EQ(70.0, efi.freeMiB);
    EXPECT_EQ(None(), scanner.totalPartitions[1].letter);  // Microsoft Reserved is never mounted
    EXPECT_EQ(None(), scanner.totalPartitions[1].mountedLetter);
    EXPECT_EQ(None(), scanner.totalPartitions[2].mountedLetter);  // C: keeps its own letter
    EXPECT_EQ(L"E:", scanner.totalPartitions[3].mountedLetter);
    ASSERT_EQ(2u, notices.size());
    EXPECT_NE(std::wstring::npos, notices[0].find(L"Harddisk0\\Partition1"));
    EXPECT_NE(std::wstring::npos, notices[0].find(L"D:"));

    // The definition names the partition's device, and its files appear.
    auto definitions = machine->GetMachine().definitions;
    ASSERT_EQ(2u, definitions.size());
    EXPECT_EQ(L"D:", definitions[0].letter);
    // The target is the device path built from the partition's key, so the letter opens that
    // partition's own files.
    EXPECT_EQ(L"\\Device\\Harddisk0\\Partition1", definitions[0].target);
    ASSERT_TRUE(RootVisible(L"D:"));
    ASSERT_TRUE(CreateFolderTree(L"D:\\EFI\\Boot"));
    TestFolder::Write(L"D:\\EFI\\Boot\\marker.txt", "boot");

    scanner.MountLetterlessPartitions();  // only once until the next unmount
    EXPECT_EQ(2u, DefinitionCount(machine));

    scanner.UnmountTemporaryLetters();
    EXPECT_FALSE(scanner.lettersMounted);
    EXPECT_EQ(0u, DefinitionCount(machine));
    EXPECT_FALSE(RootVisible(L"D:"));
    EXPECT_FALSE(RootVisible(L"E:"));
    EXPECT_EQ(L"D:", scanner.totalPartitions[0].letter);  // kept until the next Refresh
    // The file written through D: survives the unmount in the partition's home folder, so the
    // letter only pointed at the data and did not hold it.
    EXPECT_EQ("boot", TestFolder::Read(machine->HomeFolder(0, 1) + L"\\EFI\\Boot\\marker.txt"));

    // Mounting again before a Refresh gives the partitions letters again.
    scanner.MountLetterlessPartitions();
    // Because the letters were kept, the second mount gives the same D:, and the marker written
    // earlier is readable through it again.
    EXPECT_EQ(2u, DefinitionCount(machine));
    EXPECT_EQ(L"D:", scanner.totalPartitions[0].mountedLetter);
    EXPECT_EQ("boot", TestFolder::Read(L"D:\\EFI\\Boot\\marker.txt"));
    scanner.UnmountTemporaryLetters();
    EXPECT_EQ(0u, DefinitionCount(machine));

    scanner.Refresh();
    EXPECT_EQ(None(), scanner.totalPartitions[0].letter);
}

// A scanner that did not make the definitions sees D: as an ordinary letter, so its unmount
// removes nothing; only the scanner that mounted them takes both away.
TEST(TemporaryLetters, UnmountWithoutMountDoesNothing) {
    ScannedMachine machine(L"gpt-uefi.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& mounting = machine.scanner;
    mounting.MountLetterlessPartitions();
    DiskScanner other(&machine.Storage());
    other.Refresh();
    EXPECT_EQ(L"D:", other.totalPartitions[0].letter);  // seen as an ordinary letter
    other.UnmountTemporaryLetters();
    EXPECT_EQ(2u, DefinitionCount(machine));
    mounting.UnmountTemporaryLetters();
    EXPECT_EQ(0u, DefinitionCount(machine));
}

// With every letter taken, FindFreeLetter returns the none value and the mount adds no definition,
// so the EFI partition stays letterless.
TEST(TemporaryLetters, AllLettersTakenMountsNothing) {
    ScannedMachine machine(L"all-letters.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    EXPECT_EQ(None(), scanner.FindFreeLetter());
    scanner.MountLetterlessPartitions();
    EXPECT_EQ(None(), scanner.totalPartitions[2].letter);  // the EFI system partition
    EXPECT_EQ(None(), scanner.totalPartitions[2].mountedLetter);
    EXPECT_EQ(0u, DefinitionCount(machine));
}

TEST(TemporaryLetters, UsbPartitionsAreNeverMounted) {
    // The two USB volumes are made letterless so they would qualify for a temporary letter, yet
    // none gets a definition or a mounted letter.
    platform::sim::Machine made = LoadFixture(L"usb.machine");
    made.disks[1].partitions[1].letter.clear();  // the stick's second volume loses F:
    made.disks[2].partitions[0].letter.clear();  // the USB hard disk loses G:
    SimulatedMachine machine(made);
    ASSERT_TRUE(machine.Ready());
    DiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    scanner.MountLetterlessPartitions();
    EXPECT_EQ(0u, DefinitionCount(machine));
    for (const total_partition_info& record : scanner.totalPartitions) EXPECT_EQ(None(), record.mountedLetter);
}

// Keys are accepted as HarddiskN\PartitionM or as N:M, so 0:4 names partition 4 of disk 0; any
// other shape, an empty key or a missing partition yields no letter.
TEST(TemporaryLetters, PartitionKeysOfBothFormsAndBadKeys) {
    SimulatedMachine machine(L"gpt-uefi.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner scanner(&machine.Storage());
    struct Case {
        const wchar_t* key;
        const wchar_t* letter;  // nullptr: nothing mounted
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"Harddisk0\\Partition1", L"D:", L"\\Device\\Harddisk0\\Partition1"},
        {L"0:4", L"D:", L"\\Device\\Harddisk0\\Partition4"},
        {L"", nullptr, nullptr},
        {L"0-1", nullptr, nullptr},
        {L"a:1", nullptr, nullptr},
        {L"0:", nullptr, nullptr},
        {L":1", nullptr, nullptr},
        {L"0:1:2", nullptr, nullptr},
        {L"Harddisk0/Partition1", nullptr, nullptr},
        {L"Harddisk0\\Partition2", L"D:", L"\\Device\\Harddisk0\\Partition2"},  // no file system: a RAW volume
        {L"Harddisk9\\Partition9", nullptr, nullptr},  // no such partition
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << testing::PrintToString(std::wstring(c.key)));
        // Each case that succeeds gets D: because the case before it unmounted its letter before
        // the next mount.
        std::wstring letter = scanner.MountPartition(c.key);
        if (c.letter == nullptr) {
            EXPECT_EQ(None(), letter);
            EXPECT_EQ(0u, DefinitionCount(machine));  // a dead definition is taken away again
            continue;
        }
        EXPECT_EQ(c.letter, letter);
        auto definitions = machine->GetMachine().definitions;
        ASSERT_EQ(1u, definitions.size());
        EXPECT_EQ(c.target, definitions[0].target);
        // UnmountPartition needs both the key and the letter to match: a wrong letter, the none
        // value or another partition's key returns false and leaves the one definition in place.
        EXPECT_FALSE(scanner.UnmountPartition(c.key, L"E:"));
        EXPECT_FALSE(scanner.UnmountPartition(c.key, None()));
        EXPECT_FALSE(scanner.UnmountPartition(L"Harddisk0\\Partition3", letter));
        EXPECT_TRUE(scanner.UnmountPartition(c.key, letter));
        EXPECT_EQ(0u, DefinitionCount(machine));
    }
}

}  // namespace
