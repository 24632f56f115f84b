/*
 * Builds a page with two matching sections, backup on top and restore below. Each section has a
 * read-only folder field, a browse button, three kind checkboxes, an overwrite checkbox and a
 * start button. A start click checks the folder and the chosen kinds, fills a UserFilesJob and
 * hands it to m_run. Meanwhile SetPageState(2) swaps the section controls for the status text and
 * the busy animation. The worker reports through the sink overrides, and its end comes back as a
 * run message on the page's thread, which releases the run and returns the page to state 1.
 * runMode records which side started, so OnFinished picks the matching message.
 */
#include "pages/backup/user_files_page.h"

#include "controls/my_message_box.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

#include <cwchar>
#include <ole2.h>
#include <shlobj.h>

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;
constexpr COLORREF kTitleColour = 0x333333;
constexpr COLORREF kFolderColour = RGB(81, 81, 81);
constexpr COLORREF kHintColour = 0xA0A0A0;

// The backup section sits at the top of the page, the restore section below.
constexpr int kSectionTop[2] = {30, 230};
constexpr int kLeft = 60;

// Both tables follow the kind order documents, desktop, favourites, which is also the order of the
// control ids and of the index i in CreateSection.
const char* const kKindCaptions[3] = {lit::kBackupDocumentsCaption, lit::kBackupDesktopCaption,
                                      lit::kBackupFavoritesCaption};
const char* const kKindSkins[3] = {lit::kBackupSkinDocuments, lit::kBackupSkinDesktop, lit::kBackupSkinFavorites};

}  // namespace

CSBackupDlg::CSBackupDlg() : CPage(kTemplateId, kPageGrey, {309, 177}) {}

// SetFolder only stores the string while the edits do not exist yet, so folders set before the
// window was created are shown here, once the edits have been made.
bool CSBackupDlg::OnInitDialog() {
    CreateSection(kSectionTop[0], false);
    CreateSection(kSectionTop[1], true);
    // Created without WS_VISIBLE: the status text is shown only in state 2.
    m_status.Create(L"", WS_CHILD | SS_CENTER, {40, 320, 760, 350}, Handle(), kStatusId);
    m_status.SetFont(fw::MakeFontRecord(-15, GetText(lit::kUiFace)));
    m_status.SetTextColour(kTitleColour);
    m_status.SetBackgroundColour(kPageGrey);
    m_busyPicture.Create(WS_CHILD, {360, 180, 440, 260}, Handle());
    m_busyPicture.Load(GetText(lit::kBackupSkinBusy), nullptr, nullptr);
    SetBackupFolder(backupFolder);
    SetRestoreFolder(restoreFolder);
    SetPageState(1);
    return true;
}

// side 0 is backup and 1 is restore; it indexes the paired arrays, and m_kinds holds backup boxes
// at 0..2 and restore boxes at 3..5. For example, the restore desktop box is m_kinds[1*3+1] =
// m_kinds[4], with id kRestoreDocumentsId+1.
void CSBackupDlg::CreateSection(int top, bool restore) {
    const int side = restore ? 1 : 0;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    CColorText_Static& title = m_titles[side];
    title.Create(GetText(restore ? lit::kRestoreSectionTitle : lit::kBackupSectionTitle), child,
                 {kLeft - 20, top, kLeft + 300, top + 26}, Handle());
    title.SetFont(fw::MakeFontRecord(-18, GetText(lit::kUiFace), true));
    title.SetTextColour(kTitleColour);
    title.SetBackgroundColour(kPageGrey);
    CColorText_Static& label = m_folderLabels[side];
    label.Create(GetText(restore ? lit::kRestoreFolderLabel : lit::kBackupFolderLabel), child | SS_CENTERIMAGE,
                 {kLeft, top + 44, kLeft + 70, top + 74}, Handle());
    label.SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    label.SetTextColour(kTitleColour);
    label.SetBackgroundColour(kPageGrey);

    CAdvancedEdit& edit = restore ? m_restoreEdit : m_backupEdit;
    edit.Create(child | ES_READONLY | ES_AUTOHSCROLL, {kLeft + 75, top + 47, kLeft + 545, top + 71}, Handle(),
                restore ? kRestoreEditId : kBackupEditId);
    edit.SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    edit.SetBackgroundColour(0xFFFFFF);
    edit.SetTextBackgroundColour(0xFFFFFF);
    m_choose[side].Create(GetText(lit::kBackupChooseCaption), child | BS_PUSHBUTTON,
                          {kLeft + 560, top + 44, kLeft + 640, top + 74}, Handle(),
                          restore ? kChooseRestoreId : kChooseBackupId);
    m_choose[side].SetSkinSet(lit::kBackupSkinChoose);

    const int firstKind = restore ? kRestoreDocumentsId : kBackupDocumentsId;
    for (int i = 0; i < 3; ++i) {
        CxSkinButton& kind = m_kinds[side * 3 + i];
        // With kLeft 60 the three boxes start at x 135, 245 and 355, each 100 wide.
        int x = kLeft + 75 + 110 * i;
        kind.Create(GetText(kKindCaptions[i]), child | BS_AUTOCHECKBOX, {x, top + 96, x + 100, top + 120}, Handle(),
                    firstKind + i);
        kind.SetSkinSet(kKindSkins[i]);
        // Every kind starts checked, and so does overwrite below.
        kind.Send(BM_SETCHECK, BST_CHECKED);
    }
    CxSkinButton& overwrite = m_overwrite[side];
    overwrite.Create(GetText(lit::kBackupOverwriteCaption), child | BS_AUTOCHECKBOX,
                     {kLeft + 415, top + 96, kLeft + 545, top + 120}, Handle(),
                     restore ? kRestoreOverwriteId : kBackupOverwriteId);
    overwrite.SetSkinSet(lit::kBackupSkinOverwrite);
    overwrite.Send(BM_SETCHECK, BST_CHECKED);
    m_start[side].Create(GetText(restore ? lit::kRestoreStartCaption : lit::kBackupStartCaption),
                         child | BS_PUSHBUTTON, {kLeft + 560, top + 88, kLeft + 690, top + 128}, Handle(),
                         restore ? kStartRestoreId : kStartBackupId);
    m_start[side].SetSkinSet(restore ? lit::kBackupSkinStartRestore : lit::kBackupSkinStartBackup);
}

// Clicks are handled here and not passed to the base class. On WM_DESTROY the run is asked to stop
// before the base class handles the destruction.
LRESULT CSBackupDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));
        return 0;
    case WM_DESTROY:
        m_run.Stop();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

// Only kRunEnded matters here. SetPageState(1) also clears m_busy, so the page counts as busy
// until the run has been released.
void CSBackupDlg::OnRunMessage(WPARAM what, LPARAM) {
    if (what != kRunEnded) return;
    m_run.Release();
    m_busyPicture.Stop();
    SetPageState(1);
}

// The completion message only for a run that copied everything.
void CSBackupDlg::OnFinished(const UserFilesReport& report) {
    // runMode was set in OnStart before the run began; 2 means a restore.
    const bool restore = runMode == 2;
    if (report.Complete())
        ShowMessageBox(GetText(restore ? lit::kRestoreFinished : lit::kBackupFinished), MB_ICONINFORMATION, 0, 0);
    else
        ShowMessageBox(UserFilesReportText(report, restore), MB_ICONWARNING, 0, 0);
}

void CSBackupDlg::OnCommand(int id) {
    switch (id) {
    case kChooseBackupId: OnChooseFolder(false); break;
    case kChooseRestoreId: OnChooseFolder(true); break;
    case kStartBackupId: OnStart(false); break;
    case kStartRestoreId: OnStart(true); break;
    }
}

void CSBackupDlg::SetDefaultFolders() {
    SetBackupFolder(theApp.m_imageDir + GetText(lit::kBackupDefaultSubpath));
    SetRestoreFolder(theApp.m_imageDir + GetText(lit::kBackupDataSubpath));
}

// The field is always updated, even before the edit exists; the text is shown only once it does.
void CSBackupDlg::SetFolder(CAdvancedEdit& edit, std::wstring& field, const std::wstring& folder) {
    field = folder;
    if (!edit.Exists()) return;
    // An empty folder shows a grey hint; a path the normal text colour.
    bool restore = &edit == &m_restoreEdit;
    edit.SetTextColour(folder.empty() ? kHintColour : kFolderColour);
    edit.SetText(folder.empty() ? GetText(restore ? lit::kRestoreFolderHint : lit::kBackupFolderHint) : folder);
}

// OleUninitialize is called only when OleInitialize succeeded (S_FALSE counts as success), which
// keeps the calls balanced.
void CSBackupDlg::OnChooseFolder(bool restore) {
    HRESULT ole = OleInitialize(nullptr);  // the new-style browser needs it
    wchar_t name[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = GetAncestor(Handle(), GA_ROOT);
    info.pszDisplayName = name;
    info.lpszTitle = GetText(restore ? lit::kRestoreBrowseTitle : lit::kBackupBrowseTitle);
    info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN;
    // A null result means the dialog was cancelled, and the folder stays as it was.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (chosen) {
        wchar_t path[MAX_PATH] = {};
        // An item with no file-system path makes SHGetPathFromIDListW fail and changes nothing;
        // the item list is freed either way.
        if (SHGetPathFromIDListW(chosen, path)) restore ? SetRestoreFolder(path) : SetBackupFolder(path);
        CoTaskMemFree(chosen);
    }
    if (SUCCEEDED(ole)) OleUninitialize();
}

// Reads kUserFolderKinds checkboxes, starting at offset 3 for restore and 0 for backup.
UserFolderChoice CSBackupDlg::Chosen(bool restore) const {
    UserFolderChoice chosen = {};
    for (size_t i = 0; i < kUserFolderKinds; ++i) chosen[i] = m_kinds[(restore ? 3 : 0) + i].IsChecked();
    return chosen;
}

// Ignored while a run is shown. When the check fails, the message is shown and runMode and the
// page state stay untouched.
void CSBackupDlg::OnStart(bool restore) {
    if (m_busy) return;
    const std::wstring& folder = restore ? restoreFolder : backupFolder;
    UserFolderChoice chosen = Chosen(restore);
    UserFilesCheck check = restore ? CheckRestore(folder, chosen) : PrepareBackup(folder, chosen);
    if (check != UserFilesCheck::kReady) {
        ShowMessageBox(UserFilesCheckMessage(check, restore), MB_ICONERROR, 0, 0);
        return;
    }
    // Set before the run starts, so OnFinished sees the right side.
    runMode = restore ? 2 : 1;
    UserFilesJob job;
    job.mode = restore ? UserFilesMode::kRestore : UserFilesMode::kBackup;
    job.folder = folder;
    job.chosen = chosen;
    job.overwrite = m_overwrite[restore ? 1 : 0].IsChecked();
    // The folder lookup (the known folders unless a test replaced it) goes with the job.
    job.userFolder = m_userFolder;
    // The view switches before Start; if Start refuses the job, the page returns to idle.
    SetPageState(2);
    // A restore asks before it replaces what the user changed since.
    job.askNewer = [](const std::vector<std::wstring>& newer) {
        wchar_t question[4096];
        swprintf(question, 4096, GetText(lit::kRestoreNewerQuestion), FileListText(newer).c_str());
        return ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION, 0, 0) == IDYES;
    };
    if (!m_run.Start(job)) SetPageState(1);
}

// State 2 is the run view; any other value is idle.
void CSBackupDlg::SetPageState(int state) {
    bool idle = state != 2;
    for (fw::Window* control : std::initializer_list<fw::Window*>{
             &m_titles[0], &m_titles[1], &m_folderLabels[0], &m_folderLabels[1], &m_backupEdit, &m_restoreEdit,
             &m_choose[0], &m_choose[1], &m_start[0], &m_start[1], &m_overwrite[0], &m_overwrite[1]})
        control->Show(idle);
    for (CxSkinButton& kind : m_kinds) kind.Show(idle);
    m_status.Show(!idle);
    m_busyPicture.Show(!idle);
    // The animation is started only when entering the run view; OnRunMessage stops it.
    if (!idle) m_busyPicture.Start();
    // Last, so that whoever reads the flag from another thread finds the
    // view already switched.
    m_busy = !idle;
}
