// The USB maker's disk and letter tables.
#include "machine_fixture.h"
#include "usb/usb_disk_scanner.h"

#include <gtest/gtest.h>

namespace {

// The device interface path of disk 2, the stick. It is both the expected devicePath and the key
// for the lookups by path.
const wchar_t kStick[] =
    L"\\\\?\\usbstor#disk&ven_sandisk&prod_cruzer_blade&rev_1.00#4c530001230714116293&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";

TEST(UsbDiskScanner, StickHardDiskAndEmptyCardReader) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    UsbDiskScanner scanner(&machine.Storage());
    scanner.Refresh();

    // Only the three USB disks are listed, in order of disk number.
    ASSERT_EQ(3u, scanner.disks.size());  // the SATA disk is not one of them
    struct Want {
        int number;
        const wchar_t* model;
        int removable;
        ULONGLONG size;
    };
    // Each size is cylinders × 255 × 63 × 512 bytes. The card reader without a card has size 0.
    // The models keep their trailing spaces.
    const Want want[] = {
        {1, L"WD      Elements 25A2   ", 0, 121601ull * 255 * 63 * 512},
        {2, L"SanDisk Cruzer Blade    ", 1, 1946ull * 255 * 63 * 512},
        {3, L"Generic-SD/MMC          ", 1, 0},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].number, scanner.disks[i].diskNumber);
        EXPECT_EQ(want[i].model, scanner.disks[i].model);
        // 7 is BusTypeUsb in STORAGE_BUS_TYPE.
        EXPECT_EQ(7, scanner.disks[i].busType);
        EXPECT_EQ(want[i].removable, scanner.disks[i].removable);
        EXPECT_EQ(L"", scanner.disks[i].reserved);
        EXPECT_EQ(want[i].size, scanner.disks[i].sizeBytes);
    }
    EXPECT_EQ(kStick, scanner.disks[1].devicePath);

    // Fixed and removable letters of every bus; not the card reader's H:
    // (no device number) nor the DVD drive.
    const wchar_t* letters[] = {L"C:", L"E:", L"F:", L"G:"};
    ASSERT_EQ(4u, scanner.letters.size());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(letters[i], scanner.letters[i].letter);
    // letters[2] is F:, partition 2 of the stick.
    EXPECT_EQ(2, scanner.letters[2].diskNumber);
    EXPECT_EQ(2, scanner.letters[2].partitionNumber);
    EXPECT_EQ(L"Harddisk2\\Partition2", scanner.letters[2].partitionKey);

    // After Refresh no handles are left open. Disks were opened for reading only with full
    // sharing, and volumes for reading only.
    auto calls = machine->Calls();
    EXPECT_EQ(0, calls.openHandles);
    EXPECT_EQ(static_cast<DWORD>(GENERIC_READ), calls.diskAccess);
    EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), calls.diskShare);
    EXPECT_EQ(static_cast<DWORD>(GENERIC_READ), calls.volumeAccess);
}

TEST(UsbDiskScanner, LetterLookups) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    UsbDiskScanner scanner(&machine.Storage());
    scanner.Refresh();

    EXPECT_EQ(2, scanner.FindDiskNumber(kStick));
    // GetLettersOfDisk appends to text rather than replacing it, so the "[" prefix stays.
    std::wstring text = L"[";
    EXPECT_TRUE(scanner.GetLettersOfDisk(kStick, text));
    EXPECT_EQ(L"[E:F:", text);
    int count = -1;
    std::wstring last;
    scanner.GetLastLetterOfDisk(2, count, last);
    EXPECT_EQ(2, count);
    EXPECT_EQ(L"F:", last);
    std::wstring first;
    EXPECT_TRUE(scanner.GetFirstLetterOfDisk(2, first));
    EXPECT_EQ(L"E:", first);
    // A disk without letters still returns true, and first comes back as None().
    EXPECT_TRUE(scanner.GetFirstLetterOfDisk(3, first));
    EXPECT_EQ(None(), first);
    scanner.GetLastLetterOfDisk(3, count, last);
    EXPECT_EQ(0, count);
    EXPECT_EQ(None(), last);

    std::wstring found;
    EXPECT_TRUE(scanner.FindLetterByKey(L"Harddisk1\\Partition1", found, true));
    EXPECT_EQ(L"G:", found);
    // The stick has no third partition. found is reset to None() on failure.
    EXPECT_FALSE(scanner.FindLetterByKey(L"Harddisk2\\Partition3", found, false));
    EXPECT_EQ(None(), found);

    // True only for a listed, non-removable disk.
    EXPECT_TRUE(scanner.IsFixedUsbDisk(1));   // the USB hard disk
    EXPECT_FALSE(scanner.IsFixedUsbDisk(2));  // the stick
    EXPECT_FALSE(scanner.IsFixedUsbDisk(0));  // SATA: not in the array
}

TEST(UsbDiskScanner, LetterLookupsRescanWhereTheyShould) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    UsbDiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    // The stick is repartitioned: one volume, now called K:.
    machine.Edit([](platform::sim::Machine& m) {
        // Assumes the stick is at index 1 of the description's disk list.
        m.disks[1].partitions.resize(1);
        m.disks[1].partitions[0].letter = L"K:";
    });
    std::wstring text;
    scanner.GetLettersOfDisk(kStick, text);
    // Uses the table from the first Refresh, so the old letters still show.
    EXPECT_EQ(L"E:F:", text);  // no rescan
    std::wstring found;
    // Without a rescan, the stale table cannot give K:.
    EXPECT_FALSE(scanner.FindLetterByKey(L"Harddisk2\\Partition1", found, false) && found == L"K:");
    // With true, the lookup rescans and sees the edit.
    EXPECT_TRUE(scanner.FindLetterByKey(L"Harddisk2\\Partition1", found, true));
    EXPECT_EQ(L"K:", found);
    int count = 0;
    std::wstring last;
    // Reports the table as it stands after that rescan: one letter, K:.
    scanner.GetLastLetterOfDisk(2, count, last);
    EXPECT_EQ(1, count);
    EXPECT_EQ(L"K:", last);
}

TEST(UsbDiskScanner, NoUsbDiskAttached) {
    SimulatedMachine machine(L"mbr-basic.machine");
    ASSERT_TRUE(machine.Ready());
    UsbDiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    EXPECT_TRUE(scanner.disks.empty());
    // The letter table still lists the SATA disk's volumes even with no USB disk attached.
    EXPECT_EQ(2u, scanner.letters.size());  // the SATA disk's volumes are still there
    EXPECT_EQ(-1, scanner.FindDiskNumber(kStick));
    std::wstring text = L"untouched";
    // On failure the text is left as it was.
    EXPECT_FALSE(scanner.GetLettersOfDisk(kStick, text));
    EXPECT_EQ(L"untouched", text);
}

// Builds a removable USB disk with the product name in its interface path and a geometry of 1000 ×
// 255 × 63.
platform::sim::MachineDisk UsbDisk(DWORD number, const char* product) {
    platform::sim::MachineDisk disk;
    disk.interfacePath = L"\\\\?\\usbstor#disk&ven_test&prod_" + std::to_wstring(number) + L"#" +
                         std::wstring(product, product + strlen(product));
    disk.number = number;
    disk.busType = 7;
    disk.removable = true;
    disk.hasProduct = true;
    disk.product = product;
    disk.cylinders = 1000;
    disk.tracksPerCylinder = 255;
    disk.sectorsPerTrack = 63;
    return disk;
}

TEST(UsbDiskScanner, First64InterfacesSameNumbersAndUnnumberedDisks) {
    platform::sim::Machine many;
    // 70 disks numbered 100 down to 31. Only the first 64 interfaces are taken, 100 down to 37,
    // and the list comes out sorted by number.
    for (DWORD i = 0; i < 70; ++i) many.disks.push_back(UsbDisk(100 - i, "many"));
    platform::SimulatedStorage storage;
    storage.SetMachine(many);
    UsbDiskScanner scanner(&storage);
    scanner.Refresh();
    EXPECT_EQ(64, scanner.interfaceCount);
    ASSERT_EQ(64u, scanner.disks.size());
    EXPECT_EQ(37, scanner.disks.front().diskNumber);
    EXPECT_EQ(100, scanner.disks.back().diskNumber);

    platform::sim::Machine odd;
    odd.disks.push_back(UsbDisk(4, "first"));
    odd.disks.push_back(UsbDisk(3, "unnumbered"));
    // A disk whose number cannot be read is dropped, and so is one whose properties fail. The two
    // disks with number 4 are both kept, in interface order.
    odd.disks.back().failures = platform::sim::kFailNumber;
    odd.disks.push_back(UsbDisk(4, "second"));
    odd.disks.push_back(UsbDisk(2, "nodescriptor"));
    odd.disks.back().failures = platform::sim::kFailProperty;
    storage.SetMachine(odd);
    scanner.Refresh();
    ASSERT_EQ(2u, scanner.disks.size());
    EXPECT_EQ(L"first", scanner.disks[0].model);
    EXPECT_EQ(L"second", scanner.disks[1].model);
}

TEST(UsbDiskScanner, FormatByteSizeInDecimalUnits) {
    struct Case {
        ULONGLONG bytes;
        const wchar_t* text;
    };
    // 999999 bytes shows as 1 MB rather than 1000 KB. 16,008,609,792 bytes rounds up to 17 GB.
    // 2,999,999,999,999 and 5.5e15 round down to 2 TB and 5 PB. ~0 is 18,446,744,073,709,551,615
    // bytes, shown as 18 EB.
    const Case cases[] = {
        {0, L"0 bytes"},
        {500, L"500 bytes"},
        {999, L"999 bytes"},
        {1000, L"1 KB"},
        {1001, L"2 KB"},  // rounded up to the unit of GB
        {999999, L"1 MB"},
        {16008609792ull, L"17 GB"},
        {1000204886016ull, L"1 TB"},  // rounded down from TB on
        {2999999999999ull, L"2 TB"},
        {5500000000000000ull, L"5 PB"},
        {~0ull, L"18 EB"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, UsbDiskScanner::FormatByteSize(c.bytes)) << c.bytes;
}

}  // namespace
