/*
 * Connects a stick job's work order to the real stick. BindStickWork fills the order with lambdas
 * over StickProcedures, the job's guard and a disk scanner. The two helpers read the stick's data
 * letter and look for a UEFI loader behind it.
 */
#include "usb/stick_calls.h"

#include "base/text_store.h"
#include "usb/stick_procedures.h"

// The first letter may be the small boot partition, which neither takes the
// system image nor may become NTFS.
std::wstring StickDataLetter(UsbDiskScanner& scanner, int disk) {
    // Refreshed first, so a layout just changed by the procedures is seen.
    scanner.Refresh();
    int count = 0;
    std::wstring letter;
    scanner.GetLastLetterOfDisk(disk, count, letter);
    // With several volumes, only the one of table entry 1 counts, and a missing one gives an empty
    // letter.
    if (count > 1) return scanner.FindLetterByKey(UsbDiskScanner::PartitionKey(disk, 1), letter, false) ? letter : std::wstring();
    return scanner.GetFirstLetterOfDisk(disk, letter) ? letter : std::wstring();
}

bool HoldsUefiLoader(const std::wstring& letter) {
    if (letter.empty()) return false;
    for (const char* loader : {lit::kStickEfiLoader, lit::kStickEfiLoaderIa32})
        if (GetFileAttributesW((letter + GetText(loader)).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    return false;
}

void BindStickWork(StickWorkOrder& order, const StickJob& job, const StickWriterInputs& writer,
                   UsbDiskScanner& scanner) {
    // job and writer are copied into the lambdas, and each call builds fresh procedures. The
    // scanner is captured by reference below, so it must outlive the order.
    order.calls.make = [job, writer](StickMode rung) {
        if (!job.machine) return StickResult::Failure(GetText(lit::kUsbMakeFailed));
        return StickProcedures(job, writer).Run(rung);
    };
    order.calls.buildImage = [job](const std::wstring& file) {
        if (!job.machine) return StickResult::Failure(GetText(lit::kUsbImageBuildFailed));
        return StickProcedures(job).BuildStickImage(file);
    };
    order.calls.stopped = [job] { return job.Stopped(); };
    StickGuard* guard = job.guard;
    // Without a guard the gate stays shut.
    order.checkStick = [guard] { return guard && guard->Recheck() == GuardResult::kOk; };
    order.stickLetter = [&scanner, disk = job.diskNumber] { return StickDataLetter(scanner, disk); };
}
