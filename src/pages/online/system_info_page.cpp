/*
 * Builds the system information page: a picture, a framed block of captioned facts that start with
 * waiting texts, a hidden status line and notice link, the pre-boot choice buttons, and the
 * reinstall and pre-boot download buttons. OnInitDialog creates the controls with the actions
 * disabled and, when m_startCheck is set, starts a SystemCheckJob in m_run. The job is given
 * theApp, this page as its view, and the main window. ShowFact, ShowStatus, ShowUpdateNotice and
 * KeepResult put results into the controls and into theApp. OnRunMessage releases the run when it
 * ends and shows the pre-boot outcome once. Button clicks send wizard steps or choice changes to
 * the parent window.
 */
#include "pages/online/system_info_page.h"

#include <cstdlib>

#include "backup/preboot_result.h"
#include "controls/my_message_box.h"
#include "disk/disk_scanner.h"
#include "online/image_store.h"
#include "resources/skin_loader.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;
constexpr COLORREF kCaptionColour = 0x666666;
constexpr COLORREF kValueColour = 0x333333;
constexpr COLORREF kBorderColour = 0xD0D0D0;

// The facts stand in a framed block right of the picture.
constexpr int kRowTop = 46;
// Fact row i starts at y 46 + 27 × i; the tenth row (i = 9) spans 289 to 311, inside the group
// that ends at 336.
constexpr int kRowStep = 27;
// Captions take x 262 to 350, and values run from 350 to 752.
constexpr int kCaptionLeft = 262;
constexpr int kValueLeft = 350;
constexpr int kValueRight = 752;

// Indexed by SystemFact, so the order must match that enum.
const char* const kCaptions[kFactCount] = {
    lit::kInfoCaptionSystem, lit::kInfoCaptionDrive,    lit::kInfoCaptionStyle, lit::kInfoCaptionBoard,
    lit::kInfoCaptionCpu,    lit::kInfoCaptionMemory,   lit::kInfoCaptionGraphics, lit::kInfoCaptionDisk,
    lit::kInfoCaptionFolder, lit::kInfoCaptionNetwork,
};
const char* const kChoiceSkins[3] = {lit::kInfoSkinChoice0, lit::kInfoSkinChoice1, lit::kInfoSkinChoice2};
const char* const kChoiceCaptions[3] = {lit::kInfoChoiceCaption0, lit::kInfoChoiceCaption1,
                                        lit::kInfoChoiceCaption2};

// A missing skin entry leaves the control empty. Otherwise the buffer is freed with std::free
// after the control has loaded it.
void LoadPicture(CPicStaticCtrl& picture, const char* entry) {
    DWORD size = 0;
    unsigned char* bytes = LoadSkinEntry(GetText(entry), &size);
    if (!bytes) return;
    picture.LoadFromMemory(bytes, size);
    std::free(bytes);
}

}  // namespace

COsinfoDlg::COsinfoDlg() : CPage(kTemplateId, kPageGrey, {451, 177}) {}

bool COsinfoDlg::OnInitDialog() {
    m_picture.Create(WS_CHILD | WS_VISIBLE, {50, 60, 210, 180}, Handle(), kPictureId);
    LoadPicture(m_picture, lit::kInfoSkinPicture);
    m_picture.Enable(false);
    CreateFacts();
    CreateButtons();
    // Reinstall, download and choice buttons start disabled.
    EnableControls(false);
    // Applies a choice that was stored before the buttons existed.
    if (m_choice >= 0) SetPreBootChoice(m_choice);
    // The background check only starts when m_startCheck was set before the dialog was created.
    if (m_startCheck) StartCheck();
    return true;
}

void COsinfoDlg::CreateFacts() {
    // One font record serves captions, values, status and link; the group gets its own record of
    // the same height.
    const LOGFONTW font = fw::MakeFontRecord(-14, GetText(lit::kUiFace));
    m_group.Create(GetText(lit::kInfoGroupCaption), {240, 14, 770, 336}, Handle(), kGroupId);
    m_group.SetBorderColour(kBorderColour);
    m_group.SetBackgroundColour(kPageGrey);
    m_group.SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    for (int i = 0; i < kFactCount; ++i) {
        int top = kRowTop + kRowStep * i;
        m_captions[i].Create(GetText(kCaptions[i]), WS_CHILD | WS_VISIBLE, {kCaptionLeft, top, kValueLeft, top + 22},
                             Handle(), kCaptionId + i);
        m_captions[i].SetFont(font);
        m_captions[i].SetTextColour(kCaptionColour);
        m_captions[i].SetBackgroundColour(kPageGrey);
        // The image-folder row has its own waiting text; every other value shows the common one.
        m_values[i].Create(GetText(i == kFactFolder ? lit::kInfoWaitingFolder : lit::kInfoWaiting),
                           WS_CHILD | WS_VISIBLE | SS_ENDELLIPSIS | SS_NOPREFIX, {kValueLeft, top, kValueRight, top + 22},
                           Handle(), kValueId + i);
        m_values[i].SetFont(font);
        m_values[i].SetTextColour(kValueColour);
        m_values[i].SetBackgroundColour(kPageGrey);
    }
    // Without WS_VISIBLE, the status stays hidden until ShowStatus has text for it.
    m_status.Create(L"", WS_CHILD | SS_NOPREFIX, {240, 344, 770, 368}, Handle(), kStatusId);
    m_status.SetFont(font);
    m_status.SetTextColour(kValueColour);
    m_status.SetBackgroundColour(kPageGrey);
    // SS_NOTIFY lets the static report clicks; the link stays hidden until ShowUpdateNotice fills
    // it.
    m_noticeLink.Create(L"", WS_CHILD | SS_NOTIFY | SS_CENTER, {20, 200, 240, 224}, Handle(), kNoticeLinkId);
    m_noticeLink.SetFont(font);
    m_noticeLink.SetBackgroundColour(kPageGrey);
}

void COsinfoDlg::CreateButtons() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_choiceLabel.Create(child, {30, 394, 120, 420}, Handle());
    LoadPicture(m_choiceLabel, lit::kInfoSkinChoiceLabel);
    m_choiceLabel.Enable(false);
    for (int i = 0; i < 3; ++i) {
        // Choice buttons sit at x 120, 193 and 266.
        int left = 120 + 73 * i;
        m_choices[i].Create(GetText(kChoiceCaptions[i]), child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            {left, 394, left + 73, 420}, Handle(), kChoice0Id + i);
        m_choices[i].SetSkinSet(kChoiceSkins[i]);
    }
    // WS_GROUP ends the choice radio group, so the push buttons are not part of it.
    m_downloadPreboot.Create(GetText(lit::kInfoDownloadPrebootCaption), child | BS_PUSHBUTTON | WS_GROUP,
                             {440, 385, 590, 429}, Handle(), kDownloadPrebootId);
    m_downloadPreboot.SetSkinSet(lit::kInfoSkinDownloadPreboot);
    m_reinstall.Create(GetText(lit::kInfoReinstallCaption), child | BS_PUSHBUTTON, {610, 385, 760, 429}, Handle(),
                       kReinstallId);
    m_reinstall.SetSkinSet(lit::kInfoSkinReinstall);
}

void COsinfoDlg::StartCheck() {
    // The built-in pre-boot records and the catalogue addresses, before the
    // worker reads them.
    theApp.m_prebootList = MakePrebootRecords(theApp.m_workDir);
    // Fills theApp.m_catalogUrls before the job that reads the catalogue starts.
    DecodeCatalogAddresses(theApp.m_catalogUrls);
    SystemCheckJob job;
    job.input.isWow64 = theApp.m_isWow64 != 0;
    job.input.systemDrive = theApp.m_systemDrive;
    job.input.moduleDir = theApp.m_moduleDir;
    job.input.disks = theApp.m_diskScanner;
    job.input.wmi = platform::Current().wmi;
    job.input.system = platform::Current().system;
    // Catalogue and settings both point at theApp, which the job then shares with this page.
    job.catalog = &theApp;
    job.settings = &theApp;
    job.workDir = theApp.m_workDir;
    job.view = this;
    job.mainWindow = GetParent(Handle());
    // The job is assembled on the stack and handed to m_run.Start.
    m_run.Start(job);
}

LRESULT COsinfoDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // Every WM_COMMAND is consumed here, including notifications that are not clicks.
        if (HIWORD(wp) == BN_CLICKED) OnCommand(LOWORD(wp));
        return 0;
    case WM_DESTROY:
        // Stops the check while the page and its controls still exist, then lets CPage finish the
        // destroy.
        m_run.Stop();
        break;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

void COsinfoDlg::OnRunMessage(WPARAM what, LPARAM) {
    if (what != kRunEnded) return;
    // Releases the finished run before the message box below can block.
    m_run.Release();
    // The image folder is known now: what the pre-boot side did after the
    // last restart is told once.
    const PrebootNotice notice = TakePrebootResult(theApp.m_imageDir);
    // An empty notice shows nothing; the warning flag picks the icon.
    if (!notice.text.empty()) ShowMessageBox(notice.text, notice.warning ? MB_ICONWARNING : MB_ICONINFORMATION, 0, 0);
}

void COsinfoDlg::OnCommand(int id) {
    HWND main = GetParent(Handle());
    switch (id) {
    case kReinstallId:
        // Tells the rest of the wizard that this is a reinstall and not a direct download.
        theApp.m_directDownload = 0;
        // Where the image folder lies beside the system partition the data
        // notice comes first: the user may save files there before the wipe.
        SendMessageW(main, WM_USER + core::kMsgWizardStep, kTemplateId,
                     theApp.m_imageFolderStage == 1 || theApp.m_imageFolderStage == 2 ? 1 : 2);
        break;
    case kDownloadPrebootId:
        theApp.m_directDownload = 1;
        // Moves the wizard to step 3 first; preparation starts only if a download object is
        // attached.
        SendMessageW(main, WM_USER + core::kMsgWizardStep, kTemplateId, 3);
        if (m_download) m_download->StartPreparation();
        break;
    case kChoice0Id:
    case kChoice0Id + 1:
    case kChoice0Id + 2:
        OnChoiceClicked(id - kChoice0Id);
        break;
    }
}

void COsinfoDlg::OnChoiceClicked(int choice) {
    // Repeated clicks on the current choice do not notify the parent again.
    if (choice == m_choice) return;
    m_choice = choice;
    SendMessageW(GetParent(Handle()), WM_USER + core::kMsgPreBootChoice, kTemplateId, choice);
}

void COsinfoDlg::SetPreBootChoice(int choice) {
    // Out-of-range values are ignored. A valid choice is kept even when the buttons do not exist
    // yet, and only that button is checked.
    if (choice < 0 || choice > 2) return;
    m_choice = choice;
    if (m_choices[choice].Exists()) m_choices[choice].Send(BM_SETCHECK, BST_CHECKED);
}

void COsinfoDlg::EnablePreBootChoice(int choice, bool enable) {
    if (choice >= 0 && choice <= 2) m_choices[choice].Enable(enable);
}

void COsinfoDlg::EnableControls(bool enable) {
    m_reinstall.Enable(enable);
    m_downloadPreboot.Enable(enable);
    // Choice 0 stays disabled on a GPT system disk even when the rest are enabled; for example,
    // EnableControls(true) on GPT enables choices 1 and 2 only.
    for (int i = 0; i < 3; ++i) m_choices[i].Enable(enable && !(i == 0 && theApp.m_systemDiskIsGpt));
}

void COsinfoDlg::ShowUpdateNotice(const std::wstring& text, const std::wstring& address) {
    m_noticeLink.SetText(text);
    // The address is passed as both arguments of SetLink.
    m_noticeLink.SetLink(address, address, 0);
    m_noticeLink.SetInert(false);
    m_noticeLink.Show(true);
}

// The fact value indexes m_values directly, in the order of kCaptions.
void COsinfoDlg::ShowFact(SystemFact fact, const std::wstring& text) { m_values[fact].SetText(text); }

// Copies the check's findings into theApp as 0/1 flags and values. m_systemDiskIsGpt then drives
// EnableControls and the disk filter on the selection page.
void COsinfoDlg::KeepResult(const SystemCheckResult& result) {
    theApp.m_systemPartitionIndex = result.systemPartitionIndex;
    theApp.m_systemDiskIsGpt = result.gpt ? 1 : 0;
    theApp.m_systemOsName = result.systemOsName;
    theApp.m_iniBootMenu = result.iniBootMenu ? 1 : 0;
    theApp.m_imageDir = result.imageDir;
    theApp.m_imageFolderStage = result.imageFolderStage;
    theApp.m_imageChoice = result.preBootChoice;
}

void COsinfoDlg::ShowStatus(core::ReportStatus status) {
    std::wstring text;
    switch (status) {
    // Only the ready status appends the image folder path to its text.
    case core::ReportStatus::kReady: text = GetText(lit::kInfoStatusReady) + theApp.m_imageDir; break;
    case core::ReportStatus::kNoImageFolder: text = GetText(lit::kInfoStatusNoFolder); break;
    case core::ReportStatus::kReadySystemDrive: text = GetText(lit::kInfoStatusSystemDrive); break;
    case core::ReportStatus::kOfflineImages: text = GetText(lit::kInfoStatusOfflineImages); break;
    case core::ReportStatus::kOffline: text = GetText(lit::kInfoStatusOffline); break;
    // kNone leaves the status line as it was, hidden if it was never shown.
    case core::ReportStatus::kNone: return;
    }
    m_status.SetText(text);
    m_status.Show(true);
}
