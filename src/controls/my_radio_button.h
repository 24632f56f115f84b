// CMyRadioButton: a system radio button or check box drawn by the system,
// with its own text colour, background colour, font and tool tip.
//
// All instances share one background brush, made from the background
// colour of the first one that paints; later colours do not change it.
#pragma once
#include <string>

#include "controls/tool_tip.h"
#include "framework/gdi_handle.h"
#include "framework/window.h"

class CMyRadioButton : public fw::Window {
public:
    bool Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id);
    void SetColours(COLORREF text, COLORREF background);
    void SetFont(const LOGFONTW& record);
    void SetToolTipText(const std::wstring& text);
    bool IsChecked() const { return Send(BM_GETCHECK) == BST_CHECKED; }

    // The colour of the shared background brush; CLR_INVALID before any
    // radio button painted.
    static COLORREF SharedBackgroundColour();

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0xEDEDED;
    fw::Font m_font;
    ToolTip m_tooltip;
};
