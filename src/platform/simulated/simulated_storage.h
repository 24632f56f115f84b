// The storage stack of a simulated machine (see machine_description.h): the
// disk queries answer from the description, and each lettered volume's folder
// is shown under its drive letter, so the program's file operations on it are
// real. A definition of a temporary letter is recorded in the description and
// shows the partition's folder under that letter; its removal hides it.
// The description is read again when another program (a stand-in for a
// partitioner) has changed it. The write side edits the description
// (machine_edits.h) and keeps raw sector writes in a file per disk.
#pragma once
#include "platform/simulated/machine_description.h"
#include "platform/simulated/machine_edits.h"
#include "platform/simulated/simulated_volumes.h"
#include "platform/storage.h"
#include "platform/storage_writer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class SimulatedStorage : public Storage, public StorageWriter {
public:
    SimulatedStorage();
    ~SimulatedStorage() override;
    SimulatedStorage(const SimulatedStorage&) = delete;
    SimulatedStorage& operator=(const SimulatedStorage&) = delete;

    // Loads a description and shows its volumes under their letters.
    bool Open(const std::wstring& machineFile, std::wstring& error);
    // Copies the description and the volume folders it names into `sandbox`
    // and opens the copy, so the original stays untouched. Close deletes the
    // sandbox.
    bool OpenCopy(const std::wstring& machineFile, const std::wstring& sandbox, std::wstring& error);
    // Puts every volume folder back home (and deletes the sandbox).
    void Close();
    // What a machine restarted now would find, as a machine of its own: every
    // volume's files copied to `target`\diskN-partM, the description with
    // those folders and without temporary letters, the disks' written
    // sectors, and files.txt listing each file with its size, attributes and
    // MD5. The volume lettered C: is the prefix's own drive: of its root only
    // the entries named in `systemDriveNames` (files or folders) are taken.
    // Puts every volume back home first; the storage is left for Close.
    bool SaveSnapshot(const std::wstring& target, const std::vector<std::wstring>& systemDriveNames);
    // A machine kept in memory only: no file, no folders.
    void SetMachine(const sim::Machine& machine);
    sim::Machine GetMachine() const;
    const std::wstring& MachineFile() const { return machineFile_; }

    void SetDrivesRoot(const std::wstring& root);
    std::wstring DrivesRoot() const;
    // Letters shown by folder that Wine does not see: not linked by the harness.
    std::vector<wchar_t> UnlinkedLetters() const;
    // Where the files of a partition live while no letter shows them.
    std::wstring HomeFolder(DWORD disk, DWORD partition) const;

    // What tests check about the calls made.
    struct CallRecord {
        int openHandles = 0;
        DWORD diskAccess = 0, diskShare = 0;      // last open of a disk
        DWORD volumeAccess = 0, volumeShare = 0;  // last open of a volume
        DWORD descriptorSize = 0, mediaSize = 0, layoutSize = 0;
    };
    CallRecord Calls() const;

    HDEVINFO OpenDiskInterfaces() override;
    bool GetDiskInterfaceDetail(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                DWORD detailSize) override;
    void CloseDiskInterfaces(HDEVINFO set) override;
    HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD share) override;
    void CloseDevice(HANDLE device) override;
    bool QueryDeviceDescriptor(HANDLE device, void* buffer, DWORD bufferSize) override;
    bool GetMediaTypes(HANDLE device, void* buffer, DWORD bufferSize) override;
    bool GetDeviceNumber(HANDLE device, STORAGE_DEVICE_NUMBER* number) override;
    bool GetDriveLayout(HANDLE device, void* buffer, DWORD bufferSize) override;
    bool ReadFirstSector(HANDLE device, BYTE (&sector)[512]) override;
    DWORD LogicalDriveStrings(DWORD length, wchar_t* buffer) override;
    UINT DriveType(const wchar_t* root) override;
    bool VolumeInformation(const wchar_t* root, wchar_t* label, DWORD labelLength, wchar_t* fileSystem,
                           DWORD fileSystemLength) override;
    bool FreeBytesAvailable(const wchar_t* root, ULONGLONG* freeBytes) override;
    bool DefineDosName(DWORD flags, const wchar_t* deviceName, const wchar_t* targetPath) override;
    bool SystemPartitionPath(std::wstring& path) override;

    // Write side (simulated_writes.cpp).
    bool LockVolume(HANDLE volume) override;
    bool DismountVolume(HANDLE volume) override;
    bool VolumeDiskExtents(HANDLE volume, void* buffer, DWORD bufferSize) override;
    bool CreateMbrDisk(HANDLE disk, DWORD signature) override;
    bool SetDriveLayout(HANDLE disk, const DRIVE_LAYOUT_INFORMATION_EX* layout, DWORD size) override;
    bool UpdateProperties(HANDLE disk) override;
    bool ReadSectors(HANDLE disk, ULONGLONG offset, void* buffer, DWORD bytes) override;
    bool WriteSectors(HANDLE disk, ULONGLONG offset, const void* buffer, DWORD bytes) override;
    bool FormatVolume(const wchar_t* root, FileSystemKind kind, const wchar_t* label, bool quick,
                      DWORD clusterBytes) override;
    bool SetLabel(const wchar_t* root, const wchar_t* label) override;
    bool VolumeNames(std::vector<std::wstring>& names) override;
    bool SetMountPoint(const wchar_t* mountPoint, const wchar_t* volumeName) override;
    bool DeleteMountPoint(const wchar_t* mountPoint) override;

    // "\\?\Volume{...}\" of a partition, the name VolumeNames gives it.
    static std::wstring VolumeNameOf(DWORD disk, DWORD partition);
    // The file that holds the sectors written to a disk (empty: none yet).
    std::wstring SectorsFile(DWORD disk) const;
    // Records what our hidden-area tool keeps on a disk (its simulated build
    // calls this after each change), so tests read it from the description.
    bool SetArea(DWORD disk, const sim::MachineArea& area);

private:
    // What a drive letter stands for right now.
    struct Letter {
        UINT type = DRIVE_NO_ROOT_DIR;
        const sim::MachineDisk* disk = nullptr;
        const sim::MachinePartition* partition = nullptr;
        bool hasDevice = false;
        DWORD diskNumber = 0, partitionNumber = 0;
        unsigned failures = 0;
    };
    struct Device {
        bool volume = false;
        wchar_t letter = 0;
        bool byName = false;  // \\?\Volume{...}: the partition below
        DWORD volumeDisk = 0, volumePartition = 0;
        DWORD access = 0;
        bool byNumber = false;  // \\.\PhysicalDriveN
        DWORD number = 0;
        std::wstring path;
    };

    bool ResolveLetter(wchar_t letter, Letter& out) const;
    bool ResolveRoot(const wchar_t* root, Letter& out) const;
    bool ResolveVolume(const Device& device, Letter& out) const;
    // The partition behind a root ("E:\" or a volume name), for edits.
    bool EditablePartition(const wchar_t* root, size_t& diskIndex, size_t& partIndex) const;
    bool WritableDisk(HANDLE device, size_t& diskIndex) const;
    sim::FolderTaken FolderCheck() const;
    bool SectorIo(HANDLE device, ULONGLONG offset, DWORD bytes, bool write, size_t& diskIndex);
    void NoteBootCode(sim::MachineDisk& disk);
    void AdoptWrittenTable(size_t index, const BYTE* sector);
    void OverlayBootCode(const sim::MachineDisk& disk, BYTE (&sector)[512]) const;
    bool Commit();
    const sim::MachineDisk* FindDisk(DWORD number) const;
    const sim::MachineDisk* DiskOf(HANDLE device) const;
    template <typename Answer>
    bool AnswerDisk(HANDLE device, unsigned failures, DWORD error, Answer answer);
    const sim::MachinePartition* AnsweringVolume(const wchar_t* root, unsigned failure) const;
    const Device* FindDevice(HANDLE device) const;
    std::wstring HomeOf(const sim::MachineDisk& disk, const sim::MachinePartition& part) const;
    void PlaceVolumes();
    void ReloadIfChanged();
    void RememberFileStamp();
    bool Save();
    bool AddDefinition(wchar_t letter, const std::wstring& target);
    bool RemoveDefinition(wchar_t letter, const std::wstring& target, bool exact);

    mutable std::recursive_mutex mutex_;
    sim::Machine machine_;
    std::wstring machineFile_;
    std::wstring machineDir_;
    std::wstring sandbox_;
    FILETIME fileStamp_ = {};
    ULONGLONG fileSize_ = 0;
    sim::VolumePlacement placement_;
    std::map<ULONG_PTR, Device> devices_;
    ULONG_PTR nextHandle_ = 0x5D000000;
    CallRecord calls_;
};

}  // namespace platform
