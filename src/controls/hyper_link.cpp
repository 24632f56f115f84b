/*
 * Shows a static text as a link. SS_NOTIFY makes the static report clicks, which come back
 * reflected and open the address unless the link is inert. Hover is set on the first mouse move
 * and cleared by a 100 ms timer that polls the cursor until it is outside the control. Colours and
 * the background brush are applied in the reflected WM_CTLCOLORSTATIC.
 */
#include "controls/hyper_link.h"

#include "base/address_opener.h"

CHyperLink::CHyperLink() : m_hand(LoadCursorW(nullptr, IDC_HAND)) {}

bool CHyperLink::Create(const std::wstring& text, DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Static", text.c_str(), style, rect, parent, id);
}

void CHyperLink::OnAttached() {
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) | SS_NOTIFY);
}

void CHyperLink::SetLink(const std::wstring& tooltip, const std::wstring& address, int flag) {
    m_tooltipText = tooltip;
    m_address = address;
    m_flag = flag;
    // The address and texts are stored even before the window exists, but the tooltip is created
    // only once there is a window. An empty tooltip leaves the earlier tooltip text in place.
    if (!Handle()) return;
    if (!m_tooltip.Exists()) m_tooltip.Create(Handle(), 400);
    if (!tooltip.empty()) m_tooltip.SetText(tooltip);
}

void CHyperLink::SetColours(COLORREF normal, COLORREF hover, COLORREF inert) {
    m_normal = normal;
    m_hoverColour = hover;
    m_inertColour = inert;
    Invalidate();
}

void CHyperLink::SetBackgroundColour(COLORREF colour) {
    m_back = colour;
    m_useBack = true;
    m_backBrush.Reset(CreateSolidBrush(colour));
    Invalidate();
}

void CHyperLink::SetInert(bool inert) {
    m_inert = inert;
    Invalidate();
}

COLORREF CHyperLink::CurrentColour() const {
    if (m_inert) return m_inertColour;
    return m_hover ? m_hoverColour : m_normal;
}

void CHyperLink::OnClick() {
    if (m_inert || m_address.empty()) return;
    // Hover is cleared before the address opens so the link repaints in its normal colour.
    m_hover = false;
    Invalidate();
    OpenAddressVia(m_address);
}

void CHyperLink::OnHoverTimer() {
    DWORD pos = GetMessagePos();
    // The coordinates are cast to short so positions left of or above the primary screen stay
    // negative.
    POINT point = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ScreenToClient(Handle(), &point);
    RECT client = ClientRect();
    if (PtInRect(&client, point)) return;
    m_hover = false;
    KillTimer(Handle(), kHoverTimer);
    Invalidate();
}

LRESULT CHyperLink::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Every message goes to the tooltip first so it sees mouse movement.
    m_tooltip.Relay(msg, wp, lp);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (!m_hover) {
            m_hover = true;
            Invalidate();
            SetTimer(Handle(), kHoverTimer, 100, nullptr);
        }
        break;
    case WM_TIMER:
        if (wp == kHoverTimer) {
            OnHoverTimer();
            return 0;
        }
        break;
    case WM_SETCURSOR:
        if (!m_inert && m_hand) {
            SetCursor(m_hand);
            // Returning TRUE stops the default handling from replacing the hand cursor.
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefaultHandling(msg, wp, lp);
}

bool CHyperLink::HandleReflected(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
    if (msg == WM_COMMAND) {
        if (HIWORD(wp) == STN_CLICKED) OnClick();
        // After the click is acted on, returning false lets the command go on as unhandled.
        return false;
    }
    if (msg != WM_CTLCOLORSTATIC) return false;
    HDC dc = reinterpret_cast<HDC>(wp);
    SetTextColor(dc, CurrentColour());
    if (m_font.Get()) SelectObject(dc, m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<LRESULT>(m_useBack ? m_backBrush.Get() : GetStockObject(NULL_BRUSH));
    return true;
}
