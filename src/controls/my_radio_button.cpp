/*
 * Wraps a system button with reflected colour handling. Each button sets its own text colour, but
 * the background brush is one process-wide object, made on the first reflected colour request and
 * never freed here. The tool tip exists only after SetToolTipText creates it, and every message is
 * handed to it before default handling.
 */
#include "controls/my_radio_button.h"

namespace {

// Made once, by the first button that asks, and kept for the process.
HBRUSH g_sharedBrush = nullptr;
COLORREF g_sharedColour = CLR_INVALID;

}  // namespace

bool CMyRadioButton::Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Button", caption.c_str(), style, rect, parent, id);
}

void CMyRadioButton::SetColours(COLORREF text, COLORREF background) {
    m_textColour = text;
    m_backColour = background;
    Invalidate();
}

void CMyRadioButton::SetFont(const LOGFONTW& record) {
    m_font.Reset(CreateFontIndirectW(&record));
    // The font is kept in m_font because the button only uses the font it is sent; TRUE asks the
    // button to redraw.
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), TRUE);
}

void CMyRadioButton::SetToolTipText(const std::wstring& text) {
    if (!Handle()) return;
    if (!m_tooltip.Exists() && !m_tooltip.Create(Handle(), 400)) return;
    m_tooltip.SetText(text);
}

COLORREF CMyRadioButton::SharedBackgroundColour() { return g_sharedColour; }

bool CMyRadioButton::HandleReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_CTLCOLORSTATIC && msg != WM_CTLCOLORBTN) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, m_textColour);
    // Transparent mode lets the shared brush show behind the caption.
    SetBkMode(dc, TRANSPARENT);
    if (!g_sharedBrush) {
        g_sharedBrush = CreateSolidBrush(m_backColour);
        g_sharedColour = m_backColour;
    }
    result = reinterpret_cast<LRESULT>(g_sharedBrush);
    return true;
}

LRESULT CMyRadioButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    m_tooltip.Relay(msg, wp, lp);
    return DefaultHandling(msg, wp, lp);
}
