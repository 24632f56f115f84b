// The system information check on a worker thread of its own, for the page
// that shows it. The worker fills the page through its view as the facts
// come in, fetches the catalogue and then reports to the main window as
// core::PlanReport says. When the run has ended the view hears OnEnded, as
// the worker's last act. Stop (also run when the object goes) makes the worker
// skip what is left, breaks off a catalogue transfer and waits for the
// thread, serving what the worker sends to this thread meanwhile.
#pragma once
#include <windows.h>

#include <string>

#include "base/worker.h"
#include "core/system_report.h"
#include "online/system_check.h"

// What the run tells its page; called on the worker thread.
class SystemCheckView {
public:
    virtual ~SystemCheckView() = default;
    virtual void ShowFact(SystemFact fact, const std::wstring& text) = 0;
    // The facts are in: the application keeps what the other pages need.
    virtual void KeepResult(const SystemCheckResult& result) = 0;
    virtual void EnableControls() = 0;
    virtual void ShowStatus(core::ReportStatus status) = 0;
    // The run is over (also when it was stopped).
    virtual void OnEnded() = 0;
};

struct SystemCheckJob {
    SystemCheckInput input;
    OnlineCatalog* catalog = nullptr;
    CatalogSettings* settings = nullptr;
    std::wstring workDir;
    SystemCheckView* view = nullptr;
    HWND mainWindow = nullptr;  // receives the protocol messages
};

class SystemCheckRun {
public:
    SystemCheckRun() = default;
    ~SystemCheckRun() { Stop(); }
    SystemCheckRun(const SystemCheckRun&) = delete;
    SystemCheckRun& operator=(const SystemCheckRun&) = delete;

    bool Start(const SystemCheckJob& job);
    bool Running() const { return worker_.Running(); }
    void Stop();
    // The view heard OnEnded: the thread has ended or is ending.
    void Release();

private:
    void Run();
    void Report(const core::ReportPlan& plan);
    void Send(unsigned message, int wp, int lp);

    bool Cancelled() const { return worker_.CancelRequested(); }

    SystemCheckJob job_;
    WorkerThread worker_;
};
