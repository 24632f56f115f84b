// CUsbMaker's commands: the questions, the stick capture at the user's Yes,
// the orders handed to StickWork and the end of the work.
#include "pages/usb/usb_maker_page.h"

#include "app/vevore_app.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "controls/hotkey_dlg.h"
#include "controls/menu_xp.h"
#include "controls/my_message_box.h"
#include "core/tool_grammar.h"
#include "framework/file_dialog.h"
#include "online/down_wrapper.h"
#include "online/download_texts.h"
#include "platform/platform.h"
#include "usb/stick_calls.h"


LRESULT CUsbMaker::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // Dispatches only click notifications (code 0); other notifications, such as those from
        // the edit, are not treated as commands.
        if (HIWORD(wp) == BN_CLICKED || HIWORD(wp) == 0) OnCommand(LOWORD(wp));
        return 0;
    case WM_TIMER:
        // Other timers go on to CPage.
        if (wp != kTestTimerId) break;
        OnTestTimer();
        return 0;
    case WM_PAINT: Paint(); return 0;
    // Nothing is erased here; Paint fills the whole client area, which avoids a flash of the
    // default background.
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
        // Stops the test poll and cancels running work before CPage handles the destroy.
        KillTimer(Handle(), kTestTimerId);
        m_work->Cancel();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

// Receives what PageSink posted from the worker: kRunEnded ends the work, and any other value is a
// DownloadStep handed back to StickWork on the page's thread.
void CUsbMaker::OnRunMessage(WPARAM what, LPARAM code) {
    if (what == kRunEnded) OnWorkEnded();
    else m_work->OnFetchStep(static_cast<DownloadStep>(what), static_cast<int>(code));
}

void CUsbMaker::OnCommand(int id) {
    // Ids 10610 to 10613 map to StickMode 0 to 3, and ids 10705 to 10708 map to lists 1 to 4.
    if (id >= kModeAutoId && id < kModeAutoId + 4) return OnBootMode(static_cast<StickMode>(id - kModeAutoId));
    if (id >= kFirstTabId && id < kFirstTabId + 4) return OnCategoryTab(id - kFirstTabId + 1);
    switch (id) {
    case kShowFixedId:
        showFixedUsbDisks = m_showFixed.IsChecked();
        RefreshStickList();
        break;
    case kMakeId: OnMake(); break;
    case kWithSystemId: OnContinue(true); break;
    case kWithoutSystemId: OnContinue(false); break;
    case kRefreshId: OnRefreshStick(); break;
    case kBootEntryId: OnBootEntry(); break;
    case kBuildImageId: OnBuildImage(); break;
    case kRestoreId: OnRestore(); break;
    case kFileSystemId: OnFileSystem(); break;
    case kHotkeysId: {
        Chotkey dialog;
        dialog.RunModal(GetAncestor(Handle(), GA_ROOT));
        break;
    }
    case kTestMenuId: OnTestMenu(); break;
    case kTestQuickId:
    // The variant matches testVariant: 0 for quick and 1 for full.
    case kTestFullId: OnStickTest(id == kTestFullId ? 1 : 0); break;
    case kBrowseId: OnBrowse(); break;
    }
}

void CUsbMaker::OnBootMode(StickMode mode) {
    // Clicking the mode that is already chosen changes nothing and causes no repaint.
    if (mode == bootMode) return;
    bootMode = mode;
    for (fw::Window* control : std::initializer_list<fw::Window*>{&m_imageEdit, &m_browse, &m_buildImage})
        control->Show(mode == StickMode::kImageWriter);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CUsbMaker::OnCategoryTab(int list) {
    m_lists[visibleList - 1].Show(false);
    visibleList = list;
    m_lists[list - 1].Show(true);
    SetFocus(m_lists[list - 1].Handle());
}

bool CUsbMaker::Ask(const char* question, bool bootFilesFromHere) const {
    std::wstring text = GetText(question);
    // The 32-bit notice comes first, separated from the question by a blank line.
    if (bootFilesFromHere && Windows32Bit()) text = GetText(lit::kUsbHost32Notice) + std::wstring(L"\n\n") + text;
    return ShowMessageBox(text, MB_YESNO | MB_ICONWARNING, 0, 0) == IDYES;
}

bool CUsbMaker::Windows32Bit() {
    const platform::Platform& current = platform::Current();
    // A platform without a system part counts as not 32-bit.
    return current.system && current.system->Windows32Bit();
}

bool CUsbMaker::MakeUsesBootFilesFromHere() const {
    // False only in image-writer mode with imagePath naming an existing file rather than a folder;
    // a missing image file therefore still uses this Windows' boot files.
    return bootMode != StickMode::kImageWriter || !FileExists(imagePath) || IsFolder(imagePath);
}

// The stick the user said Yes to: its identity is kept, and every
// destructive step checks it is still that stick.
bool CUsbMaker::CaptureStick() {
    const int line = m_stickList.Selection();
    const std::wstring path = line < 0 ? std::wstring() : m_stickList.LineString(line);
    stickLetters.clear();
    // Letters are looked up only when a line is selected; otherwise stickLetters stays empty.
    if (!path.empty()) m_scanner.GetLettersOfDisk(path, stickLetters);
    const platform::Platform& current = platform::Current();
    // Every capture replaces the previous guard, and the job keeps using m_guard afterwards.
    m_guard = std::make_unique<StickGuard>(disk::StorageOr(current.storage), current.writer,
                                           ProtectedPlaces::OfThisSystem(theApp.m_imageDir, theApp.m_workDir));
    diskNumber = path.empty() ? -1 : m_scanner.FindDiskNumber(path);
    const GuardResult captured =
        path.empty() || diskNumber < 0 ? GuardResult::kNotFound : m_guard->Capture(path, stickLetters);
    if (captured != GuardResult::kOk) {
        // A disk protected for a known reason says so: it was not lost.
        const char* reason = GuardProtectionText(captured);
        // The final arguments are the same pair that OnWorkEnded uses for self-closing boxes.
        ShowMessageBox(reason ? FillPattern(lit::kUsbStickProtectedPattern, GetText(reason)) : GetText(lit::kUsbNoStick),
                       MB_ICONERROR, 1, 10);
        return false;
    }
    return true;
}

void CUsbMaker::OnMake() {
    // The question always comes before the capture, so the stick's identity is taken only at the
    // user's Yes.
    if (RefusedWhileTesting() || !Ask(lit::kUsbMakeQuestion, MakeUsesBootFilesFromHere())) return;
    if (!CaptureStick()) return;
    jobKind = 0;
    updateMode = false;
    // Leads to the system view instead; the work then starts from OnContinue when the user clicks
    // one of its two buttons.
    if (bootMode != StickMode::kImageWriter && theApp.m_stickSettings.OffersSystems()) {
        ShowPage(2, false);
        return;
    }
    withSystemImage = false;
    StartWork(StickJobKind::kMake);
}

void CUsbMaker::OnContinue(bool withImage) {
    if (withImage) {
        chosenSystem = m_lists[visibleList - 1].selectedSystem;
        // A negative selection keeps the user on the system view with a prompt to choose.
        if (chosenSystem < 0) {
            ShowMessageBox(GetText(lit::kUsbChooseSystem), MB_ICONQUESTION, 1, 10);
            return;
        }
    }
    withSystemImage = withImage;
    StartWork(StickJobKind::kMake);
}

void CUsbMaker::OnRefreshStick() {
    // Always passes true, so on 32-bit Windows the boot-location notice is added; updateMode marks
    // this make as an update of the stick.
    if (RefusedWhileTesting() || !Ask(lit::kUsbRefreshQuestion, true) || !CaptureStick()) return;
    jobKind = 0;
    withSystemImage = false;
    updateMode = true;
    StartWork(StickJobKind::kMake);
}

void CUsbMaker::OnBootEntry() {
    // Runs without a question, a capture or the test check.
    jobKind = 1;
    updateMode = false;
    StartWork(StickJobKind::kBootEntry);
}

void CUsbMaker::OnBuildImage() {
    // An existing image asks before it is overwritten; a new image asks only on 32-bit Windows.
    if (FileExists(imagePath) ? !Ask(lit::kUsbOverwriteQuestion, true)
                              : Windows32Bit() && !Ask(lit::kUsbContinueQuestion, true))
        return;
    jobKind = 2;
    StartWork(StickJobKind::kBuildImage);
}

void CUsbMaker::OnRestore() {
    if (RefusedWhileTesting() || !Ask(lit::kUsbRestoreQuestion) || !CaptureStick()) return;
    jobKind = 3;
    StartWork(StickJobKind::kRestore);
}

void CUsbMaker::OnFileSystem() {
    if (RefusedWhileTesting()) return;
    const int line = m_stickList.Selection();
    const int disk = line < 0 ? -1 : m_scanner.FindDiskNumber(m_stickList.LineString(line));
    // Looks at the selected stick before the capture so the question can warn that its UEFI loader
    // will be lost.
    const bool losesUefi = disk >= 0 && HoldsUefiLoader(StickDataLetter(m_scanner, disk));
    if (!Ask(losesUefi ? lit::kUsbConvertUefiQuestion : lit::kUsbConvertQuestion) || !CaptureStick()) return;
    jobKind = 4;
    StartWork(StickJobKind::kFileSystem);
}

void CUsbMaker::OnTestMenu() {
    CMenuXP menu;
    menu.AppendText(kTestQuickId, GetText(lit::kUsbTestQuick));
    menu.AppendSeparator();
    menu.AppendText(kTestFullId, GetText(lit::kUsbTestFull));
    POINT at = {625, 70};
    ClientToScreen(Handle(), &at);
    // TPM_RETURNCMD returns the chosen id instead of posting it, and returns 0 when the menu is
    // dismissed; the id is then dispatched directly.
    const UINT chosen = menu.Track(TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, Handle());
    if (chosen) OnCommand(static_cast<int>(chosen));
}

void CUsbMaker::OnBrowse() {
    fw::FileDialogRequest request;
    request.owner = Handle();
    request.filter = GetText(lit::kUsbImageFilter);
    request.initialFolder = theApp.m_stickSettings.DownloadFolder(theApp.m_imageDir);
    const std::wstring file = fw::AskOpenFile(request);
    if (file.empty()) return;
    imagePath = file;
    m_imageEdit.SetText(imagePath);
}

void CUsbMaker::SetDefaultImagePath() {
    const StickSettings& settings = theApp.m_stickSettings;
    // Example: folder D:\img with baseName "stick" gives D:\img\stick followed by the image
    // extension.
    imagePath = settings.DownloadFolder(theApp.m_imageDir) + L"\\" + settings.baseName + GetText(lit::kUsbImageExtension);
    // May run before the controls exist; then only imagePath is set.
    if (m_imageEdit.Exists()) m_imageEdit.SetText(imagePath);
}

void CUsbMaker::StartWork(StickJobKind kind) {
    StickWorkOrder order = MakeOrder(kind);
    if (m_adjust) m_adjust(order);
    // The progress view and m_busy come before Start; if Start fails, ShowPage(1, true) refreshes
    // the list and clears m_busy again.
    ShowPage(3, false);
    m_busy = true;
    if (!m_work->Start(std::move(order))) {
        ShowPage(1, true);
        ShowMessageBox(GetText(lit::kUsbMakeFailed), MB_ICONERROR, 0, 0);
    }
}

void CUsbMaker::StopWork() {
    if (!m_work->Busy()) return;
    // Shows the box only when Cancel reports that the work stopped.
    const bool stopped = m_work->Cancel();
    if (stopped) ShowMessageBox(GetText(lit::kUsbStoppedSafely), MB_ICONWARNING, 1, 5);
}

void CUsbMaker::OnWorkEnded() {
    m_work->Release();
    const StickWorkEnd end = m_work->End();
    // After a boot-entry job (jobKind 1), the local entry is checked again before the stick view
    // returns.
    if (jobKind == 1) CheckLocalBootEntry();
    ShowPage(1, end.refresh);
    // A job stopped because the program is closing has been reported by
    // StopWork; its own end would open a second box over that one.
    if (m_work->CancelRequested()) return;
    const UINT icon = end.kind == StickWorkEnd::kDone ? MB_ICONINFORMATION : MB_ICONERROR;
    // An empty end text shows no box; self-closing ends pass the same arguments that CaptureStick
    // uses.
    if (!end.text.empty()) ShowMessageBox(end.text, icon, end.selfClosing ? 1 : 0, end.selfClosing ? 10 : 0);
}

void CUsbMaker::PageSink::OnStatus(int line, const std::wstring& text) {
    // Line numbers other than 1 and 2 are ignored.
    if (line == 1 || line == 2) SetWindowTextW(page_.m_status[line - 1].Handle(), text.c_str());
}

void CUsbMaker::PageSink::OnStep(DownloadStep step, int code) {
    // The step is posted to the page's thread, where OnRunMessage hands it back to
    // StickWork::OnFetchStep.
    page_.PostRunMessage(static_cast<WPARAM>(step), code);
}

// The end data is dropped here; OnWorkEnded reads it again through End().
void CUsbMaker::PageSink::OnEnded(const StickWorkEnd&) { page_.PostRunMessage(kRunEnded); }
