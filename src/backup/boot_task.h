// BootTask: prepares the next start into the pre-boot environment. It
// registers the pre-boot image as a RAM-disk boot entry on every partition
// the firmware may start from (and in the INI boot menu of systems that
// still use one), keeps or removes the permanent local entry, and writes
// the task file the pre-boot side reads.
//
// It is not part of DiskScanner: it only walks the scanner's partition
// summary, and it needs the application's folders, keys and choices, the
// boot tool and the clock, none of which the disk model should know. The
// inputs are copied in when the task is made, so a worker never reads the
// application state while the user interface changes it. Window-free.
#pragma once
#include "base/boot_command_texts.h"
#include "core/boot_commands.h"
#include "disk/disk_scanner.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {
class System;
}

// What the task needs from the application state.
struct BootTaskInputs {
    std::wstring systemDrive;  // "C:"
    int systemPartitionIndex = -1;
    bool iniBootMenu = false;
    bool isWow64 = false;
    bool uefiFirmware = false;  // the firmware starts this machine through UEFI
    std::wstring systemOsName;
    std::wstring workDir;
    std::wstring windowsDir;
    std::wstring imageDir;
    int imageFolderStage = 0;
    std::wstring taskKey;
    std::wstring taskIniName;
};

// The boot configuration tool: program path and argument text to exit code
// (-1 not started, -2 no exit code), as the process runner answers.
using BootToolRunner = std::function<int(const std::wstring& program, const std::wstring& arguments)>;
// A file copy with CopyFileTo's arguments and results (1 copied).
using BootFileCopier = std::function<int(const std::wstring& source, const std::wstring& target, bool noOverwrite)>;

struct BootPartition {
    size_t index = 0;  // in totalPartitions
    std::wstring letter;
    core::BootStyle style = core::BootStyle::kMbr;
    std::wstring store;  // letter + store path
};

// The task the pre-boot side is to carry out.
struct TaskRequest {
    enum Variant { kBackup, kRestore, kInstall } variant = kInstall;
    // Backup and restore: the image file and the first after-task choice.
    std::wstring imagePath;
    bool firstAfterChoice = true;
    // Reinstall.
    int optionFlags[6] = {1, 1, 1, 1, 1, 1};
    int selectionKind = 1;
    std::wstring imageFileName;
    int imageNumber = 0;
};

class BootTask {
public:
    BootTask(DiskScanner& disks, const BootTaskInputs& inputs, BootToolRunner runner = nullptr,
             platform::System* system = nullptr);

    // The split pre-boot image path.
    std::wstring imageDrive;
    std::wstring imageDir;
    std::wstring imageName;

    void SplitImagePath(const std::wstring& path);
    // The number of boot partitions whose entry was created and armed for
    // the next start. Zero means the restart would not reach the pre-boot
    // environment. A stop (SetCancel) ends it after the command in hand.
    int PrepareVevOreBoot();
    // False when no entry that starts the image could be made (no stamp
    // is written then).
    bool InstallLocalBootEntry();
    void RemoveLocalBootEntry();
    // Written under a temporary name, read back and deciphered, then moved
    // into place: false when any of it failed (nothing of it is left then).
    bool WriteTaskFile(const TaskRequest& request);
    // Removes the task file and every marker (nothing is to be done after
    // the restart).
    void RemoveTaskFile();
    // Takes back everything this object armed: its entries in every store,
    // its INI menu entries, the task file and markers, the temporary
    // letters. What is left is the machine as it would start without us.
    void Disarm();
    // Asked before every command of the boot tool.
    void SetCancel(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // An INI-menu system is started through the loader the menu names; we
    // ship none, so without it in the work folder nothing may be armed.
    bool IniMenuLoaderPresent() const;

    // True when the menu names the loader and the loader is there.
    bool AddIniBootEntry(const std::wstring& letter, bool keepDefault);
    // With `oldDefault` the menu's default goes back to it as well.
    bool RemoveIniBootEntry(const std::wstring& letter, const std::wstring* oldDefault = nullptr);
    // True when the entry was created and every command after it ran.
    bool AddImageBootEntry(const BootPartition& partition);
    bool AddSystemCopyBootEntry(const BootPartition& partition, bool keepNextBoot, bool reuseIdentifiers);
    void RemoveBootEntries(const BootPartition& partition);
    bool WriteLocalStamp();

    // The partitions the firmware may start from, in summary order.
    std::vector<BootPartition> FindBootPartitions() const;
    // Lines for a reader of the run: boot partitions found, files copied.
    void SetJournal(std::function<void(const std::wstring&)> journal) { journal_ = std::move(journal); }
    // A dry run copies nothing: the copier only records.
    void SetFileCopier(BootFileCopier copier) { copier_ = std::move(copier); }

    std::wstring TaskFilePath() const;

private:
    std::wstring ToolPath() const;
    SYSTEMTIME Now() const;
    std::wstring TimeText(const char* format) const;
    bool IsBootPartition(const total_partition_info& record, core::BootStyle& style) const;
    bool OnSystemDisk(size_t index) const;
    const BootPartition* FirstOnSystemDisk(const std::vector<BootPartition>& partitions) const;
    core::BootEntryRequest EntryRequest(const BootPartition& partition) const;
    // An entry this object made, to be deleted again by Disarm.
    struct ArmedEntry {
        std::wstring store;
        std::wstring entryId;
        std::wstring optionsId;
    };
    // An INI menu this object edited, and its default before.
    struct ArmedMenu {
        std::wstring letter;
        std::wstring oldDefault;
        bool replacedDefault = false;
    };
    // Runs an entry's plan. Every command from the entry's creation on must
    // succeed: when one fails (or a stop comes) the entry is deleted again.
    bool RunPlan(const core::BootPlan& plan, const ArmedEntry& entry);
    // Runs the commands whatever they answer (removals).
    void RunCommands(const core::BootPlan& plan);
    int RunTool(const std::wstring& arguments);
    void TakeBack(const ArmedEntry& entry);
    bool Stopped() const { return cancelled_ && cancelled_(); }
    // False, with a journal line, when a name of the request is not store-safe.
    bool StoreSafe(const core::BootEntryRequest& request);
    void BackUpStore(const std::wstring& store, const std::wstring& backup);
    // True when the support file is at `target` afterwards.
    bool CopySupportFile(core::BootStyle style, const std::wstring& target);
    void ReplaceGptBootFiles(const std::wstring& letter);
    int CopyFile(const std::wstring& source, const std::wstring& target, bool noOverwrite);
    // True when both files could be read and have the same digest.
    static bool SameDigest(const std::wstring& a, const std::wstring& b);
    // True when `target` holds the same bytes as `source` afterwards.
    bool CopyImageForBooting(const std::wstring& source, const std::wstring& target);
    void RemoveMarkers();
    void Note(const std::wstring& line) const;

    DiskScanner& disks_;
    BootTaskInputs in_;
    BootToolRunner runner_;
    platform::System* system_;
    std::function<void(const std::wstring&)> journal_;
    BootFileCopier copier_;
    std::function<bool()> cancelled_;
    std::vector<ArmedEntry> armed_;
    std::vector<ArmedMenu> menus_;
    // Files this run made beside the task (the backup's companion file).
    std::vector<std::wstring> madeFiles_;
};

