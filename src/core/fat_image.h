// A bootable disk image made of a folder: an MBR with one active FAT32
// partition from the first MiB, holding the folder's files (long names
// included) under a volume label. The image is planned first, then written
// front to back, so a large file is streamed and never held whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core::fat {

constexpr uint64_t kPartitionOffset = 1ull << 20;
constexpr uint64_t kMinimumVolume = 40ull << 20;  // FAT32 needs 65,525 clusters

class ImageBuilder {
public:
    // Paths are the names of the folders on the way and the entry's own
    // name. Folders are added before what they hold; false for a name FAT
    // cannot hold, a path whose folder is unknown, or a name given twice.
    bool AddFolder(const std::vector<std::wstring>& path);
    bool AddFile(const std::vector<std::wstring>& path, uint64_t size);

    // Lays the volume out: `sizeBytes` 0 takes what the files need with
    // room to spare (at least kMinimumVolume).
    bool Plan(uint64_t sizeBytes, const std::wstring& label, uint32_t volumeId, std::wstring& error);
    uint64_t ImageBytes() const;

    // The image front to back through `sink` (whole sectors, offsets
    // increasing; free space is not written: the caller makes the file
    // ImageBytes() long). `read` gives the bytes of file N (in the order
    // added) at an offset. `mbrCode` is 440 bytes of MBR boot code;
    // `bootCode` up to 420 bytes for the partition's boot sector.
    using Sink = std::function<bool(uint64_t offset, const uint8_t* data, size_t size)>;
    using Reader = std::function<bool(size_t file, uint64_t offset, uint8_t* data, size_t size)>;
    bool Write(const std::vector<uint8_t>& mbrCode, const std::vector<uint8_t>& bootCode, const Sink& sink,
               const Reader& read) const;

private:
    struct Node {
        std::wstring name;
        bool folder = false;
        uint64_t size = 0;
        int parent = -1;   // node index; -1 for the root's children
        size_t file = 0;   // index among the files
        uint32_t firstCluster = 0;
        uint32_t clusters = 0;
        std::vector<int> children;
    };
    int FindChild(int parent, const std::wstring& name) const;
    int Parent(const std::vector<std::wstring>& path, std::wstring& name) const;
    std::vector<uint8_t> FolderBytes(int node) const;  // -1: the root
    uint32_t FolderEntryCount(int node) const;
    bool WriteFolder(int node, const Sink& sink) const;

    std::vector<Node> nodes_;
    std::vector<int> rootChildren_;
    size_t files_ = 0;
    std::wstring label_;
    uint32_t volumeId_ = 0;
    uint32_t sectorsPerCluster_ = 0;
    uint32_t fatSectors_ = 0;
    uint32_t clusterCount_ = 0;
    uint32_t rootFirst_ = 2, rootClusters_ = 0;
    uint64_t volumeSectors_ = 0;
};

// Boot sector code (for offset 0x5A) that loads BOOTMGR from the root
// folder whole at 2000:0000 and starts it with DL the BIOS drive, as the
// boot sector of Windows' own format does; without the file it says so on
// the screen and the first serial port and halts. Assembled at build time
// from fat_boot_loader.asm.
std::vector<uint8_t> BootManagerLoaderCode();

// A name's 8.3 form, the short names taken in its folder avoided;
// "README  TXT" (11 characters, blank-padded).
std::string ShortName(const std::wstring& name, const std::vector<std::string>& taken);
// Whether a name is its own short name (no long-name entries needed).
bool IsShortName(const std::wstring& name);

}  // namespace core::fat
