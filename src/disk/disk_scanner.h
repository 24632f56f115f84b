// The one model of the machine's disks, partitions and drive letters, built
// from the storage stack by Refresh and kept until the next Refresh; the
// temporary drive letters of letterless partitions and the choice of the
// image folder work on it. Indexes into totalPartitions are valid until the
// next Refresh. Used from one thread at a time; it has no lock.
#pragma once
#include "disk/disk_records.h"
#include "disk/storage_queries.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DiskScanner {
public:
    // Without a storage the platform's installed one is used.
    // The extended layout header and room for 101 partition entries.
    static constexpr DWORD kLayoutBufferSize = 14592;

    explicit DiskScanner(platform::Storage* storage = nullptr);
    DiskScanner(const DiskScanner&) = delete;
    DiskScanner& operator=(const DiskScanner&) = delete;

    std::vector<disk_info> disks;
    std::vector<driver_letter_info> letters;
    std::vector<partition_info> partitions;
    std::vector<total_partition_info> totalPartitions;
    int interfaceCount = 0;
    disk::InterfacePathTable interfacePaths;
    bool lettersMounted = false;

    void Refresh();
    void ScanInterfacePaths();
    void ScanDriveLetters();
    void ScanDisks();
    void ScanPartitions();

    std::wstring FindLetterByKey(const std::wstring& key) const;
    bool ReadLayout(HANDLE disk, BYTE* layoutBuffer);
    // Outputs are left as they were when the volume does not answer.
    void GetVolumeInfo(const std::wstring& letter, std::wstring& label, std::wstring& fileSystem);
    void GetFreeSpaceMiB(const std::wstring& letter, double& freeMiB);
    std::wstring DetectInstalledSystem(const std::wstring& letter);

    static std::wstring GuidToText(const GUID& guid);
    static std::wstring GptTypeName(const std::wstring& guidText);
    static std::wstring MbrTypeName(BYTE type);
    // Key of a partition, as in letters and totalPartitions.
    static std::wstring PartitionKey(DWORD diskNumber, DWORD partitionNumber);

    // Temporary drive letters for partitions without one.
    std::wstring FindFreeLetter();
    std::wstring MountPartition(const std::wstring& key);
    bool UnmountPartition(const std::wstring& key, const std::wstring& letter);
    void MountLetterlessPartitions();
    void UnmountTemporaryLetters();
    // Called with a text for each temporary letter given while the debug
    // switch is on; the application shows it in a message box.
    void SetMountNotice(std::function<void(const std::wstring& text)> notice) { mountNotice_ = std::move(notice); }

    // The partition whose letter is `letter` ("c:" or "C:", with or without
    // a path after it), -1 when none has it.
    int PartitionIndexOfLetter(const std::wstring& letter) const;

    // Chooses and creates the image folder; `stage` receives 1 (system disk),
    // 2 (another internal disk), 3 (system drive) or 0 (none, the result is
    // the none value).
    std::wstring FindImageFolder(const std::wstring& folderName, int systemPartitionIndex, double minimumMiB,
                                 const std::wstring& systemDrive, int& stage);

private:
    platform::Storage& Storage() { return disk::StorageOr(storage_); }
    void AddPartition(const disk_info& disk, int style, const PARTITION_INFORMATION_EX& entry);
    void ReadVolumeFacts(const std::wstring& letter, total_partition_info& record);
    std::wstring PartitionTarget(const std::wstring& key, bool removal) const;
    bool CreateImageFolder(const std::wstring& path) const;

    platform::Storage* storage_;
    std::function<void(const std::wstring&)> mountNotice_;
    // Scratch buffers, allocated once and reused for every disk.
    std::unique_ptr<BYTE[]> descriptorBuffer_;
    std::unique_ptr<BYTE[]> mediaBuffer_;
    std::unique_ptr<BYTE[]> layoutBuffer_;
    DISK_GEOMETRY geometry_ = {};
    STORAGE_DEVICE_NUMBER deviceNumber_ = {};
};
