// The restart page's work (and the imaging page's finish), window-free: record the chosen pre-boot image,
// arm the boot into it, write (or, for a direct download, clear) the
// reinstall task (or the backup or restore task). RunInstallPreparation does it on the calling thread;
// RestartRun runs it on a worker of its own for the page and, when the boot
// is armed, ends by asking the main window for the restart.
#pragma once
#include "backup/boot_task.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

struct RestartJob {
    DiskScanner* disks = nullptr;
    BootTaskInputs boot;
    // The chosen pre-boot file: where it must be, and whether it passed
    // its check there.
    std::wstring preBootPath;
    bool preBootVerified = false;
    // Started straight from the system information page: nothing is to be
    // installed after the restart, only the pre-boot environment started.
    bool directDownload = false;
    TaskRequest task;
    // Writes the chosen image into the hidden settings.
    std::function<void()> recordChoice;
    BootToolRunner runner;  // the process runner when empty
    platform::System* system = nullptr;
    // Asked once the boot is armed and again after the task is written: a
    // run the user stopped leaves no task behind and asks for no restart.
    std::function<bool()> cancelled;
};

enum class RestartOutcome {
    kArmed,          // the restart will start the pre-boot environment
    kNoPreBootFile,  // the chosen file is missing or unchecked: nothing done
    kNoBootEntry,    // no boot partition took the entry: no task, no restart
    kCancelled,      // stopped by the user: no task, no restart
};

// `status` receives the texts of the steps.
RestartOutcome RunInstallPreparation(const RestartJob& job, const std::function<void(const wchar_t*)>& status);

class RestartRun {
public:
    RestartRun() = default;
    ~RestartRun() { Join(); }
    RestartRun(const RestartRun&) = delete;
    RestartRun& operator=(const RestartRun&) = delete;

    // The status texts go to `statusControl`; when the work is done `page`
    // is posted `doneMessage` with the outcome, and after an armed boot the
    // last thing the worker does is send `restartMessage` to `mainWindow`.
    bool Start(const RestartJob& job, HWND statusControl, HWND page, UINT doneMessage, HWND mainWindow,
               UINT restartMessage);
    bool Running() const { return thread_ != nullptr; }
    // Waits for the worker, serving what it sends to this thread meanwhile.
    void Join();

private:
    static unsigned __stdcall Main(void* self);

    RestartJob job_;
    HWND status_ = nullptr;
    HWND page_ = nullptr;
    UINT doneMessage_ = 0;
    HWND main_ = nullptr;
    UINT restartMessage_ = 0;
    HANDLE thread_ = nullptr;
};
