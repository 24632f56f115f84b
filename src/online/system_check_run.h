// The system information check on a worker thread of its own, for the page
// that shows it. The worker fills the page through its view as the facts
// come in, fetches the catalogue and then reports to the main window as
// core::PlanReport says. When the run has ended the page receives its
// progress message. Stop (also run when the object goes) makes the worker
// skip what is left, breaks off a catalogue transfer and waits for the
// thread, serving what the worker sends to this thread meanwhile.
#pragma once
#include <windows.h>

#include <atomic>
#include <string>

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

    // `page` is posted `doneMessage` with `doneCode` at the end.
    bool Start(const SystemCheckJob& job, HWND page, UINT doneMessage, WPARAM doneCode);
    bool Running() const { return running_; }
    void Stop();
    // The page got the done message: the thread has ended or is ending.
    void Release();

private:
    static unsigned __stdcall Main(void* self);
    void Run();
    void Report(const core::ReportPlan& plan);
    void Send(unsigned message, int wp, int lp);

    SystemCheckJob job_;
    HWND page_ = nullptr;
    UINT doneMessage_ = 0;
    WPARAM doneCode_ = 0;
    HANDLE thread_ = nullptr;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> running_{false};
};
