// CMyProgressCtrl: a horizontal progress bar drawn with GDI+ as two
// capsules, the part done and the part still to do, with the percentage
// centred over them. Outside the capsules the window behind shows through.
//
// SetPos may be called from a worker thread: the clamped value is stored at
// once and the control repaints on its own thread.
#pragma once
#include <string>

#include "controls/tool_tip.h"
#include "framework/gdiplus_session.h"
#include "framework/window.h"

class CMyProgressCtrl : public fw::Window {
public:
    CMyProgressCtrl();
    bool Create(DWORD style, const RECT& rect, HWND parent, int id);

    // Clamps to the bounds, stores, and hands the value to the window.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    void SetRange(int lower, int upper);
    int Range() const { return m_range; }
    void SetStep(int step) { m_step = step; }
    void StepIt() { SetPos(m_position + m_step); }
    void SetFilledColour(DWORD argb);
    void SetTrackColour(DWORD argb);
    void SetToolTipText(const wchar_t* text);
    void SetShowText(bool show) { m_showText = show ? 1 : 0; Invalidate(false); }
    void SetOutline(bool outline) { m_outline = outline ? 1 : 0; Invalidate(false); }
    // The percentage drawn for the current position.
    int Percent() const;

    // A darker shade of an ARGB colour, used for the end cap.
    static DWORD DarkerShade(DWORD argb);

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    int Clamp(int position) const;
    void Paint(HDC dc);
    void DrawPercent(Gdiplus::Graphics& g, HDC dc, int percent, const Gdiplus::RectF& whole);

    ToolTip m_tooltip;
    int m_showText = 1;
    int m_outline = 1;
    DWORD m_filled = 0xFF0000FF;
    DWORD m_track = 0xFFADD8E6;
    DWORD m_outlineColour = 0xFF808080;
    DWORD m_textColour;
    int m_lower = 0;
    int m_upper = 100;
    int m_range = 100;
    int m_step = 1;
    volatile int m_position = 0;
};
