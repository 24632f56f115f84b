// The choice of the image folder: system disk first, then any internal
// disk, then the system drive; searched from the last partition backwards.
#include "disk/disk_scanner.h"
#include "machine_fixture.h"

#include <gtest/gtest.h>

namespace {

const wchar_t kFolder[] = L"VevoreImages";

struct Choice {
    std::wstring folder;
    int stage = -1;
};

Choice Choose(DiskScanner& scanner, double minimumMiB, const std::wstring& systemDrive = L"C:",
              const std::wstring& name = kFolder) {
    Choice choice;
    choice.folder = scanner.FindImageFolder(name, scanner.PartitionIndexOfLetter(systemDrive), minimumMiB, systemDrive,
                                            choice.stage);
    return choice;
}

// A folder on Wine's own C: drive, removed after the test.
class SystemDriveFolder {
public:
    SystemDriveFolder() : name_(L"vevore-image-test-" + std::to_wstring(GetCurrentProcessId())) {}
    ~SystemDriveFolder() { RemoveDirectoryW((L"C:\\" + name_).c_str()); }
    const std::wstring& Name() const { return name_; }

private:
    std::wstring name_;
};

TEST(ImageFolder, StageOneOnTheSystemDiskThenAnyDiskThenTheSystemDrive) {
    ScannedMachine machine(L"two-disks.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;

    Choice first = Choose(scanner, 8192.0);  // D: (disk 0) has 20 GiB free
    EXPECT_EQ(L"D:\\VevoreImages", first.folder);
    EXPECT_EQ(1, first.stage);
    EXPECT_TRUE(IsFolder(L"D:\\VevoreImages"));

    Choice second = Choose(scanner, 25000.0);  // D: too small; E: on disk 1 is NTFS
    EXPECT_EQ(L"E:\\VevoreImages", second.folder);
    EXPECT_EQ(2, second.stage);
    EXPECT_TRUE(IsFolder(L"E:\\VevoreImages"));

    machine.Edit([](platform::sim::Machine& m) { m.disks[0].partitions[1].fileSystem = L"exFAT"; });
    scanner.Refresh();
    SystemDriveFolder onC;
    Choice third = Choose(scanner, 25000.0, L"C:", onC.Name());
    EXPECT_EQ(L"C:\\" + onC.Name(), third.folder);
    EXPECT_EQ(3, third.stage);
    EXPECT_TRUE(IsFolder(third.folder));
}

// Windows may report its folder as "c:\windows": the system partition is
// found all the same, and the choice does not change.
TEST(ImageFolder, TheSystemDriveLetterMatchesWithoutCase) {
    ScannedMachine machine(L"two-disks.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    int system = scanner.PartitionIndexOfLetter(L"C:");
    ASSERT_GE(system, 0);
    for (const wchar_t* letter : {L"c:", L"c:\\windows", L"C:\\Windows"})
        EXPECT_EQ(system, scanner.PartitionIndexOfLetter(letter)) << letter;
    for (const wchar_t* letter : {L"Q:", L"", L"c", L"\\\\?\\C:"})
        EXPECT_EQ(-1, scanner.PartitionIndexOfLetter(letter)) << letter;
    Choice lower = Choose(scanner, 8192.0, L"c:");
    EXPECT_EQ(L"D:\\VevoreImages", lower.folder);
    EXPECT_EQ(1, lower.stage);
}

TEST(ImageFolder, LaterPartitionOnTheSystemDiskWins) {
    platform::sim::Machine made = LoadFixture(L"mbr-basic.machine");
    platform::sim::MachinePartition extra = made.disks[0].partitions[1];
    extra.number = 3;
    extra.letter = L"E:";
    extra.offset += extra.length;
    extra.folder.clear();
    made.disks[0].partitions.push_back(extra);
    SimulatedMachine machine(made);
    ASSERT_TRUE(machine.Ready());
    DiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    Choice choice = Choose(scanner, 8192.0);
    EXPECT_EQ(L"E:\\VevoreImages", choice.folder);
    EXPECT_EQ(1, choice.stage);
    EXPECT_FALSE(IsFolder(L"D:\\VevoreImages"));
}

TEST(ImageFolder, CandidateWhoseFolderCannotBeMadeIsPassedOver) {
    SimulatedMachine machine(L"two-disks.machine");
    ASSERT_TRUE(machine.Ready());
    TestFolder::Write(L"D:\\VevoreImages", "a file where the folder should go");
    DiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    Choice choice = Choose(scanner, 8192.0);
    EXPECT_EQ(L"E:\\VevoreImages", choice.folder);
    EXPECT_EQ(2, choice.stage);
    EXPECT_EQ("a file where the folder should go", TestFolder::Read(L"D:\\VevoreImages"));
}

TEST(ImageFolder, TemporaryLettersAndUsbVolumesAreNeverChosen) {
    ScannedMachine gpt(L"gpt-uefi.machine");
    ASSERT_TRUE(gpt.Ready());
    DiskScanner& scanner = gpt.scanner;
    scanner.MountLetterlessPartitions();  // the NTFS recovery partition gets E:
    ASSERT_EQ(L"E:", scanner.totalPartitions[3].mountedLetter);
    SystemDriveFolder onC;
    Choice choice = Choose(scanner, 100.0, L"C:", onC.Name());
    EXPECT_EQ(3, choice.stage);
    EXPECT_FALSE(IsFolder(L"E:\\" + onC.Name()));
    scanner.UnmountTemporaryLetters();

    SimulatedMachine usb(L"usb.machine");  // the stick's E: is NTFS with room
    ASSERT_TRUE(usb.Ready());
    DiskScanner usbScanner(&usb.Storage());
    usbScanner.Refresh();
    SystemDriveFolder onC2;
    Choice usbChoice = Choose(usbScanner, 8192.0, L"C:", onC2.Name());
    EXPECT_EQ(3, usbChoice.stage);
    EXPECT_FALSE(IsFolder(L"E:\\" + onC2.Name()));
}

TEST(ImageFolder, NoSystemPartitionAndNoSystemDrive) {
    ScannedMachine machine(L"two-disks.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner& scanner = machine.scanner;
    int stage = -1;
    // Without a system partition stage 1 has nothing to compare with; stage 2
    // still looks at every disk (C: included, being no longer excluded).
    std::wstring folder = scanner.FindImageFolder(kFolder, -1, 8192.0, L"C:", stage);
    EXPECT_EQ(L"E:\\VevoreImages", folder);
    EXPECT_EQ(2, stage);
    folder = scanner.FindImageFolder(kFolder, scanner.PartitionIndexOfLetter(L"C:"), 1e9, L"", stage);
    EXPECT_EQ(None(), folder);
    EXPECT_EQ(0, stage);
}

}  // namespace
