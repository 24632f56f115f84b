// CMenuXP: an owner-drawn pop-up menu in the system's menu font and
// colours, with a selection band, optional icons and a tick for checked
// items.
//
//   CMenuXP menu;
//   menu.AppendText(10615, L"快速测试");
//   menu.AppendSeparator();
//   menu.AppendText(10616, L"完整测试");
//   menu.Track(TPM_LEFTBUTTON, screenX, screenY, owner);
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/gdi_handle.h"
#include "framework/window.h"

// One item's data; handed to the menu as the item data.
class CMenuXPItem {
public:
    static constexpr DWORD kMarker = 0x4D585049;  // "MXPI"

    virtual ~CMenuXPItem() = default;
    DWORD m_marker = kMarker;
    UINT m_id = 0;
    bool m_separator = false;
    bool m_sideBar = false;
    bool m_iconOnly = false;
    std::wstring m_text;
    HICON m_icon = nullptr;
    int m_size = 20;
};

class CMenuXPText : public CMenuXPItem {
public:
    CMenuXPText(UINT id, const std::wstring& text, HICON icon);
};

class CMenuXPSeparator : public CMenuXPItem {
public:
    CMenuXPSeparator();
};

class CMenuXP : public fw::OwnerDrawMenuHandler {
public:
    CMenuXP();
    ~CMenuXP() override;
    CMenuXP(const CMenuXP&) = delete;
    CMenuXP& operator=(const CMenuXP&) = delete;

    HMENU Handle() const { return m_menu; }
    bool AppendText(UINT id, const std::wstring& text, HICON icon = nullptr);
    bool AppendSeparator();
    // Shows the menu at a screen point and returns when it closes; the
    // chosen command goes to the owner as WM_COMMAND (or is returned with
    // TPM_RETURNCMD).
    UINT Track(UINT flags, int x, int y, HWND owner);

    bool MeasureItem(MEASUREITEMSTRUCT& item) override;
    bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    static CMenuXPItem* ItemOf(ULONG_PTR data);
    HFONT BoldFont();
    void DrawSeparator(const DRAWITEMSTRUCT& item) const;
    void DrawTextItem(const DRAWITEMSTRUCT& item, const CMenuXPItem& data);
    bool Append(std::unique_ptr<CMenuXPItem> item, UINT flags);

    HMENU m_menu;
    std::vector<std::unique_ptr<CMenuXPItem>> m_items;
    fw::Font m_font;
    fw::Font m_boldFont;
    COLORREF m_background;
    COLORREF m_selectedBackground;
    COLORREF m_text;
    COLORREF m_selectedText;
    COLORREF m_disabledText;
    COLORREF m_sideBarTop = 0xD77800;
    COLORREF m_sideBarBottom = 0xEFA916;
    HBITMAP m_backgroundBitmap = nullptr;
    bool m_breakNext = false;
    bool m_barBreakNext = false;
};
