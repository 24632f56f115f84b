// What the procedures put on the stick's boot partition: Windows' own boot
// files and the store entries that boot the pre-boot image from a RAM disk
// (docs/stick-layout.md), the components 0-2 (and the EFI image C), the
// check record, the RAM-disk support file, and the stamp file.
#pragma once
#include "usb/stick_steps.h"

class StickFiles {
public:
    // `overwrite`: the refresh replaces our own named files (their
    // attributes cleared first); a new stick's copies never overwrite.
    StickFiles(StickSteps& steps, bool overwrite);

    // Copies record `record` from the download folder to `target`; false
    // when its file is not there or the copy failed.
    bool CopyComponentToStick(const StickRecord& record, const std::wstring& target);
    // The local file of a record in the download folder.
    std::wstring LocalFile(const StickRecord& record) const;

    // The boot-file copy onto `letter` with the store entries for the image
    // `entryImage` (a file name in the stick's folder); false when the job
    // failed.
    bool CopyBootFiles(const std::wstring& letter, const std::wstring& entryImage);
    // What the boot-file copy and the store entries leave on a volume, put
    // into the folder `root` that becomes an image: the running Windows' own
    // boot managers for BIOS and UEFI and two new stores booting
    // `entryImage` from the device they start from; false when the job
    // failed.
    bool StageBootFiles(const std::wstring& root, const std::wstring& entryImage);
    // Record E under its name on the stick (an optional item).
    void CopyExtra(const std::wstring& letter);
    void WriteStamp(const std::wstring& root);

    // Components 0, then 1 or 2, and C into `folder`, with the check record.
    void CopyComponents(const std::wstring& folder);
    // The RAM-disk support file of the running Windows into `folder`.
    bool CopySupportFile(const std::wstring& folder);

private:
    bool AddStoreEntries(const std::wstring& letter, const std::wstring& entryImage);
    bool CreateStores(const std::wstring& root, const std::wstring& entryImage, bool onStick);
    // The running Windows' boot managers for BIOS and UEFI under `root`.
    bool CopyBootManagers(const std::wstring& root);
    // "<digest> *<file>" of the record.
    static std::wstring RecordLine(const StickRecord& record);
    // The job fails: `name` cannot go into a store command as one value.
    bool RefuseName(const std::wstring& name);
    // The entry of store 0 (BIOS) or 1 (UEFI) under `root` for the image.
    static core::BootEntryRequest StoreRequest(int store, const std::wstring& root, const std::wstring& entryImage);

    StickSteps& steps_;
    bool overwrite_;
};
