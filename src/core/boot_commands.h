// The argument lists given to the boot configuration tool to register the
// pre-boot image as a RAM-disk boot entry, to register the permanent copy on
// the system partition, and to remove that copy's entry again, in the order
// they must run. Pure: the texts come in from the caller's literal table.
#pragma once
#include <string>
#include <vector>

namespace core {

enum class BootStyle { kMbr = 0, kGpt = 1 };

// Every fixed piece of the tool's command lines.
struct BootCommandTexts {
    std::wstring storeOpen;        // before the store path
    std::wstring deleteObject;     // after the store path
    std::wstring createObject;
    std::wstring setElement;
    std::wstring sdiDevice;        // then the drive of the RAM-disk files
    std::wstring sdiPath;          // then the folder and the support file name
    std::wstring device;           // then drive, ramdiskClose, folder\image, optionsJoin, options id
    std::wstring osDevice;
    std::wstring ramdiskClose;
    std::wstring optionsJoin;
    std::wstring loaderPathGpt;
    std::wstring loaderPathMbr;
    std::wstring settings[4];      // systemroot, hal detection, pre-boot flag, console
    std::wstring displayOrder;
    std::wstring addLast;
    std::wstring timeout;
    std::wstring bootSequence;
    std::wstring separator;
    std::wstring describeOpen;     // then the title
    // A store of its own (a stick image): its creation, its boot manager on
    // the device it was started from, the RAM-disk files on that device
    // too, and the entry started without asking.
    std::wstring createStoreOpen;  // then the store path
    std::wstring createStoreClose;
    std::wstring bootManagerCreate;
    std::wstring bootManagerDevice;
    std::wstring sdiBootDevice;
    std::wstring bootDevice;       // in place of the drive in the RAM-disk path
    std::wstring defaultEntry;     // then the entry
    std::wstring optionsDescribeClose;
    std::wstring entryDescribeClose;
};

// One entry to register: where its store is, which identifiers it uses, and
// where the RAM disk finds the image and the support file.
struct BootEntryRequest {
    BootStyle style = BootStyle::kMbr;
    bool iniBootMenu = false;   // MBR stores of INI-menu systems are not backed up
    std::wstring store;         // letter + store path
    std::wstring entryId;
    std::wstring optionsId;
    std::wstring title;
    std::wstring drive;         // "D:"
    bool onBootDevice = false;  // the files are on the device the boot manager came from (no drive)
    std::wstring folder;        // without leading or trailing separators
    std::wstring imageName;
    std::wstring supportName;   // with its leading separator
    std::wstring timeoutText;
    std::wstring timeText;      // suffix of the backup made before the commands
};

enum class BootStepKind {
    kRun,        // run the tool with `text` as its arguments
    kCopyStore,  // copy the store to store + `text`, never over an existing file
};

struct BootStep {
    BootStepKind kind = BootStepKind::kRun;
    std::wstring text;
    // The entry-creation command: when it does not exit with 0, nothing
    // after it runs for this store.
    bool gate = false;
};

using BootPlan = std::vector<BootStep>;

// True for a name the tool reads as one value and nothing more: ASCII
// letters, digits, '-', '_', '.' and letters outside ASCII, not empty and not
// dots alone. A blank would split the value into two arguments, a comma ends
// the RAM-disk path, braces name an object, quotes and brackets change how
// the rest is read.
bool IsStoreSafeName(const std::wstring& name);
// True when every name of the request that goes into a command unquoted
// (each folder part and the image name) is store-safe. The builders below
// give an empty plan for any other request.
bool IsStoreSafeRequest(const BootEntryRequest& request, const std::wstring& separator);

// The one-time entry: backup copy, creation, settings, menu, timeout, the
// copy of the finished store (`doneSuffix`), and the next start.
BootPlan BuildImageEntryPlan(const BootCommandTexts& texts, const BootEntryRequest& request,
                             const std::wstring& doneSuffix);
// The entry of the copy on the system partition. The timeout is set only
// with the reused identifiers (the permanent entry); the next start is
// named only when keepNextBoot is clear.
BootPlan BuildSystemCopyPlan(const BootCommandTexts& texts, const BootEntryRequest& request, bool keepNextBoot,
                             bool reuseIdentifiers);
// A new store beside the files it boots (an image that gets its letter only
// where it is used): the store's creation, which nothing after runs
// without, its boot manager, the entry on the boot device, the time-out and
// the entry as the default.
BootPlan BuildNewStorePlan(const BootCommandTexts& texts, const BootEntryRequest& request);
// Makes the request's entry the one the boot manager starts without a
// choice (a stick's stores, whose other entry is the machine it was made on).
BootPlan BuildDefaultEntryPlan(const BootCommandTexts& texts, const BootEntryRequest& request);
// Removes the permanent entry and its options from the store.
BootPlan BuildRemovalPlan(const BootCommandTexts& texts, const std::wstring& store, const std::wstring& entryId,
                          const std::wstring& optionsId);

// The index of the gate step, or -1.
int GateIndex(const BootPlan& plan);

}  // namespace core
