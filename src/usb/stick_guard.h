// The gate in front of every step that writes to a stick. The identity of
// the stick is captured when the user confirms the job; right before each
// destructive step the disk is opened again by its device path and must
// still be the same USB disk (number read on that handle, bus, size,
// removable flag, model), and must hold none of the places the system
// lives on. The first mismatch trips the gate for good: no later step of
// the job touches any disk.
#pragma once
#include "platform/storage.h"
#include "platform/storage_writer.h"

#include <string>
#include <vector>

struct StickIdentity {
    std::wstring devicePath;
    DWORD diskNumber = 0;
    int busType = 0;
    bool removable = false;
    ULONGLONG sizeBytes = 0;
    std::wstring model;
    std::wstring letters;  // "E:F:" when captured
};

// Places whose disks no stick job may touch: the disks that hold them are
// never offered and never accepted.
struct ProtectedPlaces {
    std::wstring windowsFolder;
    std::wstring systemDrive;  // "C:"
    std::wstring programPath;  // our own executable
    std::wstring imageFolder;
    std::wstring workFolder;
    std::vector<wchar_t> pageFileLetters;

    // The running system's places (Windows folder, system drive, our own
    // path, the page files) with the two folders the application chose.
    static ProtectedPlaces OfThisSystem(const std::wstring& imageFolder, const std::wstring& workFolder);
};

enum class GuardResult {
    kOk,
    kNotFound,          // the device path does not open or answer
    kNotUsb,            // not on the USB bus, or no medium
    kSystemDisk,        // holds the Windows folder or the system drive
    kProgramDisk,       // holds this program
    kImageDisk,         // holds the image folder
    kWorkDisk,          // holds the work folder
    kPageFileDisk,      // holds a page file
    kBootDisk,          // holds the partition the running Windows was started from
    kUnknownPlace,      // a protected place whose disk cannot be told
    kRenumbered,        // another disk number behind the same path
    kChanged,           // size, removable flag or model differ
    kTripped,           // an earlier check failed
};
const wchar_t* GuardResultName(GuardResult result);
// The text id (lit::) of why a disk is protected, for the user; null for a
// result that is no protection (not found, not USB, changed).
const char* GuardProtectionText(GuardResult result);

class StickGuard {
public:
    // `writer` may be null; the volumes' disks are then read from their
    // device numbers only (a volume spanning disks is not seen whole).
    StickGuard(platform::Storage& storage, platform::StorageWriter* writer, ProtectedPlaces places);

    // Reads the disk behind `devicePath` and keeps it as the stick of this
    // job when it may be used.
    GuardResult Capture(const std::wstring& devicePath, const std::wstring& letters);
    // Right before a destructive step.
    GuardResult Recheck();
    // Recheck, then the stick's drive letters read again ("E:F:", in
    // alphabetical order; empty when it has none). A program that is handed
    // the stick by its letter gets it from here, just before.
    GuardResult RefreshLetters(std::wstring& letters);
    // Whether a disk may be offered at all (the stick list asks this).
    GuardResult CheckDiskNumber(DWORD diskNumber);

    const StickIdentity& Identity() const { return identity_; }
    bool Tripped() const { return tripped_; }

private:
    GuardResult ReadIdentity(const std::wstring& devicePath, StickIdentity& identity);
    GuardResult PlaceOnDisk(DWORD diskNumber);
    // The disks a path's volume lies on; false when the path is on a local
    // volume whose disks cannot be read. Paths off local volumes hold none.
    bool DisksOfPath(const std::wstring& path, std::vector<DWORD>& disks);
    bool DisksOfLetter(wchar_t letter, std::vector<DWORD>& disks);
    // The disks of an open volume: its extents, or its device number.
    bool DisksOfVolume(HANDLE volume, std::vector<DWORD>& disks);
    // The disks of the running Windows' boot or EFI partition (none when
    // Windows does not name it); false when it is named but cannot be read.
    bool DisksOfSystemPartition(std::vector<DWORD>& disks);
    GuardResult Trip(GuardResult result);

    platform::Storage& storage_;
    platform::StorageWriter* writer_;
    ProtectedPlaces places_;
    StickIdentity identity_;
    bool captured_ = false;
    bool tripped_ = false;
};
