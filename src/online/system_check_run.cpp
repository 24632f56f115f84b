#include "online/system_check_run.h"

#include "base/thread.h"
#include "online/catalog_reader.h"
#include "base/text_store.h"

bool SystemCheckRun::Start(const SystemCheckJob& job, HWND page, UINT doneMessage, WPARAM doneCode) {
    if (running_ || !job.view || !job.catalog || !job.settings || !job.input.disks) return false;
    Release();
    job_ = job;
    page_ = page;
    doneMessage_ = doneMessage;
    doneCode_ = doneCode;
    cancel_ = false;
    running_ = true;
    thread_ = StartThread(&SystemCheckRun::Main, this);
    if (thread_ == nullptr) running_ = false;
    return thread_ != nullptr;
}

unsigned __stdcall SystemCheckRun::Main(void* self) {
    auto* run = static_cast<SystemCheckRun*>(self);
    run->Run();
    run->running_ = false;
    PostMessageW(run->page_, run->doneMessage_, run->doneCode_, 0);
    return 0;
}

void SystemCheckRun::Send(unsigned message, int wp, int lp) {
    // A page that is going away must not drive the main window any more.
    if (cancel_ || !job_.mainWindow) return;
    SendMessageW(job_.mainWindow, WM_USER + message, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
}

void SystemCheckRun::Run() {
    SystemCheckView& view = *job_.view;
    // The other features wait for the check.
    for (int feature = 2; feature <= 4; ++feature) Send(core::kMsgEnableFeature, feature, 0);
    auto show = [this, &view](SystemFact fact, const std::wstring& text) {
        if (!cancel_) view.ShowFact(fact, text);
    };
    SystemCheckResult result = GatherSystemFacts(job_.input, show);
    view.KeepResult(result);
    if (cancel_) return;

    show(kFactNetwork, GetText(lit::kInfoChecking));
    int loaded = 0;
    {
        HttpCancelScope cancelTransfers(&cancel_);
        CatalogReader reader(*job_.catalog, *job_.settings, result.imageDir, job_.workDir);
        loaded = reader.DownloadCatalog();
    }
    if (cancel_) return;
    show(kFactNetwork, GetText(loaded ? lit::kInfoConnected : lit::kInfoNotConnected));
    unsigned found = 0;
    if (core::NeedsPrebootCheck(loaded != 0, result.imageFolderStage)) found = CheckPrebootImages(*job_.catalog);
    Report(core::PlanReport(loaded != 0, result.imageFolderStage, found, result.gpt, result.preBootChoice));
}

void SystemCheckRun::Report(const core::ReportPlan& plan) {
    for (const core::ReportStep& step : plan.steps) {
        if (cancel_) return;
        switch (step.kind) {
        case core::ReportStep::kSend: Send(step.message, step.wParam, step.lParam); break;
        case core::ReportStep::kPost:
            if (job_.mainWindow) PostMessageW(job_.mainWindow, WM_USER + step.message, 0, 0);
            break;
        case core::ReportStep::kEnableControls: job_.view->EnableControls(); break;
        case core::ReportStep::kStatus: job_.view->ShowStatus(step.status); break;
        }
    }
}

void SystemCheckRun::Stop() {
    if (thread_ == nullptr) return;
    cancel_ = true;
    JoinServingSentMessages(thread_);
    Release();
}

void SystemCheckRun::Release() {
    if (thread_ == nullptr || running_) return;
    WaitForSingleObject(thread_, INFINITE);  // at most the last few instructions
    CloseHandle(thread_);
    thread_ = nullptr;
}
