// The USB maker's work, window-free: the component fetch and then one job
// thread (make the stick, install or remove the local boot entry, build the
// image file, restore the stick, convert its file system). The page fills an
// order when the user has said Yes, starts it and hands the fetch's steps
// back on its own thread; everything the work has to say goes through the
// sink, the end once, as a message to show (kept for the page: End()).
//
// Threads: Start, OnFetchStep, StopFetch, Cancel and Release belong to one
// thread (the page's). The job runs on a worker, which is running from just
// before its thread starts until the job has returned, before the end is
// reported.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/child_process.h"
#include "base/worker.h"
#include "usb/stick_fetch.h"
#include "usb/stick_job.h"

enum class StickJobKind { kMake = 0, kBootEntry = 1, kBuildImage = 2, kRestore = 3, kFileSystem = 4 };

// The procedures the jobs call (usb/stick_calls.h binds them to the stick
// procedures, tests to recorders).
struct StickProcedureCalls {
    // One rung of the mode's ladder (usb/stick_ladder.h), or the refresh.
    std::function<StickResult(StickMode rung)> make;
    std::function<StickResult(const std::wstring& imageFile)> buildImage;
    // Installs (true) or removes the local boot entry; false when it failed.
    std::function<bool(bool install)> bootEntry;
    // Nothing more may be tried (StickJob::Stopped): no further rung.
    std::function<bool()> stopped;
};

struct StickWorkOrder {
    StickJobKind kind = StickJobKind::kMake;
    StickFetchOrder fetch;          // make, boot entry and build image fetch first
    StickMode mode = StickMode::kAuto;
    bool updateMode = false;        // refresh a stick made earlier
    bool entryInstalled = false;    // the boot entry job removes it
    std::wstring imagePath;         // the build-image job's file
    std::wstring workFolder;        // our tools
    std::wstring restoreArguments;  // the restore tool's command line
    std::wstring stickFolderName;   // folder on the stick the system image goes to
    StickProcedureCalls calls;
    // The gate: true while the stick is still the one the user confirmed.
    std::function<bool()> checkStick;
    // The stick's data letter ("E:") read again: its only volume, or its
    // data partition; empty when it has none.
    std::function<std::wstring()> stickLetter;
    std::function<bool()> cancelled;  // set when the program is closing
    DWORD toolTimeoutMs = 300000;
    // Windows' conversion program by full path, and its arguments with %ls
    // for the letter (empty: Windows' own).
    std::wstring convertProgram;
    std::wstring convertArguments;
};

struct StickWorkEnd {
    enum Kind { kDone, kFailed, kStopped } kind = kDone;
    std::wstring text;
    bool refresh = true;  // back to the stick page with a rescan
    // The box closes itself after ten seconds (a stick that is gone, the
    // restore and the conversion, an engine that cannot be loaded).
    bool selfClosing = false;
};

class StickWorkSink : public StickFetchSink {
public:
    // The work is over (on the job's or the runner's thread): the page goes
    // back to the stick page and shows the text.
    virtual void OnEnded(const StickWorkEnd& end) = 0;
};

class StickWork {
public:
    explicit StickWork(StickWorkSink& sink);
    ~StickWork();
    StickWork(const StickWork&) = delete;
    StickWork& operator=(const StickWork&) = delete;

    // False when work is still going on.
    bool Start(StickWorkOrder order);
    // A step of the fetch, handed back on the page's thread.
    void OnFetchStep(DownloadStep step, int code);
    // Stops the fetch's engine task (page thread only).
    void StopFetch();
    // The program is closing: the fetch stops, the job stops before its next
    // disk step; returns once the job has reached that safe point. True when
    // a job was stopped in the middle.
    bool Cancel();
    // Joins an ended job thread and stops what is left of the fetch (after
    // OnEnded, on the page's thread).
    void Release();

    bool JobRunning() const { return job_.Running(); }
    // The program is closing: procedures stop before their next disk step.
    bool CancelRequested() const { return cancelled_; }
    bool FetchActive() const { return fetch_.Active(); }
    bool Busy() const { return JobRunning() || FetchActive(); }
    // The end last reported.
    StickWorkEnd End() const { return job_.TakeEnd(); }

private:
    bool StartJob();
    StickWorkEnd RunJob();
    void Report(const StickWorkEnd& end);
    StickWorkEnd MakeStick();
    StickWorkEnd RunProcedures();
    StickWorkEnd CopySystemImage(std::vector<std::wstring>& notes);
    bool CopyToStick(const COnlinefileinfo& record);
    StickWorkEnd BootEntry();
    StickWorkEnd BuildImage();
    StickWorkEnd Restore();
    StickWorkEnd ConvertFileSystem();
    // A conversion that outlasted its limit still runs (it is never ended
    // from here): no disk job starts until it has ended.
    bool ConversionRunning() const;
    StickWorkEnd Finished(const StickResult& outcome, const char* success, std::vector<std::wstring> notes);
    void EndFetchFailed(int code);
    void Status(int line, const std::wstring& text) { sink_.OnStatus(line, text); }
    static DWORD CALLBACK CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                       DWORD, HANDLE, HANDLE, void* self);

    StickWorkSink& sink_;
    StickFetch fetch_;
    StickWorkOrder order_;
    ChildProcess conversion_;
    Worker<StickWorkEnd> job_;
    bool jobStarted_ = false;  // this work's job has started (page thread)
    std::atomic<bool> cancelled_{false};
    std::vector<std::wstring> skipped_;  // optional records the fetch went on without
    std::wstring copyTitle_;
};
