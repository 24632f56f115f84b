// The component fetch before a stick job, window-free, on the shared
// download runner: its worker checks each file the job needs (a file
// already there and intact is never fetched), downloads the missing or
// damaged ones trying each record's mirrors in turn, and verifies each
// download. A system image is fetched last; the make job
// may already run while it downloads and waits for it on two events, which
// are reset at each start and set when the image (or its second part) is
// there, or when its download has ended without it.
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "online/download_job.h"
#include "online/stick_settings.h"

// Kinds of fetched record (DownloadItem::kind).
enum StickFetchKind { kFetchComponent = 0, kFetchSystemImage = 1, kFetchSecondPart = 2 };

// What is to be fetched for one job.
struct StickFetchOrder {
    int jobKind = 0;               // 0 make the stick, 1 local boot entry, 2 build the image
    bool fetchNothing = false;     // image-writer mode with an image file already chosen
    bool withSystemImage = false;  // the chosen system image is copied onto the stick
    COnlinefileinfo* systemImage = nullptr;  // the chosen system (the caller's record)
    StickSettings* settings = nullptr;       // its records get their state written
    const std::vector<CFileLinkInfo>* links = nullptr;
    std::wstring downloadFolder;   // where the components are kept
    DownloadEngine* engine = nullptr;  // null: the engine could not be loaded
    DownloadSettings download;     // its folder is set to downloadFolder
};

// The addresses of a stick record's mirrors in the order they are tried; a
// mirror index outside the link list gives an empty (unusable) address.
std::vector<std::wstring> MirrorLinks(const StickRecord& record, const std::vector<CFileLinkInfo>& links);

// The runner's queue for the order: every listed component for the make job
// (B for the boot entry job), record E, then the system image and its
// second part. Every item, present or not, in that order; `kind` tags it.
std::vector<DownloadItem> StickFetchItems(const StickFetchOrder& order);

class StickFetchSink {
public:
    virtual ~StickFetchSink() = default;
    virtual void OnStatus(int line, const std::wstring& text) = 0;
    // A step of the runner (on the runner's worker); the page posts it to
    // itself and hands it back to OnStep on its own thread.
    virtual void OnStep(DownloadStep step, int code) = 0;
};

class StickFetch {
public:
    explicit StickFetch(StickFetchSink& sink);
    ~StickFetch();
    StickFetch(const StickFetch&) = delete;
    StickFetch& operator=(const StickFetch&) = delete;

    // Resets both events and starts the runner on the order's items. False
    // when a fetch still runs.
    bool Start(StickFetchOrder order);
    // Stops the engine task and deletes it with its partial file; every
    // waiter is released. On the thread that started the fetch only.
    void Stop();
    bool Active() const;
    // Waits for the runner's worker, which has posted every step by then.
    void Join() { job_.Join(); }
    // The record of queue item `index`, its kind and whether it is required.
    const DownloadItem* ItemAt(int index) const;
    std::wstring NameOf(int index) const;
    // The item being handled; after a failure, the one that failed.
    int CurrentIndex() const { return job_.CurrentIndex(); }
    // Waits until the system image (part 2: its second part) is there or its
    // fetch has ended without it; true when the file is there.
    bool WaitForImage(int kind);
    // Whether the order asked for a second part and it is being fetched or
    // there.
    bool HasSecondPart() const { return secondPart_; }
    // Marks the image kinds the step concerns (a file done or skipped, or
    // the whole fetch over) and releases their waiters.
    void NoteStep(DownloadStep step, int code);

private:
    class Steps : public DownloadSink {
    public:
        explicit Steps(StickFetch& fetch) : fetch_(fetch) {}
        void OnStep(DownloadStep step, int code) override;
        void OnProgress(const DownloadProgress& progress) override;
        void OnChecking(int index) override;
        void OnVerifying(int index) override;

    private:
        StickFetch& fetch_;
    };
    void Release(int kind, bool present);
    void ReleaseAll();

    StickFetchSink& sink_;
    Steps steps_{*this};
    DownloadJob job_{steps_};
    std::vector<DownloadItem> items_;  // what the runner got
    mutable std::mutex lock_;
    bool active_ = false;
    bool secondPart_ = false;
    // Auto-reset events the make job waits on, and whether the file came.
    HANDLE imageReady_[2] = {nullptr, nullptr};
    bool imagePresent_[2] = {false, false};
    bool imageSettled_[2] = {false, false};
};
