/*
 * Implements a scrollable list window that paints its own rows of catalogue systems. AddItem only
 * collects items; LayoutItems then filters them by their record's category flags into m_visible,
 * numbering displayId and summing m_totalHeight, and only those visible items are placed, painted
 * and hit-tested. PlaceItems derives each row rectangle from m_scroll, which UpdateScrollBar and
 * ScrollTo clamp to between 0 and the total height less the client height. Mouse movement tracks
 * the hovered displayId, and a button release sets selectedSystem to the clicked item's
 * systemIndex. All input arrives through HandleMessage.
 */
#include "pages/usb/usb_os_list.h"

#include "base/text_store.h"
#include "framework/gdiplus_session.h"
#include "framework/mem_dc.h"
#include "resources/skin_loader.h"
#include "usb/usb_lists.h"

#include <windowsx.h>

namespace {

constexpr COLORREF kSelectedFill = 0xFFE3C5;
constexpr COLORREF kHoverFill = 0xFFE3D2;
constexpr COLORREF kDetailColour = 0x343434;
// Line and page scrolling both move 50 pixels; each wheel notch moves 40.
constexpr int kScrollStep = 50;
constexpr int kWheelStep = 40;
const wchar_t* const kClassName = L"VevoreUsbOsList";

// Registers the class once per process; later calls find it with GetClassInfoW and return at once.
void RegisterListClass() {
    WNDCLASSW wc = {};
    if (GetClassInfoW(GetModuleHandleW(nullptr), kClassName, &wc)) return;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);
}

// Returns a reference to one of its arguments, so both must outlive the result; callers here pass
// fields of a record.
const std::wstring& FirstNonEmpty(const std::wstring& first, const std::wstring& second) {
    return first.empty() ? second : first;
}

}  // namespace

CMyUsbOsListbox::CMyUsbOsListbox()
    : m_pen(CreatePen(PS_SOLID, 1, 0xC8C8C8)),
      m_unchecked(LoadSkinImage(GetText(lit::kUsbSkinRadioOff))),
      m_checked(LoadSkinImage(GetText(lit::kUsbSkinRadioOn))) {
    // DrawEntry uses index 0 for the title, 2 for the detail line and 3 for the description.
    const int heights[4] = {-16, -16, -13, -11};
    for (int i = 0; i < 4; ++i) {
        const LOGFONTW record = fw::MakeFontRecord(heights[i], GetText(lit::kUiFace));
        m_fonts[i] = fw::Font(CreateFontIndirectW(&record));
    }
}

CMyUsbOsListbox::~CMyUsbOsListbox() = default;

bool CMyUsbOsListbox::CreateList(HWND parent, const RECT& rect, int id) {
    RegisterListClass();
    // On failure the cached size and scroll bar are left untouched.
    if (!CreateControl(kClassName, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL, rect, parent, id)) return false;
    const RECT client = ClientRect();
    // The client rectangle starts at 0, so its right and bottom are the width and height.
    m_width = client.right;
    m_height = client.bottom;
    // Runs after the window exists, since UpdateScrollBar does nothing without a handle.
    UpdateScrollBar();
    return true;
}

// m_visible is cleared first because it holds raw pointers into m_items. Nothing is repainted
// here; LayoutItems does that after new items are added.
void CMyUsbOsListbox::ClearItems() {
    m_visible.clear();
    m_items.clear();
    m_totalHeight = 0;
    hoverItem = -1;
}

// Each item is held by unique_ptr, so m_visible's raw pointers stay valid as m_items grows.
void CMyUsbOsListbox::AddItem(const COnlinefileinfo* record, int systemIndex) {
    auto item = std::make_unique<USBOSLIST_ITEM>();
    item->record = record;
    item->systemIndex = systemIndex;
    item->height = kItemHeight;
    m_items.push_back(std::move(item));
}

void CMyUsbOsListbox::LayoutItems() {
    m_visible.clear();
    m_totalHeight = 0;
    for (const auto& item : m_items) {
        // Items with no record or without the shown flag get displayId -1. Example: three items
        // with the middle one hidden get ids 0, -1 and 1, and a total of 132 pixels.
        if (item->record && SystemShownByFlags(item->record->categoryFlags)) {
            item->displayId = static_cast<int>(m_visible.size());
            m_visible.push_back(item.get());
            m_totalHeight += item->height;
        } else {
            item->displayId = -1;
        }
    }
    // The scroll bar is updated first so m_scroll is clamped to the new total before PlaceItems
    // uses it.
    UpdateScrollBar();
    PlaceItems();
    if (Handle()) {
        Invalidate(false);
        UpdateWindow(Handle());
    }
}

// Each shown item's rectangle at the current scroll position: painting
// draws there and the mouse is tested against it.
void CMyUsbOsListbox::PlaceItems() {
    // Example: with m_scroll at 100 and rows of 66, rows start at -100, -34 and 32.
    int top = -m_scroll;
    for (USBOSLIST_ITEM* item : m_visible) {
        item->rect = {0, top, m_width, top + item->height};
        top += item->height;
    }
}

void CMyUsbOsListbox::UpdateScrollBar() {
    if (!Handle()) return;
    // The page is the client height and the range runs from 0 to the total, so the thumb shows the
    // visible fraction.
    SCROLLINFO info = {sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, m_totalHeight, static_cast<UINT>(m_height), 0, 0};
    // Example: a total of 330 and a height of 200 give a limit of 130; when everything fits the
    // limit is 0.
    const int limit = m_totalHeight > m_height ? m_totalHeight - m_height : 0;
    if (m_scroll > limit) m_scroll = limit;
    info.nPos = m_scroll;
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void CMyUsbOsListbox::ScrollTo(int position) {
    const int limit = m_totalHeight > m_height ? m_totalHeight - m_height : 0;
    // Clamps into 0..limit; for example, a request of -40 gives 0 and 500 with a limit of 130
    // gives 130.
    m_scroll = position < 0 ? 0 : (position > limit ? limit : position);
    PlaceItems();
    SetScrollPos(Handle(), SB_VERT, m_scroll, TRUE);
    Invalidate(false);
    UpdateWindow(Handle());
}

void CMyUsbOsListbox::Paint() {
    fw::PaintScope paint(Handle());
    RECT client = ClientRect();
    CMyMemDC mem(paint.Dc());
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FillRect(mem, &client, white);
    SetBkMode(mem, TRANSPARENT);
    // Width is refreshed from the client rectangle and rows are re-placed before drawing, so rows
    // span the current width.
    m_width = client.right;
    PlaceItems();
    for (USBOSLIST_ITEM* item : m_visible) DrawEntry(mem, *item, mem.ClipBox());
}

void CMyUsbOsListbox::DrawEntry(HDC dc, const USBOSLIST_ITEM& item, const RECT& clip) {
    RECT meets;
    // Rows that miss the clip box are skipped, so only damaged rows are drawn; rows with no record
    // are skipped too.
    if (!IntersectRect(&meets, &item.rect, &clip) || !item.record) return;
    const RECT& r = item.rect;
    // When a row is both selected and hovered, the selected fill wins.
    if (item.systemIndex == selectedSystem || item.displayId == hoverItem) {
        HBRUSH fill = CreateSolidBrush(item.systemIndex == selectedSystem ? kSelectedFill : kHoverFill);
        FillRect(dc, &r, fill);
        DeleteObject(fill);
    }
    const COnlinefileinfo& record = *item.record;
    HGDIOBJ oldFont = SelectObject(dc, m_fonts[0].Get());
    SetTextColor(dc, 0);
    const std::wstring& title = FirstNonEmpty(record.usbTitle, record.displayName);
    // Text starts 70 pixels in, leaving room for the radio mark drawn from 25 to 43.
    TextOutW(dc, r.left + 70, r.top + 5, title.c_str(), static_cast<int>(title.size()));
    SelectObject(dc, m_fonts[2].Get());
    SetTextColor(dc, kDetailColour);
    const std::wstring details = GetText(lit::kUsbOsDetail1) + record.detailText + GetText(lit::kUsbOsDetail2) +
                                 record.fileName;
    TextOutW(dc, r.left + 70, r.top + 28, details.c_str(), static_cast<int>(details.size()));
    SelectObject(dc, m_fonts[3].Get());
    SetTextColor(dc, 0);
    std::wstring description = FirstNonEmpty(record.usbDescription, record.description);
    // The description box spans 48 to 66 within the row, which ends at its 66-pixel height.
    RECT box = {r.left + 70, r.top + 48, r.left + 655, r.top + 66};
    DrawTextW(dc, description.c_str(), -1, &box, DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    fw::Pen dotted(CreatePen(PS_DOT, 1, 0xFF0000));
    HGDIOBJ oldPen = SelectObject(dc, dotted.Get());
    // The separator is drawn on the row's last pixel line, inside its own rectangle.
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    SelectObject(dc, oldPen);
    // A mark image that failed to load is simply not drawn.
    Gdiplus::Image* mark = item.systemIndex == selectedSystem ? m_checked.get() : m_unchecked.get();
    if (mark) fw::DrawImageStretched(dc, mark, {r.left + 25, r.top + 24, r.left + 43, r.top + 42});
}

// Searches only visible rows, so hidden items are never hit; a point below the last row gives
// null.
USBOSLIST_ITEM* CMyUsbOsListbox::ItemAt(POINT point) const {
    for (USBOSLIST_ITEM* item : m_visible)
        if (PtInRect(&item->rect, point)) return item;
    return nullptr;
}

void CMyUsbOsListbox::OnMouseMove(POINT point) {
    USBOSLIST_ITEM* item = ItemAt(point);
    const int id = item ? item->displayId : -1;
    // Only the old and new hovered rows are invalidated, not the whole list.
    if (id != hoverItem) {
        for (USBOSLIST_ITEM* old : m_visible)
            if (old->displayId == hoverItem) InvalidateRect(Handle(), &old->rect, FALSE);
        hoverItem = id;
        if (item) InvalidateRect(Handle(), &item->rect, FALSE);
    }
    // Leave tracking is requested once per entry into the window so that WM_MOUSELEAVE arrives;
    // OnMouseLeave clears the flag to re-arm it.
    if (!trackingMouse) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, Handle(), 0};
        trackingMouse = TrackMouseEvent(&track) != FALSE;
    }
}

void CMyUsbOsListbox::OnMouseLeave() {
    trackingMouse = false;
    if (hoverItem < 0) return;
    for (USBOSLIST_ITEM* old : m_visible)
        if (old->displayId == hoverItem) InvalidateRect(Handle(), &old->rect, FALSE);
    hoverItem = -1;
}

// Focus is taken on every release; a release over empty space changes no selection.
void CMyUsbOsListbox::OnButtonUp(POINT point) {
    SetFocus(Handle());
    if (USBOSLIST_ITEM* item = ItemAt(point)) {
        selectedSystem = item->systemIndex;
        // The whole window is repainted, which covers both the previously selected row and the new
        // one.
        Invalidate(false);
    }
}

void CMyUsbOsListbox::OnScroll(int code) {
    // The track position is fetched before the switch because thumb drags and releases both scroll
    // to it.
    SCROLLINFO info = {sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    GetScrollInfo(Handle(), SB_VERT, &info);
    switch (code) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN: ScrollTo(m_scroll + kScrollStep); break;
    case SB_LINEUP:
    case SB_PAGEUP: ScrollTo(m_scroll - kScrollStep); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(info.nTrackPos); break;
    default: break;
    }
}

void CMyUsbOsListbox::OnWheel(int delta) {
    // The wheel does nothing when everything fits. A negative delta, rolled toward the user,
    // scrolls down.
    if (m_totalHeight <= m_height) return;
    ScrollTo(m_scroll + (delta < 0 ? kWheelStep : -kWheelStep));
}

LRESULT CMyUsbOsListbox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT point = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_PAINT: Paint(); return 0;
    // Returns 1 without erasing, because Paint fills the whole client area itself; this avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_VSCROLL: OnScroll(LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL: OnWheel(GET_WHEEL_DELTA_WPARAM(wp)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(point); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_LBUTTONUP: OnButtonUp(point); return 0;
    case WM_SETFOCUS: hasFocus = true; Invalidate(false); return 0;
    case WM_KILLFOCUS: hasFocus = false; return 0;
    case WM_SIZE:
        // WM_SIZE carries the new client width and height in lParam's low and high words.
        m_width = LOWORD(lp);
        m_height = HIWORD(lp);
        UpdateScrollBar();
        PlaceItems();
        Invalidate(false);
        return 0;
    }
    return DefaultHandling(msg, wp, lp);
}
