// What the USB maker's two lists show, on the USB fixture machine and a few
// catalogue records: which sticks are offered with and without the USB
// hard disks, the text of a line, which list a system goes to and whether
// it is shown, and where the category tabs stand.
#include "machine_fixture.h"
#include "usb/usb_lists.h"

#include <gtest/gtest.h>

namespace {

TEST(UsbLists, SticksWithAndWithoutUsbHardDisks) {
    SimulatedMachine machine(L"usb.machine");
    ASSERT_TRUE(machine.Ready());
    UsbDiskScanner scanner(&machine.Storage());
    scanner.Refresh();
    // The card reader without a card (disk 3, size 0) is never offered; the
    // WD hard disk (disk 1) only with the box; the scanner's order holds.
    std::vector<std::wstring> removable = StickListPaths(scanner, false);
    ASSERT_EQ(1u, removable.size());
    EXPECT_EQ(2, scanner.FindDiskNumber(removable[0]));
    std::vector<std::wstring> all = StickListPaths(scanner, true);
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ(1, scanner.FindDiskNumber(all[0]));
    EXPECT_EQ(2, scanner.FindDiskNumber(all[1]));

    const std::wstring line = StickLineText(scanner, removable[0]);
    EXPECT_EQ(0u, line.find(L"E:F:")) << line;
    EXPECT_NE(std::wstring::npos, line.find(L"磁盘2")) << line;
    EXPECT_NE(std::wstring::npos, line.find(L"SanDisk Cruzer Blade")) << line;
    EXPECT_NE(std::wstring::npos, line.find(UsbDiskScanner::FormatByteSize(scanner.disks[1].sizeBytes))) << line;
    EXPECT_EQ(L"", StickLineText(scanner, L"\\\\?\\usbstor#gone"));
}

TEST(UsbLists, FlagBitsChooseTheListAndTheShownMark) {
    struct Case {
        uint8_t flags;
        int list;
        bool shown;
    } cases[] = {
        {0x90, 1, true}, {0x10, 1, false}, {0x98, 1, true}, {0x88, 2, true},
        {0x84, 3, true}, {0x82, 4, true},  {0x80, 0, true}, {0x01, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(c.list, SystemListOfFlags(c.flags));
        EXPECT_EQ(c.shown, SystemShownByFlags(c.flags));
    }
    std::vector<COnlinefileinfo> systems(4);
    systems[0].usbOffer = 1;
    systems[0].categoryFlags = 0x90;
    systems[1].usbOffer = 0;  // not offered for sticks
    systems[1].categoryFlags = 0x90;
    systems[2].usbOffer = 1;
    systems[2].categoryFlags = 0x82;
    systems[3].usbOffer = 1;
    systems[3].categoryFlags = 0x10;  // listed, not shown: the list keeps it
    const SystemListsContent content = DistributeSystems(systems);
    EXPECT_EQ((std::vector<int>{0, 3}), content.lists[0]);
    EXPECT_TRUE(content.lists[1].empty());
    EXPECT_TRUE(content.lists[2].empty());
    EXPECT_EQ((std::vector<int>{2}), content.lists[3]);
}

TEST(UsbLists, CategoryTabPositions) {
    // '1' at positions 0 and 2 places two tabs, at 100 and 150, the first
    // checked; the order text decides which lists they open.
    CategoryLayout layout = LayoutCategoryTabs(L"zgpm", L"1010");
    EXPECT_EQ(2, layout.placedCount);
    EXPECT_TRUE(layout.tabs[0].placed);
    EXPECT_EQ(100, layout.tabs[0].top);
    EXPECT_TRUE(layout.tabs[0].checked);
    EXPECT_FALSE(layout.tabs[1].placed);
    EXPECT_TRUE(layout.tabs[2].placed);
    EXPECT_EQ(150, layout.tabs[2].top);
    EXPECT_FALSE(layout.tabs[2].checked);
    EXPECT_EQ(1, layout.firstList);

    layout = LayoutCategoryTabs(L"mpgz", L"0110");
    EXPECT_EQ(3, layout.firstList);  // 'p' is placed first
    EXPECT_EQ(100, layout.tabs[2].top);
    EXPECT_EQ(150, layout.tabs[1].top);
    EXPECT_FALSE(layout.tabs[3].placed);

    EXPECT_EQ(0, LayoutCategoryTabs(L"zgp", L"111").placedCount);  // not four characters
}

}  // namespace
