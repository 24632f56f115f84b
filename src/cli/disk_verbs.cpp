// vevore-cli verbs over the disk model and the USB disk scanner, on the real
// storage or on a simulated machine described by a file:
//
//   disks [MACHINEFILE]
//   usb-disks [MACHINEFILE]
//   image-folder MACHINEFILE SYSTEMDRIVE MINMIB [FOLDERNAME]
//
// Each record is one line of tab-separated field=value pairs, the first pair
// naming the record type; a tab or line break inside a value is written as
// \t or \n.
#include "cli/cli_line.h"
#include "cli/cli_verbs.h"
#include "disk/disk_scanner.h"
#include "platform/simulated/simulated_storage.h"
#include "platform/win32/win32_storage.h"
#include "base/text_store.h"
#include "usb/usb_disk_scanner.h"

#include <cwchar>
#include <memory>

namespace {

// The storage a verb runs on: the real one, or a sandboxed copy of a
// simulated machine that is put away again when the verb ends.
class StorageChoice {
public:
    bool Open(const CliArgs& args) {
        if (args.empty()) {
            storage_ = &real_;
            return true;
        }
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring sandbox = std::wstring(temp) + L"vevore-cli-machine-" + std::to_wstring(GetCurrentProcessId());
        std::wstring error;
        if (!simulated_.OpenCopy(args[0], sandbox, error)) {
            CliErr(L"error: " + error);
            return false;
        }
        std::wstring unlinked;
        for (wchar_t letter : simulated_.UnlinkedLetters()) unlinked += std::wstring{L' ', letter, L':'};
        if (!unlinked.empty())
            CliErr(L"warning: Wine does not show" + unlinked +
                   L"; run tests/fixtures/machines/link-wine-drives to link the letters");
        storage_ = &simulated_;
        return true;
    }
    platform::Storage* Get() { return storage_; }

private:
    platform::Win32Storage real_;
    platform::SimulatedStorage simulated_;
    platform::Storage* storage_ = nullptr;
};

void PrintDiskModel(const DiskScanner& scanner) {
    for (const disk_info& d : scanner.disks)
        CliLine(L"disk_info").Number(L"diskNumber", d.diskNumber).Text(L"devicePath", d.devicePath)
            .Text(L"model", d.model).Number(L"busType", d.busType).Number(L"removable", d.removable)
            .Text(L"partitionStyleText", d.partitionStyleText).Number(L"sizeBytes", static_cast<long long>(d.sizeBytes))
            .Print();
    for (const driver_letter_info& l : scanner.letters)
        CliLine(L"driver_letter_info").Text(L"letter", l.letter).Number(L"diskNumber", l.diskNumber)
            .Number(L"partitionNumber", l.partitionNumber).Text(L"partitionKey", l.partitionKey).Print();
    for (const partition_info& p : scanner.partitions)
        CliLine(L"partition_info").Number(L"diskNumber", p.diskNumber).Number(L"partitionStyle", p.partitionStyle)
            .Number(L"startingOffset", p.startingOffset).Number(L"partitionLength", p.partitionLength)
            .Number(L"partitionNumber", p.partitionNumber).Bytes(L"styleInfo", p.styleInfo.raw, sizeof(p.styleInfo.raw))
            .Print();
    for (const total_partition_info& t : scanner.totalPartitions)
        CliLine(L"total_partition_info").Number(L"diskNumber", t.diskNumber).Text(L"devicePath", t.devicePath)
            .Text(L"model", t.model).Number(L"busType", t.busType).Number(L"partitionStyle", t.partitionStyle)
            .Number(L"partitionNumber", t.partitionNumber).Text(L"partitionKey", t.partitionKey)
            .Number(L"startingOffset", t.startingOffset).Text(L"typeName", t.typeName).Text(L"idText", t.idText)
            .Number(L"typePrefixFlag", t.typePrefixFlag).Text(L"attributesText", t.attributesText)
            .Text(L"nameText", t.nameText).Text(L"letter", t.letter).Text(L"mountedLetter", t.mountedLetter)
            .Text(L"fileSystem", t.fileSystem).Text(L"label", t.label).Text(L"installedSystem", t.installedSystem)
            .Real(L"freeMiB", t.freeMiB).Real(L"sizeMiB", t.sizeMiB).Print();
}

int RunDisks(const CliArgs& args) {
    StorageChoice storage;
    if (!storage.Open(args)) return 1;
    DiskScanner scanner(storage.Get());
    scanner.Refresh();
    PrintDiskModel(scanner);
    return 0;
}

int RunUsbDisks(const CliArgs& args) {
    StorageChoice storage;
    if (!storage.Open(args)) return 1;
    UsbDiskScanner scanner(storage.Get());
    scanner.Refresh();
    for (const usb_disk_info& d : scanner.disks)
        CliLine(L"usb_disk_info").Number(L"diskNumber", d.diskNumber).Text(L"devicePath", d.devicePath)
            .Text(L"model", d.model).Number(L"busType", d.busType).Number(L"removable", d.removable)
            .Text(L"reserved", d.reserved).Number(L"sizeBytes", static_cast<long long>(d.sizeBytes))
            .Text(L"size", UsbDiskScanner::FormatByteSize(d.sizeBytes)).Print();
    for (const usb_driver_letter_info& l : scanner.letters)
        CliLine(L"usb_driver_letter_info").Text(L"letter", l.letter).Number(L"diskNumber", l.diskNumber)
            .Number(L"partitionNumber", l.partitionNumber).Text(L"partitionKey", l.partitionKey).Print();
    return 0;
}

int RunImageFolder(const CliArgs& args) {
    wchar_t* end = nullptr;
    double minimumMiB = wcstod(args[2].c_str(), &end);
    if (end == args[2].c_str() || *end != 0) {
        CliErr(L"error: MINMIB must be a number: " + args[2]);
        return 2;
    }
    StorageChoice storage;
    if (!storage.Open(args)) return 1;
    DiskScanner scanner(storage.Get());
    scanner.Refresh();
    int systemIndex = scanner.PartitionIndexOfLetter(args[1]);
    int stage = 0;
    std::wstring name = args.size() > 3 ? args[3] : GetText(lit::kCliImageFolderName);
    std::wstring folder = scanner.FindImageFolder(name, systemIndex, minimumMiB, args[1], stage);
    CliLine(L"image_folder").Text(L"folder", folder).Number(L"stage", stage).Number(L"systemPartitionIndex", systemIndex)
        .Print();
    return 0;
}

const CliVerbRegistrar kDisks{L"disks", L"[MACHINEFILE]", 0, 1, &RunDisks};
const CliVerbRegistrar kUsbDisks{L"usb-disks", L"[MACHINEFILE]", 0, 1, &RunUsbDisks};
const CliVerbRegistrar kImageFolder{L"image-folder", L"MACHINEFILE SYSTEMDRIVE MINMIB [FOLDERNAME]", 3, 4,
                                    &RunImageFolder};

}  // namespace
