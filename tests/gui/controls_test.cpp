// The skinned controls in a window of the test thread.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "controls/advanced_edit.h"
#include "controls/color_button.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/hyper_link.h"
#include "controls/my_progress_ctrl.h"
#include "controls/my_radio_button.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "controls/xp_group_box.h"
#include "gui_support.h"
#include "base/address_opener.h"
#include "resources/skin_loader.h"
#include "app/vevore_app.h"
#include "test_host.h"

using guitest::Pump;
using guitest::WaitUntil;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The result is in client coordinates. For example, an 85 by 27 client area gives {42, 13}.
POINT CentreOf(HWND hwnd) {
    RECT rect;
    GetClientRect(hwnd, &rect);
    return {(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

// This packs x and y the way mouse messages carry them in lParam.
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

// The real screen cursor moves onto the control, and the pump lets the resulting messages run
// before the test reads hover state.
void PutCursorOn(HWND hwnd) {
    POINT p = CentreOf(hwnd);
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
    Pump(50);
}

// Down and up are sent synchronously at the centre. The pump then lets posted notifications, such
// as the parent's WM_COMMAND, arrive before the checks.
void Click(HWND hwnd) {
    POINT p = CentreOf(hwnd);
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, At(p));
    Pump(50);
}

// The window is invalidated without erasing, and UpdateWindow paints it at once. The image state
// and screen pixels then match the current state.
void Repaint(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// Each channel may differ by up to 6. For example, RGB(0x78,0x97,0xA1) and RGB(0x7C,0x95,0xA1)
// count as close.
bool CloseTo(COLORREF a, COLORREF b, int tolerance = 6) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

struct SkinNames {
    const wchar_t* normal;
    const wchar_t* down;
    const wchar_t* hover;
    const wchar_t* disabled;
};
const SkinNames kModeSkin = {L"usb/mode_auto_normal.png", L"usb/mode_auto_down.png", L"usb/mode_auto_hover.png",
                             L"usb/mode_auto_disabled.png"};

// These are the addresses the hyperlink hands to the opener, recorded in place of being opened.
std::vector<std::wstring> g_opened;
int RecordAddress(const std::wstring& address) {
    g_opened.push_back(address);
    return 1;
}

}  // namespace

// When there is no hover picture, a hovered push button shows its down image and radio and check
// buttons keep the normal one.
TEST(SkinButton, WithoutHoverPictureShowsDownForPushAndNormalForRadio) {
    struct Case {
        DWORD style;
        bool expectDown;
    };
    for (const Case& c : {Case{BS_PUSHBUTTON, true}, Case{BS_AUTORADIOBUTTON, false},
                          Case{BS_AUTOCHECKBOX, false}}) {
        TestHost host;
        ASSERT_TRUE(host.Open(300, 120));
        CxSkinButton button;
        ASSERT_TRUE(button.Create(L"x", kChild | c.style, {20, 20, 105, 47}, host.Handle(), 10610));
        // Empty names for hover and disabled leave HoverImage null, as asserted below.
        button.SetSkin(kModeSkin.normal, kModeSkin.down, L"", L"");
        ASSERT_NE(button.NormalImage(), nullptr);
        ASSERT_NE(button.DownImage(), nullptr);
        EXPECT_EQ(button.HoverImage(), nullptr);
        // The cursor is really placed on the button and a WM_MOUSEMOVE is also sent, so the hover
        // state does not depend on one path alone.
        PutCursorOn(button.Handle());
        button.Send(WM_MOUSEMOVE, 0, At(CentreOf(button.Handle())));
        Repaint(button.Handle());
        EXPECT_EQ(button.CurrentImage(), c.expectDown ? button.DownImage() : button.NormalImage())
            << "style " << c.style;
    }
}

TEST(SkinButton, KindComesFromStyleAndPushButtonsNeverCheck) {
    TestHost host;
    ASSERT_TRUE(host.Open(300, 120));
    CxSkinButton push, check, radio;
    push.Create(L"p", kChild | BS_PUSHBUTTON, {5, 5, 50, 30}, host.Handle(), 1);
    check.Create(L"c", kChild | BS_AUTOCHECKBOX, {55, 5, 100, 30}, host.Handle(), 2);
    radio.Create(L"r", kChild | WS_GROUP | BS_AUTORADIOBUTTON, {105, 5, 150, 30}, host.Handle(), 3);
    EXPECT_EQ(push.GetKind(), CxSkinButton::kPush);
    EXPECT_EQ(check.GetKind(), CxSkinButton::kCheck);
    EXPECT_EQ(radio.GetKind(), CxSkinButton::kRadio);
    // The window's style becomes owner-drawn, so the kind is kept by the class, as GetKind shows
    // above.
    EXPECT_EQ(GetWindowLongPtrW(push.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
    // A push button ignores BM_SETCHECK and stays unchecked.
    push.Send(BM_SETCHECK, BST_CHECKED);
    EXPECT_EQ(push.Send(BM_GETCHECK), BST_UNCHECKED);
    // A check box toggles on click and on the space bar.
    Click(check.Handle());
    EXPECT_EQ(check.Send(BM_GETCHECK), BST_CHECKED);
    check.Send(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(check.Send(BM_GETCHECK), BST_UNCHECKED);
}

TEST(SkinButton, CheckingOneRadioUnchecksItsGroupOnly) {
    TestHost host;
    ASSERT_TRUE(host.Open(500, 120));
    CxSkinButton radios[3], other;
    for (int i = 0; i < 3; ++i) {
        radios[i].Create(L"r", kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                         {20 + 90 * i, 20, 105 + 90 * i, 47}, host.Handle(), 10610 + i);
        radios[i].SetSkin(kModeSkin.normal, kModeSkin.down, kModeSkin.hover, kModeSkin.disabled);
    }
    // WS_GROUP starts a new group, so checking inside radios[] must leave this button checked.
    other.Create(L"o", kChild | WS_GROUP | BS_AUTORADIOBUTTON, {300, 20, 385, 47}, host.Handle(), 10613);
    other.Send(BM_SETCHECK, BST_CHECKED);
    // Hidden and disabled members of the group are unchecked as well.
    radios[0].Send(BM_SETCHECK, BST_CHECKED);
    radios[0].Show(false);
    radios[0].Enable(false);
    Pump(50);

    radios[1].Send(BM_SETCHECK, BST_CHECKED);  // by the program
    Pump(100);
    // A program's BM_SETCHECK already clears the other members, including the hidden and disabled
    // radios[0].
    EXPECT_FALSE(radios[0].IsChecked());
    EXPECT_TRUE(radios[1].IsChecked());
    EXPECT_FALSE(radios[2].IsChecked());
    EXPECT_TRUE(other.IsChecked());

    Click(radios[2].Handle());  // by the user
    Pump(100);
    EXPECT_FALSE(radios[1].IsChecked());
    EXPECT_TRUE(radios[2].IsChecked());
    EXPECT_TRUE(other.IsChecked());
    // Only the user's click gives a BN_CLICKED for radios[2]'s id 10612, and it gives exactly one.
    EXPECT_EQ(host.CountCommands(10612, BN_CLICKED), 1);
}

TEST(SkinButton, DraggingOffReleasesThePushedLookAndSendsNoClick) {
    TestHost host;
    ASSERT_TRUE(host.Open(300, 120));
    CxSkinButton check;
    check.Create(L"c", kChild | BS_AUTOCHECKBOX, {20, 20, 110, 40}, host.Handle(), 1020);
    check.SetSkin(L"usb/show_hdd_normal.png", L"usb/show_hdd_down.png", L"usb/show_hdd_hover.png", L"");
    POINT inside = CentreOf(check.Handle());
    check.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(inside));
    EXPECT_TRUE(check.Send(BM_GETSTATE) & BST_PUSHED);
    // Point (200, 60) lies outside the 90 by 20 button, so the pushed look drops while the button
    // is held. Moving back inside restores it.
    check.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 60));
    EXPECT_FALSE(check.Send(BM_GETSTATE) & BST_PUSHED);
    check.Send(WM_MOUSEMOVE, MK_LBUTTON, At(inside));
    EXPECT_TRUE(check.Send(BM_GETSTATE) & BST_PUSHED);
    check.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 60));
    // A release outside the button leaves the check unchanged, sends no click and releases mouse
    // capture.
    check.Send(WM_LBUTTONUP, 0, MAKELPARAM(200, 60));
    Pump(50);
    EXPECT_EQ(check.Send(BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(host.CountCommands(1020, BN_CLICKED), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(ColorButton, HoverColoursAndEntryClickToMainWindow) {
    // The host is opened with a white background.
    TestHost host(0xFFFFFF);
    ASSERT_TRUE(host.Open(300, 120));
    // The entry-click message goes to the registered main window, and the test clears it at the
    // end so later tests are unaffected.
    fw::SetMainWindow(host.Handle());
    CMyButtonEx row;
    row.Create(L"安装此系统", kChild, {20, 20, 120, 53}, host.Handle(), 501);
    // The second and fourth values are the normal and hover back colours, as the checks below
    // show.
    row.SetColours(0xFFFFFF, 0xE7AC38, 0xFFFFFF, 0x414EAA);
    row.SetFont(-16, L"Microsoft YaHei", false, false);
    row.SetEntryIndex(7);
    EXPECT_EQ(row.CurrentBackColour(), 0xE7AC38u);
    PutCursorOn(row.Handle());
    row.Send(WM_MOUSEMOVE, 0, At(CentreOf(row.Handle())));
    EXPECT_TRUE(row.IsHovering());
    EXPECT_EQ(row.CurrentBackColour(), 0x414EAAu);
    Click(row.Handle());
    Pump(100);
    // A click posts kEntryClickedMessage to the main window, with the entry index, here 7, in
    // wParam.
    std::vector<WPARAM> clicks = host.Received(CMyButtonEx::kEntryClickedMessage);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], 7u);
    row.Enable(false);
    // A disabled row paints with the system button-face colour, whatever colours were set.
    EXPECT_EQ(row.CurrentBackColour(), GetSysColor(COLOR_BTNFACE));
    fw::SetMainWindow(nullptr);
}

// The background colour is shared by every instance, and the first SetColours fixes it. If an
// earlier test in the process set it already (before is not CLR_INVALID), that value is expected
// rather than green.
TEST(MyRadioButton, AllInstancesPaintWithTheFirstBackground) {
    TestHost host;
    ASSERT_TRUE(host.Open(400, 120));
    COLORREF before = CMyRadioButton::SharedBackgroundColour();
    CMyRadioButton green, blue;
    green.Create(L"绿色", kChild | BS_AUTORADIOBUTTON | WS_GROUP, {10, 10, 150, 40}, host.Handle(), 512);
    blue.Create(L"蓝色", kChild | BS_AUTORADIOBUTTON, {160, 10, 300, 40}, host.Handle(), 513);
    green.SetColours(0x000000, 0x00FF00);
    blue.SetColours(0x000000, 0xFF0000);
    HDC dc = GetDC(host.Handle());
    // This asks the parent for the brush the way the control does when it paints.
    auto brushOf = [&](HWND hwnd) {
        return reinterpret_cast<HBRUSH>(SendMessageW(host.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(hwnd)));
    };
    HBRUSH first = brushOf(green.Handle());
    HBRUSH second = brushOf(blue.Handle());
    ReleaseDC(host.Handle(), dc);
    EXPECT_EQ(first, second);
    LOGBRUSH record = {};
    GetObjectW(second, sizeof(record), &record);
    COLORREF expected = before == CLR_INVALID ? 0x00FF00 : before;
    EXPECT_EQ(record.lbColor, expected);
    EXPECT_EQ(CMyRadioButton::SharedBackgroundColour(), expected);
}

TEST(ProgressCtrl, PositionIsClampedAndStoredFromAnyThread) {
    TestHost host;
    ASSERT_TRUE(host.Open(400, 120));
    CMyProgressCtrl bar;
    ASSERT_TRUE(bar.Create(kChild, {20, 30, 360, 54}, host.Handle(), 1024));
    struct Case {
        int set;
        int stored;
    };
    // Values below 0 store 0 and values above 100 store 100. GetPos, PBM_GETPOS and Percent all
    // report the same stored value.
    for (const Case& c : {Case{-5, 0}, Case{150, 100}, Case{42, 42}, Case{0, 0}, Case{100, 100}}) {
        bar.SetPos(c.set);
        EXPECT_EQ(bar.GetPos(), c.stored) << c.set;
        EXPECT_EQ(bar.Send(PBM_GETPOS), static_cast<LRESULT>(c.stored)) << c.set;
        EXPECT_EQ(bar.Percent(), c.stored);
    }
    std::atomic<bool> done{false};
    // SetPos called from a worker thread must return within 5 s and clamp 250 to 100 like a call
    // on the window's thread.
    std::thread worker([&] {
        bar.SetPos(250);
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(bar.GetPos(), 100);
    // DarkerShade keeps the alpha byte and darkens each colour channel. For example, 0xAD 0xD8
    // 0xE6 become 0x78 0x97 0xA1, and 0xFF channels become 0xB2.
    EXPECT_EQ(CMyProgressCtrl::DarkerShade(0xFFADD8E6), 0xFF7897A1u);
    EXPECT_EQ(CMyProgressCtrl::DarkerShade(0x80FFFFFF), 0x80B2B2B2u);
}

TEST(ProgressCtrl, EndCapAtZeroAndDoneCapsuleAtHundred) {
    TestHost host(0xFFFFFF);
    // The host is placed at 100,100 on screen so that screen pixels can be read back.
    ASSERT_TRUE(host.Open(400, 120, 100, 100));
    CMyProgressCtrl bar;
    ASSERT_TRUE(bar.Create(kChild, {20, 30, 360, 54}, host.Handle(), 1024));
    bar.SetShowText(false);
    POINT origin = {0, 0};
    ClientToScreen(bar.Handle(), &origin);
    // The bar spans y 30 to 54, so 12 is its vertical middle.
    int middle = origin.y + 12;

    bar.SetPos(0);
    Repaint(bar.Handle());
    Pump(100);
    // At 0 the end cap 5 px in shows the darker shade of the track and the middle shows the track
    // colour. These are the same pair as the DarkerShade example above.
    EXPECT_TRUE(CloseTo(guitest::ScreenPixel(origin.x + 5, middle), RGB(0x78, 0x97, 0xA1)));
    EXPECT_TRUE(CloseTo(guitest::ScreenPixel(origin.x + 170, middle), RGB(0xAD, 0xD8, 0xE6)));

    bar.SetPos(100);
    Repaint(bar.Handle());
    Pump(100);
    // At 100 the whole width, sampled here from near the left edge to near the right end, reads
    // pure blue.
    for (int x : {8, 100, 300, 330})
        EXPECT_TRUE(CloseTo(guitest::ScreenPixel(origin.x + x, middle), RGB(0, 0, 0xFF))) << x;
}

TEST(AdvancedEdit, EnterReachesTheParentAndTypesNothing) {
    TestHost host;
    ASSERT_TRUE(host.Open(400, 120));
    CAdvancedEdit edit;
    ASSERT_TRUE(edit.Create(kChild | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, {10, 10, 300, 60}, host.Handle(), 10709));
    edit.SetText(L"ABC");
    // Enter arrives three ways: a key press, a character and PreTranslateMessage. The host
    // receives two kEnterMessage posts carrying the control id, and the text stays unchanged.
    edit.Send(WM_KEYDOWN, VK_RETURN, 0);
    edit.Send(WM_CHAR, L'\r', 0);
    MSG msg = {edit.Handle(), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(edit.PreTranslateMessage(msg));
    Pump(100);
    std::vector<WPARAM> enters = host.Received(CAdvancedEdit::kEnterMessage);
    ASSERT_EQ(enters.size(), 2u);
    EXPECT_EQ(enters[0], 10709u);
    EXPECT_EQ(edit.Text(), L"ABC");
}

TEST(HyperLink, InertIgnoresClicksArmedOpensAndHoverEnds) {
    TestHost host;
    ASSERT_TRUE(host.Open(400, 120));
    g_opened.clear();
    // The opener is swapped for the recorder so nothing is really opened, and it is reset at the
    // end of the test.
    SetAddressOpener(RecordAddress);
    CHyperLink link;
    ASSERT_TRUE(link.Create(L"版本 1.0.0.1", kChild | SS_CENTER, {20, 20, 200, 40}, host.Handle(), 10120));
    link.SetColours(0x999999, 0xD77800, 0x888888);
    link.SetLink(L"tip", L"https://127.0.0.1/update", 0);
    // While inert, the link ignores clicks, shows the third colour and does not show the hand
    // cursor.
    link.SetInert(true);
    Click(link.Handle());
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(link.CurrentColour(), 0x888888u);
    link.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

    link.SetInert(false);
    link.Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(link.Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
    Click(link.Handle());
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], L"https://127.0.0.1/update");

    PutCursorOn(link.Handle());
    link.Send(WM_MOUSEMOVE, 0, At(CentreOf(link.Handle())));
    EXPECT_TRUE(link.IsHovering());
    EXPECT_EQ(link.CurrentColour(), 0xD77800u);
    // With the cursor moved far away, hover must end by itself within 2 s, with no message sent to
    // the link, and the first colour returns.
    SetCursorPos(5, 900);
    EXPECT_TRUE(WaitUntil([&] { return !link.IsHovering(); }, 2000));
    EXPECT_EQ(link.CurrentColour(), 0x999999u);
    SetAddressOpener(nullptr);
}

TEST(GifControl, ZeroDelaysAnimateAt70MsAndStopReturnsToFirstFrame) {
    TestHost host;
    ASSERT_TRUE(host.Open(200, 200));
    // The fixture archive is opened only for this Load, and the skin archive is reopened before
    // any assertion. A failed load therefore cannot leave the fixture in place for later tests.
    ASSERT_TRUE(guitest::OpenSkinArchive(guitest::FixtureArchivePath()));
    CGIFControl gif;
    ASSERT_TRUE(gif.Create(kChild, {20, 20, 100, 100}, host.Handle()));
    bool loaded = gif.Load(L"gif_delay0.gif", nullptr, nullptr);
    guitest::OpenSkinArchive(guitest::SkinArchivePath());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(gif.FrameCount(), 3u);
    // Each frame with a zero delay is given 70 ms.
    for (UINT f = 0; f < 3; ++f) EXPECT_EQ(gif.FrameDelayMs(f), 70u);
    gif.Start();
    EXPECT_TRUE(gif.IsRunning());
    // Right after Start, the next frame to show is frame 1.
    EXPECT_EQ(gif.NextFrame(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return gif.CurrentFrame() == 2; }, 3000));
    // Started from another thread it still runs on the window's thread.
    std::atomic<bool> stopped{false};
    // Stop is called from another thread. It must finish, reset to frame 0, and leave no timer
    // running, which the 300 ms pump then confirms.
    std::thread worker([&] {
        gif.Stop();
        stopped = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }, 3000));
    worker.join();
    EXPECT_FALSE(gif.IsRunning());
    EXPECT_EQ(gif.CurrentFrame(), 0u);
    Pump(300);
    EXPECT_EQ(gif.CurrentFrame(), 0u);

    CGIFControl busy;
    busy.Create(kChild, {110, 20, 190, 100}, host.Handle());
    ASSERT_TRUE(busy.Load(L"reboot/busy.gif", nullptr, nullptr));
    // The skin's own GIF keeps its stored delays: 12 frames, the first at 80 ms.
    EXPECT_EQ(busy.FrameCount(), 12u);
    EXPECT_EQ(busy.FrameDelayMs(0), 80u);
}

TEST(PictureControls, BannerDrawsFromMemoryAndGroupBoxPadsItsCaption) {
    TestHost host;
    ASSERT_TRUE(host.Open(420, 260, 100, 100));
    DWORD size = 0;
    // The entry is read by a backslash path, and the returned buffer is freed with std::free right
    // after loading, before the picture is painted.
    unsigned char* bytes = LoadSkinEntry(L"main\\banner.png", &size);
    ASSERT_NE(bytes, nullptr);
    CPicStaticCtrl picture;
    ASSERT_TRUE(picture.Create(kChild, {0, 0, 400, 60}, host.Handle()));
    EXPECT_TRUE(picture.LoadFromMemory(bytes, size));
    std::free(bytes);
    EXPECT_TRUE(picture.HasImage());
    Repaint(picture.Handle());
    Pump(100);
    POINT p = {4, 30};
    ClientToScreen(picture.Handle(), &p);
    COLORREF left = guitest::ScreenPixel(p.x, p.y);
    // The banner's left edge should read strongly blue with little red.
    EXPECT_GT(GetBValue(left), 150);
    EXPECT_LT(GetRValue(left), 60);
    // A missing entry yields null, here asked for with a forward-slash path.
    EXPECT_EQ(LoadSkinEntry(L"main/no_such_picture.png", &size), nullptr);

    CXPGroupBox group;
    ASSERT_TRUE(group.Create(L"安装选项", {10, 80, 400, 200}, host.Handle(), 510));
    // At creation the caption is drawn with one space on each side, but text set later is drawn
    // exactly as given.
    EXPECT_EQ(group.DrawnCaption(), L" 安装选项 ");
    group.SetText(L"自定义");
    EXPECT_EQ(group.DrawnCaption(), L"自定义");
    group.SetBorderColour(0xFFFFFB);
    EXPECT_EQ(group.BorderColour(), 0xFFFFFBu);
}
