// The settings the USB maker reads from the catalogue: the stick's
// component records and which of them serve the local boot entry, the extra
// record and the second part of a split system image, the mirrors of each
// record, labels and names for the stick, whether systems are offered for
// sticks, and the folder the components are downloaded to. The catalogue
// reader fills them after the lists (docs/stick-settings.md has the map);
// before a catalogue is read they hold the literal defaults.
#pragma once
#include <string>
#include <vector>

#include "online/online_file_info.h"

// One record the stick may need, with what the component fetch needs
// beyond the catalogue record.
struct StickRecord {
    COnlinefileinfo record;    // display name, file name, digest, verify mode (0: no checksum), first link
    bool required = true;      // a record that cannot be fetched stops the job
    std::vector<int> mirrors;  // indices into the link list, in the order they are tried

    bool Present() const { return !record.fileName.empty(); }
    bool HasChecksum() const { return record.verifyMode != 0; }
};

struct StickSettings {
    StickSettings();

    // Component indices A, B, C: -1 or a valid index of `components`.
    bool ValidComponent(int index) const { return index >= 0 && static_cast<size_t>(index) < components.size(); }
    // Systems are offered on the system choice page.
    bool OffersSystems() const { return offerSystems && (offerMode == 1 || offerMode == 2); }
    // The components' download folder inside the image folder.
    std::wstring DownloadFolder(const std::wstring& imageDir) const;
    // The label the stick's volume gets.
    const std::wstring& Label() const { return useAlternateLabel ? alternateLabel : stickLabel; }

    std::wstring folderName;
    std::vector<StickRecord> components;
    int componentA = -1;  // the local boot entry toggle is offered
    int componentB = -1;  // fetched before the local boot entry job
    int componentC = -1;  // the pre-boot image of the local boot entry and of the stick's EFI partition
    StickRecord extra;       // record E; absent when it has no file name
    std::wstring extraLabel; // file name of record E on the stick
    StickRecord secondPart;  // second part of a split system image; absent when it has no file name
    bool imageRequired = true;
    std::wstring stickLabel;
    std::wstring alternateLabel;
    bool useAlternateLabel = false;
    std::wstring baseName;  // base of the names of generated files
    bool offerSystems = false;
    int offerMode = 1;
    // One line for each value the catalogue gave that was refused, naming
    // the key and the value used instead.
    std::vector<std::wstring> problems;
};

// True for a volume label FAT32 takes: 1 to 11 bytes (two for a character
// outside ASCII) without the characters FAT forbids.
bool IsStickLabel(const std::wstring& label);
