// The FAT image builder's names, its plan and the structures it writes.
#include "core/fat_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using core::fat::ImageBuilder;

// A short name must be upper case, with at most 8 characters, one dot and an extension of at most
// 3.
TEST(FatImage, ShortNamesAndLongNames) {
    EXPECT_TRUE(core::fat::IsShortName(L"BOOTMGR"));
    EXPECT_TRUE(core::fat::IsShortName(L"BCD.LOG"));
    EXPECT_FALSE(core::fat::IsShortName(L"bootmgr"));  // lower case needs a long name
    EXPECT_FALSE(core::fat::IsShortName(L"bootx64.efi"));
    EXPECT_FALSE(core::fat::IsShortName(L"A.B.C"));
    EXPECT_FALSE(core::fat::IsShortName(L"TOOLONGNAME"));
    struct Case {
        std::wstring name;
        std::vector<std::string> taken;
        std::string shortName;
    };
    // The result is always 11 characters: 8 of name and 3 of extension, padded with spaces. Spaces
    // and dots are dropped, other characters become '_', and only the last extension is kept. "~N"
    // takes the first number not already taken, e.g. "BOOTX6~2EFI" when "~1" is taken.
    const std::vector<Case> cases = {
        {L"BOOTMGR", {}, "BOOTMGR    "},
        {L"bootx64.efi", {}, "BOOTX6~1EFI"},
        {L"bootx64.efi", {"BOOTX6~1EFI"}, "BOOTX6~2EFI"},
        {L"pe x64.wim", {}, "PEX64~1 WIM"},
        {L"工具.iso", {}, "__~1    ISO"},
        {L".hidden", {}, "HIDDEN~1   "},
        {L"archive.tar.gz", {}, "ARCHIV~1GZ "},
    };
    for (const Case& c : cases) EXPECT_EQ(c.shortName, core::fat::ShortName(c.name, c.taken));
}

TEST(FatImage, RefusesWhatFatCannotHold) {
    ImageBuilder image;
    // A parent must exist before its children, and names compare without case, so "efi" finds
    // "EFI".
    EXPECT_TRUE(image.AddFolder({L"EFI"}));
    EXPECT_TRUE(image.AddFolder({L"efi", L"Boot"}));  // names compare without case
    EXPECT_TRUE(image.AddFile({L"EFI", L"Boot", L"bootx64.efi"}, 1000));
    EXPECT_FALSE(image.AddFile({L"EFI", L"BOOT", L"BOOTX64.EFI"}, 1));  // given twice
    EXPECT_FALSE(image.AddFile({L"missing", L"x"}, 1));
    EXPECT_FALSE(image.AddFile({L"EFI", L"Boot", L"bootx64.efi", L"x"}, 1));  // below a file
    // Refused names include empty ones, those with ':', '*', '\\' or control characters, those
    // ending in a dot or space, and ".".
    for (const wchar_t* bad : {L"", L"a:b", L"a*", L"end.", L"end ", L".", L"a\\b", L"\x01"})
        EXPECT_FALSE(image.AddFile({bad}, 1)) << "name " << testing::PrintToString(std::wstring(bad));
    // A file of 2^32 bytes is refused, since FAT records a file size in 32 bits.
    EXPECT_FALSE(image.AddFile({L"huge"}, 1ull << 32));
    std::wstring error;
    // The volume label must be non-empty, ASCII and at most 11 characters.
    EXPECT_FALSE(image.Plan(0, L"", 1, error));
    EXPECT_FALSE(image.Plan(0, L"TWELVE CHARS", 1, error));
    EXPECT_FALSE(image.Plan(0, L"启动盘", 1, error));
    EXPECT_FALSE(image.Plan(20ull << 20, L"SMALL", 1, error));  // below FAT32's least cluster count
    // A size of 0 lets Plan choose the smallest volume, as the next line checks.
    EXPECT_TRUE(image.Plan(0, L"Vevore", 1, error)) << std::string(error.begin(), error.end());
    EXPECT_EQ(core::fat::kPartitionOffset + core::fat::kMinimumVolume, image.ImageBytes());
}

// Builds an image in memory and reads back the structures a FAT reader uses.
TEST(FatImage, WritesBootRecordsTablesAndFiles) {
    ImageBuilder image;
    ASSERT_TRUE(image.AddFolder({L"boot"}));
    ASSERT_TRUE(image.AddFile({L"boot", L"启动.wim"}, 5000));
    ASSERT_TRUE(image.AddFile({L"README.TXT"}, 0));
    std::wstring error;
    ASSERT_TRUE(image.Plan(64ull << 20, L"VEVORE", 0x12345678, error));
    std::map<uint64_t, std::vector<uint8_t>> written;
    uint64_t last = 0;
    bool ordered = true;
    // Every write must come at or after the end of the one before and be whole 512-byte sectors.
    // Each write is stored by its start offset, so the lookups below need a write starting at
    // exactly that offset.
    auto sink = [&](uint64_t offset, const uint8_t* data, size_t size) {
        ordered = ordered && offset >= last && size % 512 == 0;
        last = offset + size;
        written[offset].assign(data, data + size);
        return true;
    };
    auto read = [](size_t file, uint64_t offset, uint8_t* data, size_t size) {
        // File bytes are made from the file's index and offset, so byte 4999 of file 0 reads as
        // uint8_t(4999), i.e. 135.
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(file * 31 + offset + i);
        return true;
    };
    // The 440 bytes of boot code fill the MBR up to the disk signature, so byte 439 must still be
    // 0xAB.
    std::vector<uint8_t> mbr(440, 0xAB);
    ASSERT_TRUE(image.Write(mbr, core::fat::BootManagerLoaderCode(), sink, read));
    EXPECT_TRUE(ordered);
    EXPECT_LE(last, image.ImageBytes());

    const std::vector<uint8_t>& first = written.at(0);
    EXPECT_EQ(0xAB, first[439]);
    // The first partition entry starts at 446. Its boot flag is byte 0, and its type, 4 bytes in,
    // is at 450.
    EXPECT_EQ(0x80, first[446]);  // active
    EXPECT_EQ(0x0C, first[450]);  // FAT32 (LBA)
    EXPECT_EQ(0x55, first[510]);
    const std::vector<uint8_t>& reserved = written.at(core::fat::kPartitionOffset);
    // In the FAT32 boot sector the type string sits at 82 and the volume label at 71. The copy at
    // sector 6 must match the first sector.
    EXPECT_EQ(0, std::memcmp(reserved.data() + 82, "FAT32   ", 8));
    EXPECT_EQ(0, std::memcmp(reserved.data() + 71, "VEVORE     ", 11));
    EXPECT_EQ(0, std::memcmp(reserved.data(), reserved.data() + 6 * 512, 512));  // backup boot sector
    EXPECT_EQ(0xFA, reserved[90]);  // the marker code
    // Sectors per cluster is the byte at 13, and the sectors in each FAT are the 32-bit value at
    // 36.
    uint32_t sectorsPerCluster = reserved[13], fatSectors = 0;
    std::memcpy(&fatSectors, reserved.data() + 36, 4);
    // The first FAT follows the 32 reserved sectors and is written as one block.
    const std::vector<uint8_t>& fat = written.at(core::fat::kPartitionOffset + 32 * 512);
    ASSERT_EQ(fatSectors * 512u, fat.size());
    EXPECT_EQ(written.at(core::fat::kPartitionOffset + (32 + fatSectors) * 512ull), fat);  // two equal FATs
    // Root at cluster 2: label, then "boot" (long name), then README.TXT.
    uint64_t data = core::fat::kPartitionOffset + (32 + 2ull * fatSectors) * 512;
    const std::vector<uint8_t>& root = written.at(data);
    // Attribute 0x08 marks the volume label entry.
    EXPECT_EQ(0x08, root[11]);
    // 0x41 is sequence 1 with the last-entry bit set: "boot" needs a single long-name entry,
    // followed by its short entry.
    EXPECT_EQ(0x41, root[32]);  // the one long-name entry of "boot"
    EXPECT_EQ(0x0F, root[32 + 11]);
    EXPECT_EQ(0, std::memcmp(root.data() + 64, "BOOT~1     ", 11));
    EXPECT_EQ(0, std::memcmp(root.data() + 96, "README  TXT", 11));
    // Only the low 16 bits of the first cluster, at 26, are read; that is enough for clusters in
    // this small image.
    uint32_t bootCluster = root[64 + 26] | root[64 + 27] << 8;
    // 0x0FFFFFFF ends the chain: the folder fits in a single cluster.
    EXPECT_EQ(0x0FFFFFFFu, fat[4 * bootCluster] | fat[4 * bootCluster + 1] << 8 | fat[4 * bootCluster + 2] << 16 |
                               static_cast<uint32_t>(fat[4 * bootCluster + 3]) << 24);
    uint64_t cluster = sectorsPerCluster * 512ull;
    // Cluster N starts at data + (N - 2) * cluster bytes.
    const std::vector<uint8_t>& folder = written.at(data + (bootCluster - 2) * cluster);
    EXPECT_EQ(0, std::memcmp(folder.data(), ".          ", 11));
    // In the folder, "." is at 0, ".." at 32, and the long-name entry for "启动.wim" at 64, so the
    // file's short entry starts at 96.
    uint32_t fileCluster = folder[64 + 32 + 26] | folder[64 + 32 + 27] << 8;
    uint32_t size = 0;
    std::memcpy(&size, folder.data() + 64 + 32 + 28, 4);
    EXPECT_EQ(5000u, size);
    const std::vector<uint8_t>& file = written.at(data + (fileCluster - 2) * cluster);
    // The file is number 0, the first one added, so its byte 4999 follows the pattern from the
    // read callback.
    EXPECT_EQ(static_cast<uint8_t>(0 * 31 + 4999), file[4999]);
    // The file's last cluster is padded out with zeros, so byte 5000 is in the write and is 0.
    EXPECT_EQ(0, file[5000]);  // the rest of the cluster is zero
}

}  // namespace
