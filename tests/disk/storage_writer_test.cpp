// The write side of the simulated storage: each call is an edit of the
// machine description that the read side (and the next program) sees.
#include "core/md5.h"
#include "machine_fixture.h"
#include "platform/simulated/machine_edits.h"
#include "platform/storage_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Device handles are opened for reading and writing with shared read and write; a handle opened
// for reading only has its writes refused with ERROR_ACCESS_DENIED.
const DWORD kRw = GENERIC_READ | GENERIC_WRITE;
const DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// One slot of an MBR table for Layout: offset and length in bytes, type is the MBR partition type
// byte, and boot becomes the slot's BootIndicator.
struct Entry {
    LONGLONG offset, length;
    BYTE type;
    bool boot;
};

// Builds the variable-length buffer for SetDriveLayout: the header up to PartitionEntry, then
// always four entries, as an MBR table has four slots. The vector is zero-filled, so slots past
// entries.size() stay empty, which the storage reports as partitions numbered 0. entries must hold
// at most four items, since the buffer has room for four only.
std::vector<BYTE> Layout(DWORD signature, const std::vector<Entry>& entries) {
    // offsetof gives the header size without the one-element PartitionEntry array the struct
    // declares, so the four entries follow it directly.
    DWORD header = offsetof(DRIVE_LAYOUT_INFORMATION_EX, PartitionEntry);
    std::vector<BYTE> bytes(header + 4 * sizeof(PARTITION_INFORMATION_EX));
    auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION_EX*>(bytes.data());
    layout->PartitionStyle = PARTITION_STYLE_MBR;
    layout->PartitionCount = 4;
    layout->Mbr.Signature = signature;
    for (size_t i = 0; i < entries.size(); ++i) {
        PARTITION_INFORMATION_EX& e = layout->PartitionEntry[i];
        e.PartitionStyle = PARTITION_STYLE_MBR;
        e.StartingOffset.QuadPart = entries[i].offset;
        e.PartitionLength.QuadPart = entries[i].length;
        e.Mbr.PartitionType = entries[i].type;
        e.Mbr.BootIndicator = entries[i].boot;
        // Asks for each given entry to be written as part of the new table; the zero-filled slots
        // keep FALSE.
        e.RewritePartition = TRUE;
    }
    return bytes;
}

// Passes the whole buffer and its byte size, so the storage sees all four slots, empty ones
// included.
bool SetLayout(platform::SimulatedStorage& storage, HANDLE disk, const std::vector<BYTE>& layout) {
    return storage.SetDriveLayout(disk, reinterpret_cast<const DRIVE_LAYOUT_INFORMATION_EX*>(layout.data()),
                                  static_cast<DWORD>(layout.size()));
}

// Returns the file system name of root, or "-" when VolumeInformation fails, as it does for a
// volume that is still RAW. The label is copied only when asked for and only on success. The
// buffer sizes are passed in characters, 64 for the label and 32 for the name.
std::wstring FileSystemOf(platform::SimulatedStorage& storage, const wchar_t* root, std::wstring* label = nullptr) {
    wchar_t name[32] = {}, text[64] = {};
    if (!storage.VolumeInformation(root, text, 64, name, 32)) return L"-";
    if (label) *label = text;
    return name;
}

// Finds a disk of the description by its number. When none matches it returns the first disk
// instead of failing, so machine.disks must not be empty.
const platform::sim::MachineDisk& DiskNumbered(const platform::sim::Machine& machine, DWORD number) {
    for (const auto& disk : machine.disks)
        if (disk.number == number) return disk;
    return machine.disks.front();
}

// Each test starts from the usb.machine fixture with PhysicalDrive2, the stick, open for reading
// and writing. A failed ASSERT in SetUp ends the test, and TearDown closes the handle only if it
// was opened.
class StickWrites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine_.Ready());
        disk_ = machine_->OpenDevice(L"\\\\.\\PhysicalDrive2", kRw, kShare);
        ASSERT_NE(INVALID_HANDLE_VALUE, disk_);
    }
    void TearDown() override {
        if (disk_ != INVALID_HANDLE_VALUE) machine_->CloseDevice(disk_);
    }
    SimulatedMachine machine_{L"usb.machine"};
    // Starts out invalid so that TearDown can tell whether SetUp got a handle.
    HANDLE disk_ = INVALID_HANDLE_VALUE;
};

TEST_F(StickWrites, EmptyDiskNewLayoutFormatAndLabel) {
    // A file on the stick's old volume; after the new layout and format it must be gone.
    std::ofstream(L"E:\\old.txt") << "old";
    // A new MBR table with this signature removes the old volumes and their letters, E: and F:.
    ASSERT_TRUE(machine_->CreateMbrDisk(disk_, 0x1234ABCD));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, machine_->DriveType(L"E:\\"));  // the old volumes are gone
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, machine_->DriveType(L"F:\\"));

    // EFI first, data over the rest: new volumes take the next free letters
    // (D: and E:), RAW until formatted.
    ASSERT_TRUE(SetLayout(machine_.Storage(), disk_,
                          Layout(0x1234ABCD, {{1 << 20, 300ll << 20, 0x0C, false}, {301ll << 20, 10000ll << 20, 0x07, true}})));
    ASSERT_TRUE(machine_->UpdateProperties(disk_));
    const auto& stick = DiskNumbered(machine_->GetMachine(), 2);
    ASSERT_EQ(4u, stick.partitions.size());  // four slots, two empty
    EXPECT_EQ(L"D:", stick.partitions[0].letter);
    EXPECT_EQ(L"E:", stick.partitions[1].letter);
    // An empty slot shows up in the description with number 0.
    EXPECT_EQ(0u, stick.partitions[2].number);
    EXPECT_EQ(0x1234ABCDu, stick.signature);
    // The new volume is not formatted yet, so VolumeInformation fails.
    EXPECT_EQ(L"-", FileSystemOf(machine_.Storage(), L"D:\\"));

    ASSERT_TRUE(machine_->FormatVolume(L"D:\\", platform::FileSystemKind::Fat32, L"EFI", true, 0));
    ASSERT_TRUE(machine_->FormatVolume(L"E:\\", platform::FileSystemKind::Ntfs, L"VEVORE", true, 4096));
    std::wstring label;
    EXPECT_EQ(L"FAT32", FileSystemOf(machine_.Storage(), L"D:\\", &label));
    EXPECT_EQ(L"EFI", label);
    EXPECT_EQ(L"NTFS", FileSystemOf(machine_.Storage(), L"E:\\"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"E:\\old.txt"));  // a fresh, empty volume
    // A label in non-ASCII characters goes through SetLabel and reads back unchanged.
    ASSERT_TRUE(machine_->SetLabel(L"E:\\", L"数据"));
    FileSystemOf(machine_.Storage(), L"E:\\", &label);
    EXPECT_EQ(L"数据", label);

    // The description on disk says the same, for the next program.
    platform::sim::Machine saved;
    std::wstring error;
    // Reads the machine file from disk rather than the copy in memory, so this checks that every
    // edit above was saved.
    ASSERT_TRUE(platform::sim::ReadMachineFile(machine_->MachineFile(), saved, error)) << ToUtf8(error);
    EXPECT_EQ(L"数据", DiskNumbered(saved, 2).partitions[1].label);
    EXPECT_EQ(L"FAT32", DiskNumbered(saved, 2).partitions[0].fileSystem);
}

// 1 MiB + 14000 MiB = 14001 MiB, where the second slot starts. The signature 0xC0FFEE is the
// fixture's own.
TEST_F(StickWrites, UnchangedEntriesKeepTheirVolumes) {
    std::ofstream(L"E:\\keep.txt") << "kept";
    // Same offsets and lengths as the fixture; only the active flag moves.
    ASSERT_TRUE(SetLayout(machine_.Storage(), disk_,
                          Layout(0xC0FFEE, {{1 << 20, 14000ll << 20, 0x07, false}, {14001ll << 20, 1200ll << 20, 0x0C, true}})));
    EXPECT_EQ(L"NTFS", FileSystemOf(machine_.Storage(), L"E:\\"));
    // The file written before the call survives, which shows the volume was kept and not
    // recreated.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"E:\\keep.txt"));
    const auto& stick = DiskNumbered(machine_->GetMachine(), 2);
    EXPECT_FALSE(stick.partitions[0].boot);
    EXPECT_TRUE(stick.partitions[1].boot);
}

TEST_F(StickWrites, BadLayoutsAndRefusedFormatsChangeNothing) {
    // The formatted description before the refused calls; comparing it at the end shows that none
    // of them changed anything.
    std::string before = platform::sim::FormatMachine(machine_->GetMachine());
    // The stick's size from its geometry: 1946 cylinders × 255 heads × 63 sectors × 512 bytes =
    // 16,006,394,880 bytes. "past the end" starts at 1 MiB, so with this length it ends 1 MiB
    // beyond the disk.
    const long long kStick = 1946ll * 255 * 63 * 512;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    // overlap: the first slot runs from 1 to 101 MiB while the second starts at 50 MiB. The third
    // case covers sector 0, where the table lives. The fourth starts at 1 MiB + 100 bytes, which
    // is not a multiple of 512.
    const Case cases[] = {
        {"overlap", {{1 << 20, 100 << 20, 0x0C, false}, {50 << 20, 100 << 20, 0x07, false}}},
        {"past the end", {{1 << 20, kStick, 0x07, false}}},
        {"over the first sector", {{0, 100 << 20, 0x07, false}}},
        {"not sector-aligned", {{(1 << 20) + 100, 100 << 20, 0x07, false}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SetLayout(machine_.Storage(), disk_, Layout(1, c.entries))) << c.what;
        // Every rejected layout sets the same error, ERROR_INVALID_PARAMETER.
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << c.what;
    }
    // Windows' format makes no FAT32 volume above 32 GB, and FAT labels
    // hold 11 characters.
    HANDLE usbDisk = machine_->OpenDevice(L"\\\\.\\PhysicalDrive1", kRw, kShare);
    // G: lies on disk 1, whose geometry of 121601 × 255 × 63 × 512 bytes is about 1 TB, far above
    // the FAT32 bound.
    EXPECT_FALSE(machine_->FormatVolume(L"G:\\", platform::FileSystemKind::Fat32, L"BIG", true, 0));
    // "TWELVE-CHARS" is 12 characters, one over the limit. The error is checked for this call
    // only.
    EXPECT_FALSE(machine_->FormatVolume(L"F:\\", platform::FileSystemKind::Fat32, L"TWELVE-CHARS", true, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_LABEL_TOO_LONG), GetLastError());
    // A disk opened for reading only is not written.
    HANDLE readOnly = machine_->OpenDevice(L"\\\\.\\PhysicalDrive2", GENERIC_READ, kShare);
    EXPECT_FALSE(machine_->CreateMbrDisk(readOnly, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    machine_->CloseDevice(readOnly);
    machine_->CloseDevice(usbDisk);
    EXPECT_EQ(before, platform::sim::FormatMachine(machine_->GetMachine()));
}

TEST_F(StickWrites, RawSectorsReadBackAndBootCodeIsMarked) {
    // Fills a 1 MiB image. i >> 9 is the sector index, so each 512-byte sector differs from the
    // others, although i * 7 alone repeats every 256 bytes.
    std::vector<BYTE> image(1 << 20);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<BYTE>(i * 7 + (i >> 9));
    ASSERT_TRUE(machine_->WriteSectors(disk_, 0, image.data(), static_cast<DWORD>(image.size())));
    // 8 GiB (8,589,934,592 bytes) lies well inside the 16,006,394,880-byte stick.
    ASSERT_TRUE(machine_->WriteSectors(disk_, 8ull << 30, image.data(), static_cast<DWORD>(image.size())));

    std::vector<BYTE> back(image.size());
    ASSERT_TRUE(machine_->ReadSectors(disk_, 8ull << 30, back.data(), static_cast<DWORD>(back.size())));
    EXPECT_EQ(core::Md5::HexOf(image.data(), image.size()), core::Md5::HexOf(back.data(), back.size()));
    // Sector 0: our boot code, the table of the layout (untouched).
    ASSERT_TRUE(machine_->ReadSectors(disk_, 0, back.data(), 512));
    // Only the first 440 bytes of sector 0, the boot code area, come from the image. The signature
    // at 440 and the table at 446 keep the layout's values.
    EXPECT_EQ(0, memcmp(image.data(), back.data(), 440));
    BYTE first[512];
    ASSERT_TRUE(machine_->ReadFirstSector(disk_, first));
    EXPECT_EQ(0, memcmp(first, back.data(), 512));
    // The signature is stored little-endian, so its lowest byte, 0xEE, comes first. The | 0u turns
    // the BYTE into an unsigned int for the comparison.
    EXPECT_EQ(0xEEu, first[440] | 0u);  // the fixture's signature 0x00C0FFEE
    // 446 is the first partition entry, and byte 4 of an entry is its type.
    EXPECT_EQ(0x07u, first[446 + 4] | 0u);
    std::string code = core::Md5::HexOf(image.data(), 440);
    // The description records the boot code as the MD5 hex of those 440 bytes. The hex digits are
    // ASCII, so a char-by-char copy gives the wide string.
    EXPECT_EQ(std::wstring(code.begin(), code.end()), DiskNumbered(machine_->GetMachine(), 2).bootCode);
    // Never-written sectors read as zeros; nothing is written past the end
    // or off a sector boundary.
    ASSERT_TRUE(machine_->ReadSectors(disk_, 4ull << 30, back.data(), 4096));
    EXPECT_EQ(std::vector<BYTE>(4096, 0), std::vector<BYTE>(back.begin(), back.begin() + 4096));
    ULONGLONG end = 1946ull * 255 * 63 * 512;
    // The write starts on the last sector but is 1024 bytes long, so it would run one sector past
    // the end.
    EXPECT_FALSE(machine_->WriteSectors(disk_, end - 512, image.data(), 1024));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SECTOR_NOT_FOUND), GetLastError());
    // An offset of 100 is not on a sector boundary.
    EXPECT_FALSE(machine_->WriteSectors(disk_, 100, image.data(), 512));
    // A length of 100 bytes is not a whole number of sectors.
    EXPECT_FALSE(machine_->ReadSectors(disk_, 0, back.data(), 100));
}

TEST_F(StickWrites, VolumesLocksExtentsAndMountPoints) {
    HANDLE volume = machine_->OpenDevice(L"\\\\.\\E:", kRw, kShare);
    ASSERT_NE(INVALID_HANDLE_VALUE, volume);
    EXPECT_TRUE(machine_->LockVolume(volume));
    EXPECT_TRUE(machine_->DismountVolume(volume));
    VOLUME_DISK_EXTENTS extents = {};
    // VOLUME_DISK_EXTENTS has room for one extent, which is enough for E:, a single partition at 1
    // MiB on disk 2.
    ASSERT_TRUE(machine_->VolumeDiskExtents(volume, &extents, sizeof(extents)));
    EXPECT_EQ(1u, extents.NumberOfDiskExtents);
    EXPECT_EQ(2u, extents.Extents[0].DiskNumber);
    EXPECT_EQ(1ll << 20, extents.Extents[0].StartingOffset.QuadPart);
    machine_->CloseDevice(volume);

    // The data volume by its name, without a letter, then under K:.
    std::wstring name;
    // Finds the volume by disk number and starting offset. 14001 MiB is where the fixture's second
    // partition starts, so the name is that of disk 2, partition 2.
    ASSERT_TRUE(platform::FindPartitionVolume(machine_.Storage(), machine_.Storage(), 2, 14001ll << 20, name));
    EXPECT_EQ(platform::SimulatedStorage::VolumeNameOf(2, 2), name);
    // Removes F:, the letter of that same volume, so that it is left with no letter.
    ASSERT_TRUE(machine_->DeleteMountPoint(L"F:\\"));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, machine_->DriveType(L"F:\\"));
    // E: is already the first partition's letter, so it cannot be mounted again.
    EXPECT_FALSE(machine_->SetMountPoint(L"E:\\", name.c_str()));  // taken
    ASSERT_TRUE(machine_->SetMountPoint(L"K:\\", name.c_str()));
    EXPECT_EQ(L"FAT32", FileSystemOf(machine_.Storage(), L"K:\\"));
    // No partition of disk 2 starts at 12345 MiB.
    EXPECT_FALSE(platform::FindPartitionVolume(machine_.Storage(), machine_.Storage(), 2, 12345ll << 20, name));

    // A volume in use cannot be locked or formatted.
    machine_.Edit([](platform::sim::Machine& m) {
        for (auto& disk : m.disks)
            if (disk.number == 2) disk.partitions[0].failures |= platform::sim::kFailVolumeLock;
    });
    volume = machine_->OpenDevice(L"\\\\.\\E:", kRw, kShare);
    EXPECT_FALSE(machine_->LockVolume(volume));
    // The format is refused with the same access error as the lock.
    EXPECT_FALSE(machine_->FormatVolume(L"E:\\", platform::FileSystemKind::Ntfs, L"", true, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    machine_->CloseDevice(volume);
}

TEST(StickWritesOldWindows, OnlyTheFirstPartitionOfRemovableMediaIsMounted) {
    platform::sim::Machine fixture = LoadFixture(L"usb.machine");
    // The flag is set on the loaded description before the machine is built from it.
    fixture.removableFirstOnly = true;
    SimulatedMachine machine(fixture);
    ASSERT_TRUE(machine.Ready());
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, machine->DriveType(L"F:\\"));  // the stick's second volume
    EXPECT_EQ(DRIVE_FIXED, machine->DriveType(L"G:\\"));        // a USB hard disk is not removable
    HANDLE disk = machine->OpenDevice(L"\\\\.\\PhysicalDrive2", kRw, kShare);
    // Two slots of 100 MiB each, at 1 MiB and at 101 MiB, again touching without overlapping.
    ASSERT_TRUE(SetLayout(machine.Storage(), disk,
                          Layout(7, {{1 << 20, 100 << 20, 0x07, true}, {101 << 20, 100 << 20, 0x0C, false}})));
    machine->CloseDevice(disk);
    const auto& stick = DiskNumbered(machine->GetMachine(), 2);
    EXPECT_EQ(L"D:", stick.partitions[0].letter);  // new entries: the next free letter
    EXPECT_EQ(L"", stick.partitions[1].letter);
    std::vector<std::wstring> names;
    ASSERT_TRUE(machine->VolumeNames(names));
    // With the flag set, the second volume gets no letter, and its name is also missing from the
    // volume list.
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), platform::SimulatedStorage::VolumeNameOf(2, 2)));
}

TEST(MachineDescription, StickAdditionsSurviveARoundTrip) {
    const char* text =
        "[machine]\nremovablefirstonly = 1\nhost32 = 1\n"
        "[disk]\npath = \\\\?\\usbstor#x\nnumber = 2\nbus = usb\nremovable = 1\ngeometry = 100 255 63 512\n"
        "style = mbr\nsignature = 0x1\nbootcode = 0123456789ABCDEF0123456789abcdef\nsectors = sectors\\disk2.bin\n"
        "[partition]\nnumber = 1\noffset = 1M\nlength = 100M\ntype = 0x0C\nletter = E:\nfs = FAT32\nfail = lock\n"
        "[area]\noffset = 200M\nsize = 500M\nunit = 8\n"
        "[areafile]\nname = \"pe x64.wim\"\nsector = 409616\ncount = 2048\nmd5 = D41D8CD98F00B204E9800998ECF8427E\n";
    platform::sim::Machine machine;
    std::wstring error;
    ASSERT_TRUE(platform::sim::ParseMachine(text, machine, error)) << ToUtf8(error);
    ASSERT_EQ(1u, machine.disks.size());
    const auto& disk = machine.disks[0];
    EXPECT_TRUE(machine.removableFirstOnly);
    EXPECT_TRUE(machine.facts.windows32);
    // The boot code and the MD5 digits are stored in lowercase, whatever case they are given in.
    EXPECT_EQ(L"0123456789abcdef0123456789abcdef", disk.bootCode);
    EXPECT_EQ(L"sectors\\disk2.bin", disk.sectorsFile);
    EXPECT_EQ(platform::sim::kFailVolumeLock, disk.partitions[0].failures);
    ASSERT_TRUE(disk.area.present);
    // Sizes may use an M suffix: 200M is 200 << 20 bytes.
    EXPECT_EQ(200ull << 20, disk.area.offset);
    EXPECT_EQ(8u, disk.area.unit);
    ASSERT_EQ(1u, disk.area.files.size());
    EXPECT_EQ(L"pe x64.wim", disk.area.files[0].name);
    EXPECT_EQ(409616u, disk.area.files[0].firstSector);
    EXPECT_EQ(L"d41d8cd98f00b204e9800998ecf8427e", disk.area.files[0].md5);

    platform::sim::Machine again;
    ASSERT_TRUE(platform::sim::ParseMachine(platform::sim::FormatMachine(machine), again, error)) << ToUtf8(error);
    // Formatting, parsing and formatting again gives the same text, so the formatted text is a
    // fixed point.
    EXPECT_EQ(platform::sim::FormatMachine(machine), platform::sim::FormatMachine(again));
    // An [areafile] section without an [area] section is rejected.
    EXPECT_FALSE(platform::sim::ParseMachine("[areafile]\nname = x\n", again, error));  // needs an [area]
    // An unknown key in [area] is rejected.
    EXPECT_FALSE(platform::sim::ParseMachine("[disk]\n[area]\nwhat = 1\n", again, error));
}

}  // namespace
