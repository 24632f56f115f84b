// CColorText_Static: a static text with its own colours and font, opaque
// (its own background, grey while disabled) or transparent (the parent
// shows through; changing the text repaints the parent under it first).
#pragma once
#include <string>

#include "controls/control_font.h"
#include "framework/window.h"

class CColorText_Static : public CFontedControl {
public:
    CColorText_Static();
    bool Create(const std::wstring& text, DWORD style, const RECT& rect, HWND parent, int id = -1);
    void SetTextColour(COLORREF colour);
    // Also makes the text opaque.
    void SetBackgroundColour(COLORREF colour);
    void SetOpaque(bool opaque);
    bool IsOpaque() const { return m_opaque != 0; }
    COLORREF TextColour() const { return m_text; }

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void InvalidateParentUnder() const;

    COLORREF m_text = 0;
    COLORREF m_back;
    COLORREF m_disabledBack = 0xC8C8C8;
    fw::Brush m_backBrush;
    fw::Brush m_disabledBrush;
    int m_opaque = 1;
};
