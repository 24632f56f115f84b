/*
 * Draws a static text in chosen colours by answering the reflected WM_CTLCOLORSTATIC. It returns
 * its own brush when opaque and a null brush when transparent. In transparent mode the static
 * paints no background, so the parent must repaint the area under it whenever the text or colour
 * changes.
 */
#include "controls/color_text_static.h"

CColorText_Static::CColorText_Static()
    : m_back(GetSysColor(COLOR_BTNFACE)),
      m_backBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE))),
      m_disabledBrush(CreateSolidBrush(0xC8C8C8)) {}

bool CColorText_Static::Create(const std::wstring& text, DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Static", text.c_str(), style, rect, parent, id);
}

void CColorText_Static::SetTextColour(COLORREF colour) {
    m_text = colour;
    if (!m_opaque) InvalidateParentUnder();
    Invalidate();
}

void CColorText_Static::SetBackgroundColour(COLORREF colour) {
    m_back = colour;
    // Setting a colour switches to opaque mode, and both brushes are rebuilt.
    m_opaque = 1;
    m_backBrush.Reset(CreateSolidBrush(m_back));
    m_disabledBrush.Reset(CreateSolidBrush(m_disabledBack));
    Invalidate();
}

void CColorText_Static::SetOpaque(bool opaque) {
    m_opaque = opaque ? 1 : 0;
    if (!m_opaque) InvalidateParentUnder();
    Invalidate();
}

void CColorText_Static::InvalidateParentUnder() const {
    HWND self = Handle();
    HWND parent = self ? GetParent(self) : nullptr;
    if (!parent) return;
    RECT rect;
    GetWindowRect(self, &rect);
    // GetWindowRect gives screen coordinates; mapping both corners from the screen into the parent
    // turns them into the parent's client coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    InvalidateRect(parent, &rect, TRUE);
}

bool CColorText_Static::HandleReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_CTLCOLORSTATIC) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, m_text);
    if (m_font.Get()) SelectObject(dc, m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    // The null brush leaves the parent's painting visible under the text.
    if (!m_opaque)
        result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    else
        result = reinterpret_cast<LRESULT>(IsEnabled() ? m_backBrush.Get() : m_disabledBrush.Get());
    return true;
}

LRESULT CColorText_Static::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT && !m_opaque) {
        // The static does not erase under transparent text.
        InvalidateParentUnder();
        LRESULT result = DefaultHandling(msg, wp, lp);
        Invalidate();
        return result;
    }
    return DefaultHandling(msg, wp, lp);
}
