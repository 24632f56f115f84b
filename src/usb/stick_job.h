// What a stick job hands to the stick procedures, how the procedures reach
// programs, volumes and files, and what they give back. The procedures are
// window-free: the page gives them a status sink and a cancel check and
// runs them on its job thread.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/process_runner.h"
#include "online/stick_settings.h"
#include "usb/stick_guard.h"

// Runs the programs of a procedure. The real runner starts the program and
// waits with a limit; a program still running at the limit is a failure
// (kRunTimedOut) and is ended (terminated after a longer bound) before Run
// returns, so no later step touches the disk while it still runs. The
// recording runner only writes the command down.
class StickRunner {
public:
    virtual ~StickRunner() = default;
    // The exit code or a RunResult.
    virtual int Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) = 0;
    // A run whose standard output and error are kept (the area measure).
    virtual CapturedRun Capture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) = 0;
    // A run that shows its progress as a row of dots on its own console
    // (the writes into the hidden area): `progress` hears each new
    // percentage while it runs. Same result and limit rules as Run.
    virtual int RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                           const std::function<void(int percent)>& progress) = 0;
    // The pause after a step that lets the system mount or dismount volumes.
    virtual void Pause(DWORD ms) = 0;
};

// The stick's volumes and files as the procedures see them: letters by
// partition key, sector 0, labels, and the copies onto the stick.
class StickMachine {
public:
    virtual ~StickMachine() = default;
    // The letter ("E:") of partition `partitionNumber` of the disk; false
    // when it has none. `rescan` reads the letters again first.
    virtual bool LetterOfPartition(int diskNumber, int partitionNumber, bool rescan, std::wstring& letter) = 0;
    // Rescans; the number of the disk's volumes and the last letter.
    virtual void LastLetterOfDisk(int diskNumber, int& count, std::wstring& letter) = 0;
    virtual bool IsFixedUsbDisk(int diskNumber) = 0;
    // The first 512 bytes of the disk.
    virtual bool ReadFirstSector(int diskNumber, uint8_t (&sector)[512]) = 0;
    virtual bool SetLabel(const std::wstring& root, const std::wstring& label) = 0;

    virtual bool FileExists(const std::wstring& path) = 0;
    // 0 when the file is not there.
    virtual uint64_t FileSize(const std::wstring& path) = 0;
    // Creates the target's folder; fails when the target exists unless
    // `overwrite` (then its attributes are cleared first).
    virtual bool CopyFileTo(const std::wstring& source, const std::wstring& target, bool overwrite) = 0;
    // Creates or truncates the file and writes the text as UTF-8.
    virtual bool WriteTextFile(const std::wstring& path, const std::wstring& text) = 0;
    virtual bool HideFile(const std::wstring& path) = 0;  // system, hidden, read-only
    virtual bool DeleteFileAt(const std::wstring& path) = 0;
    virtual bool DeleteFolderTree(const std::wstring& path) = 0;
    // Creates the folder and those on its way; true when it is there.
    virtual bool CreateFolder(const std::wstring& path) = 0;
    // The local time as "YYYY-MM-DD HH:MM" for the stamp file.
    virtual std::wstring LocalTimeText() = 0;
};

// The ways a stick is made: the page's mode buttons are the first four, in
// this order; the refresh of a stick made earlier is a mode of its own.
// Automatic mode tries the others in turn (usb/stick_ladder.h).
enum class StickMode { kAuto = 0, kTwoPartition = 1, kOnePartition = 2, kImageWriter = 3, kRefresh = 4 };

// Everything one job needs. The page fills it on the UI thread when the
// user has said Yes and the fetch has the components.
struct StickJob {
    int diskNumber = -1;        // 0-based; the partitioner gets diskNumber + 1
    StickGuard* guard = nullptr;  // holds the identity captured at the user's Yes
    const StickSettings* settings = nullptr;  // components, record E, labels, base name
    std::wstring workFolder;      // our tools and fixed files
    std::wstring downloadFolder;  // the fetched components
    std::wstring windowsFolder;   // the running Windows: its boot files and RAM-disk support file
    // Windows' boot-file command by full path (SystemCommandPath); the store
    // tool is the work folder's forwarder.
    std::wstring bootFileProgram;
    // The running Windows is 32-bit: its UEFI boot manager is an IA32
    // loader, which 64-bit firmware would refuse under the x64 name.
    bool windows32 = false;
    // The system image the job puts on the data partition (0: none), and
    // whether it comes in two parts (each part then fits FAT32).
    uint64_t systemImageBytes = 0;
    bool systemImageSplit = false;
    StickRunner* runner = nullptr;
    StickMachine* machine = nullptr;
    std::function<void(const std::wstring&)> status;  // status line 1
    std::function<bool()> cancelled;                  // asked before every destructive step
    DWORD toolTimeoutMs = kRunTimeoutMs;
    DWORD captureTimeoutMs = 60000;  // the area measure
    DWORD areaWriteTimeoutMs = 600000;  // one image written into the hidden area
    DWORD settleMs = 2000;           // pause after a step

    // Nothing more may be tried: the program is closing, or the gate has
    // tripped (the stick is no longer the one confirmed).
    bool Stopped() const { return (guard && guard->Tripped()) || (cancelled && cancelled()); }
};

// The outcome of a procedure: success, success with warnings (an optional
// item failed; the stick boots), or failure with the reason to show.
struct StickResult {
    enum class Kind { kSuccess, kWarnings, kFailure } kind = Kind::kSuccess;
    std::wstring reason;                // kFailure
    std::vector<std::wstring> warnings;  // kWarnings: one line each

    bool Succeeded() const { return kind != Kind::kFailure; }
    static StickResult Failure(std::wstring why) {
        StickResult result;
        result.kind = Kind::kFailure;
        result.reason = std::move(why);
        return result;
    }
    void Warn(std::wstring line) {
        warnings.push_back(std::move(line));
        if (kind == Kind::kSuccess) kind = Kind::kWarnings;
    }
};
