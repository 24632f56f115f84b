/*
 * Builds a borderless dialog with a close button, a header picture and three radio-style tabs.
 * Each tab is bound to one of three stacked pictures, and only one picture is visible at a time.
 * Through WM_COMMAND, tab ids 10104 to 10106 map to pictures 1 to 3, and id 10107 closes the
 * dialog. The dialog paints its own white background and border and can be dragged from any point
 * of its surface.
 */
#include "controls/hotkey_dlg.h"

#include <cstdlib>

#include "framework/mem_dc.h"
#include "resources/skin_loader.h"
#include "base/text_store.h"

namespace {

void LoadPicture(CPicStaticCtrl& control, const char* entry) {
    DWORD size = 0;
    // Returns early when the skin entry cannot be loaded, leaving the control empty; the buffer is
    // released with free once LoadFromMemory returns.
    unsigned char* bytes = LoadSkinEntry(GetText(entry), &size);
    if (!bytes) return;
    control.LoadFromMemory(bytes, size);
    std::free(bytes);
}

}  // namespace

Chotkey::Chotkey() : fw::Dialog(kTemplateId, WS_POPUP | WS_CLIPCHILDREN, 0, {373, 273}) {}

bool Chotkey::OnInitDialog() {
    CentreOnOwner(kWidth, kHeight);
    SetWindowTextW(Handle(), GetText(lit::kHotkeyTitle));
    DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // Created before the header so it stays above it.
    m_close.Create(L"", child | BS_PUSHBUTTON, {kWidth - 28, 0, kWidth, 24}, Handle(), 10107);
    m_close.SetSkin(GetText(lit::kSkinHotkeyCloseNormal), GetText(lit::kSkinHotkeyCloseDown),
                    GetText(lit::kSkinHotkeyCloseHover), nullptr);
    m_header.Create(child | WS_DISABLED, {0, 0, kWidth, 50}, Handle());
    LoadPicture(m_header, lit::kSkinHotkeyHeader);

    struct Tab {
        const char* caption;
        const char* normal;
        const char* down;
        const char* hover;
        const char* table;
    };
    const Tab tabs[3] = {
        {lit::kHotkeyTabBoard, lit::kSkinHotkeyBoardNormal, lit::kSkinHotkeyBoardDown, lit::kSkinHotkeyBoardHover,
         lit::kSkinHotkeyTableBoard},
        {lit::kHotkeyTabDesktop, lit::kSkinHotkeyDesktopNormal, lit::kSkinHotkeyDesktopDown,
         lit::kSkinHotkeyDesktopHover, lit::kSkinHotkeyTableDesktop},
        {lit::kHotkeyTabLaptop, lit::kSkinHotkeyLaptopNormal, lit::kSkinHotkeyLaptopDown, lit::kSkinHotkeyLaptopHover,
         lit::kSkinHotkeyTableLaptop},
    };
    for (int i = 0; i < 3; ++i) {
        // Only the first tab starts a group, so the three auto radio buttons uncheck each other.
        // Tabs sit 120 pixels apart, so tab 1 spans x 140 to 260.
        DWORD style = child | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        RECT tab = {20 + 120 * i, 62, 140 + 120 * i, 94};
        m_tabs[i].Create(GetText(tabs[i].caption), style, tab, Handle(), 10104 + i);
        m_tabs[i].SetSkin(GetText(tabs[i].normal), GetText(tabs[i].down), GetText(tabs[i].hover), nullptr);
        // All three pictures share one rectangle; only the first starts visible, which matches
        // m_shown being 1.
        m_pictures[i].Create(WS_CHILD | (i == 0 ? WS_VISIBLE : 0), {20, 104, kWidth - 20, 404}, Handle());
        LoadPicture(m_pictures[i], tabs[i].table);
    }
    m_tabs[0].Send(BM_SETCHECK, BST_CHECKED);
    m_shown = 1;
    return true;
}

bool Chotkey::IsPictureVisible(int picture) const {
    return picture >= 1 && picture <= 3 && m_pictures[picture - 1].IsVisible();
}

void Chotkey::ShowPicture(int picture) {
    // The same picture or an out-of-range number does nothing; the old picture is hidden before
    // the new one is shown.
    if (picture == m_shown || picture < 1 || picture > 3) return;
    m_pictures[m_shown - 1].Show(false);
    m_pictures[picture - 1].Show(true);
    m_shown = picture;
}

LRESULT Chotkey::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        int id = LOWORD(wp);
        if (id >= 10104 && id <= 10106) {
            // Example: id 10105 shows picture 2.
            ShowPicture(id - 10103);
            return 0;
        }
        if (id == 10107) {
            EndDialog(IDOK);
            return 0;
        }
        break;
    }
    case WM_PAINT: {
        fw::PaintScope paint(Handle());
        CMyMemDC mem(paint.Dc());
        RECT rect = ClientRect();
        FillRect(mem, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HGDIOBJ oldPen = SelectObject(mem, GetStockObject(DC_PEN));
        SetDCPenColor(mem, 0xD77800);
        // The null brush makes Rectangle draw only the border, in the pen colour, over the white
        // fill; the old objects are restored before the memory DC goes away.
        HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(NULL_BRUSH));
        Rectangle(mem, rect.left, rect.top, rect.right, rect.bottom);
        SelectObject(mem, oldBrush);
        SelectObject(mem, oldPen);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        // While the left button is still down, a system move starts as if the caption were being
        // dragged.
        if (GetAsyncKeyState(VK_LBUTTON) < 0) SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return 0;
    default:
        break;
    }
    return Dialog::HandleMessage(msg, wp, lp);
}
