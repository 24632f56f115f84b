/*
 * Builds the controls of the USB maker page's three views, switches between them and paints what
 * lies behind the controls. OnInitDialog creates every control once: some are visible from the
 * start and others are hidden until a Show call. ShowPage hides the current view before showing
 * the target one, and keeps the view number in page (1 stick, 2 system choice, 3 progress).
 * RefreshStickList refills the stick list through a fresh StickGuard, so protected disks carry
 * their reason. FillSystemLists places the category tabs and spreads the entries over the four
 * lists. Paint draws frames and labels that depend on the view.
 */
#include "pages/usb/usb_maker_page.h"

#include "app/vevore_app.h"
#include "base/text_store.h"
#include "disk/storage_queries.h"
#include "framework/mem_dc.h"
#include "platform/platform.h"
#include "resources/skin_loader.h"
#include "usb/usb_lists.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Shared by the page fill, the static texts and the image edit, so text cells blend into the
// background that Paint draws.
constexpr COLORREF kPageGrey = 0xEDEDED;
// Controls made with this style show at creation; those made with WS_CHILD alone stay hidden until
// a Show call.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Index i belongs to the mode button with id kModeAutoId + i, and OnCommand turns that offset back
// into a StickMode, so this order must follow the enum.
const char* const kModeSkins[4] = {lit::kUsbSkinModeAuto, lit::kUsbSkinModeDual, lit::kUsbSkinModeSingle,
                                   lit::kUsbSkinModeWriter};
const char* const kModeCaptions[4] = {lit::kUsbModeAuto, lit::kUsbModeDual, lit::kUsbModeSingle, lit::kUsbModeWriter};
// In the order of m_tabs, whose ids are kFirstTabId + i and which map to lists 1 to 4.
const char* const kTabCaptions[4] = {lit::kUsbTabZ, lit::kUsbTabG, lit::kUsbTabP, lit::kUsbTabM};

void StyleText(CColorText_Static& text, int points, COLORREF colour) {
    text.SetFont(points, GetText(lit::kUiFace));
    text.SetTextColour(colour);
    text.SetBackgroundColour(kPageGrey);
}

void MakeButton(CxSkinButton& button, const char* caption, const char* skin, DWORD style, const RECT& rect, HWND parent,
                int id) {
    button.Create(GetText(caption), style, rect, parent, id);
    button.SetSkinSet(skin);
}

// Outlines the rectangle with a grey DC pen and a null brush, so the inside is not filled, then
// restores the previous pen and brush for later drawing.
void DrawFrame(HDC dc, const RECT& rect) {
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, 0xC8C8C8);
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// A negative LOGFONT height asks for a 15-pixel character height; the old font is selected back
// before the font wrapper leaves scope.
void DrawPageText(HDC dc, const wchar_t* text, RECT rect, UINT format, COLORREF colour) {
    const LOGFONTW record = fw::MakeFontRecord(-15, GetText(lit::kUiFace));
    fw::Font font(CreateFontIndirectW(&record));
    HGDIOBJ old = SelectObject(dc, font.Get());
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    // Word break with vertical centring: measure first, then centre by hand.
    RECT measured = rect;
    DrawTextW(dc, text, -1, &measured, format | DT_CALCRECT);
    // Example: the 35-pixel label box with text measuring 18 pixels gives offset 8, so drawing
    // starts at 250 instead of 242; text taller than the box gives a negative offset, so it starts
    // at the top.
    const int offset = ((rect.bottom - rect.top) - (measured.bottom - measured.top)) / 2;
    if (offset > 0) rect.top += offset;
    DrawTextW(dc, text, -1, &rect, format);
    SelectObject(dc, old);
}

}  // namespace

// m_sink is declared before m_work, so the sink already exists when StickWork receives it.
CUsbMaker::CUsbMaker() : CPage(kTemplateId, kPageGrey, {309, 177}), m_work(std::make_unique<StickWork>(m_sink)) {}

// Ends the work first, before any other member is destroyed, so its threads stop while the
// scanners, controls and sink still exist.
CUsbMaker::~CUsbMaker() { m_work.reset(); }

bool CUsbMaker::OnInitDialog() {
    CreateStickPage();
    CreateSystemPage();
    CreateProgressPage();
    m_stickList.SetScanner(&m_scanner);
    return true;
}

void CUsbMaker::CreateStickPage() {
    // Created hidden over the same area as the stick list; ShowStickPage shows either the picture
    // or the list, depending on whether any stick is listed.
    m_noStick.Create(WS_CHILD, {165, 24, 613, 174}, Handle());
    DWORD size = 0;
    // A null result leaves the picture empty; the returned buffer is released with std::free after
    // loading.
    if (unsigned char* bytes = LoadSkinEntry(GetText(lit::kUsbSkinNoStick), &size)) {
        m_noStick.LoadFromMemory(bytes, size);
        std::free(bytes);
    }
    m_listCaption.Create(GetText(lit::kUsbListCaption), kChild | SS_CENTER, {300, 30, 470, 52}, Handle());
    StyleText(m_listCaption, 10, 0x212121);
    m_stickList.Create({165, 55, 613, 175}, Handle(), kStickListId);
    MakeButton(m_showFixed, lit::kUsbShowFixed, lit::kUsbSkinShowFixed, kChild | BS_AUTOCHECKBOX, {515, 28, 605, 48},
               Handle(), kShowFixedId);
    MakeButton(m_testMenu, lit::kUsbTestMenu, lit::kUsbSkinTestMenu, kChild | BS_PUSHBUTTON, {635, 30, 745, 64},
               Handle(), kTestMenuId);
    CreateModeButtons();
    CreateJobButtons();
}

void CUsbMaker::CreateModeButtons() {
    const int lefts[4] = {190, 290, 390, 490};
    // WS_GROUP on the first button alone makes the four buttons one radio group; Auto is checked
    // to match the default bootMode of kAuto.
    for (int i = 0; i < 4; ++i)
        MakeButton(m_modes[i], kModeCaptions[i], kModeSkins[i], kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                   {lefts[i], 200, lefts[i] + 85, 227}, Handle(), kModeAutoId + i);
    m_modes[0].Send(BM_SETCHECK, BST_CHECKED);
    // The edit, Browse and Build buttons are created hidden and appear only in image-writer mode;
    // being read-only, the path changes only through OnBrowse or SetDefaultImagePath.
    m_imageEdit.Create(WS_CHILD | ES_READONLY | ES_AUTOHSCROLL | ES_UPPERCASE, {162, 244, 447, 262}, Handle(),
                       kImagePathId);
    m_imageEdit.SetFont(fw::MakeFontRecord(-15, GetText(lit::kUiFace)));
    m_imageEdit.SetBackgroundColour(kPageGrey);
    m_imageEdit.SetTextBackgroundColour(kPageGrey);
    MakeButton(m_browse, lit::kUsbBrowse, lit::kUsbSkinBrowse, WS_CHILD | BS_PUSHBUTTON, {450, 235, 485, 270}, Handle(),
               kBrowseId);
    MakeButton(m_buildImage, lit::kUsbBuildImage, lit::kUsbSkinBuildImage, WS_CHILD | BS_PUSHBUTTON,
               {500, 235, 610, 270}, Handle(), kBuildImageId);
}

void CUsbMaker::CreateJobButtons() {
    const DWORD push = kChild | BS_PUSHBUTTON;
    MakeButton(m_restore, lit::kUsbRestore, lit::kUsbSkinRestore, push, {470, 300, 580, 334}, Handle(), kRestoreId);
    MakeButton(m_fileSystem, lit::kUsbConvert, lit::kUsbSkinConvert, push, {320, 380, 430, 414}, Handle(),
               kFileSystemId);
    MakeButton(m_hotkeys, lit::kUsbHotkeys, lit::kUsbSkinHotkeys, push, {480, 380, 620, 414}, Handle(), kHotkeysId);
    // Unlike the other job buttons, this one is created hidden; ShowStickPage shows it only when
    // componentA is not -1.
    MakeButton(m_bootEntry, lit::kUsbBootInstall, lit::kUsbSkinBootInstall, WS_CHILD | BS_PUSHBUTTON,
               {130, 380, 270, 414}, Handle(), kBootEntryId);
    MakeButton(m_make, lit::kUsbMake, lit::kUsbSkinMake, push, {280, 280, 460, 338}, Handle(), kMakeId);
    MakeButton(m_refresh, lit::kUsbRefresh, lit::kUsbSkinRefresh, push, {160, 300, 270, 334}, Handle(), kRefreshId);
}

void CUsbMaker::CreateSystemPage() {
    MakeButton(m_withoutSystem, lit::kUsbWithoutSystem, lit::kUsbSkinWithoutSystem, WS_CHILD | BS_PUSHBUTTON,
               {235, 385, 415, 435}, Handle(), kWithoutSystemId);
    MakeButton(m_withSystem, lit::kUsbWithSystem, lit::kUsbSkinWithSystem, WS_CHILD | BS_PUSHBUTTON,
               {460, 385, 640, 435}, Handle(), kWithSystemId);
    for (int i = 0; i < 4; ++i) {
        const int top = 100 + 50 * i;
        // Tab i starts at top 100 + 50·i (tab 3 spans 250 to 270); FillSystemLists later moves
        // each placed tab to its layout position.
        m_tabs[i].Create(GetText(kTabCaptions[i]), WS_CHILD | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                         {20, top, 140, top + 20}, Handle(), kFirstTabId + i);
        m_tabs[i].SetColours(0x333333, 0xFFFFFF);
        m_tabs[i].SetFont(fw::MakeFontRecord(-14, GetText(lit::kUiFace)));
    }
    m_tabs[0].Send(BM_SETCHECK, BST_CHECKED);
    // All four lists share one rectangle and start hidden; at most the one numbered visibleList is
    // shown.
    for (int i = 0; i < 4; ++i) {
        m_lists[i].CreateList(Handle(), {150, 35, 740, 365}, kFirstListId + i);
        m_lists[i].Show(false);
    }
}

void CUsbMaker::CreateProgressPage() {
    m_animation.Create(WS_CHILD, {322, 120, 468, 266}, Handle());
    m_animation.Load(GetText(lit::kUsbSkinProgress), nullptr, nullptr);
    const RECT lines[2] = {{150, 270, 630, 295}, {150, 305, 640, 330}};
    for (int i = 0; i < 2; ++i) {
        // SS_NOPREFIX shows '&' literally, and SS_ENDELLIPSIS cuts long status text with an
        // ellipsis instead of wrapping it.
        m_status[i].Create(L"", WS_CHILD | SS_CENTER | SS_NOPREFIX | SS_ENDELLIPSIS, lines[i], Handle(),
                           kStatus1Id + i);
        StyleText(m_status[i], 12, 0x333333);
    }
}

void CUsbMaker::ShowStickPage(bool show) {
    for (fw::Window* control : std::initializer_list<fw::Window*>{&m_showFixed, &m_testMenu, &m_refresh, &m_make,
                                                                  &m_restore, &m_fileSystem, &m_hotkeys, &m_modes[0],
                                                                  &m_modes[1], &m_modes[2], &m_modes[3]})
        control->Show(show);
    // The list count at the time of this call decides whether the list and caption or the no-stick
    // picture show, never both.
    const bool hasSticks = m_stickList.Count() > 0;
    m_stickList.Show(show && hasSticks);
    m_listCaption.Show(show && hasSticks);
    m_noStick.Show(show && !hasSticks);
    m_bootEntry.Show(show && theApp.m_stickSettings.componentA != -1);
    for (fw::Window* control : std::initializer_list<fw::Window*>{&m_imageEdit, &m_browse, &m_buildImage})
        control->Show(show && bootMode == StickMode::kImageWriter);
}

void CUsbMaker::ShowSystemPage(bool show) {
    // The tabs stay hidden when FillSystemLists found only one placed category and hiding a single
    // category is turned on.
    if (show && !singleCategory) {
        const CategoryLayout layout =
            LayoutCategoryTabs(theApp.m_usbCategoryOrder, theApp.m_usbCategoryShow);
        for (int i = 0; i < 4; ++i) m_tabs[i].Show(layout.tabs[i].placed);
    } else {
        for (CMyRadioButton& tab : m_tabs) tab.Show(false);
    }
    m_withSystem.Show(show);
    m_withoutSystem.Show(show);
    // visibleList is 1-based, hence i + 1; it must lie in 1 to 4 because the next line indexes
    // with it.
    for (int i = 0; i < 4; ++i) m_lists[i].Show(show && i + 1 == visibleList);
    if (show) SetFocus(m_lists[visibleList - 1].Handle());
}

void CUsbMaker::ShowProgressPage(bool show) {
    m_animation.Show(show);
    if (show) m_animation.Start();
    else m_animation.Stop();
    for (CColorText_Static& line : m_status) {
        // The status lines are emptied each time the view opens, so a new job does not show the
        // last job's text.
        if (show) line.SetText(L"");
        line.Show(show);
    }
}

void CUsbMaker::ShowPage(int target, bool refresh) {
    // An early return when target is the current view means ShowPage(1, true) from the stick view
    // does not refresh the list.
    if (target == page) return;
    if (page == 1) ShowStickPage(false);
    if (page == 2) ShowSystemPage(false);
    if (page == 3) ShowProgressPage(false);
    page = target;
    if (target == 1) {
        // Runs after page is set, because RefreshStickList does nothing unless page is 1.
        if (refresh) RefreshStickList();
        ShowStickPage(true);
        // m_busy is cleared only on the return to the stick view, which is when IsBusy stops
        // reporting work.
        m_busy = false;
    }
    if (target == 2) ShowSystemPage(true);
    if (target == 3) ShowProgressPage(true);
    InvalidateRect(Handle(), nullptr, TRUE);
}

void CUsbMaker::RefreshStickList() {
    // Does nothing away from the stick view or before the list window exists.
    if (page != 1 || !m_stickList.Exists()) return;
    // The job buttons stay disabled unless a choosable line ends up selected, so with no usable
    // stick they cannot be clicked.
    for (fw::Window* button : std::initializer_list<fw::Window*>{&m_make, &m_restore, &m_testMenu, &m_refresh,
                                                                 &m_fileSystem})
        button->Enable(false);
    // A disk the system or this program lives on is listed with the reason
    // and cannot be chosen.
    const platform::Platform& current = platform::Current();
    StickGuard guard(disk::StorageOr(current.storage), current.writer,
                     ProtectedPlaces::OfThisSystem(theApp.m_imageDir, theApp.m_workDir));
    // For each disk number the lambda gives the guard's protection text; disks reported as
    // protected are listed with that reason.
    m_stickList.FillStickList(showFixedUsbDisks,
                              [&guard](DWORD number) { return GuardProtectionText(guard.CheckDiskNumber(number)); });
    if (m_stickList.Select(m_stickList.FirstChoosable()) && m_stickList.Selection() >= 0) {
        for (fw::Window* button : std::initializer_list<fw::Window*>{&m_make, &m_restore, &m_testMenu, &m_refresh,
                                                                     &m_fileSystem})
            button->Enable(true);
    }
    // Shows the stick view again so the swap between list and no-stick picture follows the new
    // count.
    ShowStickPage(true);
}

void CUsbMaker::FillSystemLists() {
    // Clearing first keeps repeated fills from adding items twice.
    for (CMyUsbOsListbox& list : m_lists) list.ClearItems();
    const CategoryLayout layout = LayoutCategoryTabs(theApp.m_usbCategoryOrder, theApp.m_usbCategoryShow);
    for (int i = 0; i < 4; ++i) {
        // Tabs that are not placed keep their old position; ShowSystemPage hides them.
        if (layout.tabs[i].placed) m_tabs[i].MoveTo({20, layout.tabs[i].top, 140, layout.tabs[i].top + 20});
        m_tabs[i].Send(BM_SETCHECK, layout.tabs[i].checked ? BST_CHECKED : BST_UNCHECKED);
    }
    visibleList = layout.firstList;
    // Set only when exactly one category is placed and the hide-single setting is non-zero.
    singleCategory = layout.placedCount == 1 && theApp.m_usbHideSingleCategory != 0;
    const SystemListsContent content = DistributeSystems(theApp.m_entryList);
    for (int list = 0; list < 4; ++list)
        for (int index : content.lists[list])
            m_lists[list].AddItem(&theApp.m_entryList[static_cast<size_t>(index)], index);
    for (CMyUsbOsListbox& list : m_lists) list.LayoutItems();
}

void CUsbMaker::Paint() {
    fw::PaintScope paint(Handle());
    RECT client;
    GetClientRect(Handle(), &client);
    // The erase message is swallowed, so this fill into the memory DC is the whole background for
    // every view.
    CMyMemDC mem(paint.Dc());
    HBRUSH grey = CreateSolidBrush(kPageGrey);
    FillRect(mem, &client, grey);
    DeleteObject(grey);
    if (page == 1) {
        // One pixel outside the stick list and no-stick picture area, which spans 165,24 to
        // 613,175.
        DrawFrame(mem, {164, 23, 614, 176});
        if (bootMode == StickMode::kImageWriter) {
            DrawPageText(mem, GetText(lit::kUsbImagePathLabel), {78, 242, 158, 277}, DT_RIGHT | DT_WORDBREAK, 0x212121);
            // Encloses the image edit at 162,244 to 447,262 and meets the Browse button at x 450.
            DrawFrame(mem, {160, 235, 450, 270});
        }
    } else if (page == 2) {
        DrawPageText(mem, GetText(lit::kUsbSystemPageText), {225, 8, 625, 33}, DT_CENTER | DT_WORDBREAK, 0x333333);
        // One pixel outside the shared rectangle of the four system lists, 150,35 to 740,365.
        DrawFrame(mem, {149, 34, 741, 366});
    }
}
