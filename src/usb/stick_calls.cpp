#include "usb/stick_calls.h"

#include "base/text_store.h"
#include "usb/stick_procedures.h"

namespace {

// The data partition (table entry 1) of a stick with more than one volume:
// the first letter may be the small boot partition, which neither takes the
// system image nor may become NTFS.
std::wstring DataLetter(UsbDiskScanner& scanner, int disk) {
    scanner.Refresh();
    int count = 0;
    std::wstring letter;
    scanner.GetLastLetterOfDisk(disk, count, letter);
    if (count > 1) return scanner.FindLetterByKey(UsbDiskScanner::PartitionKey(disk, 1), letter, false) ? letter : std::wstring();
    return scanner.GetFirstLetterOfDisk(disk, letter) ? letter : std::wstring();
}

}  // namespace

void BindStickWork(StickWorkOrder& order, const StickJob& job, const StickWriterInputs& writer,
                   UsbDiskScanner& scanner) {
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
    order.checkStick = [guard] { return guard && guard->Recheck() == GuardResult::kOk; };
    order.stickLetter = [&scanner, disk = job.diskNumber] { return DataLetter(scanner, disk); };
}
