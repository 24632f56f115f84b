/*
 * Turns the disk scanner's arrays and the system catalogue into what the USB maker's stick list
 * and four system lists show, without touching any window. Every function only reads its inputs.
 * StickListPaths picks the device paths and StickLineText later renders one of them by searching
 * the scanner again, so a path that vanished after a Refresh yields an empty line rather than a
 * stale one.
 */
#include "usb/usb_lists.h"

#include "base/text_store.h"

#include <cwchar>

std::vector<std::wstring> StickListPaths(const UsbDiskScanner& scanner, bool showFixedUsbDisks) {
    std::vector<std::wstring> paths;
    for (const usb_disk_info& disk : scanner.disks)
        if (disk.sizeBytes != 0 && (disk.removable != 0 || showFixedUsbDisks)) paths.push_back(disk.devicePath);
    return paths;
}

std::wstring StickLineText(const UsbDiskScanner& scanner, const std::wstring& devicePath) {
    for (const usb_disk_info& disk : scanner.disks) {
        if (disk.devicePath != devicePath) continue;
        std::wstring text;
        // Letters are joined in the scanner's order with no separator, as in "E:F:".
        for (const usb_driver_letter_info& letter : scanner.letters)
            if (letter.diskNumber == disk.diskNumber) text += letter.letter;
        wchar_t number[64];
        swprintf(number, 64, GetText(lit::kUsbLineDiskFormat), disk.diskNumber);
        wchar_t size[96];
        swprintf(size, 96, GetText(lit::kUsbLineSizeFormat), UsbDiskScanner::FormatByteSize(disk.sizeBytes).c_str());
        return text + number + disk.model + size;
    }
    return std::wstring();
}

int SystemListOfFlags(uint8_t flags) {
    // Bits are tested from 0x10 down, so a byte with several list bits goes to the highest: 0x14
    // gives list 1, not 3.
    if (flags & 0x10) return 1;
    if (flags & 0x08) return 2;
    if (flags & 0x04) return 3;
    if (flags & 0x02) return 4;
    return 0;
}

namespace {

int ListOfCategoryLetter(wchar_t letter) {
    switch (letter) {
    case L'z': return 1;
    case L'g': return 2;
    case L'p': return 3;
    case L'm': return 4;
    default: return 0;
    }
}

}  // namespace

CategoryLayout LayoutCategoryTabs(const std::wstring& order, const std::wstring& show) {
    CategoryLayout layout;
    // Each tab knows its list even when it is not placed, so tabs[list - 1].list == list always
    // holds.
    for (int list = 1; list <= 4; ++list) layout.tabs[list - 1].list = list;
    if (order.size() != 4 || show.size() != 4) return layout;
    for (size_t i = 0; i < 4; ++i) {
        const int list = ListOfCategoryLetter(order[i]);
        if (list == 0) continue;
        CategoryTab& tab = layout.tabs[list - 1];
        // A letter repeated in the order text is placed only once; a hidden position uses no top
        // slot.
        if (show[i] != L'1' || tab.placed) continue;
        tab.placed = true;
        // Tops follow the count of placed tabs, not the position: order "zgpm" with show "1011"
        // puts z at 100, p at 150 and m at 200, and only z is checked.
        tab.top = 100 + 50 * layout.placedCount;
        tab.checked = layout.placedCount == 0;
        if (tab.checked) layout.firstList = list;
        ++layout.placedCount;
    }
    return layout;
}

SystemListsContent DistributeSystems(const std::vector<COnlinefileinfo>& systems) {
    SystemListsContent content;
    for (size_t i = 0; i < systems.size(); ++i) {
        if (systems[i].usbOffer != 1) continue;
        const int list = SystemListOfFlags(systems[i].categoryFlags);
        // Indexes point into the whole catalogue vector, including records that are not offered.
        if (list != 0) content.lists[list - 1].push_back(static_cast<int>(i));
    }
    return content;
}
