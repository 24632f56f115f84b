/*
 * Lets the user pick a backup image path and format, an image to restore, a pre-boot choice and
 * what follows the task, then hands the work to ImagingRun. OnStart checks the request, asks for
 * confirmation on a restore and builds the job in MakeJob. It then switches to the busy view
 * (SetPageState(2)) and starts the run. The worker reports through PageSink: status text is
 * written directly, the end is posted back as kRunEnded to OnRunEnded, and the restart goes to the
 * main window. While the run is active, a one-second timer polls the digest progress. m_busy
 * blocks a second start and answers IsBusy.
 */
#include "pages/backup/imaging_page.h"

#include "pages/backup/restart_page.h"
#include "controls/my_message_box.h"
#include "core/imaging_paths.h"
#include "framework/file_dialog.h"
#include "online/down_wrapper.h"
#include "online/download_queue.h"
#include "online/download_texts.h"
#include "resources/skin_loader.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

#include <commdlg.h>

#include <cstdlib>
#include <cwchar>

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;
constexpr COLORREF kTitleColour = 0x333333;
constexpr COLORREF kPathColour = RGB(81, 81, 81);
constexpr COLORREF kHintColour = 0xA0A0A0;
// Every section is laid out at offsets from this left edge.
constexpr int kLeft = 60;

// Entry i belongs to the pre-boot button with id kChoice0Id + i.
const char* const kChoiceSkins[3] = {lit::kInfoSkinChoice0, lit::kInfoSkinChoice1, lit::kInfoSkinChoice2};
const char* const kChoiceCaptions[3] = {lit::kInfoChoiceCaption0, lit::kInfoChoiceCaption1,
                                        lit::kInfoChoiceCaption2};

// The background matches the page grey so labels show no box.
void StyleText(CColorText_Static& text, int height, COLORREF colour, bool bold = false) {
    text.SetFont(fw::MakeFontRecord(height, GetText(lit::kUiFace), bold));
    text.SetTextColour(colour);
    text.SetBackgroundColour(kPageGrey);
}

// The folder the dialogs open in and the default backup goes to.
std::wstring BackupFolder() { return theApp.m_imageDir + GetText(lit::kImagingBackupSubfolder); }

// The installed system's name, none when no system was found.
std::wstring SystemName() { return theApp.m_systemOsName == GetText(lit::kNone) ? L"" : theApp.m_systemOsName; }

// An empty image directory and one equal to the "none" text both count as no folder.
bool HasImageFolder() { return !theApp.m_imageDir.empty() && theApp.m_imageDir != GetText(lit::kNone); }

}  // namespace

// m_sink is declared before m_run, so it exists when the run is given it.
CGhostDlg::CGhostDlg() : CPage(kTemplateId, kPageGrey, {309, 177}), m_run(std::make_unique<ImagingRun>(m_sink)) {}

// Resetting m_run in the body ends the run before any other member is destroyed, since member
// destruction starts only after the body.
CGhostDlg::~CGhostDlg() { m_run.reset(); }

bool CGhostDlg::OnInitDialog() {
    // The edits must exist before ShowPath, which returns early for a control not yet created.
    CreateSection(false);
    CreateSection(true);
    CreateChoices();
    CreateBusyView();
    ShowPath(m_backupEdit, backupImagePath, lit::kImagingBackupHint);
    ShowPath(m_restoreEdit, restoreImagePath, lit::kImagingRestoreHint);
    // A choice set through SetPreBootChoice before the window existed was only stored; it is
    // applied here.
    if (preBootChoice >= 0) SetPreBootChoice(preBootChoice);
    SetPageState(1);
    return true;
}

// The backup section at the top, the restore section below it: a title, the
// path with its browse button, and the start button.
void CGhostDlg::CreateSection(bool restore) {
    // For example, the restore section has top = 170, so its edit spans y 211 to 235 and its start
    // button spans y 254 to 302.
    const int side = restore ? 1 : 0;
    const int top = restore ? 170 : 20;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_titles[side].Create(GetText(restore ? lit::kImagingRestoreTitle : lit::kImagingBackupTitle), child,
                          {kLeft - 20, top, kLeft + 400, top + 26}, Handle());
    StyleText(m_titles[side], -18, kTitleColour, true);
    m_labels[side].Create(GetText(restore ? lit::kImagingRestoreLabel : lit::kImagingBackupLabel),
                          child | SS_CENTERIMAGE, {kLeft, top + 38, kLeft + 80, top + 68}, Handle());
    StyleText(m_labels[side], -14, kTitleColour);
    CAdvancedEdit& edit = restore ? m_restoreEdit : m_backupEdit;
    edit.Create(child | ES_READONLY | ES_AUTOHSCROLL, {kLeft + 85, top + 41, kLeft + 500, top + 65}, Handle(),
                restore ? kRestoreEditId : kBackupEditId);
    edit.SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    edit.SetBackgroundColour(0xFFFFFF);
    edit.SetTextBackgroundColour(0xFFFFFF);
    CxSkinButton& choose = restore ? m_chooseRestore : m_chooseBackup;
    choose.Create(GetText(lit::kImagingChooseCaption), child | BS_PUSHBUTTON, {kLeft + 510, top + 38, kLeft + 590, top + 68},
                  Handle(), restore ? kChooseRestoreId : kChooseBackupId);
    choose.SetSkinSet(lit::kImagingSkinChoose);
    CxSkinButton& start = restore ? m_restore : m_backup;
    start.Create(GetText(restore ? lit::kImagingRestoreCaption : lit::kImagingBackupCaption),
                 child | BS_PUSHBUTTON | WS_GROUP, {kLeft + 520, top + 84, kLeft + 680, top + 132}, Handle(),
                 restore ? kRestoreId : kBackupId);
    start.SetSkinSet(restore ? lit::kImagingSkinRestore : lit::kImagingSkinBackup);
    // Only the backup section has the format buttons, at y = 100.
    if (!restore) CreateFormats(top + 80);
}

void CGhostDlg::CreateFormats(int top) {
    const char* skins[2] = {lit::kImagingSkinFormat1, lit::kImagingSkinFormat2};
    const char* captions[2] = {lit::kImagingFormat1Caption, lit::kImagingFormat2Caption};
    for (int i = 0; i < 2; ++i) {
        const int x = kLeft + 85 + 100 * i;
        // WS_GROUP on the first button makes the two radio buttons one group.
        m_formats[i].Create(GetText(captions[i]), WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            {x, top, x + 90, top + 24}, Handle(), kFormat1Id + i);
        m_formats[i].SetSkinSet(skins[i]);
    }
    // Format 1 is ticked to match the default imageFormat of 1.
    m_formats[0].Send(BM_SETCHECK, BST_CHECKED);
}

void CGhostDlg::CreateChoices() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_choiceLabel.Create(child, {kLeft - 10, 330, kLeft + 80, 356}, Handle());
    DWORD size = 0;
    // The skin entry comes back as a buffer that is freed once the picture is loaded; a null
    // result leaves the label empty.
    if (unsigned char* bytes = LoadSkinEntry(GetText(lit::kInfoSkinChoiceLabel), &size)) {
        m_choiceLabel.LoadFromMemory(bytes, size);
        std::free(bytes);
    }
    m_choiceLabel.Enable(false);
    for (int i = 0; i < 3; ++i) {
        // The three choices land at x = 145, 225 and 305.
        const int x = kLeft + 85 + 80 * i;
        m_choices[i].Create(GetText(kChoiceCaptions[i]), child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            {x, 330, x + 73, 356}, Handle(), kChoice0Id + i);
        m_choices[i].SetSkinSet(kChoiceSkins[i]);
    }
    m_afterLabel.Create(GetText(lit::kImagingAfterLabel), child | SS_CENTERIMAGE, {kLeft + 340, 330, kLeft + 420, 356},
                        Handle());
    StyleText(m_afterLabel, -14, kTitleColour);
    const char* afterSkins[2] = {lit::kImagingSkinAfterReboot, lit::kImagingSkinAfterShutdown};
    const char* afterCaptions[2] = {lit::kImagingAfterRebootCaption, lit::kImagingAfterShutdownCaption};
    for (int i = 0; i < 2; ++i) {
        const int x = kLeft + 425 + 128 * i;
        m_after[i].Create(GetText(afterCaptions[i]), child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                          {x, 331, x + 120, 355}, Handle(), kAfterRebootId + i);
        m_after[i].SetSkinSet(afterSkins[i]);
    }
    // Reboot is the default; MakeJob reads this button into firstAfterChoice.
    m_after[0].Send(BM_SETCHECK, BST_CHECKED);
    m_hint.Create(GetText(lit::kImagingHint), child | SS_NOPREFIX, {kLeft - 10, 380, 760, 430}, Handle());
    StyleText(m_hint, -13, kHintColour);
}

void CGhostDlg::CreateBusyView() {
    // The status line is created hidden; SetPageState shows it only in the busy view.
    m_status.Create(L"", WS_CHILD | SS_CENTER | SS_NOPREFIX | SS_ENDELLIPSIS, {40, 290, 760, 320}, Handle(), kStatusId);
    StyleText(m_status, -15, kTitleColour);
    m_animation.Create(WS_CHILD, {360, 180, 440, 260}, Handle());
    m_animation.Load(GetText(lit::kBackupSkinBusy), nullptr, nullptr);
}

void CGhostDlg::SetPageState(int state) {
    // Any state other than 2 becomes 1, the idle view.
    pageState = state == 2 ? 2 : 1;
    const bool idle = pageState == 1;
    // The option controls are shown only in the idle view; the status and animation take their
    // place while busy.
    for (fw::Window* control : std::initializer_list<fw::Window*>{
             &m_titles[0], &m_titles[1], &m_labels[0], &m_labels[1], &m_backupEdit, &m_restoreEdit, &m_chooseBackup,
             &m_chooseRestore, &m_formats[0], &m_formats[1], &m_backup, &m_restore, &m_choiceLabel, &m_choices[0],
             &m_choices[1], &m_choices[2], &m_afterLabel, &m_after[0], &m_after[1], &m_hint})
        control->Show(idle);
    m_status.Show(!idle);
    m_animation.Show(!idle);
    if (idle) m_animation.Stop();
    else m_animation.Start();
    m_busy = !idle;
}

void CGhostDlg::OnRunMessage(WPARAM what, LPARAM) {
    // End() supplies the outcome that OnRunEnded acts on.
    if (what == kRunEnded) OnRunEnded(m_run->End());
}

LRESULT CGhostDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));
        return 0;
    case WM_TIMER:
        // Timers other than the digest timer are swallowed.
        if (wp == kDigestTimer) OnDigestTimer();
        return 0;
    case WM_DESTROY:
        // The page goes: a download ends now and no restart follows.
        KillTimer(Handle(), kDigestTimer);
        m_run->Cancel();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

void CGhostDlg::OnCommand(int id) {
    switch (id) {
    case kBackupId: OnStart(1); break;
    case kRestoreId: OnStart(2); break;
    case kChooseBackupId: OnChooseBackupImage(); break;
    case kChooseRestoreId: OnChooseRestoreImage(); break;
    case kFormat1Id:
    // This maps 10705 to format 1 and 10706 to format 2.
    case kFormat2Id: OnImageFormat(id - kFormat1Id + 1); break;
    case kChoice0Id:
    case kChoice0Id + 1:
    // Ids 10801 to 10803 become choices 0 to 2. The after-task buttons are read only when the job
    // is built.
    case kChoice0Id + 2: OnPreBootChoiceClicked(id - kChoice0Id); break;
    }
}

const wchar_t* CGhostDlg::Extension(int format) const {
    // Any format other than 2 gets the first extension.
    return GetText(format == 2 ? lit::kImagingExtension2 : lit::kImagingExtension1);
}

void CGhostDlg::ShowPath(CAdvancedEdit& edit, const std::wstring& path, const char* hint) {
    if (!edit.Exists()) return;
    // An empty path shows the hint in the grey hint colour instead.
    edit.SetTextColour(path.empty() ? kHintColour : kPathColour);
    edit.SetText(path.empty() ? GetText(hint) : path);
}

void CGhostDlg::SetDefaultBackupPath() {
    if (!HasImageFolder()) return;  // no folder for images: the user chooses one
    std::wstring folder = BackupFolder();
    // The subfolder is created if missing. If it still is not a folder, the image directory itself
    // is used.
    if (!IsFolder(folder)) CreateFolderTree(folder);
    if (!IsFolder(folder)) folder = theApp.m_imageDir;
    core::BackupPathParts parts;
    parts.folder = folder;
    parts.separator = GetText(lit::kPathSeparator);
    parts.prefix = GetText(lit::kImagingNamePrefix);
    parts.joiner = GetText(lit::kImagingNameJoiner);
    parts.systemName = SystemName();
    parts.bitsText = GetText(theApp.m_isWow64 ? lit::kImaging64BitText : lit::kImaging32BitText);
    parts.extension = Extension(imageFormat);
    backupImagePath = core::DefaultBackupImagePath(parts);
    ShowPath(m_backupEdit, backupImagePath, lit::kImagingBackupHint);
}

void CGhostDlg::SetPreBootChoice(int choice) {
    // Values outside 0..2 are ignored.
    if (choice < 0 || choice > 2) return;
    preBootChoice = choice;
    // Until the buttons exist the choice is only remembered; OnInitDialog applies it later.
    if (m_choices[choice].Exists())
        for (int i = 0; i < 3; ++i) m_choices[i].Send(BM_SETCHECK, i == choice ? BST_CHECKED : BST_UNCHECKED);
}

void CGhostDlg::EnablePreBootChoice(int choice, bool enable) {
    if (choice >= 0 && choice <= 2) m_choices[choice].Enable(enable);
}

void CGhostDlg::OnPreBootChoiceClicked(int choice) {
    // Clicking the current choice again sends nothing. Otherwise the main window is told, with
    // this page's template id.
    if (choice == preBootChoice) return;
    preBootChoice = choice;
    SendMessageW(GetParent(Handle()), MainWindowMessages::kPreBootChoice, kTemplateId, choice);
}

void CGhostDlg::OnImageFormat(int format) {
    if (format == imageFormat) return;
    // Extension(imageFormat) must still give the old extension here, so imageFormat is updated
    // only after the swap.
    backupImagePath = core::SwitchImageExtension(backupImagePath, Extension(imageFormat), Extension(format));
    imageFormat = format;
    ShowPath(m_backupEdit, backupImagePath, lit::kImagingBackupHint);
}

bool CGhostDlg::ChooseBackupImage(const std::wstring& path) {
    if (path.empty()) return false;
    // An image on the system drive is refused with a message and the path stays as it was.
    if (core::IsOnSystemDrive(path, theApp.m_systemDrive)) {
        ShowMessageBox(GetText(lit::kImagingBackupOnSystemDrive), MB_ICONERROR, 0, 0);
        return false;
    }
    // Whatever the user typed, the path ends with the current format's extension.
    backupImagePath = core::WithImageExtension(path, Extension(imageFormat));
    ShowPath(m_backupEdit, backupImagePath, lit::kImagingBackupHint);
    return true;
}

bool CGhostDlg::ChooseRestoreImage(const std::wstring& path) {
    if (path.empty()) return false;
    if (core::IsOnSystemDrive(path, theApp.m_systemDrive)) {
        ShowMessageBox(GetText(lit::kImagingRestoreOnSystemDrive), MB_ICONERROR, 0, 0);
        return false;
    }
    restoreImagePath = path;
    ShowPath(m_restoreEdit, restoreImagePath, lit::kImagingRestoreHint);
    return true;
}

void CGhostDlg::OnChooseBackupImage() {
    core::BackupPathParts parts;
    parts.prefix = GetText(lit::kImagingNamePrefix);
    parts.joiner = GetText(lit::kImagingNameJoiner);
    parts.systemName = SystemName();
    parts.bitsText = GetText(theApp.m_isWow64 ? lit::kImaging64BitText : lit::kImaging32BitText);
    fw::FileDialogRequest request;
    request.owner = Handle();
    request.initialName = core::BackupImageBaseName(parts);
    request.filter = GetText(imageFormat == 2 ? lit::kImagingFilter2 : lit::kImagingFilter1);
    request.title = GetText(lit::kImagingSaveTitle);
    if (theApp.m_imageFolderStage != 3 && HasImageFolder()) request.initialFolder = BackupFolder();
    // The dialog asks before replacing an existing file and requires the folder to exist.
    request.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    const std::wstring file = fw::AskSaveFile(request);
    // A refused path has already been reported by ChooseBackupImage and leaves backupImagePath
    // unchanged.
    if (!file.empty()) ChooseBackupImage(file);
}

void CGhostDlg::OnChooseRestoreImage() {
    fw::FileDialogRequest request;
    request.owner = Handle();
    request.filter = GetText(lit::kImagingFilterBoth);
    request.title = GetText(lit::kImagingOpenTitle);
    if (HasImageFolder()) request.initialFolder = BackupFolder();
    // Only an existing file can be picked to restore.
    request.flags = OFN_FILEMUSTEXIST;
    const std::wstring file = fw::AskOpenFile(request);
    if (!file.empty()) ChooseRestoreImage(file);
}

// Restoring overwrites the whole system partition after the restart, with no
// question asked there: it is asked here, once, naming both.
bool CGhostDlg::ConfirmRestore() const {
    const std::wstring& path = restoreImagePath;
    wchar_t text[1024];
    // The question is filled with the file name, the full path and the system drive, in that
    // order.
    swprintf(text, 1024, GetText(lit::kImagingRestoreQuestion), FileNamePart(path).c_str(), path.c_str(),
             theApp.m_systemDrive.c_str());
    return ShowMessageBox(text, MB_YESNO | MB_ICONWARNING, 0, 0) == IDYES;
}

void CGhostDlg::OnStart(int mode) {
    // Nothing starts while a run is already in progress.
    if (m_busy) return;
    ImagingRequest request;
    request.runMode = mode;
    request.backupImagePath = backupImagePath;
    request.restoreImagePath = restoreImagePath;
    // The pre-boot choice checked here is the application's m_imageChoice, not this page's
    // preBootChoice.
    request.preBootChoice = theApp.m_imageChoice;
    request.preBootCount = theApp.m_prebootList.size();
    request.systemDrive = theApp.m_systemDrive;
    const ImagingRefusal refusal = CheckImagingRequest(request);
    if (refusal != ImagingRefusal::kNone) {
        ShowMessageBox(ImagingRefusalText(refusal), MB_ICONERROR, 0, 0);
        return;
    }
    // A restore goes ahead only after the user answers yes.
    if (mode == 2 && !ConfirmRestore()) return;
    // runMode must be set before MakeJob, which reads it for the task variant and image path.
    runMode = mode;
    ImagingJob job = MakeJob();
    // The adjuster set with SetJobAdjuster can change the job last.
    if (m_adjust) m_adjust(job);
    SetPageState(2);
    // If the run fails to start, the page goes back to idle and reports a not-armed, not-started
    // end.
    if (!m_run->Start(std::move(job))) {
        SetPageState(1);
        ImagingEnd end;
        end.outcome = ImagingOutcome::kNotArmed;
        end.finish = RestartOutcome::kNotStarted;
        ShowMessageBox(ImagingEndText(end), MB_ICONERROR, 0, 0);
        return;
    }
    // From here OnDigestTimer updates the progress every 1000 ms until OnRunEnded or
    // CancelDownload kills the timer.
    SetTimer(Handle(), kDigestTimer, 1000, nullptr);
}

ImagingJob CGhostDlg::MakeJob() {
    ImagingJob job;
    job.queue = PrebootQueue(theApp, theApp.m_imageChoice);
    // The engine is loaded only when something has to be downloaded; it is
    // the application's and is shut down by it.
    if (!job.queue.empty()) {
        // The engine is created on the first run that needs a download and kept for later runs.
        if (!m_engine) m_engine = theApp.MakeDownloadEngine();
        job.engine = m_engine.get();
    }
    job.settings.folder = theApp.m_imageDir;
    job.settings.maxPollFailures = theApp.m_maxPollFailures;
    // This indexes m_prebootList with the same m_imageChoice that OnStart passed to
    // CheckImagingRequest along with the list size.
    job.preBoot = &theApp.m_prebootList[static_cast<size_t>(theApp.m_imageChoice)];
    RestartJob& finish = job.finish;
    finish.disks = theApp.m_diskScanner;
    finish.boot = BootInputsOfApplication();
    finish.recordChoice = [] { theApp.WriteSelectedImageKey(); };
    TaskRequest& task = finish.task;
    task.variant = runMode == 2 ? TaskRequest::kRestore : TaskRequest::kBackup;
    task.imagePath = runMode == 2 ? restoreImagePath : backupImagePath;
    // True when "reboot" is ticked rather than "shut down".
    task.firstAfterChoice = m_after[0].IsChecked();
    return job;
}

void CGhostDlg::OnRunEnded(const ImagingEnd& end) {
    KillTimer(Handle(), kDigestTimer);
    m_run->Release();
    // When the restart is armed, the page stays in the busy view and only the animation stops.
    if (end.outcome == ImagingOutcome::kArmed) {
        m_animation.Stop();  // the main window is closing for the restart
        return;
    }
    SetPageState(1);
    ShowMessageBox(ImagingEndText(end), MB_ICONERROR, 0, 0);
}

void CGhostDlg::CancelDownload() {
    KillTimer(Handle(), kDigestTimer);
    m_run->Cancel();
    // The view is switched back only if the window exists and a run was showing.
    if (Handle() && m_busy) SetPageState(1);
}

void CGhostDlg::OnDigestTimer() {
    const int index = m_run->CheckingIndex();
    const DigestHelper& digest = m_run->Digest();
    const uint64_t total = digest.fileSize;
    // Nothing is shown when no file is being checked, the digest is idle or the size is zero,
    // which also avoids dividing by zero.
    if (index < 0 || !digest.working || total == 0) return;
    // The percentage is rounded to the nearest value. For example, 2 of 3 bytes gives (200 + 1) /
    // 3 = 67, and 1 of 3 gives 33.
    const int percent = static_cast<int>((digest.bytesDone * 100 + total / 2) / total);
    m_status.SetText(FillPattern(lit::kImagingCheckingPattern, m_run->NameOf(index)) +
                     FillPattern(lit::kImagingPercentPattern, percent));
}

// Called on the worker; the text goes straight to the status control.
void CGhostDlg::PageSink::OnStatus(const std::wstring& text) { SetWindowTextW(page_.m_status.Handle(), text.c_str()); }

// Posting rather than sending makes OnRunEnded run later on the page's own thread.
void CGhostDlg::PageSink::OnEnded(const ImagingEnd&) { page_.PostRunMessage(kRunEnded); }

// Sent, as the restart page does: the main window has set the reboot flag
// before the worker ends.
void CGhostDlg::PageSink::OnRestart() { SendMessageW(GetParent(page_.Handle()), MainWindowMessages::kRestart, 0, 0); }
