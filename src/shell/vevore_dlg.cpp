/*
 * Builds the main window's controls and pages, routes clicks and window messages, and decides when
 * a section may be left or the program closed. The constructor stores the page set and keeps the
 * machine awake. OnInitDialog then creates the banner, the buttons, the version link and the page
 * windows, in that order, and shows the first wizard page. Navigation clicks go through
 * SwitchPage, which refuses to leave a section whose work is running, and the close button and
 * WM_CLOSE both end in CloseRoutine. HandleMessage offers each message to the protocol handler
 * before its own switch, and passes on to the base dialog whatever neither takes.
 */
#include "shell/vevore_dlg.h"

#include <dbt.h>
#include <windowsx.h>

#include <cstdlib>
#include <cwchar>

#include "controls/my_message_box.h"
#include "framework/mem_dc.h"
#include "platform/platform.h"
#include "base/address_opener.h"
#include "resources/skin_loader.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

namespace {

// Class GUIDs of USB devices and of disks.
const GUID kUsbDeviceClass = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
const GUID kDiskClass = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// Does nothing when the platform layer offers no system object, so the constructor and destructor
// never depend on it.
void SetExecutionState(EXECUTION_STATE flags) {
    if (platform::System* system = platform::Current().system) system->SetExecutionState(flags);
}

// One skinned button: its control id, the text key of its caption, and the text keys of its four
// state pictures. A null disabled key means the button has no disabled picture.
struct SkinSet {
    int id;
    const char* caption;
    const char* normal;
    const char* down;
    const char* hover;
    const char* disabled;
};

// Every key is resolved through GetText. A missing disabled key is passed on as null rather than
// looked up.
void ApplySkin(CxSkinButton& button, const SkinSet& skin) {
    button.SetSkin(GetText(skin.normal), GetText(skin.down), GetText(skin.hover),
                   skin.disabled ? GetText(skin.disabled) : nullptr);
}

// The order must follow the ids kNavWizardId..kNavBackupId, because SwitchPage and NavButton index
// with id - kNavWizardId. For example, kNavImagingId (10106) gives index 2.
const SkinSet kNavSkins[4] = {
    {CVevoreDlg::kNavWizardId, lit::kNavReinstallCaption, lit::kSkinNavReinstallNormal, lit::kSkinNavReinstallDown,
     lit::kSkinNavReinstallHover, lit::kSkinNavReinstallDisabled},
    {CVevoreDlg::kNavUsbId, lit::kNavUsbCaption, lit::kSkinNavUsbNormal, lit::kSkinNavUsbDown, lit::kSkinNavUsbHover,
     lit::kSkinNavUsbDisabled},
    {CVevoreDlg::kNavImagingId, lit::kNavImagingCaption, lit::kSkinNavImagingNormal, lit::kSkinNavImagingDown,
     lit::kSkinNavImagingHover, lit::kSkinNavImagingDisabled},
    {CVevoreDlg::kNavBackupId, lit::kNavFileBackupCaption, lit::kSkinNavFileBackupNormal,
     lit::kSkinNavFileBackupDown, lit::kSkinNavFileBackupHover, lit::kSkinNavFileBackupDisabled},
};

}  // namespace

// Delegates to the PageSet constructor with the page set built by the free CreatePages, not by the
// member function of the same name.
CVevoreDlg::CVevoreDlg() : CVevoreDlg(::CreatePages()) {}

CVevoreDlg::CVevoreDlg(PageSet pages)
    : fw::Dialog(kTemplateId, WS_POPUP | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, {600, 377}),
      m_icon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(128))),
      m_pages(std::move(pages)) {
    // Neither the machine nor the display may sleep while the program runs.
    SetExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
}

// The pages are destroyed first, while every control of the window still exists. Only then is the
// keep-awake request dropped, by passing ES_CONTINUOUS alone.
CVevoreDlg::~CVevoreDlg() {
    for (auto& page : m_pages.pages) page.reset();
    SetExecutionState(ES_CONTINUOUS);
}

bool CVevoreDlg::OnInitDialog() {
    HWND self = Handle();
    fw::SetMainWindow(self);
    if (m_icon) {
        Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
        Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    }
    // The window is a WS_POPUP without a frame. The system menu and minimize box are added so the
    // taskbar can still minimize it and offer Close.
    SetWindowLongPtrW(self, GWL_STYLE, GetWindowLongPtrW(self, GWL_STYLE) | WS_SYSMENU | WS_MINIMIZEBOX);
    SetWindowTextW(self, theApp.m_windowTitle.c_str());
    // Registration needs the window handle, so it cannot happen in the constructor.
    RegisterDeviceNotifications();
    // Centred in the work area rather than in the screen's corner.
    RECT area;
    // Worked example: a work area of 0..1920 by 0..1040 gives x = (1920 - 900) / 2 = 510 and y =
    // (1040 - 580) / 2 = 230. On a work area narrower than 900, x becomes negative and is clamped
    // to 0.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + (area.right - area.left - kWidth) / 2;
    int y = area.top + (area.bottom - area.top - kHeight) / 2;
    SetWindowPos(self, nullptr, x > 0 ? x : 0, y > 0 ? y : 0, kWidth, kHeight, SWP_NOZORDER);
    // CreateButtons sets m_wizardPage, and ShowPage below needs it, so it must come before that
    // call. CreatePages gives the pages their windows after the controls exist.
    CreateBanner();
    CreateButtons();
    CreateVersionLink();
    CreatePages();
    // A page is shown here only if none has been shown yet during creation.
    if (!m_currentPage && m_wizardPage) ShowPage(m_wizardPage);
    return false;
}

void CVevoreDlg::RegisterDeviceNotifications() {
    // Asks for WM_DEVICECHANGE about both device classes; OnDeviceChange filters what arrives.
    for (const GUID& cls : {kUsbDeviceClass, kDiskClass}) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = cls;
        RegisterDeviceNotificationW(Handle(), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
}

void CVevoreDlg::CreateBanner() {
    // The banner takes the top-left 800 x 120 strip above the page area.
    m_banner.Create(WS_CHILD | WS_VISIBLE, {0, 0, 800, 120}, Handle(), kBannerId);
    DWORD size = 0;
    unsigned char* bytes = LoadSkinEntry(GetText(lit::kSkinBanner), &size);
    // LoadSkinEntry returns a malloc block, freed here once the banner has its copy. Without the
    // picture, the banner simply stays empty.
    if (bytes) {
        m_banner.LoadFromMemory(bytes, size);
        std::free(bytes);
    }
    // Disabled, so the banner takes no input of its own.
    m_banner.Enable(false);
}

void CVevoreDlg::CreateButtons() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    m_minimize.Create(GetText(lit::kMinimizeCaption), child | BS_PUSHBUTTON, {844, 0, 872, 24}, Handle(),
                      kMinimizeId);
    ApplySkin(m_minimize, {kMinimizeId, lit::kMinimizeCaption, lit::kSkinMinNormal, lit::kSkinMinDown,
                           lit::kSkinMinHover, nullptr});
    m_minimize.SetToolTipText(GetText(lit::kMinimizeCaption));
    m_close.Create(GetText(lit::kCloseCaption), child | BS_PUSHBUTTON, {872, 0, 900, 24}, Handle(), kCloseId);
    ApplySkin(m_close, {kCloseId, lit::kCloseCaption, lit::kSkinCloseNormal, lit::kSkinCloseDown,
                        lit::kSkinCloseHover, nullptr});
    m_close.SetToolTipText(GetText(lit::kCloseCaption));
    for (int i = 0; i < 4; ++i) {
        // WS_GROUP on the first button makes the four auto radio buttons one group, so checking
        // one unchecks the others.
        DWORD style = child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        // Stacked 100 pixels apart in the right column: i = 0 spans y 50..150, and i = 3 spans y
        // 350..450.
        RECT rect = {800, 50 + 100 * i, 900, 150 + 100 * i};
        m_navButtons[i].Create(GetText(kNavSkins[i].caption), style, rect, Handle(), kNavSkins[i].id);
        ApplySkin(m_navButtons[i], kNavSkins[i]);
        // The wizard button starts checked. Its page is the system information page until wizard
        // steps move m_wizardPage on.
        if (i == 0) {
            m_navButtons[0].Send(BM_SETCHECK, BST_CHECKED);
            m_navSelection = kNavWizardId;
            m_wizardPage = PageAt(PageSet::kOsInfo);
        }
    }
    m_link2.Create(GetText(lit::kLink2Caption), child | BS_PUSHBUTTON, {813, 475, 887, 497}, Handle(), kLink2Id);
    ApplySkin(m_link2, {kLink2Id, lit::kLink2Caption, lit::kSkinLink2Normal, lit::kSkinLink2Down,
                        lit::kSkinLink2Hover, nullptr});
    // Both link buttons stay hidden until OnCheckDone shows them.
    m_link2.Show(false);
    m_link1.Create(GetText(lit::kLink1Caption), child | BS_PUSHBUTTON, {813, 520, 887, 542}, Handle(), kLink1Id);
    ApplySkin(m_link1, {kLink1Id, lit::kLink1Caption, lit::kSkinLink1Normal, lit::kSkinLink1Down,
                        lit::kSkinLink1Hover, nullptr});
    m_link1.Show(false);
}

void CVevoreDlg::CreateVersionLink() {
    wchar_t text[128] = {};
    // The buffer holds 128 characters, and swprintf cuts a longer version text at that length.
    swprintf(text, 128, GetText(lit::kVersionLinkFormat), theApp.m_currentVersion.c_str());
    m_versionLink.Create(text, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE, {800, 558, 900, 578}, Handle(),
                         kVersionLinkId);
    m_versionLink.SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    m_versionLink.SetBackgroundColour(kWindowColour);
    m_versionLink.SetColours(0x999999, 0xD77800, 0x999999);
    // Starts inert, as plain text; ArmVersionLink later turns it into a live link.
    m_versionLink.SetInert(true);
}

void CVevoreDlg::CreatePages() {
    RECT client = ClientRect();
    // The page area is the client area minus the 120-pixel banner at the top and the 100-pixel
    // column at the right. For the 900 x 580 window that is 800 x 460, starting at y = 120.
    RECT area = {client.left, client.top + 120, client.right - 100, client.bottom};
    for (auto& page : m_pages.pages) {
        // Empty slots and pages whose window could not be created are skipped and left unplaced.
        if (!page || !page->CreatePage(Handle())) continue;
        SetWindowPos(page->Handle(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CVevoreDlg::ShowPage(CPage* page) {
    // The previous page is hidden only when it differs from the new one. The page passed in must
    // not be null; every caller checks this first.
    if (m_currentPage && m_currentPage != page) m_currentPage->Show(false);
    page->Show(true);
    SetFocus(page->Handle());
    m_currentPage = page;
}

void CVevoreDlg::OnPaint() {
    // While minimized, only the icon is drawn, centred in the client rectangle.
    if (IsIconic(Handle())) {
        fw::PaintScope paint(Handle());
        RECT rect = ClientRect();
        int x = (rect.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        int y = (rect.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        if (m_icon) DrawIcon(paint.Dc(), x, y, m_icon);
        return;
    }
    // The whole background is painted here; WM_ERASEBKGND returns 1 so that no separate erase
    // happens first.
    fw::PaintSolidBackground(Handle(), kWindowColour);
}

bool CVevoreDlg::OnCommand(int id) {
    switch (id) {
    case kCloseId:
        CloseRoutine();
        return true;
    case kMinimizeId:
        ShowWindow(Handle(), SW_MINIMIZE);
        return true;
    case kNavWizardId:
    case kNavUsbId:
    case kNavImagingId:
    case kNavBackupId:
        SwitchPage(id);
        return true;
    case kLink1Id:
        OpenAddressVia(theApp.m_link1Url);
        return true;
    case kLink2Id:
        OpenAddressVia(theApp.m_link2Url);
        return true;
    // Unknown ids return false, so HandleMessage passes the command on to the base dialog.
    default:
        return false;
    }
}

bool CVevoreDlg::IsNavPageBusy(int navId) const {
    switch (navId) {
    // The wizard section counts as busy while the download page, the restart page or the data
    // notice page is working.
    case kNavWizardId:
        return (m_pages.download && m_pages.download->IsBusy()) || (m_pages.restart && m_pages.restart->IsBusy()) ||
               (m_pages.dataNotice && m_pages.dataNotice->IsBusy());
    case kNavUsbId: return m_pages.usbMaker && m_pages.usbMaker->IsBusy();
    case kNavImagingId: return m_pages.imaging && m_pages.imaging->IsBusy();
    case kNavBackupId: return m_pages.fileBackup && m_pages.fileBackup->IsBusy();
    default: return false;
    }
}

void CVevoreDlg::SwitchPage(int navId) {
    // Clicking the button of the section already shown does nothing.
    if (navId == m_navSelection) return;
    // The auto radio button has already moved its check to the clicked button. While the current
    // section is busy, the check is put back and the section stays.
    if (IsNavPageBusy(m_navSelection)) {
        static const char* const kBusyTexts[4] = {lit::kBusyDownloading, lit::kBusyMakingStick, lit::kBusyImaging,
                                                  lit::kBusyFileBackup};
        // The nav ids are consecutive, so m_navSelection - kNavWizardId picks both the button and
        // its busy text.
        CxSkinButton& current = m_navButtons[m_navSelection - kNavWizardId];
        current.Send(BM_SETCHECK, BST_CHECKED);
        const char* busy = kBusyTexts[m_navSelection - kNavWizardId];
        // For the wizard section, a running restart replaces the download text and a running copy
        // replaces both, because the copy is tested last.
        if (m_navSelection == kNavWizardId && m_pages.restart && m_pages.restart->IsBusy()) busy = lit::kBusyRestarting;
        if (m_navSelection == kNavWizardId && m_pages.dataNotice && m_pages.dataNotice->IsBusy())
            busy = lit::kBusyCopyingUserFiles;
        ShowMessageBox(GetText(busy), MB_ICONINFORMATION, 1, 3);
        // The check is set again after the message box closes, so the clicked button is not left
        // checked.
        current.Send(BM_SETCHECK, BST_CHECKED);
        return;
    }
    static const PageSet::Index kPageOfNav[4] = {PageSet::kOsInfo, PageSet::kUsbMaker, PageSet::kImaging,
                                                 PageSet::kFileBackup};
    // The wizard button returns to whichever wizard step was last shown, not to the first page.
    CPage* next = navId == kNavWizardId ? m_wizardPage : PageAt(kPageOfNav[navId - kNavWizardId]);
    if (!next) return;
    ShowPage(next);
    // The selection changes only once a page has actually been shown; with no page, the radio
    // check and m_navSelection can differ.
    m_navSelection = navId;
}

bool CVevoreDlg::AskToStop(const char* question, WorkRole* work) {
    // Returns false and leaves everything running unless the user answers Yes.
    if (ShowMessageBox(GetText(question), MB_YESNO | MB_ICONQUESTION, 0, 10) != IDYES) return false;
    if (work) work->StopWork();
    // Work, when given, is stopped before the dialog ends with IDCANCEL.
    EndDialog(IDCANCEL);
    return true;
}

void CVevoreDlg::CloseRoutine() {
    // The restart preparation ends by closing this window itself; until
    // then closing waits, so no boot is left armed without its task.
    if (m_pages.restart && m_pages.restart->IsBusy()) {
        ShowMessageBox(GetText(lit::kBusyRestarting), MB_ICONINFORMATION, 1, 3);
        return;
    }
    // The copy may run while another page is shown: asked wherever the user is.
    if (m_pages.dataNotice && m_pages.dataNotice->IsBusy()) {
        AskToStop(lit::kExitWhileCopyingUserFiles, m_pages.dataNotice);
        return;
    }
    // The restart and copy cases have already returned, so a busy wizard here means the download.
    if (m_navSelection == kNavWizardId && IsNavPageBusy(kNavWizardId)) {
        AskToStop(lit::kExitWhileDownloading, m_pages.download);
        return;
    }
    if (m_navSelection == kNavUsbId && IsNavPageBusy(kNavUsbId)) {
        AskToStop(lit::kExitWhileMakingStick, m_pages.usbMaker);
        return;
    }
    if (m_navSelection == kNavImagingId && IsNavPageBusy(kNavImagingId)) {
        AskToStop(lit::kExitWhileImaging, m_pages.imaging);
        return;
    }
    // Every other case, a busy file backup included, gets the plain exit question with no work to
    // stop.
    AskToStop(lit::kExitQuestion, nullptr);
}

void CVevoreDlg::ToggleConsoles(LPARAM point) {
    POINT p = {GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    // A 60 x 60 square in client coordinates, near the top of the right column.
    RECT hotSpot = {850, 40, 910, 100};
    if (!PtInRect(&hotSpot, p)) return;
    // A right double-click inside the square flips the flag between 0 and 1 and reports the new
    // state.
    theApp.m_showConsoles = theApp.m_showConsoles ? 0 : 1;
    ShowMessageBox(GetText(theApp.m_showConsoles ? lit::kConsolesShown : lit::kConsolesHidden), MB_ICONINFORMATION,
                   0, 10);
}

bool CVevoreDlg::PreTranslateMessage(MSG& msg) {
    // Escape and Enter key-downs are swallowed before the dialog manager can turn them into OK or
    // Cancel.
    if (fw::IsEscapeOrEnterKeyDown(msg)) return true;
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CVevoreDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Protocol messages, WM_DEVICECHANGE among them, are answered before the switch below sees
    // them.
    if (HandleProtocol(msg, wp, lp, result)) return result;
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells Windows the background is erased; OnPaint fills it instead.
        return 1;
    case WM_COMMAND:
        // Only button clicks are handled; other notifications, and ids OnCommand rejects, reach
        // the base dialog.
        if (HIWORD(wp) == BN_CLICKED && OnCommand(LOWORD(wp))) return 0;
        break;
    case WM_CLOSE:
        // Closing from the taskbar or with Alt+F4 asks like the close button.
        CloseRoutine();
        return 0;
    // SC_MOVE with HTCAPTION starts the system move loop, as if the caption were dragged.
    // GetAsyncKeyState below zero means the button is still held.
    case WM_LBUTTONDOWN:
        // Drag the window by any free spot; only a real press starts it.
        if (GetAsyncKeyState(VK_LBUTTON) < 0) SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        break;
    case WM_RBUTTONDBLCLK:
        // The point arrives in client coordinates in lp, the same space as the hot spot.
        ToggleConsoles(lp);
        break;
    default:
        break;
    }
    return Dialog::HandleMessage(msg, wp, lp);
}
