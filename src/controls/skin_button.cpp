/*
 * Runs an owner-drawn Win32 button that paints one of up to four skin pictures and keeps its own
 * check state. OnAttached reads the button type from the style and then switches the control to
 * owner drawing, so checking is done here. A release inside after a press, or the space key, calls
 * ToggleByUser, which sends BM_SETCHECK back to the control; HandleMessage routes that into
 * SetCheck, and a checked radio button posts kUncheckMessage to its group. Mouse handlers set the
 * hover and pressing flags that ChooseImage reads when DrawItem paints, and every message first
 * goes to the tool tip.
 */
#include "controls/skin_button.h"

#include <commctrl.h>
#include <windowsx.h>

#include "base/text_store.h"
#include "framework/mem_dc.h"
#include "resources/skin_loader.h"

namespace {

// A null or empty name gives no picture, so ChooseImage falls back for that state.
Gdiplus::Image* LoadNamed(const wchar_t* name) {
    return name && *name ? LoadSkinImage(name) : nullptr;
}

}  // namespace

CxSkinButton::CxSkinButton() : m_textColour(GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton() = default;

bool CxSkinButton::Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Button", caption.c_str(), style, rect, parent, id);
}

// The kind is taken from the style before SetOwnerDrawnStyle replaces the type bits with
// BS_OWNERDRAW, because after that the style no longer tells a check box from a push button. Any
// type other than the two automatic ones, plain BS_CHECKBOX included, counts as a push button.
void CxSkinButton::OnAttached() {
    switch (GetWindowLongPtrW(Handle(), GWL_STYLE) & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        m_kind = kCheck;
        m_isCheckKind = 1;
        break;
    case BS_AUTORADIOBUTTON:
        m_kind = kRadio;
        m_isCheckKind = 1;
        break;
    default:
        m_kind = kPush;
        m_isCheckKind = 0;
        break;
    }
    SetOwnerDrawnStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CxSkinButton::SetSkin(const wchar_t* normal, const wchar_t* down, const wchar_t* hover,
                           const wchar_t* disabled) {
    // Cleared first because it points into the pictures about to be replaced; DrawItem sets it
    // again at the next paint.
    m_imgCurrent = nullptr;
    m_imgNormal.reset(LoadNamed(normal));
    m_imgDown.reset(LoadNamed(down));
    m_imgHover.reset(LoadNamed(hover));
    m_imgDisabled.reset(LoadNamed(disabled));
    Invalidate(false);
}

void CxSkinButton::SetToolTipText(const std::wstring& text) {
    if (!Handle()) return;
    // The tip window is made on first use, with a maximum width of 200 and a delay of 100; before
    // the control has a window nothing happens.
    if (!m_tooltip.Exists() && !m_tooltip.Create(Handle(), 200, 100)) return;
    m_tooltip.SetText(text);
}

// Picks by priority: disabled, then pressed or checked, then hover, then normal. A missing
// disabled picture falls back to down when checked and to normal otherwise; a missing hover
// picture falls back to down for a push button and to normal for check and radio buttons. A
// picture never loaded comes back as null.
Gdiplus::Image* CxSkinButton::ChooseImage(UINT state) const {
    if (state & ODS_DISABLED) {
        if (m_imgDisabled) return m_imgDisabled.get();
        return m_checked ? m_imgDown.get() : m_imgNormal.get();
    }
    if ((state & ODS_SELECTED) || m_checked) return m_imgDown.get();
    if (m_hover) {
        if (m_imgHover) return m_imgHover.get();
        return m_kind == kPush ? m_imgDown.get() : m_imgNormal.get();
    }
    return m_imgNormal.get();
}

// Reads the pushed highlight that BM_SETSTATE sets, which is separate from the check state.
bool CxSkinButton::IsPushedLook() const { return (Send(BM_GETSTATE) & BST_PUSHED) != 0; }

void CxSkinButton::DrawItem(const DRAWITEMSTRUCT& item) {
    // While the mouse is held, keep the pushed look in step with the cursor;
    // the state change repaints.
    if (m_pressing && GetCapture() == Handle()) {
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(Handle(), &cursor);
        RECT client = ClientRect();
        bool over = PtInRect(&client, cursor) != FALSE;
        bool pushed = (item.itemState & ODS_SELECTED) != 0;
        if (over && !pushed) {
            Send(BM_SETSTATE, TRUE);
            return;
        }
        if (!over && pushed) {
            Send(BM_SETSTATE, FALSE);
            return;
        }
    }
    // The tip is switched off while painting and back on afterwards, but only once a tool has been
    // added.
    bool tipActive = m_tooltip.ToolCount() > 0;
    if (tipActive) m_tooltip.Activate(false);
    {
        // The scope ends the memory DC before the tip is turned back on.
        CMyMemDC mem(item.hDC);
        // The background is filled before the picture, so any part the picture leaves uncovered
        // shows the highlight colour.
        FillRect(mem, &item.rcItem, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        m_imgCurrent = ChooseImage(item.itemState);
        fw::DrawImageStretched(mem, m_imgCurrent, item.rcItem);
    }
    if (tipActive) m_tooltip.Activate(true);
}

bool CxSkinButton::PointInside(LPARAM lp) const {
    RECT client = ClientRect();
    POINT point = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return PtInRect(&client, point) != FALSE;
}

// Push buttons never hold a check. Only a newly checked radio button clears its group; unchecking
// affects no other button.
void CxSkinButton::SetCheck(bool checked) {
    if (m_kind == kPush) {
        m_checked = 0;
    } else {
        m_checked = checked ? 1 : 0;
        if (checked && m_kind == kRadio) UncheckGroupSiblings();
    }
    Invalidate(false);
}

// The message is posted, so the siblings clear their checks after this call has returned, and only
// windows that map to a CxSkinButton are told.
void CxSkinButton::UncheckGroupSiblings() {
    HWND self = Handle();
    HWND parent = GetParent(self);
    if (!parent) return;
    // The group runs from the control with WS_GROUP at or before this one to
    // the control before the next WS_GROUP; hidden and disabled ones count.
    HWND start = self;
    // Walks back to a control with WS_GROUP; if there is none, the first sibling starts the group.
    while (!(GetWindowLongPtrW(start, GWL_STYLE) & WS_GROUP)) {
        HWND previous = GetWindow(start, GW_HWNDPREV);
        if (!previous) break;
        start = previous;
    }
    for (HWND hwnd = start; hwnd; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
        // The start may carry WS_GROUP itself; any later WS_GROUP ends the group.
        if (hwnd != start && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_GROUP)) break;
        if (hwnd != self && dynamic_cast<CxSkinButton*>(FromHandle(hwnd)))
            PostMessageW(hwnd, kUncheckMessage, 0, 0);
    }
}

// Goes through BM_SETCHECK so a user click takes the same path as the program setting the check. A
// check box flips; a radio button only ever turns on.
void CxSkinButton::ToggleByUser() {
    if (m_kind == kCheck)
        Send(BM_SETCHECK, m_checked ? BST_UNCHECKED : BST_CHECKED);
    else if (m_kind == kRadio)
        Send(BM_SETCHECK, BST_CHECKED);
}

// A press ends hover: leave tracking is cancelled so no later WM_MOUSELEAVE arrives for it, and
// the flag is cleared at once.
void CxSkinButton::OnLeftButtonDown() {
    if (m_hover) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_CANCEL | TME_LEAVE, Handle(), 0};
        TrackMouseEvent(&track);
        m_hover = 0;
    }
}

void CxSkinButton::OnLeftButtonUp(LPARAM lp) {
    // Only a press that started here may change the check.
    if (m_isCheckKind && m_pressing && PointInside(lp)) ToggleByUser();
    // Cleared on every release, so a release with no press here before it changes nothing.
    m_pressing = 0;
}

void CxSkinButton::OnMouseMove(LPARAM lp) {
    // While a press holds the capture, the pushed look follows whether the cursor is inside, and
    // it is reset only when it differs, so repaints happen only at the crossing.
    if (m_pressing && GetCapture() == Handle()) {
        bool over = PointInside(lp);
        if (over != IsPushedLook()) {
            Send(BM_SETSTATE, over ? TRUE : FALSE);
            Invalidate(false);
        }
        return;
    }
    // Hover is set only when TrackMouseEvent succeeded, so WM_MOUSELEAVE can clear it later.
    if (!m_hover) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, Handle(), 0};
        if (TrackMouseEvent(&track)) {
            m_hover = 1;
            Invalidate(false);
        }
    }
}

LRESULT CxSkinButton::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Every message goes to the tip first; Relay drops all but mouse messages.
    m_tooltip.Relay(msg, wp, lp);
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        OnLeftButtonDown();
        // A double click is a second press, not a double-click notification.
        LRESULT result = DefaultHandling(WM_LBUTTONDOWN, wp, lp);
        m_pressing = 1;
        return result;
    }
    case WM_LBUTTONUP:
        OnLeftButtonUp(lp);
        // Breaks to DefaultHandling after the check has been updated.
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(lp);
        break;
    case WM_MOUSELEAVE:
        m_hover = 0;
        Invalidate(false);
        return 0;
    case WM_KILLFOCUS:
        // Losing focus mid-press ends the press, so a later release cannot toggle the check.
        if (GetCapture() == Handle()) {
            ReleaseCapture();
            m_pressing = 0;
        }
        break;
    case WM_KEYDOWN:
        // Space toggles at key-down, and the key still reaches DefaultHandling.
        if (wp == VK_SPACE && m_isCheckKind) ToggleByUser();
        break;
    case BM_SETCHECK:
        SetCheck(wp != BST_UNCHECKED);
        return 0;
    case BM_GETCHECK:
        // Answered from m_checked, the only check state this control keeps.
        return m_checked ? BST_CHECKED : BST_UNCHECKED;
    // Sent by a checked group sibling; clearing the flag directly instead of through SetCheck
    // posts nothing further.
    case kUncheckMessage:
        m_checked = 0;
        Invalidate(false);
        return 0;
    case WM_ERASEBKGND:
        // DrawItem fills the whole item rectangle, so erasing is skipped.
        return 1;
    default:
        break;
    }
    return DefaultHandling(msg, wp, lp);
}

void CxSkinButton::SetSkinSet(const char* baseName) {
    // All five names come from GetText; each suffix text is appended to the base text before the
    // four names go to SetSkin.
    const std::wstring base = GetText(baseName);
    const std::wstring normal = base + GetText(lit::kSkinSuffixNormal);
    const std::wstring down = base + GetText(lit::kSkinSuffixDown);
    const std::wstring hover = base + GetText(lit::kSkinSuffixHover);
    const std::wstring disabled = base + GetText(lit::kSkinSuffixDisabled);
    SetSkin(normal.c_str(), down.c_str(), hover.c_str(), disabled.c_str());
}
