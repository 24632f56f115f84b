/*
 * Shows the data folder where the user's files are kept and lets the user tick which user folders
 * to copy there before the wizard moves on. PrepareNotice creates the folder and ShowFolder
 * refreshes the link and check boxes from it. ShowFolder does nothing until the controls exist, so
 * OnInitDialog calls it again. When "next" is clicked, OnNext either steps straight on or starts
 * m_run on a worker thread. The worker's end is posted back as kRunEnded and reaches OnCopyEnded
 * through OnRunMessage. OnCopyEnded then re-enables the buttons and decides whether to step on.
 */
#include "pages/backup/data_notice_page.h"

#include "framework/gdi_handle.h"
#include "framework/mem_dc.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "app/vevore_app.h"

namespace {

constexpr COLORREF kPageColour = RGB(237, 237, 237);
constexpr COLORREF kTextColour = 0x333333;
constexpr COLORREF kFrameColour = 0xCCCCCC;
// Both the heading's x position and the rounded frame drawn in Paint come from this rectangle.
const RECT kFrame = {80, 90, 720, 352};

// The order matches the control ids: caption i belongs to the box with id kDocumentsId + i.
const char* const kKindCaptions[3] = {lit::kBackupDocumentsCaption, lit::kBackupDesktopCaption,
                                      lit::kBackupFavoritesCaption};

}  // namespace

CbackupDlg::CbackupDlg() : CPage(kTemplateId, kPageColour, {451, 177}) {}

bool CbackupDlg::OnInitDialog() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const LOGFONTW font = fw::MakeFontRecord(-14, GetText(lit::kUiFace));
    m_text.Create(GetText(lit::kNoticeText), child, {110, 110, 690, 170}, Handle());
    m_text.SetFont(font);
    m_text.SetTextColour(kTextColour);
    m_text.SetBackgroundColour(kPageColour);
    for (int i = 0; i < 3; ++i) {
        int x = 110 + 120 * i;
        // Boxes sit 120 pixels apart. For example, i = 2 gives x = 350, a box spanning 350 to 450,
        // and id kDocumentsId + 2, just before kSelectAllId.
        m_kinds[i].Create(GetText(kKindCaptions[i]), child | BS_AUTOCHECKBOX, {x, 185, x + 100, 209}, Handle(),
                          kDocumentsId + i);
        m_kinds[i].SetColours(kTextColour, kPageColour);
        m_kinds[i].SetFont(font);
    }
    m_selectAll.Create(GetText(lit::kNoticeSelectAll), child | BS_AUTOCHECKBOX, {470, 185, 570, 209}, Handle(),
                       kSelectAllId);
    m_selectAll.SetColours(kTextColour, kPageColour);
    m_selectAll.SetFont(font);
    // The link starts with no text; ShowFolder fills it in from m_dataFolder.
    m_folderLink.Create(L"", child | SS_NOTIFY, {110, 230, 690, 256}, Handle(), kFolderLinkId);
    m_folderLink.SetFont(font);
    m_folderLink.SetBackgroundColour(kPageColour);
    // Without WS_VISIBLE the status line stays hidden until OnNext shows it for a copy.
    m_status.Create(L"", WS_CHILD, {110, 290, 690, 316}, Handle(), kStatusId);
    m_status.SetFont(font);
    m_status.SetTextColour(kTextColour);
    m_status.SetBackgroundColour(kPageColour);
    m_back.Create(GetText(lit::kNoticePrevCaption), child | BS_PUSHBUTTON, {480, 380, 590, 416}, Handle(), kBackId);
    m_back.SetSkinSet(lit::kBackupSkinPrev);
    m_next.Create(GetText(lit::kNoticeNextCaption), child | BS_PUSHBUTTON, {610, 380, 720, 416}, Handle(), kNextId);
    m_next.SetSkinSet(lit::kBackupSkinNext);
    // A folder prepared before the window existed is shown only now, because ShowFolder returned
    // early then.
    ShowFolder();
    return true;
}

void CbackupDlg::PrepareNotice() {
    std::wstring folder = theApp.m_imageDir + GetText(lit::kBackupDataSubpath);
    // If the folder tree cannot be created, m_dataFolder becomes empty, which everything else
    // treats as "no folder".
    m_dataFolder = CreateFolderTree(folder) ? folder : std::wstring();
    ShowFolder();
}

// With a data folder the link opens it and the user folders are ticked;
// without one there is nowhere safe to copy to.
void CbackupDlg::ShowFolder() {
    // Before OnInitDialog has created the controls there is nothing to update.
    if (!m_folderLink.Exists()) return;
    bool known = !m_dataFolder.empty();
    m_folderLink.SetText(known ? GetText(lit::kNoticeFolderPrefix) + m_dataFolder : GetText(lit::kNoticeNoFolder));
    m_folderLink.SetLink(m_dataFolder, m_dataFolder, 0);
    m_folderLink.SetInert(!known);
    // All four boxes follow the folder. With a folder they are ticked and enabled. Without one
    // they are unticked and disabled, so OnNext finds nothing chosen.
    for (CMyRadioButton* box : {&m_kinds[0], &m_kinds[1], &m_kinds[2], &m_selectAll}) {
        box->Send(BM_SETCHECK, known ? BST_CHECKED : BST_UNCHECKED);
        box->Enable(known);
    }
}

LRESULT CbackupDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_COMMAND:
        // Only button clicks are acted on; every other WM_COMMAND is swallowed with 0.
        if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));
        return 0;
    case WM_DESTROY:
        // The copy is stopped before the page goes away, and the message still reaches the base
        // class.
        m_run.Stop();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

void CbackupDlg::Paint() {
    fw::PaintScope paint(Handle());
    CMyMemDC dc(paint.Dc());
    RECT client = ClientRect();
    fw::Brush page(CreateSolidBrush(kPageColour));
    FillRect(dc, &client, page.Get());
    LOGFONTW record = fw::MakeFontRecord(-18, GetText(lit::kUiFace));
    fw::Font heading(CreateFontIndirectW(&record));
    // The heading font is selected only for the title and the old font is restored before the
    // frame is drawn.
    HGDIOBJ oldFont = SelectObject(dc, heading.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    const wchar_t* title = GetText(lit::kNoticeHeading);
    TextOutW(dc, kFrame.left, 45, title, static_cast<int>(wcslen(title)));
    SelectObject(dc, oldFont);
    fw::Pen pen(CreatePen(PS_SOLID, 1, kFrameColour));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    // The null brush makes RoundRect draw only the outline, keeping the page fill inside the
    // frame.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Corner radius 8: the corner ellipse is twice that.
    RoundRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom, 16, 16);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void CbackupDlg::OnCommand(int id) {
    switch (id) {
    case kNextId:
        OnNext();
        break;
    case kBackId:
        Step(-1);
        break;
    // The auto-checkbox has already toggled itself, so its new state is copied to the three boxes.
    // Ticking a single box does not change select-all.
    case kSelectAllId: {
        WPARAM state = m_selectAll.IsChecked() ? BST_CHECKED : BST_UNCHECKED;
        for (CMyRadioButton& box : m_kinds) box.Send(BM_SETCHECK, state);
        break;
    }
    }
}

void CbackupDlg::OnRunMessage(WPARAM what, LPARAM) {
    if (what == kRunEnded) OnCopyEnded();
}

void CbackupDlg::OnNext() {
    // A second click while a copy runs is ignored.
    if (m_run.Running()) return;
    UserFilesJob job;
    job.mode = UserFilesMode::kBackup;
    job.folder = m_dataFolder;
    for (size_t i = 0; i < kUserFolderKinds; ++i) job.chosen[i] = m_kinds[i].IsChecked();
    job.overwrite = false;  // copies kept from an earlier run stay as they are
    job.userFolder = m_userFolder;
    // When there is no folder or PrepareBackup does not report kReady, nothing is copied and the
    // wizard simply moves on.
    if (m_dataFolder.empty() || PrepareBackup(m_dataFolder, job.chosen) != UserFilesCheck::kReady) {
        Step(+1);
        return;
    }
    // Navigation is locked for the copy. It is unlocked in OnCopyEnded, or just below if the run
    // fails to start.
    m_next.Enable(false);
    m_back.Enable(false);
    m_status.SetText(GetText(lit::kNoticeCopying));
    m_status.Show(true);
    if (!m_run.Start(job)) {
        m_status.Show(false);
        m_next.Enable(true);
        m_back.Enable(true);
    }
}

// The wizard goes on to the reinstall only after every file was copied, or
// once the user has read what was not and chosen to go on without it.
void CbackupDlg::OnCopyEnded() {
    // The run is released before its report is read and the buttons come back.
    m_run.Release();
    m_next.Enable(true);
    m_back.Enable(true);
    const UserFilesReport& report = m_run.Report();
    if (report.Complete()) {
        m_status.Show(false);
        // The step is taken only while the page is still shown.
        if (IsVisible()) Step(+1);
        return;
    }
    m_status.SetText(GetText(lit::kBackupStopped));
    if (report.stopped) return;  // the program is closing
    const std::wstring text = UserFilesReportText(report, false);
    // When the folder itself failed, only the error is shown and the page stays put.
    if (!report.folderFailed.empty()) {
        ShowMessageBox(text, MB_ICONERROR, 0, 0);
        return;
    }
    // Any answer but "yes" keeps the user on this page with the stopped status.
    if (ShowMessageBox(text + GetText(lit::kNoticeGoOnQuestion), MB_YESNO | MB_ICONWARNING, 0, 0) != IDYES) return;
    m_status.Show(false);
    Step(+1);
}

void CbackupDlg::Step(int step) {
    // The parent gets this page's template id in wParam and the direction (+1 or -1) in lParam.
    SendMessageW(GetParent(Handle()), MainWindowMessages::kWizardStep, kTemplateId, static_cast<LPARAM>(step));
}
