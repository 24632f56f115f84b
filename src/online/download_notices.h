// What a download page hears from its runner, turned into messages to the
// page: the steps as kRunMessage, the start of a local check or a
// verification as kDownloadPhaseMessage, and each poll's progress as
// kDownloadProgressMessage with the figures kept here until the page asks
// (only the newest poll counts, so a busy page never falls behind).
#pragma once
#include <windows.h>

#include <mutex>

#include "online/download_job.h"

constexpr UINT kDownloadPhaseMessage = kRunMessage + 1;
constexpr UINT kDownloadProgressMessage = kRunMessage + 2;

// The word parameter of kDownloadPhaseMessage (the long one: queue index).
enum DownloadPhase : int { kPhaseChecking = 1, kPhaseVerifying = 2 };

class DownloadNoticeSink : public DownloadSink {
public:
    explicit DownloadNoticeSink(HWND page = nullptr) : page_(page) {}
    void SetPage(HWND page) { page_ = page; }

    void OnStep(DownloadStep step, int code) override;
    void OnProgress(const DownloadProgress& progress) override;
    void OnChecking(int index) override;
    void OnVerifying(int index) override;

    // The figures of the newest poll.
    DownloadProgress Latest() const;

private:
    HWND page_;
    mutable std::mutex lock_;
    DownloadProgress latest_;
};
