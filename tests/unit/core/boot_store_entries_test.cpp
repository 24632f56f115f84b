#include "core/boot_store_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace core::bootstore;

// A device record as Windows keeps a RAM disk: the options' identifier,
// header words, a partition device (no text) and then the image's path;
// `cut` drops the path's terminator and the padding.
std::vector<uint8_t> RamdiskRecord(const std::wstring& path, bool cut = false) {
    std::vector<uint8_t> record(16 + 4 * 12, 0x00);
    record[16] = 3;  // a device type word, whatever its value
    record[20] = '\\';  // a lone backslash byte in the header is no text
    for (wchar_t unit : path) {
        record.push_back(static_cast<uint8_t>(unit & 0xFF));
        record.push_back(static_cast<uint8_t>(unit >> 8));
    }
    if (!cut) record.insert(record.end(), {0, 0, 0, 0});
    return record;
}

TEST(BootStoreEntries, TheDeviceRecordNamesItsImage) {
    std::vector<uint8_t> record = RamdiskRecord(L"\\vevore\\pe.wim");
    EXPECT_EQ(L"\\vevore\\pe.wim", PathOfDeviceRecord(record.data(), record.size()));
    record = RamdiskRecord(L"\\vevore\\pe.wim", true);
    EXPECT_EQ(L"", PathOfDeviceRecord(record.data(), record.size())) << "a text without its end";
    record = RamdiskRecord(L"");
    EXPECT_EQ(L"", PathOfDeviceRecord(record.data(), record.size())) << "a partition device";
    EXPECT_EQ(L"", PathOfDeviceRecord(nullptr, 0));
    const uint8_t odd[] = {'\\', 0, 'a', 0, 0x07, 0, 'b', 0, 0, 0};
    EXPECT_EQ(L"", PathOfDeviceRecord(odd, sizeof odd)) << "a control character ends no path";
}

TEST(BootStoreEntries, TheJournalGivesTheImagesOfItsLiveObjects) {
    const std::vector<std::wstring> journal = {
        L"boot-file stand-in store (BIOS)",
        L"/store \"E:\\Boot\\BCD\" /create {a} /d \"PE\" /application osloader",
        L"/store \"E:\\Boot\\BCD\" /set {a} device ramdisk=[E:]\\vevore\\old.wim,{o}",
        L"/store \"E:\\Boot\\BCD\" /set {a} osdevice ramdisk=[E:]\\vevore\\other.wim,{o}",
        L"/store \"E:\\Boot\\BCD\" /set {b} device ramdisk=[boot]\\vevore\\gone.wim,{o}",
        L"/store \"E:\\Boot\\BCD\" /set {c} device partition=E:",
        L"/store \"E:\\Boot\\BCD\" /delete {b}",
        L"/store \"E:\\Boot\\BCD\" /set {a} device ramdisk=[E:]\\vevore\\pe.wim,{o}",
        L"/store \"E:\\Boot\\BCD\" /set {d} device ramdisk=[boot]\\vevore\\ud.wim",
    };
    EXPECT_EQ((std::vector<std::wstring>{L"\\vevore\\pe.wim", L"\\vevore\\ud.wim"}), RamdiskImagesOfJournal(journal));
    EXPECT_TRUE(RamdiskImagesOfJournal({}).empty());
}

}  // namespace
