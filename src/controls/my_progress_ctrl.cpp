/*
 * Subclasses the system progress control and draws it with GDI+. Bounds and position are kept both
 * in this object and in the window, and every position is clamped on the way in, whether it
 * arrives through SetPos or as a PBM_SETPOS sent directly. Percent turns the position into 0..100,
 * and Paint uses that one number for both the filled length and the text. Painting goes to an ARGB
 * bitmap first and reaches the screen in one draw. The tool tip is created by the first message
 * that finds it missing and is shown every message.
 */
#include "controls/my_progress_ctrl.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <memory>

#include "framework/gdiplus_session.h"
#include "base/text_store.h"

namespace {

Gdiplus::Color FromArgb(DWORD argb) { return Gdiplus::Color(static_cast<Gdiplus::ARGB>(argb)); }

// A capsule on (x, y, w, h): the right half of an ellipse 10 wide at the
// right end and the left half of one at the left end, so it spans x to
// x + w + 10.
void AddCapsule(Gdiplus::GraphicsPath& path, float x, float y, float w, float h) {
    path.AddArc(x + w, y, 10.0f, h, 90.0f, -180.0f);
    path.AddArc(x, y, 10.0f, h, 270.0f, -180.0f);
    path.CloseFigure();
}

}  // namespace

CMyProgressCtrl::CMyProgressCtrl() {
    // COLORREF is BGR; the ARGB text colour wants RGB.
    COLORREF text = GetSysColor(COLOR_BTNTEXT);
    // A system colour with red 0x10, green 0x20 and blue 0x30 becomes 0xFF102030, fully opaque.
    m_textColour = 0xFF000000 | (GetRValue(text) << 16) | (GetGValue(text) << 8) | GetBValue(text);
}

bool CMyProgressCtrl::Create(DWORD style, const RECT& rect, HWND parent, int id) {
    if (!CreateControl(PROGRESS_CLASSW, L"", style, rect, parent, id)) return false;
    // Gives the window the bounds this object already holds, so both agree from creation.
    Send(PBM_SETRANGE32, m_lower, m_upper);
    return true;
}

int CMyProgressCtrl::Clamp(int position) const {
    if (position < m_lower) return m_lower;
    if (position > m_upper) return m_upper;
    return position;
}

void CMyProgressCtrl::SetPos(int position) {
    m_position = Clamp(position);
    Send(PBM_SETPOS, static_cast<WPARAM>(m_position));
}

void CMyProgressCtrl::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_range = std::abs(upper - lower);
    // Equal bounds would make Percent divide by zero; a range of 1 avoids that.
    if (m_range == 0) m_range = 1;
    // Pulls the stored position inside the new bounds.
    m_position = Clamp(m_position);
    Send(PBM_SETRANGE32, lower, upper);
    Invalidate(false);
}

void CMyProgressCtrl::SetFilledColour(DWORD argb) {
    m_filled = argb;
    Invalidate(true);
}

void CMyProgressCtrl::SetTrackColour(DWORD argb) {
    m_track = argb;
    Invalidate(true);
}

void CMyProgressCtrl::SetToolTipText(const wchar_t* text) {
    if (!text || !Handle()) return;
    if (!m_tooltip.Exists() && !m_tooltip.Create(Handle(), 400)) return;
    m_tooltip.SetText(text);
}

int CMyProgressCtrl::Percent() const {
    // For 0..100 at 40 this is 40; for 0..200 at 50 it is 50 * 0.5 = 25; the cast drops any
    // fraction.
    return static_cast<int>((m_position + std::abs(m_lower)) * (100.0 / m_range));
}

DWORD CMyProgressCtrl::DarkerShade(DWORD argb) {
    // Keeps about 0.7 of each channel: 230 becomes 46 + 115 = 161, while alpha is untouched.
    auto shade = [](DWORD c) { return static_cast<DWORD>(c * 0.2 + (c >> 1)) & 0xFF; };
    DWORD a = argb & 0xFF000000;
    DWORD r = shade((argb >> 16) & 0xFF);
    DWORD g = shade((argb >> 8) & 0xFF);
    DWORD b = shade(argb & 0xFF);
    return a | (r << 16) | (g << 8) | b;
}

void CMyProgressCtrl::Paint(HDC dc) {
    RECT client = ClientRect();
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    Gdiplus::Bitmap canvas(width, height, PixelFormat32bppARGB);
    Gdiplus::Graphics g(&canvas);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    float x = static_cast<float>(client.left);
    float y = static_cast<float>(client.top);
    float h = static_cast<float>(height - 1);
    // Ten pixels go to the end cap AddCapsule adds beyond the width and one lets the capsule end
    // on the last pixel: a 111-wide control gets a 100-wide bar spanning 0 to 110.
    float barWidth = static_cast<float>(width - 11);
    int percent = Percent();
    // Truncated to whole pixels: 33 percent of a 95-wide bar is 31.35, drawn as 31.
    float done = static_cast<float>(static_cast<int>(barWidth / 100.0f * static_cast<float>(percent)));
    Gdiplus::Pen pen(FromArgb(m_outlineColour), 1.0f);

    Gdiplus::GraphicsPath rest;
    // The track is filled first, so the filled capsule drawn after it covers the track's rounded
    // left end.
    AddCapsule(rest, x + done, y, barWidth - done, h);
    Gdiplus::SolidBrush track(FromArgb(m_track));
    g.FillPath(&track, &rest);
    if (m_outline) g.DrawPath(&pen, &rest);
    // At 0 percent the filled capsule would have no length, so a darker dot marks the start
    // instead.
    if (percent == 0) {
        Gdiplus::SolidBrush cap(FromArgb(DarkerShade(m_track)));
        g.FillEllipse(&cap, x, y, 10.0f, h);
        if (m_outline) g.DrawEllipse(&pen, x, y, 10.0f, h);
    } else {
        Gdiplus::GraphicsPath part;
        AddCapsule(part, x, y, done, h);
        Gdiplus::SolidBrush filled(FromArgb(m_filled));
        g.FillPath(&filled, &part);
        if (m_outline) g.DrawPath(&pen, &part);
    }

    if (m_showText) DrawPercent(g, dc, percent, Gdiplus::RectF(x, y, static_cast<float>(width - 1), h));
    Gdiplus::Graphics screen(dc);
    screen.DrawImage(&canvas, 0, 0);
}

void CMyProgressCtrl::DrawPercent(Gdiplus::Graphics& g, HDC dc, int percent, const Gdiplus::RectF& whole) {
    HWND parent = GetParent(Handle());
    HFONT parentFont = parent ? reinterpret_cast<HFONT>(SendMessageW(parent, WM_GETFONT, 0, 0)) : nullptr;
    // Without a parent font no percentage is drawn.
    if (!parentFont) return;
    LOGFONTW record = {};
    GetObjectW(parentFont, sizeof(record), &record);
    // A negative lfHeight is the character height in pixels: -12 at 96 dpi gives 12 * 72 / 96 = 9
    // points; a zero or positive height gives no positive size and 9 points is used.
    float points = static_cast<float>(-record.lfHeight) * 72.0f / static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY));
    std::unique_ptr<Gdiplus::FontFamily> family = fw::FontFamilyOf(dc, parentFont);
    if (!family) return;
    Gdiplus::Font font(family.get(), points > 0 ? points : 9.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    if (font.GetLastStatus() != Gdiplus::Ok) return;
    wchar_t text[16] = {};
    swprintf(text, 16, GetText(lit::kProgressFormat), percent);
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentCenter);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush ink(FromArgb(m_textColour));
    g.DrawString(text, -1, &font, whole, &format, &ink);
}

LRESULT CMyProgressCtrl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (!m_tooltip.Exists() && Handle()) m_tooltip.Create(Handle(), 400);
    m_tooltip.Relay(msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        Paint(dc);
        EndPaint(Handle(), &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    // Catches the position from SetPos or any other sender, clamps it and passes the clamped value
    // on, so the native control and m_position agree; the native control's previous position is
    // returned.
    case PBM_SETPOS: {
        m_position = Clamp(static_cast<int>(wp));
        LRESULT previous = DefaultHandling(msg, static_cast<WPARAM>(m_position), lp);
        Invalidate(false);
        return previous;
    }
    default:
        return DefaultHandling(msg, wp, lp);
    }
}

bool CMyProgressCtrl::HandleReflected(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    if (msg != WM_CTLCOLORSTATIC) return false;
    // A hollow brush lets the parent's background show outside the capsules.
    result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return true;
}
