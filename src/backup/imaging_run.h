// The one-key backup and restore run, window-free: the pre-boot files are
// checked and, when missing, downloaded through the shared download runner
// (one engine task at a time); then the boot into the pre-boot environment
// is armed and the backup or restore task written exactly as the restart
// page does it, and the run asks for the restart. Everything it has to say
// goes through an ImagingSink, so tests drive it without a page; the end
// record stays with the run for the page's thread (End()).
//
// Threads: the runner's worker checks and downloads; when every required
// file is there it starts the finish worker. Start, Cancel and Release
// belong to one thread (the page's); the sink is called on the workers.
#pragma once
#include "backup/restart_run.h"
#include "base/worker.h"
#include "online/download_job.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// What the user chose on the page, checked before anything runs.
struct ImagingRequest {
    int runMode = 1;  // 1 backup, 2 restore
    std::wstring backupImagePath;
    std::wstring restoreImagePath;
    int preBootChoice = -1;
    size_t preBootCount = 0;  // entries of the catalogue's pre-boot list
    std::wstring systemDrive;
};

enum class ImagingRefusal {
    kNone,
    kNoBackupPath,
    kNoRestorePath,
    kBackupOnSystemDrive,
    kRestoreOnSystemDrive,
    kNoPreBootChoice,
};

ImagingRefusal CheckImagingRequest(const ImagingRequest& request);
std::wstring ImagingRefusalText(ImagingRefusal refusal);

enum class ImagingOutcome {
    kArmed,           // task written, the restart is requested
    kDownloadFailed,  // a required file could not be downloaded (code: the runner's)
    kEngineMissing,   // a file must be downloaded and the engine cannot be loaded
    kNoPreBootFile,   // the pre-boot image is not there (its optional download failed)
    kNoBootEntry,     // no boot partition took the entry: no task, no restart
    kNotArmed,        // the finish ended otherwise (`finish` says how); nothing left armed
};

struct ImagingEnd {
    ImagingOutcome outcome = ImagingOutcome::kArmed;
    int code = 0;
    std::wstring itemName;  // the file that failed
    RestartOutcome finish = RestartOutcome::kArmed;
};

// The message the user is shown for a run that did not arm the boot.
std::wstring ImagingEndText(const ImagingEnd& end);

class ImagingSink {
public:
    virtual ~ImagingSink() = default;
    virtual void OnStatus(const std::wstring& text) = 0;
    // A step of the download runner, as the download page hears them.
    virtual void OnStep(DownloadStep, int) {}
    // The run is over: armed (the restart request follows) or not.
    virtual void OnEnded(const ImagingEnd& end) = 0;
    // The last thing an armed run does.
    virtual void OnRestart() = 0;
};

struct ImagingJob {
    std::vector<DownloadItem> queue;  // what may have to be downloaded, in order
    DownloadEngine* engine = nullptr; // null: the engine could not be made ready
    DownloadSettings settings;
    // The pre-boot record: its local path and state are read once the
    // downloads are over.
    const COnlinefileinfo* preBoot = nullptr;
    // The boot and the task (variant, image path, after-task choice).
    RestartJob finish;
};

class ImagingRun {
public:
    explicit ImagingRun(ImagingSink& sink);
    ~ImagingRun();
    ImagingRun(const ImagingRun&) = delete;
    ImagingRun& operator=(const ImagingRun&) = delete;

    bool Start(ImagingJob job);
    // Checking, downloading or finishing, until the end is reported.
    bool Running() const { return running_; }
    // Checking or downloading: what Cancel stops.
    bool Downloading() const { return download_.IsBusy(); }
    // A stop was asked for (Cancel may still be waiting for a step).
    bool StopAsked() const { return cancelled_; }
    // Stops the run: the engine task and its partial file are deleted, a
    // finish that has begun ends without a task; nothing more is reported
    // and no restart is asked for. Returns when every thread has ended.
    void Cancel();
    // Joins the ended threads (after OnEnded).
    void Release();
    // The end last reported.
    ImagingEnd End() const { return finish_.TakeEnd(); }

    // The file being checked or verified now, -1 otherwise; its digest's
    // byte counts.
    int CheckingIndex() const { return checking_; }
    const DigestHelper& Digest() const { return download_.Digest(); }
    std::wstring NameOf(int index) const;

private:
    class Steps : public DownloadSink {
    public:
        explicit Steps(ImagingRun& run) : run_(run) {}
        void OnStep(DownloadStep step, int code) override { run_.OnDownloadStep(step, code); }
        void OnProgress(const DownloadProgress& progress) override;
        void OnChecking(int index) override { run_.OnChecking(index, false); }
        void OnVerifying(int index) override { run_.OnChecking(index, true); }

    private:
        ImagingRun& run_;
    };

    void OnDownloadStep(DownloadStep step, int code);
    void OnChecking(int index, bool verifying);
    void StartFinish();
    void Finish();
    void Ended(const ImagingEnd& end);

    ImagingSink& sink_;
    ImagingJob job_;
    Steps steps_{*this};
    DownloadJob download_{steps_};
    std::mutex lock_;
    Worker<ImagingEnd> finish_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> checking_{-1};
};
