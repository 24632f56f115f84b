// CColorButton: a flat owner-drawn button in solid colours with a hover
// colour; the caption is drawn centred in the button's font.
// CMyButtonEx: the same button carrying a catalogue entry index; a click
// posts WM_USER+21 with that index to the application's main window.
//
//   CColorButton ok;
//   ok.Create(L"确定", WS_CHILD | WS_VISIBLE, rect, parent, 103);
//   ok.SetColours(0xFFFFFF, 0xEFA916, 0xFFFFFF, 0xD77800);
//   ok.SetFont(10, L"Microsoft YaHei", false, false);
#pragma once
#include <string>

#include "framework/gdi_handle.h"
#include "framework/window.h"

class CColorButton : public fw::OwnerDrawnWindow {
public:
    CColorButton();
    ~CColorButton() override;

    // Always owner-drawn, whatever button style is given.
    bool Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id);
    void SetColours(COLORREF textNormal, COLORREF backNormal, COLORREF textHover, COLORREF backHover);
    void SetDisabledColours(COLORREF text, COLORREF back);
    // A positive size is in points, a negative one a character height in
    // pixels.
    void SetFont(int size, const std::wstring& face, bool bold, bool italic);
    void SetFont(const LOGFONTW& record);
    void SetHoverEnabled(bool enabled) { m_hoverEnabled = enabled; }
    bool IsHovering() const { return m_hover; }
    // Colours of the state drawn now: text and background.
    COLORREF CurrentTextColour() const;
    COLORREF CurrentBackColour() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnAttached() override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:

    COLORREF m_textNormal;
    COLORREF m_textHover;
    COLORREF m_textDisabled;
    COLORREF m_backNormal;
    COLORREF m_backHover;
    COLORREF m_backDisabled;
    bool m_hover = false;
    bool m_hoverEnabled = true;
    bool m_tracking = false;
    fw::Font m_font;
};

class CMyButtonEx : public CColorButton {
public:
    static constexpr UINT kEntryClickedMessage = WM_USER + 21;

    void SetEntryIndex(int index) { m_entryIndex = index; }
    int EntryIndex() const { return m_entryIndex; }

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    int m_entryIndex = -1;
};
