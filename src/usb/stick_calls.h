// How a stick job reaches the stick: the order's calls bound to the stick
// procedures of one StickJob, the gate, and the stick's data letter read
// again. The page fills the job and the order's own fields and asks for the
// rest; tests bind recorders instead.
#pragma once
#include "usb/stick_job.h"
#include "usb/stick_work.h"
#include "usb/stick_writer_mode.h"
#include "usb/usb_disk_scanner.h"

// Binds the order's make, build-image and stop calls to the procedures of
// `job` (the image writer driven with `writer`), its gate to the job's guard
// and its stick letter to `scanner`, the job thread's own view of the disks.
// The local boot entry is the caller's.
void BindStickWork(StickWorkOrder& order, const StickJob& job, const StickWriterInputs& writer,
                   UsbDiskScanner& scanner);

// The stick's data letter ("E:"): its only volume, or its data partition
// (table entry 1) when it has more; empty when it has none.
std::wstring StickDataLetter(UsbDiskScanner& scanner, int disk);
// The volume under `letter` carries a UEFI loader: made NTFS, the stick
// would no longer start on UEFI.
bool HoldsUefiLoader(const std::wstring& letter);
