/*
 * Runs the system check on the worker thread. Start copies the job and launches Run, which gathers
 * the facts, fetches the catalogue under a cancel scope and checks pre-boot images when the plan
 * needs them. It then plays the report plan step by step, testing for cancellation before each
 * step.
 */
#include "online/system_check_run.h"

#include "online/catalog_reader.h"
#include "base/text_store.h"

bool SystemCheckRun::Start(const SystemCheckJob& job) {
    // Refuses a second start while the worker runs, and any job without a view, catalogue,
    // settings or disk scanner, since Run uses all four.
    if (worker_.Running() || !job.view || !job.catalog || !job.settings || !job.input.disks) return false;
    job_ = job;
    SystemCheckView* view = job.view;
    return worker_.Start([this] { Run(); }, [view] { view->OnEnded(); });
}

void SystemCheckRun::Send(unsigned message, int wp, int lp) {
    // A page that is going away must not drive the main window any more.
    if (Cancelled() || !job_.mainWindow) return;
    // SendMessageW waits until the main window has handled the message; the number is offset from
    // WM_USER.
    SendMessageW(job_.mainWindow, WM_USER + message, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp));
}

void SystemCheckRun::Run() {
    SystemCheckView& view = *job_.view;
    // The other features wait for the check.
    for (int feature = 2; feature <= 4; ++feature) Send(core::kMsgEnableFeature, feature, 0);
    auto show = [this, &view](SystemFact fact, const std::wstring& text) {
        if (!Cancelled()) view.ShowFact(fact, text);
    };
    SystemCheckResult result = GatherSystemFacts(job_.input, show);
    // The result is handed over even when cancellation arrived during the gathering; only the
    // later steps are skipped.
    view.KeepResult(result);
    if (Cancelled()) return;

    show(kFactNetwork, GetText(lit::kInfoChecking));
    int loaded = 0;
    {
        // The scope ties HTTP transfers to the worker's cancel flag, so Stop can break off the
        // catalogue download.
        HttpCancelScope cancelTransfers(&worker_.CancelFlag());
        CatalogReader reader(*job_.catalog, *job_.settings, result.imageDir, job_.workDir);
        loaded = reader.DownloadCatalog();
    }
    if (Cancelled()) return;
    show(kFactNetwork, GetText(loaded ? lit::kInfoConnected : lit::kInfoNotConnected));
    unsigned found = 0;
    // The pre-boot images are checked only when NeedsPrebootCheck says so; otherwise found stays
    // 0.
    if (core::NeedsPrebootCheck(loaded != 0, result.imageFolderStage)) found = CheckPrebootImages(*job_.catalog);
    Report(core::PlanReport(loaded != 0, result.imageFolderStage, found, result.gpt, result.preBootChoice));
}

void SystemCheckRun::Report(const core::ReportPlan& plan) {
    for (const core::ReportStep& step : plan.steps) {
        if (Cancelled()) return;
        switch (step.kind) {
        case core::ReportStep::kSend: Send(step.message, step.wParam, step.lParam); break;
        case core::ReportStep::kPost:
            // A posted message does not wait for the main window and carries no parameters.
            if (job_.mainWindow) PostMessageW(job_.mainWindow, WM_USER + step.message, 0, 0);
            break;
        case core::ReportStep::kEnableControls: job_.view->EnableControls(); break;
        case core::ReportStep::kStatus: job_.view->ShowStatus(step.status); break;
        }
    }
}

void SystemCheckRun::Stop() {
    worker_.Cancel();
    worker_.Join();
}

void SystemCheckRun::Release() {
    // Joins only once the worker reports that it is no longer running, so this thread waits at
    // most for the worker's last instructions.
    if (!worker_.Running()) worker_.Join();  // at most the last few instructions
}
