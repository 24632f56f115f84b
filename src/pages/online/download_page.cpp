/*
 * Builds the download page's picture, status lines, five caption/value rows, progress bar and
 * buttons, and turns a DownloadJob's notices into what the page shows. StartPreparation makes a
 * queue from the application's current choices and starts the job. Step notices arrive through
 * OnRunMessage, and phase and progress messages through HandleMessage; a progress message only
 * names an index, and the figures are read from m_sink.Latest(). While a local file is digested, a
 * one-second timer reads the job's digest counters. When every file is done the Install button
 * appears, and OnInstall asks the question and hands over to the restart page. m_asking holds back
 * an end or failure step that arrives while a question box is open.
 */
#include "pages/online/download_page.h"

#include <cstdlib>
#include <cwchar>

#include "controls/my_message_box.h"
#include "online/down_wrapper.h"
#include "online/download_queue.h"
#include "online/download_texts.h"
#include "resources/skin_loader.h"
#include "base/text_format.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;
constexpr COLORREF kTitleColour = 0x333333;
constexpr COLORREF kCaptionColour = 0x666666;
constexpr COLORREF kHintColour = 0x888888;

// The facts stand in rows right of the picture, the progress bar and the
// buttons below them across the page.
constexpr int kTextLeft = 210;
// Row i starts at 130 + 26*i, so the five rows start at 130, 156, 182, 208 and 234; the last ends
// at 256, above the progress bar at 286.
constexpr int kValueLeft = 300;
constexpr int kTextRight = 750;
constexpr int kRowTop = 130;
constexpr int kRowStep = 26;

// Indexed by Row, so the order must match the Row enum.
const char* const kCaptions[COsDownloadDlg::kRowCount] = {
    lit::kDownloadCaptionFile, lit::kDownloadCaptionTotal, lit::kDownloadCaptionDone,
    lit::kDownloadCaptionSpeed, lit::kDownloadCaptionLeft,
};

void Style(CColorText_Static& text, int height, COLORREF colour, bool bold = false) {
    text.SetFont(fw::MakeFontRecord(height, GetText(lit::kUiFace), bold));
    text.SetTextColour(colour);
    text.SetBackgroundColour(kPageGrey);
}

}  // namespace

COsDownloadDlg::COsDownloadDlg() : CPage(kTemplateId, kPageGrey, {451, 177}) {}

// The sink gets the page window first, because the job's notices are messages to it.
bool COsDownloadDlg::OnInitDialog() {
    m_sink.SetPage(Handle());
    m_picture.Create(WS_CHILD | WS_VISIBLE, {60, 40, 180, 160}, Handle(), kPictureId);
    DWORD size = 0;
    // The entry's buffer is freed with std::free after loading; without the entry the picture
    // stays empty.
    if (unsigned char* bytes = LoadSkinEntry(GetText(lit::kDownloadSkinPicture), &size)) {
        m_picture.LoadFromMemory(bytes, size);
        std::free(bytes);
    }
    m_picture.Enable(false);
    CreateTexts();
    CreateButtons();
    ResetTexts();
    return true;
}

void COsDownloadDlg::CreateTexts() {
    // SS_NOPREFIX shows '&' in file names literally, and SS_ENDELLIPSIS cuts long names with an
    // ellipsis.
    const DWORD text = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_ENDELLIPSIS;
    m_status.Create(GetText(lit::kDownloadCollecting), text, {kTextLeft, 40, kTextRight, 70}, Handle(), kStatusId);
    Style(m_status, -20, kTitleColour, true);
    m_hint.Create(L"", text, {kTextLeft, 76, kTextRight, 98}, Handle(), kHintId);
    Style(m_hint, -13, kHintColour);
    m_queueText.Create(L"", text, {kTextLeft, 100, kTextRight, 122}, Handle(), kQueueId);
    Style(m_queueText, -13, kHintColour);
    // Caption ids run from kCaptionId and value ids from kValueId, both by row, which matches
    // ValueId.
    for (int i = 0; i < kRowCount; ++i) {
        const int top = kRowTop + kRowStep * i;
        m_captions[i].Create(GetText(kCaptions[i]), text, {kTextLeft, top, kValueLeft, top + 22}, Handle(),
                             kCaptionId + i);
        Style(m_captions[i], -14, kCaptionColour);
        m_values[i].Create(L"", text, {kValueLeft, top, kTextRight, top + 22}, Handle(), kValueId + i);
        Style(m_values[i], -14, kTitleColour);
    }
    m_progress.Create(WS_CHILD | WS_VISIBLE, {60, 286, kTextRight, 312}, Handle(), kProgressId);
    // The bar takes percentages.
    m_progress.SetRange(0, 100);
    m_progress.SetFilledColour(0xFF16A9EF);
    m_progress.SetTrackColour(0xFFD9D9D9);
}

void COsDownloadDlg::CreateButtons() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_autoInstall.Create(GetText(lit::kDownloadAutoInstallCaption), child | BS_AUTOCHECKBOX, {60, 342, 240, 362},
                         Handle(), kAutoInstallId);
    m_autoInstall.SetSkinSet(lit::kDownloadSkinAutoInstall);
    m_autoInstall.Send(BM_SETCHECK, BST_CHECKED);
    // Created hidden over the place of Pause; ResetTexts and OnAllDone switch which of the two is
    // shown.
    m_install.Create(GetText(lit::kDownloadInstallCaption), WS_CHILD | BS_PUSHBUTTON, {510, 332, 630, 372}, Handle(),
                     kInstallId);
    m_install.SetSkinSet(lit::kDownloadSkinInstall);
    m_pause.Create(GetText(lit::kDownloadPauseCaption), child | BS_PUSHBUTTON, {530, 335, 630, 369}, Handle(),
                   kPauseId);
    m_pause.SetSkinSet(lit::kDownloadSkinPause);
    m_cancel.Create(GetText(lit::kDownloadCancelCaption), child | BS_PUSHBUTTON, {650, 335, kTextRight, 369}, Handle(),
                    kCancelId);
    m_cancel.SetSkinSet(lit::kDownloadSkinCancel);
}

// The page as it stands before a download: nothing known yet.
void COsDownloadDlg::ResetTexts() {
    m_status.SetText(GetText(lit::kDownloadCollecting));
    // The hint depends on whether the pre-boot (direct download) mode is chosen.
    m_hint.SetText(GetText(theApp.m_directDownload ? lit::kDownloadModePreboot : lit::kDownloadModeInstall));
    m_queueText.SetText(L"");
    for (int i = 0; i < kRowCount; ++i) SetValue(static_cast<Row>(i), GetText(lit::kDownloadNoValue));
    m_progress.SetPos(0);
    ShowPauseLook(false);
    m_pause.Show(true);
    // Pause stays disabled until the first progress notice of a file.
    m_pause.Enable(false);
    m_install.Show(false);
    // With m_ready false, clicks on Install are ignored.
    m_ready = false;
    m_totalShown = false;
}

// Resets the view only when no job runs and the window exists.
void COsDownloadDlg::RunCatalogRoutine() {
    if (!m_job.IsBusy() && Handle()) ResetTexts();
}

// Does nothing while a job runs or before the window exists.
void COsDownloadDlg::StartPreparation() {
    if (m_job.IsBusy() || !Handle()) return;
    m_job.Join();  // a job that ended on its own
    StopDigestTimer();
    ResetTexts();
    ReinstallChoice choice;
    choice.mode = theApp.m_directDownload;
    choice.entry = theApp.m_listSelection;
    choice.selectionKind = theApp.m_selectionKind;
    choice.withGroup = theApp.m_optionFlags[4] != 0;
    choice.withThirdRecord = theApp.m_optionFlags[1] != 0;
    choice.prebootChoice = theApp.m_imageChoice;
    // Remembered so OnInstall can tell that the pre-boot choice changed after this queue was made.
    m_queueChoice = theApp.m_imageChoice;
    std::vector<DownloadItem> queue = ReinstallQueue(theApp, choice);
    m_queueSize = static_cast<int>(queue.size());
    // Borrowed: the engine is the application's and is shut down by it.
    if (!m_engine) m_engine = theApp.MakeDownloadEngine();
    DownloadSettings settings;
    settings.folder = theApp.m_imageDir;
    settings.maxPollFailures = theApp.m_maxPollFailures;
    // Runs after the defaults, so a test's values win.
    if (m_adjust) m_adjust(settings);
    // A job that refuses to start is reported as a kFailNoLink failure.
    if (!m_job.Start(m_engine.get(), settings, std::move(queue))) OnFailed(kFailNoLink);
}

LRESULT COsDownloadDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));
        return 0;
    case kDownloadPhaseMessage:
        OnPhase(static_cast<DownloadPhase>(wp), static_cast<int>(lp));
        return 0;
    case kDownloadProgressMessage:
        OnProgressNotice(static_cast<int>(lp));
        return 0;
    case WM_TIMER:
        if (wp == kDigestTimer) OnDigestTimer();
        return 0;
    case WM_DESTROY:
        // The page goes: the download (or a digest of gigabytes) ends now.
        StopDigestTimer();
        m_job.Cancel();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

// what carries the DownloadStep and code its argument.
void COsDownloadDlg::OnRunMessage(WPARAM what, LPARAM code) {
    OnStep(static_cast<DownloadStep>(what), static_cast<int>(code));
}

void COsDownloadDlg::OnCommand(int id) {
    switch (id) {
    case kPauseId: OnPauseOrResume(); break;
    case kCancelId: OnCancel(); break;
    case kInstallId: OnInstall(); break;
    }
}

// The index is read before the state, for the status text.
void COsDownloadDlg::OnPauseOrResume() {
    const int index = m_job.CurrentIndex();
    switch (m_job.State()) {
    case DownloadState::kRunning:
        // Between tasks or while a file is verified there is nothing to pause.
        if (!m_job.Pause()) return;
        ShowPauseLook(true);
        ShowStatus(lit::kDownloadPausedPattern, index);
        break;
    case DownloadState::kPaused:
        m_job.Resume();
        ShowPauseLook(false);
        ShowStatus(lit::kDownloadDownloadingPattern, index);
        break;
    case DownloadState::kIdle:
        break;
    }
}

// Only a running download asks first; a paused one is cancelled at once.
void COsDownloadDlg::OnCancel() {
    if (m_job.State() == DownloadState::kRunning) {
        // The job may end while the question is open; its end waits for the answer.
        m_asking = true;
        // Cleared before the box, so that only an end heard during this question is replayed after
        // a No.
        m_pendingStep = -1;
        const int answer = ShowMessageBox(GetText(lit::kDownloadCancelQuestion), MB_YESNO | MB_ICONQUESTION, 0, 0);
        m_asking = false;
        if (answer != IDYES) {
            if (m_pendingStep >= 0) OnStep(static_cast<DownloadStep>(m_pendingStep), m_pendingCode);
            return;
        }
    }
    // Paused or running: the task and its partial file go.
    m_job.Cancel();
    StopDigestTimer();
    ResetTexts();
    // Sent synchronously to the parent; the step value it passes depends on m_directDownload.
    SendMessageW(GetParent(Handle()), MainWindowMessages::kWizardStep, kTemplateId,
                 static_cast<LPARAM>(theApp.m_directDownload ? -3 : -1));
}

void COsDownloadDlg::OnInstall() {
    // One question at a time (the automatic install may have opened it
    // already), and none once the restart page has taken over.
    if (!m_ready || m_job.IsBusy() || m_asking || !IsVisible()) return;
    // The pre-boot choice changed after the files were checked: the newly
    // chosen image is fetched and checked first, then the question comes.
    if (theApp.m_imageChoice != m_queueChoice) {
        StartPreparation();
        return;
    }
    const char* question = theApp.m_directDownload ? lit::kDownloadPrebootQuestion : lit::kDownloadInstallQuestion;
    m_asking = true;
    const int answer = ShowMessageBox(GetText(question), MB_YESNO | MB_ICONQUESTION, 0, 0);
    m_asking = false;
    // On No the page stays ready, and Install can be clicked again.
    if (answer != IDYES) return;
    // The wizard moves on before the restart page's preparation starts; with no restart page set,
    // only the step is sent.
    SendMessageW(GetParent(Handle()), MainWindowMessages::kWizardStep, kTemplateId, 1);
    if (m_restart) m_restart->StartPreparation();
}

// Only the end and failure steps are deferred; the others change the view at once.
void COsDownloadDlg::OnStep(DownloadStep step, int code) {
    if (m_asking && (step == kStepAllDone || step == kStepFailed)) {
        m_pendingStep = step;
        m_pendingCode = code;
        return;
    }
    switch (step) {
    case kStepStarting: OnItemStarting(code); break;
    // A finished or skipped file shows a full bar, and Pause stays off until the next file's
    // progress.
    case kStepFileDone:
    case kStepSkipped:
        StopDigestTimer();
        m_progress.SetPos(100);
        m_pause.Enable(false);
        break;
    case kStepAllDone: OnAllDone(); break;
    case kStepFailed: OnFailed(code); break;
    }
}

// For index 0 in a queue of 3 the pattern gets 1 and 3.
void COsDownloadDlg::OnItemStarting(int index) {
    StopDigestTimer();
    // Cleared so that the next file's total size is shown once again.
    m_totalShown = false;
    wchar_t line[100];
    swprintf(line, 100, GetText(lit::kDownloadQueuePattern), index + 1, m_queueSize);
    m_queueText.SetText(line);
    SetValue(kRowFile, NameOf(index));
    for (Row row : {kRowTotal, kRowDone, kRowSpeed, kRowLeft}) SetValue(row, GetText(lit::kDownloadNoValue));
    m_progress.SetPos(0);
    ShowStatus(lit::kDownloadDownloadingPattern, index);
}

// m_checking is true only for the checking phase. SetTimer with the same id replaces a running
// timer, so repeated phases keep one timer.
void COsDownloadDlg::OnPhase(DownloadPhase phase, int index) {
    ShowStatus(phase == kPhaseChecking ? lit::kDownloadCheckingPattern : lit::kDownloadVerifyingPattern, index);
    m_checking = phase == kPhaseChecking;
    m_pause.Enable(false);
    m_progress.SetPos(0);
    SetTimer(Handle(), kDigestTimer, 1000, nullptr);
}

// Stale notices are dropped: the job is not running, the index is not the current one, or the
// sink's latest figures are for another file.
void COsDownloadDlg::OnProgressNotice(int index) {
    if (m_job.State() != DownloadState::kRunning || index != m_job.CurrentIndex()) return;
    const DownloadProgress progress = m_sink.Latest();
    if (progress.index != index) return;
    if (m_checking) {
        // The local check is over: the download runs.
        StopDigestTimer();
        ShowStatus(lit::kDownloadDownloadingPattern, index);
    }
    m_pause.Enable(true);
    m_progress.SetPos(progress.percent);
    // The total size is shown once per file.
    if (progress.totalBytes && !m_totalShown) {
        SetValue(kRowTotal, FormatSizeFixed(progress.totalBytes));
        m_totalShown = true;
    }
    SetValue(kRowSpeed, DownloadSpeedText(progress));
    SetValue(kRowLeft, DownloadTimeLeftText(progress));
    // The done bytes are updated only while the speed is nonzero.
    if (progress.speed) SetValue(kRowDone, FormatSizeFixed(progress.doneBytes));
}

// A zero size is skipped, which also avoids dividing by zero. The percentage is rounded: 1,500 of
// 4,000 bytes gives (150000 + 2000) / 4000 = 38.
void COsDownloadDlg::OnDigestTimer() {
    const DigestHelper& digest = m_job.Digest();
    const uint64_t total = digest.fileSize;
    if (!total) return;
    const uint64_t done = digest.bytesDone;
    m_progress.SetPos(static_cast<int>((done * 100 + total / 2) / total));
    SetValue(kRowTotal, FormatSizeFixed(total));
    SetValue(kRowDone, FillPattern(lit::kDownloadCheckedPattern, FormatSizeFixed(done)));
}

// KillTimer needs the window; m_checking is cleared either way.
void COsDownloadDlg::StopDigestTimer() {
    if (Handle()) KillTimer(Handle(), kDigestTimer);
    m_checking = false;
}

// The job is joined before the page shows itself ready; the automatic install still goes through
// OnInstall's checks.
void COsDownloadDlg::OnAllDone() {
    StopDigestTimer();
    m_job.Join();
    m_progress.SetPos(100);
    m_status.SetText(GetText(lit::kDownloadAllDone));
    m_pause.Show(false);
    m_install.Show(true);
    m_ready = true;
    if (m_autoInstall.IsChecked()) OnInstall();
}

// The failure names the file at the job's current index. Install stays hidden, and the view is not
// reset.
void COsDownloadDlg::OnFailed(int code) {
    StopDigestTimer();
    m_job.Join();
    ShowStatus(lit::kDownloadFailedPattern, m_job.CurrentIndex());
    ShowPauseLook(false);
    m_pause.Enable(false);
    ShowMessageBox(DownloadFailureText(code), MB_ICONERROR, 0, 0);
}

void COsDownloadDlg::ShowPauseLook(bool paused) {
    m_pause.SetSkinSet(paused ? lit::kDownloadSkinResume : lit::kDownloadSkinPause);
    m_pause.SetText(GetText(paused ? lit::kDownloadResumeCaption : lit::kDownloadPauseCaption));
    // Repaints the button so the new skin shows.
    m_pause.Invalidate(false);
}

void COsDownloadDlg::ShowStatus(const char* pattern, int index) { m_status.SetText(FillPattern(pattern, NameOf(index))); }

void COsDownloadDlg::SetValue(Row row, const std::wstring& text) { m_values[row].SetText(text); }

// Returns an empty name when there is no record at that index; otherwise the display name, or the
// file name when the display name is empty.
std::wstring COsDownloadDlg::NameOf(int index) const {
    const COnlinefileinfo* record = m_job.RecordAt(index);
    if (!record) return std::wstring();
    return record->displayName.empty() ? record->fileName : record->displayName;
}
