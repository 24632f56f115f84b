/*
 * Turns the runner's worker-thread calls into messages posted to the page, so the worker never
 * waits on the window's thread.
 */
#include "online/download_notices.h"

void DownloadNoticeSink::OnStep(DownloadStep step, int code) {
    PostMessageW(page_, kRunMessage, static_cast<WPARAM>(step), static_cast<LPARAM>(code));
}

void DownloadNoticeSink::OnProgress(const DownloadProgress& progress) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Overwritten each poll under lock_ because Latest() reads it on the page's thread; a
        // message handled late still shows the newest figures.
        latest_ = progress;
    }
    PostMessageW(page_, kDownloadProgressMessage, 0, static_cast<LPARAM>(progress.index));
}

void DownloadNoticeSink::OnChecking(int index) {
    PostMessageW(page_, kDownloadPhaseMessage, kPhaseChecking, static_cast<LPARAM>(index));
}

void DownloadNoticeSink::OnVerifying(int index) {
    PostMessageW(page_, kDownloadPhaseMessage, kPhaseVerifying, static_cast<LPARAM>(index));
}

DownloadProgress DownloadNoticeSink::Latest() const {
    std::lock_guard<std::mutex> guard(lock_);
    return latest_;
}
