/*
 * Paints a flat button and its caption by hand and tracks whether the mouse is over it. Colours
 * are chosen at paint time from three states: disabled first, then hover while hover is enabled,
 * then normal. Each colour setter therefore just stores its values and invalidates. A mouse move
 * arms a one-shot leave notice and sets the hover flag, and the leave message clears both and
 * repaints. The derived entry button reuses all of this and adds a notice to the main window on
 * each click.
 */
#include "controls/color_button.h"

#include <objidl.h>
#include <gdiplus.h>

namespace {

// Builds a fully opaque GDI+ colour from the red, green and blue parts of a COLORREF, which
// carries no alpha of its own.
Gdiplus::Color Opaque(COLORREF colour) {
    return Gdiplus::Color(255, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

}  // namespace

CColorButton::CColorButton()
    : m_textNormal(0xFFFFFF),
      m_textHover(0x000000),
      m_textDisabled(GetSysColor(COLOR_GRAYTEXT)),
      m_backNormal(GetSysColor(COLOR_BTNFACE)),
      m_backHover(GetSysColor(COLOR_BTNFACE)),
      m_backDisabled(GetSysColor(COLOR_BTNFACE)) {}

CColorButton::~CColorButton() = default;

bool CColorButton::Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Button", caption.c_str(), style, rect, parent, id);
}

// Forces the owner-drawn button type whatever type bits the caller passed, so DrawItem is always
// used.
void CColorButton::OnAttached() { SetOwnerDrawnStyle(BS_TYPEMASK, BS_OWNERDRAW); }

void CColorButton::SetColours(COLORREF textNormal, COLORREF backNormal, COLORREF textHover, COLORREF backHover) {
    m_textNormal = textNormal;
    m_backNormal = backNormal;
    m_textHover = textHover;
    m_backHover = backHover;
    Invalidate(false);
}

void CColorButton::SetDisabledColours(COLORREF text, COLORREF back) {
    m_textDisabled = text;
    m_backDisabled = back;
    Invalidate(false);
}

void CColorButton::SetFont(int size, const std::wstring& face, bool bold, bool italic) {
    // A zero or positive size takes the point-font branch with the size times ten, so 10 becomes
    // 100. A negative size builds a font record, which then also gets the italic flag.
    if (size < 0) {
        LOGFONTW record = fw::MakeFontRecord(size, face, bold);
        record.lfItalic = italic ? TRUE : FALSE;
        m_font.Reset(CreateFontIndirectW(&record));
    } else {
        m_font.Reset(fw::CreatePointFont(size * 10, face, bold, italic));
    }
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), TRUE);
}

void CColorButton::SetFont(const LOGFONTW& record) {
    m_font.Reset(CreateFontIndirectW(&record));
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), TRUE);
}

COLORREF CColorButton::CurrentTextColour() const {
    if (!IsEnabled()) return m_textDisabled;
    return m_hover && m_hoverEnabled ? m_textHover : m_textNormal;
}

COLORREF CColorButton::CurrentBackColour() const {
    if (!IsEnabled()) return m_backDisabled;
    return m_hover && m_hoverEnabled ? m_backHover : m_backNormal;
}

void CColorButton::DrawItem(const DRAWITEMSTRUCT& item) {
    // The margin around the face shows the parent's background.
    HWND parent = GetParent(Handle());
    // The brush comes from the parent's WM_CTLCOLORBTN answer; with no parent or a null brush the
    // margin is left untouched.
    auto surround = parent ? reinterpret_cast<HBRUSH>(SendMessageW(parent, WM_CTLCOLORBTN,
                                                                   reinterpret_cast<WPARAM>(item.hDC),
                                                                   reinterpret_cast<LPARAM>(Handle())))
                           : nullptr;
    if (surround) FillRect(item.hDC, &item.rcItem, surround);
    RECT box = item.rcItem;
    // Shrinks the face by the system edge size on each side; with 2-pixel edges a 100 x 30 button
    // gets a 96 x 26 face.
    InflateRect(&box, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    {
        // Scoped so the GDI+ Graphics on this DC is gone before plain GDI draws the text on the
        // same DC.
        Gdiplus::Graphics graphics(item.hDC);
        Gdiplus::SolidBrush brush(Opaque(CurrentBackColour()));
        graphics.FillRectangle(&brush, static_cast<INT>(box.left), static_cast<INT>(box.top),
                              static_cast<INT>(box.right - box.left), static_cast<INT>(box.bottom - box.top));
    }
    std::wstring caption = Text();
    if (caption.empty()) return;
    // Falls back to the control's reported font when no own font was set; the old font is put back
    // at the end.
    HGDIOBJ oldFont = SelectObject(item.hDC, m_font ? m_font.Get() : reinterpret_cast<HFONT>(Send(WM_GETFONT)));
    RECT measured = box;
    DrawTextW(item.hDC, caption.c_str(), -1, &measured, DT_CALCRECT | DT_CENTER | DT_SINGLELINE);
    // Centre the text rectangle in the button and keep it inside.
    int width = measured.right - measured.left;
    int height = measured.bottom - measured.top;
    // Example: a 96 x 26 face at (2,2) and text measuring 40 x 16 give a text box from (30,7) to
    // (70,23). A caption wider than the face gets a negative offset, and the intersection then
    // clips it to the face.
    RECT text = {box.left + (box.right - box.left - width) / 2, box.top + (box.bottom - box.top - height) / 2, 0, 0};
    text.right = text.left + width;
    text.bottom = text.top + height;
    IntersectRect(&text, &text, &box);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, CurrentTextColour());
    DrawTextW(item.hDC, caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(item.hDC, oldFont);
}

LRESULT CColorButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_MOUSEMOVE:
        // TME_LEAVE reports a single WM_MOUSELEAVE, so tracking is requested again after each
        // leave. If the request fails, m_tracking stays false and the next move retries.
        if (!m_tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, Handle(), 0};
            m_tracking = TrackMouseEvent(&track) != FALSE;
        }
        if (!m_hover) {
            m_hover = true;
            Invalidate(false);
        }
        break;
    case WM_MOUSELEAVE:
        m_tracking = false;
        m_hover = false;
        Invalidate(false);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, so nothing is painted under the face before DrawItem
        // runs.
        return 1;
    default:
        break;
    }
    return DefaultHandling(msg, wp, lp);
}

bool CMyButtonEx::HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Posts rather than sends, so the main window handles the click later; returning false reports
    // the click as unhandled here.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        if (HWND main = fw::MainWindow()) PostMessageW(main, kEntryClickedMessage, static_cast<WPARAM>(m_entryIndex), 0);
        return false;
    }
    return OwnerDrawnWindow::HandleReflected(msg, wp, lp, result);
}
