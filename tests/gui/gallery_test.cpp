// Every kind of control on one page, drawn from the skin, for the reviewers'
// screenshot; and the owner-drawn menu while it is open.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/advanced_edit.h"
#include "controls/color_button.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/hyper_link.h"
#include "controls/menu_xp.h"
#include "controls/my_progress_ctrl.h"
#include "controls/my_radio_button.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "controls/xp_group_box.h"
#include "framework/gdi_handle.h"
#include "gui_support.h"
#include "resources/skin_loader.h"
#include "test_host.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The skin names are the base name plus fixed suffixes, and passing false gives nullptr for the
// disabled picture. The c_str temporaries live until SetSkin returns.
void Skin(CxSkinButton& button, const std::wstring& base, bool disabled = true) {
    button.SetSkin((base + L"_normal.png").c_str(), (base + L"_down.png").c_str(), (base + L"_hover.png").c_str(),
                   disabled ? (base + L"_disabled.png").c_str() : nullptr);
}

// The counters show whether the popup really measured and drew its owner-drawn items.
class CountingMenu : public CMenuXP {
public:
    bool MeasureItem(MEASUREITEMSTRUCT& item) override {
        ++measured;
        return CMenuXP::MeasureItem(item);
    }
    bool DrawItem(const DRAWITEMSTRUCT& item) override {
        ++drawn;
        return CMenuXP::DrawItem(item);
    }
    int measured = 0;
    int drawn = 0;
};

// The timer callback sets this flag while the menu is open, and the test reads it after Track
// returns.
bool g_menuShot = false;

// This runs inside Track's modal loop. It kills the one-shot timer, finds the popup by the system
// menu window class, saves a screenshot, then ends the menu so Track returns.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (menu) g_menuShot = guitest::SaveScreenshot(menu, L"menu_xp");
    EndMenu();
}

}  // namespace

TEST(Gallery, EveryControlOnAPage) {
    TestHost host;
    ASSERT_TRUE(host.Open(800, 460, 40, 40));
    LOGFONTW pageRecord = fw::MakeFontRecord(-12, L"Microsoft YaHei");
    // fw::Font owns the page font for the whole test. FALSE means the host is not redrawn now.
    fw::Font pageFont(CreateFontIndirectW(&pageRecord));
    host.Send(WM_SETFONT, reinterpret_cast<WPARAM>(pageFont.Get()), FALSE);
    HWND page = host.Handle();
    LOGFONTW small = fw::MakeFontRecord(-12, L"Microsoft YaHei");

    CXPGroupBox options;
    options.Create(L"安装选项", {120, 8, 445, 88}, page, 510);
    options.SetBorderColour(0xC8C8C8);
    options.SetBackgroundColours(0xEDEDED, 0xEDEDED);
    options.SetFont(small);
    // CMyRadioButton is created here with BS_AUTOCHECKBOX, so the three act as independent check
    // boxes.
    CMyRadioButton checks[3];
    const wchar_t* checkCaptions[3] = {L"安装完成后自动激活系统", L"保留桌面资料", L"安装常用驱动"};
    const RECT checkRects[3] = {{130, 30, 430, 55}, {130, 58, 280, 83}, {280, 58, 440, 83}};
    for (int i = 0; i < 3; ++i) {
        checks[i].Create(checkCaptions[i], kChild | BS_AUTOCHECKBOX, checkRects[i], page, 512 + i);
        checks[i].SetColours(0x333333, 0xEDEDED);
        checks[i].SetFont(small);
        checks[i].SetToolTipText(checkCaptions[i]);
        checks[i].Send(BM_SETCHECK, BST_CHECKED);
    }

    CxSkinButton back;
    back.Create(L"返回", kChild | BS_PUSHBUTTON, {20, 30, 98, 61}, page, 10112);
    Skin(back, L"select/back");
    CxSkinButton categories[4];
    const wchar_t* catNames[4] = {L"select/cat_z", L"select/cat_g", L"select/cat_p", L"select/cat_m"};
    for (int i = 0; i < 4; ++i) {
        // Only the first of each set carries WS_GROUP, so categories, choices and modes form three
        // separate radio groups.
        categories[i].Create(L"", kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                             {15 + 108 * i, 99, 123 + 108 * i, 134}, page, 502 + i);
        Skin(categories[i], catNames[i]);
    }
    categories[0].Send(BM_SETCHECK, BST_CHECKED);
    CPicStaticCtrl label;
    label.Create(kChild | WS_DISABLED, {470, 108, 560, 134}, page);
    DWORD size = 0;
    // The label picture is optional, and if the entry is missing the page is still drawn without
    // it.
    if (unsigned char* bytes = LoadSkinEntry(L"common/pe_label.png", &size)) {
        label.LoadFromMemory(bytes, size);
        std::free(bytes);
    }
    CxSkinButton choices[3];
    for (int i = 0; i < 3; ++i) {
        choices[i].Create(L"", kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                          {560 + 73 * i, 108, 633 + 73 * i, 134}, page, 507 + i);
        Skin(choices[i], L"common/pe" + std::to_wstring(i));
    }
    // choices[0] shows the disabled picture and choices[2] shows the checked look, so both states
    // appear in the screenshot.
    choices[0].Enable(false);
    choices[2].Send(BM_SETCHECK, BST_CHECKED);

    CxSkinButton modes[4];
    const wchar_t* modeNames[4] = {L"usb/mode_auto", L"usb/mode_dual", L"usb/mode_single", L"usb/mode_writer"};
    for (int i = 0; i < 4; ++i) {
        modes[i].Create(L"", kChild | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                        {20 + 100 * i, 160, 105 + 100 * i, 187}, page, 10610 + i);
        Skin(modes[i], modeNames[i]);
    }
    modes[0].Send(BM_SETCHECK, BST_CHECKED);
    CxSkinButton showHdd;
    // WS_GROUP ends the modes' group, so this check box does not join it.
    showHdd.Create(L"", kChild | BS_AUTOCHECKBOX | WS_GROUP, {440, 163, 530, 183}, page, 1020);
    Skin(showHdd, L"usb/show_hdd", false);
    showHdd.Send(BM_SETCHECK, BST_CHECKED);
    CxSkinButton testMenu;
    testMenu.Create(L"", kChild | BS_PUSHBUTTON, {560, 156, 670, 190}, page, 10614);
    Skin(testMenu, L"usb/test_menu");

    CAdvancedEdit path;
    path.Create(kChild | ES_READONLY | ES_AUTOHSCROLL | ES_UPPERCASE, {20, 212, 305, 232}, page, 10709);
    path.SetBackgroundColour(0xEDEDED);
    path.SetTextBackgroundColour(CAdvancedEdit::kTransparent);
    path.SetTextColour(0x515151);
    path.SetFont(fw::MakeFontRecord(-15, L"Microsoft YaHei"));
    path.SetText(L"D:\\VEVORE\\WIN10_X64.GHO");
    CxSkinButton browse;
    browse.Create(L"", kChild | BS_PUSHBUTTON, {310, 205, 345, 240}, page, 10710);
    Skin(browse, L"usb/browse");
    CxSkinButton make;
    make.Create(L"", kChild | BS_PUSHBUTTON, {370, 200, 550, 258}, page, 10601);
    Skin(make, L"usb/make");
    CxSkinButton restore;
    restore.Create(L"", kChild | BS_PUSHBUTTON, {570, 212, 680, 246}, page, 10605);
    Skin(restore, L"usb/restore");
    restore.Enable(false);

    CMyProgressCtrl progress;
    progress.Create(kChild, {20, 280, 520, 302}, page, 1024);
    // These colours are ARGB with a full alpha byte, the same form as DarkerShade in the controls
    // test.
    progress.SetFilledColour(0xFF068CF5);
    progress.SetTrackColour(0xFFFFFFFF);
    progress.SetPos(45);
    CColorText_Static status;
    status.Create(L"正在下载：Windows 10 专业版 64位（4.21 GB / 4.86 GB）", kChild | SS_LEFT, {20, 310, 520, 330}, page);
    status.SetTextColour(0x333333);
    status.SetOpaque(false);
    status.SetFont(fw::MakeFontRecord(-13, L"Microsoft YaHei"));

    CMyButtonEx install;
    install.Create(L"安装此系统", kChild, {560, 280, 660, 313}, page, 501);
    install.SetColours(0xFFFFFF, 0xE7AC38, 0xFFFFFF, 0x414EAA);
    install.SetFont(-16, L"Microsoft YaHei", false, false);
    CColorButton cancel;
    cancel.Create(L"取消", kChild, {670, 280, 770, 313}, page, 10112);
    cancel.SetColours(0xFFFFFF, 0xEFA916, 0xFFFFFF, 0xD77800);
    // The cancel button's font size is a positive 10, while the install button uses -16.
    cancel.SetFont(10, L"Microsoft YaHei", false, false);

    CHyperLink link;
    link.Create(L"查看使用教程", kChild | SS_LEFT, {20, 350, 200, 370}, page, 10120);
    link.SetFont(fw::MakeFontRecord(-14, L"Microsoft YaHei"));
    link.SetBackgroundColour(0xEDEDED);
    link.SetColours(0xD77800, 0xEFA916, 0x999999);
    link.SetLink(L"打开使用教程", L"https://127.0.0.1/help", 0);

    CGIFControl busy;
    busy.Create(kChild, {680, 360, 760, 440}, page);
    ASSERT_TRUE(busy.Load(L"common/busy_page.gif", nullptr, nullptr));
    busy.Start();

    // The 400 ms pump lets every control paint and the GIF advance before the screenshot is saved.
    guitest::Pump(400);
    EXPECT_TRUE(guitest::SaveScreenshot(page, L"controls_gallery"));
    EXPECT_TRUE(busy.IsRunning());
    busy.Stop();
}

TEST(MenuXP, OwnerDrawnItemsAreMeasuredDrawnAndTracked) {
    TestHost host;
    ASSERT_TRUE(host.Open(400, 200, 100, 100));
    CountingMenu menu;
    ASSERT_TRUE(menu.AppendText(10615, L"快速检测（只读）"));
    ASSERT_TRUE(menu.AppendSeparator());
    ASSERT_TRUE(menu.AppendText(10616, L"完整检测（会清空U盘数据）"));
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 3);
    SetForegroundWindow(host.Handle());
    g_menuShot = false;
    // This is a one-shot 600 ms thread timer with no window, so its callback fires within Track's
    // modal loop.
    SetTimer(nullptr, 0, 600, CloseMenu);
    // With TPM_RETURNCMD, Track returns the chosen id, or 0 when the menu is dismissed as
    // CloseMenu does.
    UINT chosen = menu.Track(TPM_LEFTBUTTON | TPM_RETURNCMD, 200, 200, host.Handle());
    EXPECT_EQ(chosen, 0u);
    // Each of the three items is measured exactly once. They are drawn at least once each, and
    // repaints may add more.
    EXPECT_EQ(menu.measured, 3);
    EXPECT_GE(menu.drawn, 3);
    EXPECT_TRUE(g_menuShot);

    // A separator is half a check mark high; a text item is at least its
    // icon column high.
    CMenuXPSeparator separator;
    // itemData points at a CMenuXP item object. The explicit CMenuXP:: call skips the counting
    // override.
    MEASUREITEMSTRUCT item = {ODT_MENU, 0, 0, 0, 0, reinterpret_cast<ULONG_PTR>(&separator)};
    ASSERT_TRUE(menu.CMenuXP::MeasureItem(item));
    // A separator is half of SM_CYMENUCHECK high, so 15 gives 7.
    EXPECT_EQ(item.itemHeight, static_cast<UINT>(GetSystemMetrics(SM_CYMENUCHECK) / 2));
    CMenuXPText text(1, L"快速检测", nullptr);
    item.itemData = reinterpret_cast<ULONG_PTR>(&text);
    ASSERT_TRUE(menu.CMenuXP::MeasureItem(item));
    EXPECT_GE(item.itemHeight, 24u);
    // A buffer that holds no item of this class makes MeasureItem return false.
    alignas(8) unsigned char notOurs[64] = {};
    item.itemData = reinterpret_cast<ULONG_PTR>(notOurs);
    EXPECT_FALSE(menu.CMenuXP::MeasureItem(item));
}
