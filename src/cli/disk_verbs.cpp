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
#include "cli/cli_storage.h"
#include "cli/cli_verbs.h"
#include "disk/disk_scanner.h"
#include "base/text_store.h"
#include "usb/usb_disk_scanner.h"

#include <cwchar>
#include <memory>

namespace {

// Prints the scanner's four tables in turn, one record per row: disks, drive letters, partitions,
// then total_partition_info rows.
void PrintDiskModel(const DiskScanner& scanner) {
    for (const disk_info& d : scanner.disks)
        CliLine(L"disk_info").Number(L"diskNumber", d.diskNumber).Text(L"devicePath", d.devicePath)
            .Text(L"model", d.model).Number(L"busType", d.busType).Number(L"removable", d.removable)
            .Text(L"partitionStyleText", d.partitionStyleText).Number(L"sizeBytes", static_cast<long long>(d.sizeBytes))
            .Print();
    for (const driver_letter_info& l : scanner.letters)
        CliLine(L"driver_letter_info").Text(L"letter", l.letter).Number(L"diskNumber", l.diskNumber)
            .Number(L"partitionNumber", l.partitionNumber).Text(L"partitionKey", l.partitionKey).Print();
    // styleInfo is written as its whole raw array, two hex digits per byte, whatever the partition
    // style.
    for (const partition_info& p : scanner.partitions)
        CliLine(L"partition_info").Number(L"diskNumber", p.diskNumber).Number(L"partitionStyle", p.partitionStyle)
            .Number(L"startingOffset", p.startingOffset).Number(L"partitionLength", p.partitionLength)
            .Number(L"partitionNumber", p.partitionNumber).Bytes(L"styleInfo", p.styleInfo.raw, sizeof(p.styleInfo.raw))
            .Print();
    // freeMiB and sizeMiB are printed with three decimals, for example 512.000.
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

// With no argument this reads the real machine; with one it reads a sandboxed copy of that machine
// file.
int RunDisks(const CliArgs& args) {
    StorageChoice storage;
    // Exits with 1 when the machine file cannot be opened; StorageChoice has already printed why.
    if (!storage.Open(args)) return 1;
    DiskScanner scanner(storage.Get());
    // Refresh fills the tables PrintDiskModel reads, so it must come first.
    scanner.Refresh();
    PrintDiskModel(scanner);
    return 0;
}

int RunUsbDisks(const CliArgs& args) {
    StorageChoice storage;
    if (!storage.Open(args)) return 1;
    UsbDiskScanner scanner(storage.Get());
    scanner.Refresh();
    // Each disk's size is printed twice: as exact bytes and as the scanner's formatted text.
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

// Here args is never empty, so StorageChoice::Open always takes args[0] as a machine file.
int RunImageFolder(const CliArgs& args) {
    wchar_t* end = nullptr;
    double minimumMiB = wcstod(args[2].c_str(), &end);
    // Accepts only text that is entirely a number: "512" and "0.5" pass, while "" and "512MB" fail
    // with exit 2. The check comes before any sandbox is made.
    if (end == args[2].c_str() || *end != 0) {
        CliErr(L"error: MINMIB must be a number: " + args[2]);
        return 2;
    }
    StorageChoice storage;
    if (!storage.Open(args)) return 1;
    DiskScanner scanner(storage.Get());
    scanner.Refresh();
    // systemIndex is looked up from the SYSTEMDRIVE argument and printed as the scanner gives it.
    int systemIndex = scanner.PartitionIndexOfLetter(args[1]);
    int stage = 0;
    // Without FOLDERNAME, the folder name comes from the text store.
    std::wstring name = args.size() > 3 ? args[3] : GetText(lit::kCliImageFolderName);
    // stage starts at 0 and is printed as FindImageFolder leaves it, next to the folder it
    // returns.
    std::wstring folder = scanner.FindImageFolder(name, systemIndex, minimumMiB, args[1], stage);
    CliLine(L"image_folder").Text(L"folder", folder).Number(L"stage", stage).Number(L"systemPartitionIndex", systemIndex)
        .Print();
    return 0;
}

// wmain checks the argument counts before a handler runs: disks and usb-disks take 0 or 1
// arguments, and image-folder takes 3 or 4.
const CliVerbRegistrar kDisks{L"disks", L"[MACHINEFILE]", 0, 1, &RunDisks};
const CliVerbRegistrar kUsbDisks{L"usb-disks", L"[MACHINEFILE]", 0, 1, &RunUsbDisks};
const CliVerbRegistrar kImageFolder{L"image-folder", L"MACHINEFILE SYSTEMDRIVE MINMIB [FOLDERNAME]", 3, 4,
                                    &RunImageFolder};

}  // namespace
