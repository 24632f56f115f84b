#include "pages/backup/restart_page.h"

#include "controls/my_message_box.h"
#include "framework/gdi_handle.h"
#include "online/image_store.h"
#include "platform/platform.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kStatusColour = 0x333333;

bool Verified(const COnlinefileinfo& record) {
    return record.state == kFilePresent || record.state == kFileDownloaded;
}

}  // namespace

CRebootDlg::CRebootDlg() : CPage(kTemplateId, kWhite, {451, 177}) {}

bool CRebootDlg::OnInitDialog() {
    m_animation.Create(WS_CHILD | WS_VISIBLE, {370, 180, 450, 260}, Handle());
    m_animation.Load(GetText(lit::kRestartSkinBusy), nullptr, nullptr);
    m_status.Create(GetText(lit::kRestartPreparing), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                    {110, 290, 710, 330}, Handle(), kStatusId);
    // 11 points.
    m_status.SetFont(fw::MakeFontRecord(-15, GetText(lit::kUiFace)));
    m_status.SetTextColour(kStatusColour);
    m_status.SetBackgroundColour(kWhite);
    m_back.Create(GetText(lit::kRestartBackCaption), WS_CHILD | BS_PUSHBUTTON, {345, 360, 475, 396}, Handle(), kBackId);
    m_back.SetSkinSet(lit::kBackupSkinPrev);
    // A tool that hangs (five minutes a command) is no trap: the run can be
    // stopped, and is then taken back.
    m_cancel.Create(GetText(lit::kRestartCancelCaption), WS_CHILD | BS_PUSHBUTTON, {345, 360, 475, 396}, Handle(),
                    kCancelId);
    m_cancel.SetSkinSet(lit::kRestartSkinCancel);
    return true;
}

bool CRebootDlg::MakeJob(RestartJob& job) const {
    // The indexes come from the lists, which a catalogue refresh may have
    // changed since: a choice outside them starts nothing.
    const auto& preboot = theApp.m_prebootList;
    if (theApp.m_imageChoice < 0 || static_cast<size_t>(theApp.m_imageChoice) >= preboot.size()) return false;
    job.disks = theApp.m_diskScanner;
    job.boot = BootInputsOfApplication();
    const COnlinefileinfo& chosen = preboot[theApp.m_imageChoice];
    job.preBootPath = LocalPath(chosen);
    job.preBootVerified = Verified(chosen);
    job.directDownload = theApp.m_directDownload != 0;
    if (!job.directDownload) {
        const auto& entries = theApp.m_entryList;
        if (theApp.m_listSelection < 0 || static_cast<size_t>(theApp.m_listSelection) >= entries.size()) return false;
        const COnlinefileinfo& image = entries[theApp.m_listSelection];
        std::copy(std::begin(theApp.m_optionFlags), std::end(theApp.m_optionFlags), job.task.optionFlags);
        job.task.variant = TaskRequest::kInstall;
        job.task.selectionKind = theApp.m_selectionKind;
        job.task.imageFileName = image.fileName;
        job.task.imageNumber = image.number7;
    }
    job.recordChoice = [] { theApp.WriteSelectedImageKey(); };
    return true;
}

void CRebootDlg::StartPreparation() {
    if (m_busy) return;
    RestartJob job;
    if (!MakeJob(job)) {
        // Nothing was armed: the page says so and offers the way back.
        OnDone(RestartOutcome::kNotStarted);
        return;
    }
    if (m_adjust) m_adjust(job);
    m_back.Show(false);
    m_status.SetText(GetText(lit::kRestartPreparing));
    m_animation.Show(true);
    m_animation.Start();
    m_cancel.Enable(true);
    m_cancel.Show(true);
    m_busy = true;
    if (!m_run.Start(job)) OnDone(RestartOutcome::kNotStarted);
}

void CRebootDlg::JoinRun() {
    m_run.Join();
    m_busy = false;
}

void CRebootDlg::OnStatus(const wchar_t* text) { SetWindowTextW(m_status.Handle(), text); }

// Sent: the main window has set the reboot flag before the worker ends.
void CRebootDlg::OnRestart() { SendMessageW(GetParent(Handle()), MainWindowMessages::kRestart, 0, 0); }

void CRebootDlg::OnRunMessage(WPARAM what, LPARAM) {
    if (what == kRunEnded) OnDone(m_run.End());
}

// The flag first, then the view: whoever sees the button disabled knows
// the stop was asked for.
void CRebootDlg::OnCancel() {
    if (!m_run.Running()) return;
    m_run.Cancel();
    m_cancel.Enable(false);
    m_status.SetText(GetText(lit::kRestartCancelling));
}

void CRebootDlg::OnDone(RestartOutcome outcome) {
    m_animation.Stop();
    // Serves the worker's last message to the main window meanwhile.
    JoinRun();
    if (outcome == RestartOutcome::kArmed) return;  // the main window is closing
    m_cancel.Show(false);
    m_animation.Show(false);
    m_back.Show(true);
    if (outcome == RestartOutcome::kCancelled) {
        m_status.SetText(GetText(lit::kRestartCancelled));
        return;
    }
    m_status.SetText(GetText(lit::kRestartFailedStatus));
    ShowMessageBox(RestartOutcomeText(outcome, true), MB_ICONERROR, 0, 0);
}

LRESULT CRebootDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == kCancelId) OnCancel();
        if (HIWORD(wp) == BN_CLICKED && LOWORD(wp) == kBackId && !m_busy)
            SendMessageW(GetParent(Handle()), MainWindowMessages::kWizardStep, kTemplateId, static_cast<LPARAM>(-1));
        return 0;
    case WM_DESTROY:
        JoinRun();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}
