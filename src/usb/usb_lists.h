// What the USB maker's two lists show, without a window: which sticks the
// stick list offers and the text of each line; which of the four system
// lists a catalogue system goes to, whether it is shown there, and where
// the category tabs stand.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "online/online_file_info.h"
#include "usb/usb_disk_scanner.h"

// The device paths the stick list offers, in the scanner's order: every USB
// disk with a medium (a card reader without a card has size 0 and is never
// offered) that is removable, or any such disk when USB hard disks are
// shown too.
std::vector<std::wstring> StickListPaths(const UsbDiskScanner& scanner, bool showFixedUsbDisks);

// The visible text of a stick line: its letters, disk number, model and
// size. Empty when no disk of the scanner has that path any more.
std::wstring StickLineText(const UsbDiskScanner& scanner, const std::wstring& devicePath);

// The list (1..4) a system goes to by its flag byte: 0x10 list 1, else
// 0x08 list 2, else 0x04 list 3, else 0x02 list 4; 0 when none.
int SystemListOfFlags(uint8_t flags);
// A listed system is shown only when its flag byte has 0x80.
inline bool SystemShownByFlags(uint8_t flags) { return (flags & 0x80) != 0; }

// One category tab: which list it opens and where it stands.
struct CategoryTab {
    int list = 0;      // 1..4
    bool placed = false;
    bool checked = false;
    int top = 0;       // y of a placed tab; its x is 20, its size 120 x 20
};

struct CategoryLayout {
    CategoryTab tabs[4];     // indexed by list - 1
    int firstList = 1;       // the list shown first
    int placedCount = 0;
};

// The tabs for the category order text ('z', 'g', 'p', 'm' name lists 1..4)
// and the flag text ('1' shows the category at that position). Texts that
// are not four characters long place nothing.
CategoryLayout LayoutCategoryTabs(const std::wstring& order, const std::wstring& show);

// The systems of the catalogue's list for the stick: for each list 1..4,
// the indexes of the records offered for sticks (usbOffer 1) in catalogue
// order.
struct SystemListsContent {
    std::vector<int> lists[4];
};
SystemListsContent DistributeSystems(const std::vector<COnlinefileinfo>& systems);
