/*
 * Decides whether a disk may be made into a stick and keeps checking that it is still the same
 * disk. Capture reads the disk's identity through the storage queries, requires a USB bus and a
 * medium of nonzero size, and refuses any disk holding a protected place before storing the
 * identity. Recheck and RefreshLetters reread that identity and repeat the place check, and every
 * failure there trips the guard. Once tripped, Capture and Recheck return kTripped. Recheck before
 * any successful Capture trips with kNotFound, so Capture must come first.
 */
#include "usb/stick_guard.h"

#include "base/text_store.h"
#include "disk/storage_queries.h"

#include <algorithm>
#include <cwctype>
#include <memory>

namespace {

const int kUsbBus = 7;  // BusTypeUsb

// The drive letter a path lies on ("E:\x", "\\?\E:\x"); 0 for a path off
// any drive letter (a share, a volume name, nothing).
wchar_t LetterOfPath(const std::wstring& path) {
    std::wstring rest = path;
    // Example: "\\?\e:\x" loses its prefix, leaving "e:\x", and gives 'E'. "\\server\share" has no
    // ':' at index 1 and gives 0.
    if (rest.compare(0, 4, L"\\\\?\\") == 0) rest.erase(0, 4);
    if (rest.size() < 2 || rest[1] != L':') return 0;
    wchar_t letter = static_cast<wchar_t>(std::towupper(rest[0]));
    return (letter >= L'A' && letter <= L'Z') ? letter : 0;
}

// Closes a device of the storage when it goes out of scope.
class OpenDevice {
public:
    // Opens with read, write and delete sharing so that other handles on the same device do not
    // make the open fail, and so this handle does not block them.
    OpenDevice(platform::Storage& storage, const std::wstring& path, DWORD access)
        : storage_(storage),
          handle_(storage.OpenDevice(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {}
    // An open that failed leaves INVALID_HANDLE_VALUE, which is never passed to CloseDevice.
    ~OpenDevice() {
        if (handle_ != INVALID_HANDLE_VALUE) storage_.CloseDevice(handle_);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    HANDLE Handle() const { return handle_; }
    bool Ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    platform::Storage& storage_;
    HANDLE handle_;
};

}  // namespace

// Readable names for the results; a value outside the enum gives "?".
const wchar_t* GuardResultName(GuardResult result) {
    switch (result) {
    case GuardResult::kOk: return L"ok";
    case GuardResult::kNotFound: return L"not found";
    case GuardResult::kNotUsb: return L"not a USB disk";
    case GuardResult::kSystemDisk: return L"system disk";
    case GuardResult::kProgramDisk: return L"program disk";
    case GuardResult::kImageDisk: return L"image folder disk";
    case GuardResult::kWorkDisk: return L"work folder disk";
    case GuardResult::kPageFileDisk: return L"page file disk";
    case GuardResult::kBootDisk: return L"system boot partition disk";
    case GuardResult::kUnknownPlace: return L"protected place on an unreadable disk";
    case GuardResult::kRenumbered: return L"renumbered";
    case GuardResult::kChanged: return L"changed";
    case GuardResult::kTripped: return L"stopped by an earlier check";
    }
    return L"?";
}

// Only the protected-place results have a text key; every other result gives null.
const char* GuardProtectionText(GuardResult result) {
    switch (result) {
    case GuardResult::kSystemDisk: return lit::kStickProtectedSystem;
    case GuardResult::kProgramDisk: return lit::kStickProtectedProgram;
    case GuardResult::kImageDisk: return lit::kStickProtectedImage;
    case GuardResult::kWorkDisk: return lit::kStickProtectedWork;
    case GuardResult::kPageFileDisk: return lit::kStickProtectedPageFile;
    case GuardResult::kBootDisk: return lit::kStickProtectedBoot;
    default: return nullptr;
    }
}

StickGuard::StickGuard(platform::Storage& storage, platform::StorageWriter* writer, ProtectedPlaces places)
    : storage_(storage), writer_(writer), places_(std::move(places)) {}

// A failure here does not trip the guard and leaves any earlier identity and letters untouched, so
// Capture may be tried again.
GuardResult StickGuard::Capture(const std::wstring& devicePath, const std::wstring& letters) {
    if (tripped_) return GuardResult::kTripped;
    StickIdentity identity;
    GuardResult result = ReadIdentity(devicePath, identity);
    if (result == GuardResult::kOk) result = PlaceOnDisk(identity.diskNumber);
    if (result != GuardResult::kOk) return result;
    identity.letters = letters;
    identity_ = identity;
    captured_ = true;
    return GuardResult::kOk;
}

GuardResult StickGuard::Recheck() {
    if (tripped_) return GuardResult::kTripped;
    if (!captured_) return Trip(GuardResult::kNotFound);
    StickIdentity now;
    GuardResult result = ReadIdentity(identity_.devicePath, now);
    if (result != GuardResult::kOk) return Trip(result);
    // The disk number is compared first. A stick that came back under another number reports
    // kRenumbered even if its size and model still match.
    if (now.diskNumber != identity_.diskNumber) return Trip(GuardResult::kRenumbered);
    if (now.sizeBytes != identity_.sizeBytes || now.removable != identity_.removable || now.model != identity_.model)
        return Trip(GuardResult::kChanged);
    // The places are checked again against the current number, and a hit now trips the guard.
    result = PlaceOnDisk(now.diskNumber);
    return result == GuardResult::kOk ? result : Trip(result);
}

GuardResult StickGuard::RefreshLetters(std::wstring& letters) {
    // Cleared first, so a failed recheck hands back no letters.
    letters.clear();
    GuardResult result = Recheck();
    if (result != GuardResult::kOk) return result;
    STORAGE_DEVICE_NUMBER number = {};
    // The letter of every volume whose device number equals the captured disk is appended, in the
    // order the enumeration reports them. The stored letters are then replaced.
    disk::ForEachLetterVolume(storage_, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, number,
                              [&](const wchar_t* letter, const STORAGE_DEVICE_NUMBER& found) {
                                  if (found.DeviceNumber == identity_.diskNumber) letters += letter;
                              });
    identity_.letters = letters;
    return GuardResult::kOk;
}

// Checks any disk number without a captured identity and without tripping.
GuardResult StickGuard::CheckDiskNumber(DWORD diskNumber) { return PlaceOnDisk(diskNumber); }

// Nothing in this file clears tripped_, so one failed recheck stops every later Capture and
// Recheck.
GuardResult StickGuard::Trip(GuardResult result) {
    tripped_ = true;
    return result;
}

GuardResult StickGuard::ReadIdentity(const std::wstring& devicePath, StickIdentity& identity) {
    OpenDevice device(storage_, devicePath, GENERIC_READ);
    // Identity fields are filled only after every check passes; sizeBytes is the one ReadMediaSize
    // writes before that.
    if (!device.Ok()) return GuardResult::kNotFound;
    auto descriptor = std::make_unique<BYTE[]>(disk::kDescriptorBufferSize);
    auto media = std::make_unique<BYTE[]>(disk::kMediaTypesBufferSize);
    disk::DescriptorFacts facts;
    DISK_GEOMETRY geometry = {};
    STORAGE_DEVICE_NUMBER number = {};
    if (!disk::ReadDescriptor(storage_, device.Handle(), descriptor.get(), L"", L"", facts) ||
        !storage_.GetDeviceNumber(device.Handle(), &number))
        return GuardResult::kNotFound;
    if (facts.busType != kUsbBus) return GuardResult::kNotUsb;
    if (!disk::ReadMediaSize(storage_, device.Handle(), media.get(), geometry, identity.sizeBytes) ||
        identity.sizeBytes == 0)
        return GuardResult::kNotUsb;  // no medium: nothing to make a stick of
    identity.devicePath = devicePath;
    identity.diskNumber = number.DeviceNumber;
    identity.busType = facts.busType;
    identity.removable = facts.removable != 0;
    identity.model = facts.model;
    return GuardResult::kOk;
}

GuardResult StickGuard::PlaceOnDisk(DWORD diskNumber) {
    struct Place {
        std::wstring path;
        GuardResult result;
    };
    // The first place whose disks include this number decides the result. A disk with both the
    // Windows folder and the work folder reports kSystemDisk.
    std::vector<Place> places = {{places_.windowsFolder, GuardResult::kSystemDisk},
                                 {places_.systemDrive, GuardResult::kSystemDisk},
                                 {places_.programPath, GuardResult::kProgramDisk},
                                 {places_.imageFolder, GuardResult::kImageDisk},
                                 {places_.workFolder, GuardResult::kWorkDisk}};
    // Each page-file letter becomes a path such as "D:".
    for (wchar_t letter : places_.pageFileLetters) places.push_back({std::wstring{letter, L':'}, GuardResult::kPageFileDisk});
    for (const Place& place : places) {
        std::vector<DWORD> disks;
        // A place whose disks cannot be read blocks the disk outright instead of being passed
        // over.
        if (!DisksOfPath(place.path, disks)) return GuardResult::kUnknownPlace;
        if (std::find(disks.begin(), disks.end(), diskNumber) != disks.end()) return place.result;
    }
    // A PC installed with a USB disk attached may start Windows from a boot
    // or EFI partition on that disk, not on the system drive's.
    std::vector<DWORD> bootDisks;
    if (!DisksOfSystemPartition(bootDisks)) return GuardResult::kUnknownPlace;
    if (std::find(bootDisks.begin(), bootDisks.end(), diskNumber) != bootDisks.end()) return GuardResult::kBootDisk;
    return GuardResult::kOk;
}

bool StickGuard::DisksOfSystemPartition(std::vector<DWORD>& disks) {
    disks.clear();
    std::wstring path;
    // No system partition path gives an empty list and true, so the boot check passes.
    if (!storage_.SystemPartitionPath(path)) return true;
    OpenDevice volume(storage_, path, 0);
    return volume.Ok() && DisksOfVolume(volume.Handle(), disks);
}

bool StickGuard::DisksOfPath(const std::wstring& path, std::vector<DWORD>& disks) {
    disks.clear();
    wchar_t letter = LetterOfPath(path);
    if (letter == 0) return true;
    wchar_t root[] = {letter, L':', L'\\', 0};
    UINT type = storage_.DriveType(root);
    // Paths on other drive types give an empty list and true, so they match no disk.
    if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) return true;  // shares, optical drives, RAM disks
    return DisksOfLetter(letter, disks);
}

bool StickGuard::DisksOfLetter(wchar_t letter, std::vector<DWORD>& disks) {
    // The volume is opened as "\\.\E:" with access 0, enough for queries.
    OpenDevice volume(storage_, std::wstring(L"\\\\.\\") + letter + L":", 0);
    return volume.Ok() && DisksOfVolume(volume.Handle(), disks);
}

bool StickGuard::DisksOfVolume(HANDLE handle, std::vector<DWORD>& disks) {
    // A volume may span disks: the extents name them all.
    BYTE buffer[sizeof(VOLUME_DISK_EXTENTS) + 31 * sizeof(DISK_EXTENT)] = {};
    auto* extents = reinterpret_cast<VOLUME_DISK_EXTENTS*>(buffer);
    if (writer_ != nullptr && writer_->VolumeDiskExtents(handle, buffer, sizeof(buffer))) {
        for (DWORD i = 0; i < extents->NumberOfDiskExtents && i < 32; ++i) disks.push_back(extents->Extents[i].DiskNumber);
        // A volume reporting no extents counts as unreadable, and PlaceOnDisk then returns
        // kUnknownPlace.
        return !disks.empty();
    }
    // Without a writer, or when the extents query fails, the handle's own device number is the
    // only disk.
    STORAGE_DEVICE_NUMBER number = {};
    if (!storage_.GetDeviceNumber(handle, &number)) return false;
    disks.push_back(number.DeviceNumber);
    return true;
}
