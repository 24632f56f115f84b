/*
 * Wraps an edit control that paints itself with chosen text, text-background and background
 * colours, answering the WM_CTLCOLOR messages its parent reflects to it. It also turns Enter into
 * kEnterMessage, posted to the parent with the control id. Enter is handled in three places:
 * PreTranslateMessage catches the key before dialog processing, the window procedure catches
 * WM_KEYDOWN, and WM_GETDLGCODE claims all keys. WM_CHAR then drops the line break that Enter
 * would type.
 */
#include "controls/advanced_edit.h"

bool CAdvancedEdit::Create(DWORD style, const RECT& rect, HWND parent, int id, DWORD exStyle) {
    return CreateControl(L"Edit", L"", style, rect, parent, id, exStyle);
}

// Text and background colour changes erase and repaint at once when the window exists. The
// text-background setter below only invalidates.
void CAdvancedEdit::SetTextColour(COLORREF colour) {
    m_text = colour;
    if (Handle()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CAdvancedEdit::SetBackgroundColour(COLORREF colour) {
    m_back = colour;
    if (Handle()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CAdvancedEdit::SetTextBackgroundColour(COLORREF colour) {
    m_textBack = colour;
    Invalidate();
}

void CAdvancedEdit::ReportEnter() const {
    // The control id in wParam lets a parent with several edits tell them apart. Posting means the
    // parent handles it after the current message finishes.
    if (HWND parent = GetParent(Handle())) PostMessageW(parent, kEnterMessage, static_cast<WPARAM>(Id()), 0);
}

bool CAdvancedEdit::PreTranslateMessage(MSG& msg) {
    // Caught before the dialog manager and the pages' key filter see it.
    if (msg.hwnd == Handle() && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
        ReportEnter();
        // Returning true consumes the key, so no other handler sees this Enter.
        return true;
    }
    return false;
}

bool CAdvancedEdit::HandleReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORSTATIC) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    // kTransparent leaves the text background unpainted. Any other value is painted opaque in that
    // colour.
    if (m_textBack == kTransparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, m_textBack);
    }
    SetTextColor(dc, m_text);
    // A new brush is made from the current background on every colour message. It is kept in
    // m_brush so it stays valid after being returned.
    m_brush.Reset(CreateSolidBrush(m_back));
    result = reinterpret_cast<LRESULT>(m_brush.Get());
    return true;
}

LRESULT CAdvancedEdit::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wp == VK_RETURN) {
            ReportEnter();
            return 0;
        }
        break;
    case WM_CHAR:
        // The line break that Enter would type.
        if (wp == L'\r' || wp == L'\n') return 0;
        break;
    case WM_GETDLGCODE:
        // Keep Enter away from the dialog's default button.
        return DefaultHandling(msg, wp, lp) | DLGC_WANTALLKEYS;
    default:
        break;
    }
    return DefaultHandling(msg, wp, lp);
}
