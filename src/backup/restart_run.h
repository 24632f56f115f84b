// The restart page's work (and the imaging page's finish), window-free: record the chosen pre-boot image,
// arm the boot into it, write (or, for a direct download, clear) the
// reinstall task (or the backup or restore task). RunInstallPreparation does it on the calling thread;
// RestartRun runs it on a worker of its own for the page and reports to a
// RestartSink; when the boot is armed it ends by asking for the restart.
#pragma once
#include "backup/boot_task.h"

#include "base/worker.h"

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
    // Asked before every boot tool command and after the task is written:
    // a run the user stopped is disarmed and asks for no restart.
    std::function<bool()> cancelled;
    // Asked last, once everything is armed and written: false takes it all
    // back. A stop that comes after a true answer is too late: the restart
    // is asked for.
    std::function<bool()> commit;
};

// Every outcome but kArmed leaves nothing of the run armed.
enum class RestartOutcome {
    kArmed,               // the restart will start the pre-boot environment
    kNoPreBootFile,       // the chosen file is missing or unchecked: nothing done
    kNoBootEntry,         // no boot partition took the entry: no task, no restart
    kCancelled,           // stopped by the user: no task, no restart
    kTaskNotWritten,      // the task file could not be written whole
    kIniMenuUnsupported,  // the system starts through an INI menu we cannot arm
    kNotStarted,          // the worker could not be started: nothing done
};

// What the user is told about a run that did not arm the boot; `install`
// chooses the reinstall wording over the backup and restore one.
std::wstring RestartOutcomeText(RestartOutcome outcome, bool install);

// `status` receives the texts of the steps.
RestartOutcome RunInstallPreparation(const RestartJob& job, const std::function<void(const wchar_t*)>& status);

// What the run tells its page; called on the worker.
class RestartSink {
public:
    virtual ~RestartSink() = default;
    virtual void OnStatus(const wchar_t* text) = 0;
    // The work is done: RestartRun::End() holds the outcome.
    virtual void OnEnded() = 0;
    // After an armed boot, the last thing the worker does.
    virtual void OnRestart() = 0;
};

class RestartRun {
public:
    explicit RestartRun(RestartSink& sink) : sink_(sink) {}
    ~RestartRun() { Join(); }
    RestartRun(const RestartRun&) = delete;
    RestartRun& operator=(const RestartRun&) = delete;

    bool Start(const RestartJob& job);
    // From Start until Join.
    bool Running() const { return worker_.HasThread(); }
    RestartOutcome End() const { return worker_.TakeEnd(); }
    // Asks the worker to stop: it waits for the boot tool's command in
    // hand, takes back what it armed and ends with kCancelled.
    void Cancel() { cancel_ = true; }
    // Waits for the worker, serving what it sends to this thread meanwhile.
    void Join() { worker_.Join(); }

private:
    void Run();

    RestartSink& sink_;
    RestartJob job_;
    Worker<RestartOutcome> worker_;
    std::atomic<bool> cancel_{false};
};
