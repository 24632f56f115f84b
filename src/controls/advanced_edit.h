// CAdvancedEdit: an edit box with its own colours and font. The Enter key
// never reaches the box: it is reported to the parent as WM_USER+110 with
// the control id.
#pragma once
#include <string>

#include "controls/control_font.h"
#include "framework/window.h"

class CAdvancedEdit : public CFontedControl {
public:
    static constexpr UINT kEnterMessage = WM_USER + 110;
    // A text background of this value draws the text transparently.
    static constexpr COLORREF kTransparent = 1;

    bool Create(DWORD style, const RECT& rect, HWND parent, int id, DWORD exStyle = 0);
    void SetTextColour(COLORREF colour);
    void SetBackgroundColour(COLORREF colour);
    void SetTextBackgroundColour(COLORREF colour);

    bool PreTranslateMessage(MSG& msg) override;
    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ReportEnter() const;

    COLORREF m_back = 0xFFFFFF;
    COLORREF m_text = 0x000000;
    COLORREF m_textBack = 0xFFFFFF;
    fw::Brush m_brush;
};
