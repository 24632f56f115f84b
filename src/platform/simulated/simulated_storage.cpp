/*
 * Fakes the Windows disk and volume APIs from a machine description file. It resolves drive
 * letters, interface paths, PhysicalDriveN names and volume names against the description and
 * returns records built by the simulated_records writers. Open reads the file, remembers its stamp
 * and links each letter's volume folder through placement_. Most queries first call
 * ReloadIfChanged, so edits to the file show up on the next enumerate, open, letter listing or
 * DefineDosName. Open device handles are counters kept in devices_, and calls_ records the buffer
 * sizes and the access and share values callers passed. Every public method takes the recursive
 * mutex, which lets them call each other, for example OpenCopy calling Close and Open.
 */
#include "platform/simulated/simulated_storage.h"

#include "platform/simulated/simulated_records.h"
#include "base/file_utils.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace platform {

namespace {

// A sentinel value that stands for the only interface set; GetDiskInterfaceDetail accepts no other
// value.
const HDEVINFO kInterfaceSet = reinterpret_cast<HDEVINFO>(static_cast<ULONG_PTR>(0x5C000004));
// This prefix is four characters long, which is why OpenDevice reads the letter at path + 4.
const wchar_t kVolumePrefix[] = L"\\\\.\\";
const wchar_t kPhysicalDrivePrefix[] = L"\\\\.\\PhysicalDrive";

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// "E:" → 'E'; 0 for anything else.
wchar_t LetterOf(const wchar_t* text, size_t length) {
    // The length must match exactly, so "E:" passes for 2 and "E:\" passes for 3. ResolveRoot
    // checks the backslash itself.
    if (text == nullptr || wcslen(text) != length || text[1] != L':') return 0;
    wchar_t c = static_cast<wchar_t>(std::towupper(text[0]));
    return (c >= L'A' && c <= L'Z') ? c : 0;
}

void CopyText(const std::wstring& text, wchar_t* out, DWORD length) {
    if (out == nullptr || length == 0) return;
    // The text is truncated to leave room for the NUL: "NTFS" into a length of 4 gives "NTF".
    size_t n = text.size() < length ? text.size() : length - 1;
    wmemcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

// Placement starts at the default drives root until SetDrivesRoot changes it.
SimulatedStorage::SimulatedStorage() { placement_.SetDrivesRoot(sim::VolumePlacement::DefaultDrivesRoot()); }

SimulatedStorage::~SimulatedStorage() { Close(); }

bool SimulatedStorage::Open(const std::wstring& machineFile, std::wstring& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sim::Machine machine;
    if (!sim::ReadMachineFile(machineFile, machine, error)) return false;
    // The machine is replaced only after a successful parse, so a bad file leaves the earlier
    // state.
    machine_ = std::move(machine);
    machineFile_ = machineFile;
    machineDir_ = ParentFolder(machineFile);
    // The stamp must be taken before any reload check, or the first query would reread the same
    // file.
    RememberFileStamp();
    PlaceVolumes();
    return true;
}

bool SimulatedStorage::OpenCopy(const std::wstring& machineFile, const std::wstring& sandbox, std::wstring& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Closing first removes the links and sandbox of any previous machine.
    Close();
    sim::Machine machine;
    if (!sim::ReadMachineFile(machineFile, machine, error)) return false;
    // This points at the original file's folder so that HomeOf resolves the source volumes there.
    // Open later repoints it at the sandbox.
    machineDir_ = ParentFolder(machineFile);
    // Whatever an earlier run left there is not this machine's.
    DeleteFolderTree(sandbox.c_str());
    // A folder that still exists means the deletion failed.
    if (IsFolder(sandbox) || !CreateFolderTree(sandbox)) {
        error = L"cannot create " + sandbox;
        return false;
    }
    std::vector<std::wstring> used;
    for (sim::MachineDisk& disk : machine.disks) {
        for (sim::MachinePartition& part : disk.partitions) {
            if (part.fileSystem.empty()) continue;
            // The source is taken before part.folder is rewritten, so it still names the original
            // volume folder.
            std::wstring source = HomeOf(disk, part);
            part.folder = L"volumes\\disk" + std::to_wstring(disk.number) + L"-part" + std::to_wstring(part.number);
            while (std::find(used.begin(), used.end(), part.folder) != used.end()) part.folder += L"x";
            used.push_back(part.folder);
            std::wstring target = sandbox + L"\\" + part.folder;
            CreateFolderTree(target);
            std::vector<FilePathInfo> files;
            if (IsFolder(source)) CollectFiles(source, files);
            for (const FilePathInfo& file : files)
                CopyFileTo(file.path, target + file.path.substr(source.size()), false);
        }
    }
    std::wstring copy = sandbox + L"\\" + FileNamePart(machineFile);
    if (!sim::WriteMachineFile(copy, machine)) {
        error = L"cannot write " + copy;
        return false;
    }
    // From here on the copy is the machine file, so saves and reloads affect only the sandbox.
    if (!Open(copy, error)) return false;
    // This is set after Open so that Close deletes the sandbox.
    sandbox_ = sandbox;
    return true;
}

void SimulatedStorage::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Links exist only for a machine opened from a file.
    if (!machineFile_.empty()) placement_.RemoveAll();
    if (!sandbox_.empty()) DeleteFolderTree(sandbox_.c_str());
    sandbox_.clear();
    machineFile_.clear();
    machineDir_.clear();
    machine_ = sim::Machine{};
}

void SimulatedStorage::SetMachine(const sim::Machine& machine) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // With no machine file or folder, Save and PlaceVolumes do nothing and HomeOf returns empty.
    Close();
    machine_ = machine;
}

sim::Machine SimulatedStorage::GetMachine() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return machine_;
}

void SimulatedStorage::SetDrivesRoot(const std::wstring& root) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    placement_.SetDrivesRoot(root);
}

std::wstring SimulatedStorage::DrivesRoot() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return placement_.DrivesRoot();
}

std::vector<wchar_t> SimulatedStorage::UnlinkedLetters() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return placement_.Unlinked();
}

std::wstring SimulatedStorage::HomeFolder(DWORD disk, DWORD partition) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const sim::MachineDisk* found = FindDisk(disk);
    if (found == nullptr) return {};
    for (const sim::MachinePartition& part : found->partitions)
        if (part.number == partition && partition != 0) return HomeOf(*found, part);
    return {};
}

SimulatedStorage::CallRecord SimulatedStorage::Calls() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CallRecord calls = calls_;
    // This is the number of handles from OpenDevice that have not yet been closed.
    calls.openHandles = static_cast<int>(devices_.size());
    return calls;
}

std::wstring SimulatedStorage::HomeOf(const sim::MachineDisk& disk, const sim::MachinePartition& part) const {
    // A machine set by SetMachine has no home folders.
    if (machineDir_.empty()) return {};
    std::wstring folder = part.folder;
    // Without an explicit folder, the default is volumes\diskN-partM beside the description.
    if (folder.empty())
        folder = L"volumes\\disk" + std::to_wstring(disk.number) + L"-part" + std::to_wstring(part.number);
    // A drive-qualified or backslash-rooted folder is used as it stands; anything else is relative
    // to machineDir_.
    bool absolute = (folder.size() > 1 && folder[1] == L':') || folder[0] == L'\\';
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    return absolute ? folder : machineDir_ + L"\\" + folder;
}

const sim::MachineDisk* SimulatedStorage::FindDisk(DWORD number) const {
    for (const sim::MachineDisk& disk : machine_.disks)
        if (disk.number == number) return &disk;
    return nullptr;
}

// Sources are searched in precedence order: partitions with a letter, then drive entries, then
// DefineDosName definitions, and the first match wins.
bool SimulatedStorage::ResolveLetter(wchar_t letter, Letter& out) const {
    out = Letter{};
    auto setPartition = [&](const sim::MachineDisk& disk, const sim::MachinePartition& part) {
        out.type = disk.removable ? DRIVE_REMOVABLE : DRIVE_FIXED;
        out.disk = &disk;
        out.partition = &part;
        out.hasDevice = true;
        out.diskNumber = disk.number;
        out.partitionNumber = part.number;
        out.failures = part.failures;
    };
    for (const sim::MachineDisk& disk : machine_.disks) {
        for (const sim::MachinePartition& part : disk.partitions) {
            // Partition 0 is skipped, and so is a partition with no letter. Only the first
            // character is compared, and the letter must be uppercase, as LetterOf returns it.
            if (part.number == 0 || part.letter.empty() || part.letter[0] != letter) continue;
            if (sim::HiddenByFirstOnly(machine_, disk, part)) continue;
            setPartition(disk, part);
            return true;
        }
    }
    for (const sim::MachineDrive& drive : machine_.drives) {
        // A drive entry sets no disk or partition pointers, so AnsweringVolume reports it not
        // ready.
        if (drive.letter[0] != letter) continue;
        out.type = drive.type;
        out.hasDevice = drive.hasDevice;
        out.diskNumber = drive.disk;
        out.partitionNumber = drive.partition;
        out.failures = drive.failures;
        return true;
    }
    for (const sim::MachineDefinition& definition : machine_.definitions) {
        if (definition.letter[0] != letter) continue;
        DWORD diskNumber = 0, partNumber = 0;
        const sim::MachineDisk* disk = nullptr;
        if (sim::ParsePartitionTarget(definition.target, diskNumber, partNumber)) disk = FindDisk(diskNumber);
        for (size_t i = 0; disk != nullptr && i < disk->partitions.size(); ++i) {
            if (disk->partitions[i].number == partNumber && partNumber != 0) {
                setPartition(*disk, disk->partitions[i]);
                return true;
            }
        }
        // The letter still counts as present, so it appears in LogicalDriveStrings and blocks
        // AddDefinition.
        out.type = DRIVE_NO_ROOT_DIR;  // defined, but nothing behind it
        return true;
    }
    return false;
}

bool SimulatedStorage::ResolveRoot(const wchar_t* root, Letter& out) const {
    wchar_t letter = LetterOf(root, 3);
    if (letter == 0 || root[2] != L'\\') return false;
    return ResolveLetter(letter, out);
}

void SimulatedStorage::PlaceVolumes() {
    if (machineFile_.empty()) return;
    std::vector<std::pair<wchar_t, std::wstring>> wanted;
    // Placement is asked for every letter backed by a partition with a file system, paired with
    // that partition's home folder.
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        Letter found;
        if (!ResolveLetter(letter, found) || found.partition == nullptr) continue;
        if (found.partition->fileSystem.empty()) continue;
        wanted.emplace_back(letter, HomeOf(*found.disk, *found.partition));
    }
    placement_.Place(wanted);
}

void SimulatedStorage::RememberFileStamp() {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(machineFile_.c_str(), GetFileExInfoStandard, &data)) return;
    fileStamp_ = data.ftLastWriteTime;
    // The size is kept with the stamp so that a rewrite within the same timestamp is still
    // noticed.
    fileSize_ = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void SimulatedStorage::ReloadIfChanged() {
    if (machineFile_.empty()) return;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(machineFile_.c_str(), GetFileExInfoStandard, &data)) return;
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // An unchanged time and size mean the machine is kept as it is.
    if (CompareFileTime(&data.ftLastWriteTime, &fileStamp_) == 0 && size == fileSize_) return;
    sim::Machine machine;
    std::wstring error;
    if (!sim::ReadMachineFile(machineFile_, machine, error)) return;  // keep the last good one
    machine_ = std::move(machine);
    RememberFileStamp();
    PlaceVolumes();
}

bool SimulatedStorage::Save() {
    // Without a machine file there is nothing to persist, which counts as success.
    if (machineFile_.empty()) return true;
    if (!sim::WriteMachineFile(machineFile_, machine_)) return false;
    RememberFileStamp();
    return true;
}

HDEVINFO SimulatedStorage::OpenDiskInterfaces() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    // interfacesFail makes enumeration fail as though access were denied.
    if (machine_.interfacesFail) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return kInterfaceSet;
}

bool SimulatedStorage::GetDiskInterfaceDetail(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                              DWORD detailSize) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (set != kInterfaceSet || detail == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // As in SetupAPI, cbSize must be the fixed structure size, not the buffer size.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return Fail(ERROR_INVALID_USER_BUFFER);
    // Each index maps to the disk at that position; one past the last ends the enumeration.
    if (index >= machine_.disks.size()) return Fail(ERROR_NO_MORE_ITEMS);
    const std::wstring& path = machine_.disks[index].interfacePath;
    // The size is the bytes up to DevicePath plus the path and its NUL, so a 10-character path
    // needs 22 bytes after the offset.
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                      (path.size() + 1) * sizeof(wchar_t));
    if (detailSize < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    wmemcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    return true;
}

void SimulatedStorage::CloseDiskInterfaces(HDEVINFO) {}

HANDLE SimulatedStorage::OpenDevice(const wchar_t* path, DWORD access, DWORD share) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();  // a check right before a write must see the machine as it is now
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    Device device;
    // A missing target reports file-not-found. A disk that exists but carries kFailOpen reports
    // access-denied.
    DWORD error = ERROR_FILE_NOT_FOUND;
    bool found = false;
    if (StartsWithNoCase(path, kPhysicalDrivePrefix) && path[wcslen(kPhysicalDrivePrefix)] != 0) {
        const wchar_t* digits = path + wcslen(kPhysicalDrivePrefix);
        wchar_t* end = nullptr;
        device.byNumber = true;
        device.number = static_cast<DWORD>(wcstoul(digits, &end, 10));
        // Only digits to the end are accepted: "PhysicalDrive1a" stops at 'a' and finds no disk.
        const sim::MachineDisk* disk = (*end == 0) ? FindDisk(device.number) : nullptr;
        found = disk != nullptr && (disk->failures & sim::kFailOpen) == 0;
        if (disk != nullptr && !found) error = ERROR_ACCESS_DENIED;
    } else if (sim::ParseVolumeName(path, device.volumeDisk, device.volumePartition)) {
        Letter letter;
        device.volume = true;
        device.byName = true;
        // ResolveVolume resolves a volume name the same way ResolveLetter resolves a letter.
        found = ResolveVolume(device, letter) && (letter.failures & sim::kFailVolumeOpen) == 0;
    } else if (StartsWithNoCase(path, kVolumePrefix) && LetterOf(path + 4, 2) != 0) {
        Letter letter;
        device.volume = true;
        device.letter = LetterOf(path + 4, 2);
        // A letter that is only defined, with nothing behind it, cannot be opened.
        found = ResolveLetter(device.letter, letter) && letter.type != DRIVE_NO_ROOT_DIR &&
                (letter.failures & sim::kFailVolumeOpen) == 0;
    } else {
        for (const sim::MachineDisk& disk : machine_.disks) {
            if (_wcsicmp(disk.interfacePath.c_str(), path) != 0) continue;
            found = (disk.failures & sim::kFailOpen) == 0;
            // This only matters when kFailOpen made found false for a matching interface path.
            error = ERROR_ACCESS_DENIED;
            break;
        }
        device.path = path;
    }
    if (!found) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    device.access = access;
    (device.volume ? calls_.volumeAccess : calls_.diskAccess) = access;
    (device.volume ? calls_.volumeShare : calls_.diskShare) = share;
    ULONG_PTR handle = nextHandle_;
    // Handles are distinct values that step by 4 and are looked up in devices_.
    nextHandle_ += 4;
    devices_[handle] = device;
    return reinterpret_cast<HANDLE>(handle);
}

void SimulatedStorage::CloseDevice(HANDLE device) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    devices_.erase(reinterpret_cast<ULONG_PTR>(device));
}

const SimulatedStorage::Device* SimulatedStorage::FindDevice(HANDLE device) const {
    auto it = devices_.find(reinterpret_cast<ULONG_PTR>(device));
    return it == devices_.end() ? nullptr : &it->second;
}

const sim::MachineDisk* SimulatedStorage::DiskOf(HANDLE device) const {
    const Device* open = FindDevice(device);
    // Volume handles have no disk, so disk queries on them fail with ERROR_INVALID_HANDLE.
    if (open == nullptr || open->volume) return nullptr;
    if (open->byNumber) return FindDisk(open->number);
    // Handles opened by interface path are matched again against the current machine, which a
    // reload may have changed.
    for (const sim::MachineDisk& disk : machine_.disks)
        if (_wcsicmp(disk.interfacePath.c_str(), open->path.c_str()) == 0) return &disk;
    return nullptr;  // gone since it was opened
}

// A disk query: fails for an unknown handle or when the description says
// so, else answers from the disk.
template <typename Answer>
bool SimulatedStorage::AnswerDisk(HANDLE device, unsigned failures, DWORD error, Answer answer) {
    const sim::MachineDisk* disk = DiskOf(device);
    if (disk == nullptr) return Fail(ERROR_INVALID_HANDLE);
    // Any bit of the mask fails the query with the error the caller chose.
    if (disk->failures & failures) return Fail(error);
    return answer(*disk);
}

bool SimulatedStorage::QueryDeviceDescriptor(HANDLE device, void* buffer, DWORD bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.descriptorSize = bufferSize;
    return AnswerDisk(device, sim::kFailProperty, ERROR_NOT_SUPPORTED, [&](const sim::MachineDisk& disk) {
        return sim::WriteDeviceDescriptor(disk, buffer, bufferSize);
    });
}

bool SimulatedStorage::GetMediaTypes(HANDLE device, void* buffer, DWORD bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.mediaSize = bufferSize;
    return AnswerDisk(device, sim::kFailMedia, ERROR_NOT_READY, [&](const sim::MachineDisk& disk) {
        return sim::WriteMediaTypes(disk, buffer, bufferSize);
    });
}

bool SimulatedStorage::GetDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER* number) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const Device* open = FindDevice(device);
    if (open == nullptr || number == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (!open->volume) {
        const sim::MachineDisk* disk = DiskOf(device);
        if (disk == nullptr) return Fail(ERROR_INVALID_HANDLE);
        if (disk->failures & sim::kFailNumber) return Fail(ERROR_INVALID_FUNCTION);
        *number = STORAGE_DEVICE_NUMBER{FILE_DEVICE_DISK, disk->number, 0};
        return true;
    }
    Letter letter;
    if (!ResolveVolume(*open, letter)) return Fail(ERROR_INVALID_HANDLE);
    // A drive entry without a device, or one carrying kFailVolumeNumber, answers as unsupported.
    if (!letter.hasDevice || (letter.failures & sim::kFailVolumeNumber)) return Fail(ERROR_INVALID_FUNCTION);
    DWORD type = letter.type == DRIVE_CDROM ? FILE_DEVICE_CD_ROM : FILE_DEVICE_DISK;
    *number = STORAGE_DEVICE_NUMBER{type, letter.diskNumber, letter.partitionNumber};
    return true;
}

bool SimulatedStorage::GetDriveLayout(HANDLE device, void* buffer, DWORD bufferSize) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    calls_.layoutSize = bufferSize;
    // A disk marked as having no media fails layout reads as well.
    return AnswerDisk(device, sim::kFailLayout | sim::kFailMedia, ERROR_NOT_READY, [&](const sim::MachineDisk& disk) {
        return sim::WriteDriveLayout(disk, buffer, bufferSize);
    });
}

bool SimulatedStorage::ReadFirstSector(HANDLE device, BYTE (&sector)[512]) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return AnswerDisk(device, sim::kFailRead | sim::kFailMedia, ERROR_NOT_READY, [&](const sim::MachineDisk& disk) {
        sim::WriteFirstSector(disk, sector);
        // The boot code overlay is applied after the synthesized sector, so it writes onto that
        // sector.
        OverlayBootCode(disk, sector);
        return true;
    });
}

DWORD SimulatedStorage::LogicalDriveStrings(DWORD length, wchar_t* buffer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    std::wstring strings;
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        Letter found;
        // Every letter that resolves is listed, including defined letters with nothing behind
        // them.
        if (ResolveLetter(letter, found)) strings += std::wstring{letter, L':', L'\\', L'\0'};
    }
    // For C: and E:, the strings take 8 characters, so needed is 9 counting the final NUL.
    DWORD needed = static_cast<DWORD>(strings.size()) + 1;
    // When the buffer is too small or absent, the required count including the final NUL is
    // returned; success returns one less.
    if (buffer == nullptr || length < needed) return needed;
    wmemcpy(buffer, strings.c_str(), needed);  // ends with the double NUL
    return needed - 1;
}

UINT SimulatedStorage::DriveType(const wchar_t* root) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Letter letter;
    // An unresolved root reports DRIVE_NO_ROOT_DIR.
    return ResolveRoot(root, letter) ? letter.type : DRIVE_NO_ROOT_DIR;
}

// The partition behind a root whose volume answers, or null (last error set).
const sim::MachinePartition* SimulatedStorage::AnsweringVolume(const wchar_t* root, unsigned failure) const {
    Letter letter;
    // Errors are chosen in order: an unknown root, then a letter with no partition or the given
    // failure bit, then a partition without a file system.
    if (!ResolveRoot(root, letter)) {
        Fail(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    if (letter.partition == nullptr || (letter.failures & failure)) {
        Fail(ERROR_NOT_READY);
        return nullptr;
    }
    if (letter.partition->fileSystem.empty()) {
        Fail(ERROR_UNRECOGNIZED_VOLUME);
        return nullptr;
    }
    return letter.partition;
}

bool SimulatedStorage::VolumeInformation(const wchar_t* root, wchar_t* label, DWORD labelLength, wchar_t* fileSystem,
                                         DWORD fileSystemLength) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const sim::MachinePartition* volume = AnsweringVolume(root, sim::kFailVolumeInfo);
    if (volume == nullptr) return false;
    // Null or zero-length outputs are skipped by CopyText.
    CopyText(volume->label, label, labelLength);
    CopyText(volume->fileSystem, fileSystem, fileSystemLength);
    return true;
}

bool SimulatedStorage::FreeBytesAvailable(const wchar_t* root, ULONGLONG* freeBytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const sim::MachinePartition* volume = AnsweringVolume(root, sim::kFailFreeSpace);
    if (volume == nullptr) return false;
    *freeBytes = volume->freeBytes;
    return true;
}

bool SimulatedStorage::DefineDosName(DWORD flags, const wchar_t* deviceName, const wchar_t* targetPath) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReloadIfChanged();
    // The device name must be exactly "X:".
    wchar_t letter = LetterOf(deviceName, 2);
    if (letter == 0) return Fail(ERROR_INVALID_PARAMETER);
    std::wstring target = targetPath ? targetPath : L"";
    // Adding is supported only as a raw target path; other add forms fail with
    // ERROR_INVALID_PARAMETER.
    bool done = (flags & DDD_REMOVE_DEFINITION)
                    ? RemoveDefinition(letter, target, (flags & DDD_EXACT_MATCH_ON_REMOVE) != 0)
                    : ((flags & DDD_RAW_TARGET_PATH) ? AddDefinition(letter, target) : Fail(ERROR_INVALID_PARAMETER));
    if (!done) return false;
    // A failed save still lets the change take effect in memory.
    Save();
    // Links are rebuilt so that the new or removed letter shows, or stops showing, its folder.
    PlaceVolumes();
    return true;
}

bool SimulatedStorage::AddDefinition(wchar_t letter, const std::wstring& target) {
    // Only the letters the harness links can show files; C: and Z: are Wine's.
    if (!sim::VolumePlacement::IsPlaceableLetter(letter)) return Fail(ERROR_ACCESS_DENIED);
    Letter existing;
    // Any letter already resolving from a partition, drive or definition is refused.
    if (ResolveLetter(letter, existing)) return Fail(ERROR_ALREADY_EXISTS);
    machine_.definitions.push_back(sim::MachineDefinition{std::wstring{letter, L':'}, target});
    return true;
}

bool SimulatedStorage::RemoveDefinition(wchar_t letter, const std::wstring& target, bool exact) {
    auto& definitions = machine_.definitions;
    for (auto it = definitions.begin(); it != definitions.end(); ++it) {
        // Only the first definition for the letter is considered; with exact matching, a different
        // target fails without looking further.
        if (it->letter[0] != letter) continue;
        if (exact && it->target != target) return Fail(ERROR_FILE_NOT_FOUND);
        definitions.erase(it);
        return true;
    }
    return Fail(ERROR_FILE_NOT_FOUND);
}

}  // namespace platform
