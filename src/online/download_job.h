// The one download runner of the program: the download page, the imaging
// page and the USB maker's component fetch all download through it.
//
// How a page drives it:
//   1. Build the queue: one DownloadItem per record, in order (LinksOf gives
//      a catalogue record's addresses; ReinstallQueue and PrebootQueue build
//      whole queues), each required or optional.
//   2. Lend an engine that outlives the job (a page takes the application's
//      from MakeDownloadEngine: the worker loads it on first need through
//      Ready(), never the window's thread); with no engine, or one that
//      cannot be made ready, the job ends with kFailEngineMissing as soon as
//      an item needs a download.
//   3. Start(). One worker thread checks each item's local file, downloads
//      what is missing link after link (one engine task at a time), moves the
//      file to the record's LocalPath, refuses files under 5 MiB, verifies,
//      and reports through the sink: the steps of download_steps.h (a page
//      posts them to itself as kRunMessage, PostingDownloadSink does
//      that) and, on the worker thread, progress and check notices.
//   4. Pause and Resume from the page's button; Cancel when the user goes
//      back or closes (it returns after the task and its partial file are
//      deleted). The destructor cancels and joins.
// The records stay the caller's; the worker writes their state and file
// handle, so the page leaves them alone until the job has ended.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "online/download_engine.h"
#include "online/download_steps.h"
#include "online/online_file_info.h"
#include "base/digest_helper.h"
#include "base/worker.h"

// A finished download smaller than this is refused and deleted, unless the
// catalogue gives its digest (which then judges it).
constexpr uint64_t kMinimumDownloadBytes = 5ull * 1024 * 1024;

struct DownloadItem {
    COnlinefileinfo* record = nullptr;
    std::vector<std::wstring> links;  // addresses in the order tried; an empty one is unusable
    bool required = true;             // false: when every link failed the job goes on without it
    bool checkFirst = true;           // check the local file first (a good one is not downloaded)
    int kind = 0;                     // the caller's own tag
    // The folder the local file is checked in; empty: the image folder.
    std::wstring checkFolder;
};

struct DownloadProgress {
    int index = -1;
    uint64_t totalBytes = 0;  // 0 while unknown
    uint64_t doneBytes = 0;
    uint32_t speed = 0;       // bytes per second
    int percent = 0;          // 0 to 100
    int64_t secondsLeft = -1; // -1 while the speed is 0
    int connections = 0;
    int sources = 0;
};

// Told what the worker does. Every call comes on the worker thread.
class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    virtual void OnStep(DownloadStep step, int code) = 0;
    // Once per poll of a running download.
    virtual void OnProgress(const DownloadProgress&) {}
    // The item's local file is being digested (before a download, or to
    // verify one): DownloadJob::Digest() counts the bytes.
    virtual void OnChecking(int) {}
    virtual void OnVerifying(int) {}
};

// Posts every step to a window as kRunMessage (step, code).
class PostingDownloadSink : public DownloadSink {
public:
    explicit PostingDownloadSink(HWND target) : target_(target) {}
    void OnStep(DownloadStep step, int code) override;

private:
    HWND target_;
};

struct DownloadSettings {
    std::wstring folder;          // where the engine saves (the image folder)
    int maxPollFailures = 20;     // polls without progress before a link counts as stalled
    unsigned pollMilliseconds = 1000;
    // Replaces the wait between two polls (tests count polls, not time).
    std::function<void(unsigned)> pollWait;
};

enum class DownloadState { kIdle = 0, kRunning = 1, kPaused = 2 };

class DownloadJob {
public:
    explicit DownloadJob(DownloadSink& sink);
    ~DownloadJob();
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    // False when a job is still running or the worker could not start.
    // `engine` (may be null) must outlive the job.
    bool Start(DownloadEngine* engine, const DownloadSettings& settings, std::vector<DownloadItem> queue);
    // Stops the running task; false when nothing was downloading (between
    // tasks, or while a file is verified, there is nothing to pause).
    bool Pause();
    // Starts the paused task again; a task that will not start counts as a
    // failed link.
    bool Resume();
    // Ends the job without a further step: the running or paused task is
    // stopped and deleted with its partial file, a digest in progress ends.
    // Returns when the worker has ended (at once when called by the worker).
    void Cancel();
    // Waits for the worker to end (serving messages sent to this thread).
    void Join();

    DownloadState State() const;
    bool IsBusy() const { return State() != DownloadState::kIdle; }
    // The item being handled; after kStepFailed, the one that failed.
    int CurrentIndex() const { return current_; }
    // The record of queue item `index`, null outside the queue.
    COnlinefileinfo* RecordAt(int index) const;
    // Progress of the digest that runs now (fileSize, bytesDone, working).
    const DigestHelper& Digest() const { return digest_; }

private:
    enum class Outcome { kDone, kFailed, kCancelled };
    struct Result {
        Outcome outcome;
        int code;
    };
    struct PollCounters {
        int stalled = 0;
        bool sawWaiting = false;
        unsigned nextWait = 0;  // milliseconds until the next poll
    };

    void Run();
    Result RunItem(int index);
    Result RunLinks(int index);
    Result RunLink(int index, const std::wstring& url);
    bool StartTask(const DownTaskParams& params);
    Result PollTask(int index, uint32_t task);
    bool Judge(int index, bool answered, const DownTaskInfo& info, PollCounters& counters, Result& result);
    bool Stalled(PollCounters& counters) const;
    Result FinishFile(int index, const DownTaskInfo& info);
    void ReportProgress(int index, const DownTaskInfo& info);
    void EndTask();
    void DiscardPartialFile(const std::wstring& fileName) const;
    void EndJob(DownloadStep step, int code);
    bool WaitWhilePaused();
    unsigned WaitBefore(const DownTaskInfo& info) const;
    void WaitBetweenPolls(unsigned milliseconds);
    bool PollStillCurrent(unsigned generation, bool finished);
    bool TakeResumeFailure();
    bool OnWorkerThread() const { return worker_.OnWorkerThread(); }

    DownloadSink& sink_;
    WorkerThread worker_;
    // The worker's flag: raised under lock_ by Cancel.
    std::atomic<bool>& cancelled_ = worker_.CancelFlag();
    DownloadEngine* engine_ = nullptr;
    DownloadSettings settings_;
    std::vector<DownloadItem> queue_;
    DownTaskParams params_;

    mutable std::mutex lock_;
    DownloadState state_ = DownloadState::kIdle;
    uint32_t task_ = 0;
    // Raised at every start of a task (resume included): a poll answered
    // for an older generation is dropped.
    unsigned generation_ = 0;
    bool polling_ = false;
    bool resumeFailed_ = false;
    std::atomic<int> current_{-1};

    HANDLE wake_ = nullptr;
    DigestHelper digest_;
};
