// The storage API's binary answers for a simulated disk, written into the
// caller's buffer exactly as Windows lays them out.
#pragma once
#include "platform/simulated/machine_description.h"

namespace platform::sim {

// STORAGE_DEVICE_DESCRIPTOR followed by its texts. Like Windows, a buffer
// that holds the fixed part but not all texts gets what fits; `Size` still
// tells the full length.
bool WriteDeviceDescriptor(const MachineDisk& disk, void* buffer, DWORD bufferSize);
// GET_MEDIA_TYPES with one DEVICE_MEDIA_INFO.
bool WriteMediaTypes(const MachineDisk& disk, void* buffer, DWORD bufferSize);
// DRIVE_LAYOUT_INFORMATION_EX with every entry; fails (insufficient buffer)
// when the entries do not fit.
bool WriteDriveLayout(const MachineDisk& disk, void* buffer, DWORD bufferSize);
// Sector 0: an MBR with the first four primary entries, a protective MBR
// for GPT, zeros for RAW.
void WriteFirstSector(const MachineDisk& disk, BYTE (&sector)[512]);

}  // namespace platform::sim
