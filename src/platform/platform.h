// The seam between the program and what must never run in a test: the
// storage stack, the hardware queries and the system calls that end or pause
// the session. The product installs the Win32 implementation at start; tests
// and the demo install the simulated one.
#pragma once
#include <windows.h>

#include <string>

namespace platform {

class Storage;        // storage.h
class StorageWriter;  // storage_writer.h
class Wmi;      // wmi.h

// What stands where the program keeps a folder of its own (the folders it
// boots from, its image and download folders).
enum class FolderStanding {
    kMissing = 0,  // nothing of that name
    kOurs = 1,     // a plain folder owned by Administrators or SYSTEM
    kLink = 2,     // a junction, symbolic link or other reparse point
    kForeign = 3,  // a folder owned by someone else
    kFile = 4,     // a file of that name: left alone, no folder there
};

// How the machine's firmware starts Windows.
enum class Firmware { kUnknown = 0, kBios = 1, kUefi = 2 };

class System {
public:
    virtual ~System() = default;
    // Asks Windows to restart (shutdown privilege enabled first); false when
    // Windows refused.
    virtual bool RequestReboot() = 0;
    virtual void Sleep(DWORD milliseconds) = 0;
    virtual SYSTEMTIME LocalTime() = 0;
    // The total physical memory Windows can use.
    virtual ULONGLONG PhysicalMemoryBytes() = 0;
    // The memory installed in the machine, from the optional system function
    // that reports it; false when that function is missing or fails.
    virtual bool InstalledMemoryBytes(ULONGLONG& bytes) = 0;
    virtual Firmware FirmwareType() = 0;
    virtual EXECUTION_STATE SetExecutionState(EXECUTION_STATE flags) = 0;
    // The firmware starts this machine through UEFI (not a BIOS).
    virtual bool UefiFirmware() { return false; }
    // What stands at `path`, examined without following a link.
    virtual FolderStanding InspectOwnFolder(const std::wstring& path) = 0;
    // The running Windows is 32-bit x86: its boot files start only on a BIOS
    // or on 32-bit UEFI firmware.
    virtual bool Windows32Bit() = 0;
};

struct Platform {
    Storage* storage = nullptr;
    Wmi* wmi = nullptr;
    System* system = nullptr;
    StorageWriter* writer = nullptr;  // the storage's write side
};

// The installed platform; the program calls Install once before any window.
Platform& Current();
void Install(const Platform& platform);

}  // namespace platform
