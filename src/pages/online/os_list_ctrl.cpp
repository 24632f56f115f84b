/*
 * Draws a scrolling list of catalogue records straight onto its own window and keeps a pool of
 * install buttons lined up with the rows in view. The row order, visible subset, scroll position
 * and row geometry come from m_model. The records themselves are read from the parent's vector
 * through m_entries. A typical sequence is CreateList, then ClearItems and AddItem for each listed
 * entry, then ShowCategory. After that, scrolling and resizing repaint the rows and then call
 * PlaceRowButtons, so the buttons follow the freshly drawn rows. Clicks reach the parent as
 * WM_NOTIFY carrying an OsListNotification.
 */
#include "pages/online/os_list_ctrl.h"

#include <cwchar>

#include "framework/mem_dc.h"
#include "resources/skin_loader.h"
#include "base/text_store.h"

namespace {

constexpr COLORREF kListGrey = 0xEDEDED;
constexpr COLORREF kTitleColour = 0x000000;
constexpr COLORREF kTextColour = 0x343434;
constexpr COLORREF kSeparatorColour = 0xF5F5F5;
// One scroll-bar arrow click or page click moves the view by this many pixels.
constexpr int kLineStep = 50;
// One mouse-wheel notch moves by this many pixels, whatever the size of the wheel delta.
constexpr int kWheelStep = 40;

// The icon images are loaded from these skin entries into m_icons, in the same order; index 0 is
// the fallback picture.
const char* const kIconEntries[5] = {lit::kListIconDefault, lit::kListIconKind1, lit::kListIconKind2,
                                     lit::kListIconKind3, lit::kListIconKind4};
// These are compared case-insensitively against a record's iconKind in IconOf.
const char* const kIconKinds[5] = {lit::kListKindText1, lit::kListKindText2, lit::kListKindText3,
                                   lit::kListKindText4, lit::kListKindText5};
// Kind text i gives icon kIconForKind[i].
constexpr int kIconForKind[5] = {1, 2, 3, 3, 4};

// Registers the list's window class the first time it is called and then returns the same class
// name on every later call.
const wchar_t* RegisteredClass() {
    // A function-local static is initialised once, so RegisterClassW runs only on the first call.
    static const wchar_t* name = [] {
        WNDCLASSW type = {};
        // CS_DBLCLKS is needed for the window to receive WM_LBUTTONDBLCLK, which HandleMessage
        // turns into kDoubleClicked.
        type.style = CS_DBLCLKS;
        type.lpfnWndProc = DefWindowProcW;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = GetText(lit::kListClassName);
        RegisterClassW(&type);
        return type.lpszClassName;
    }();
    return name;
}

void TextAt(HDC dc, int x, int y, const std::wstring& text) {
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

CMyOsListCtrl::CMyOsListCtrl() = default;
CMyOsListCtrl::~CMyOsListCtrl() = default;

// Creates fonts and icons before the window exists, so the first WM_PAINT already finds them. The
// view height is set before EnsureButtons because the size of the button pool depends on it.
bool CMyOsListCtrl::CreateList(HWND parent, const RECT& rect, const std::vector<COnlinefileinfo>* entries) {
    m_entries = entries;
    const std::wstring face = GetText(lit::kUiFace);
    // These are negative LOGFONT heights, giving character heights in the order of m_fonts:
    // painting, title, description, details.
    const int heights[4] = {-16, -16, -11, -13};
    for (int i = 0; i < 4; ++i) {
        LOGFONTW record = fw::MakeFontRecord(heights[i], face);
        m_fonts[i] = fw::Font(CreateFontIndirectW(&record));
    }
    // Missing skin entries leave null images; IconOf and DrawRow then fall back to icon 0.
    for (int i = 0; i < 5; ++i) m_icons[i].reset(LoadSkinImage(GetText(kIconEntries[i])));
    if (!CreateControl(RegisteredClass(), L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, rect, parent,
                       kControlId))
        return false;
    RECT client = ClientRect();
    // Gives the model the real client height at once, because WM_SIZE may not have updated it yet.
    m_model.SetViewHeight(client.bottom - client.top);
    EnsureButtons();
    UpdateScrollBar();
    return true;
}

// As many buttons as rows can reach into the view at once.
void CMyOsListCtrl::EnsureButtons() {
    // The buttons are child windows of this list, so none can be made before the list exists.
    if (!Exists()) return;
    size_t wanted = static_cast<size_t>(core::OsListModel::MostRowsInView(m_model.ViewHeight()));
    // The pool only grows; after shrinking the window, the extra buttons are just hidden by
    // PlaceRowButtons.
    while (m_buttons.size() < wanted) {
        auto button = std::make_unique<CMyButtonEx>();
        // Buttons are created without WS_VISIBLE; PlaceRowButtons shows one only once it sits on a
        // row.
        button->Create(GetText(lit::kListInstallCaption), WS_CHILD, {0, 0, 100, 33}, Handle(), kControlId);
        button->SetColours(0xFFFFFF, 0xE7AC38, 0xFFFFFF, 0x414EAA);
        button->SetFont(-16, GetText(lit::kUiFace), false, false);
        m_buttons.push_back(std::move(button));
    }
}

void CMyOsListCtrl::ClearItems() {
    // Hidden rather than destroyed, so the pool is reused for the next fill.
    for (auto& button : m_buttons) button->Show(false);
    m_model.Clear();
    m_iconOfEntry.clear();
    // Display positions are about to change, so the old selected row would point at the wrong
    // record.
    m_selectedRow = -1;
}

void CMyOsListCtrl::AddItem(const COnlinefileinfo& record, int entryIndex) {
    // A negative index could not address m_iconOfEntry or m_entries, so the record is dropped.
    if (entryIndex < 0) return;
    m_model.Add(entryIndex, record.categoryFlags);
    // Grows with zeros. For example, adding entry 7 first gives 8 slots, and slots 0 to 6 hold the
    // default icon 0.
    if (m_iconOfEntry.size() <= static_cast<size_t>(entryIndex)) m_iconOfEntry.resize(entryIndex + 1, 0);
    m_iconOfEntry[static_cast<size_t>(entryIndex)] = static_cast<uint8_t>(IconOf(record));
}

// Returns the m_icons index for the record's kind. For example, the fourth kind text gives icon 3,
// but 0 is returned if icon 3 failed to load. An unknown kind also gives 0.
int CMyOsListCtrl::IconOf(const COnlinefileinfo& record) const {
    for (int i = 0; i < 5; ++i) {
        if (_wcsicmp(record.iconKind.c_str(), GetText(kIconKinds[i])) != 0) continue;
        return m_icons[kIconForKind[i]] ? kIconForKind[i] : 0;
    }
    return 0;
}

void CMyOsListCtrl::ShowCategory(uint8_t bit) {
    // Filtering renumbers the display rows, so the selection is reset.
    m_selectedRow = -1;
    m_model.ShowCategory(bit);
    // Called before the Exists check because UpdateScrollBar does its own check.
    UpdateScrollBar();
    if (!Exists()) return;
    InvalidateRect(Handle(), nullptr, TRUE);
    // The paint runs synchronously before the buttons move, so buttons never sit over rows that
    // are still stale.
    UpdateWindow(Handle());
    PlaceRowButtons();
}

void CMyOsListCtrl::UpdateScrollBar() {
    if (!Exists()) return;
    // SIF_DISABLENOSCROLL keeps the bar visible but disabled when all rows fit.
    SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
    info.nMin = 0;
    // A scroll range is inclusive, so the maximum is total height minus 1. With nPage equal to the
    // view height, the thumb then reaches at most total minus view; for example, 800 and 320 give
    // 480. An empty list yields a range of 0 to 0.
    info.nMax = m_model.TotalHeight() > 0 ? m_model.TotalHeight() - 1 : 0;
    info.nPage = static_cast<UINT>(m_model.ViewHeight());
    info.nPos = m_model.Position();
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

// Hands the pool's buttons to the rows in view, top to bottom, and hides whatever is left over. If
// there are more rows than buttons, the lower rows get none.
void CMyOsListCtrl::PlaceRowButtons() {
    size_t first = 0, last = 0;
    m_model.RowsInView(first, last);
    size_t used = 0;
    const int height = m_model.ViewHeight();
    for (size_t display = first; display < last && used < m_buttons.size(); ++display) {
        int top = m_model.RowTop(display);
        // Skips rows lying wholly above the view (their bottom is at or above 0) or starting below
        // it.
        if (top + core::OsListModel::kRowHeight <= 0 || top >= height) continue;
        CMyButtonEx& button = *m_buttons[used++];
        // The button carries the entry index, not the display position, so its click identifies
        // the record however the list is filtered.
        button.SetEntryIndex(m_model.VisibleRow(display).entryIndex);
        // Sets the button at a fixed offset inside its row; for a row whose top is 0, the button
        // spans y 25 to 58.
        SetWindowPos(button.Handle(), nullptr, kButtonLeft, top + kButtonTop, 100, 33,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        button.Invalidate(false);
    }
    for (; used < m_buttons.size(); ++used) m_buttons[used]->Show(false);
}

void CMyOsListCtrl::ScrollAndRedraw(int position) {
    const int before = m_model.Position();
    // ScrollTo returns the position the model actually took, so a request beyond either end
    // changes nothing.
    if (m_model.ScrollTo(position) == before) return;  // at a limit already: nothing moves
    SetScrollPos(Handle(), SB_VERT, m_model.Position(), TRUE);
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
    PlaceRowButtons();
}

void CMyOsListCtrl::OnVScroll(int code) {
    const int position = m_model.Position();
    switch (code) {
    case SB_LINEDOWN:
    // Page and line requests both move by kLineStep rather than by a view height.
    case SB_PAGEDOWN: ScrollAndRedraw(position + kLineStep); break;
    case SB_LINEUP:
    case SB_PAGEUP: ScrollAndRedraw(position - kLineStep); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // Reads the 32-bit tracking position, since the position carried in WM_VSCROLL is only 16
        // bits.
        SCROLLINFO info = {sizeof(info), SIF_TRACKPOS};
        GetScrollInfo(Handle(), SB_VERT, &info);
        ScrollAndRedraw(info.nTrackPos);
        break;
    }
    default: break;
    }
}

void CMyOsListCtrl::OnMouseWheel(int delta) {
    // When the model reports a zero Limit, wheel input is ignored.
    if (m_model.Limit() == 0) return;
    // A negative delta (wheel turned toward the user) scrolls down.
    ScrollAndRedraw(m_model.Position() + (delta < 0 ? kWheelStep : -kWheelStep));
}

void CMyOsListCtrl::Notify(int code, int displayId) {
    // Lives on the stack, which is enough because SendMessageW returns only after the parent has
    // handled it.
    OsListNotification note = {};
    note.header.hwndFrom = Handle();
    note.header.idFrom = kControlId;
    note.header.code = static_cast<UINT>(code);
    note.displayId = displayId;
    note.text = GetText(lit::kListNotifyText);
    // A record is attached only for a real row whose entry index lies inside the vector; callers
    // that pass -1 send the text alone.
    if (displayId >= 0 && m_entries) {
        int entry = m_model.VisibleRow(static_cast<size_t>(displayId)).entryIndex;
        if (static_cast<size_t>(entry) < m_entries->size()) note.record = &(*m_entries)[static_cast<size_t>(entry)];
    }
    SendMessageW(GetParent(Handle()), WM_NOTIFY, kControlId, reinterpret_cast<LPARAM>(&note));
}

void CMyOsListCtrl::OnLeftButtonDown(LPARAM lp) {
    // Takes keyboard focus so that the arrow keys requested through WM_GETDLGCODE come here.
    SetFocus(Handle());
    Notify(OsListNotification::kPressStarted, -1);
    // The y coordinate goes through short so that a negative coordinate stays negative.
    m_selectedRow = m_model.RowAt(static_cast<short>(HIWORD(lp)));
    // kPressStarted goes out before the selection changes; kPressed then carries the new display
    // row.
    Notify(OsListNotification::kPressed, m_selectedRow);
}

LRESULT CMyOsListCtrl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT reflected = 0;
    switch (msg) {
    case WM_COMMAND:
    case WM_DRAWITEM:
        // Command and draw messages from the row buttons go to fw::ReflectToChild; when it reports
        // them handled, its result is returned unchanged.
        if (fw::ReflectToChild(Handle(), msg, wp, lp, reflected)) return reflected;
        break;
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area itself, so skipping the erase avoids painting twice.
    case WM_ERASEBKGND: return 1;
    case WM_VSCROLL: OnVScroll(LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(static_cast<short>(HIWORD(wp))); return 0;
    case WM_SIZE:
        // HIWORD is the new client height. Buttons and scroll bar depend on it, so it is stored
        // first.
        m_model.SetViewHeight(HIWORD(lp));
        EnsureButtons();
        UpdateScrollBar();
        Invalidate(false);
        PlaceRowButtons();
        break;
    case WM_LBUTTONDOWN: OnLeftButtonDown(lp); break;
    case WM_RBUTTONDOWN: Notify(OsListNotification::kRightPressed, -1); break;
    case WM_LBUTTONDBLCLK: Notify(OsListNotification::kDoubleClicked, -1); break;
    case WM_SETFOCUS: m_hasFocus = true; break;
    case WM_KILLFOCUS: m_hasFocus = false; break;
    // Returning TRUE stops the default cursor handling from replacing the arrow.
    case WM_SETCURSOR: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    }
    // Messages that break out of the switch, such as clicks and focus changes, still reach the
    // base window procedure.
    return Window::HandleMessage(msg, wp, lp);
}

void CMyOsListCtrl::Paint() {
    fw::PaintScope paint(Handle());
    CMyMemDC dc(paint.Dc());
    RECT client = ClientRect();
    fw::Brush grey(CreateSolidBrush(kListGrey));
    // Fills the whole client area, including the space below the last row, because WM_ERASEBKGND
    // is skipped.
    FillRect(dc, &client, grey.Get());
    HGDIOBJ oldFont = SelectObject(dc, m_fonts[0].Get());
    SetBkMode(dc, TRANSPARENT);
    size_t first = 0, last = 0;
    m_model.RowsInView(first, last);
    for (size_t display = first; display < last && m_entries; ++display) {
        int entry = m_model.VisibleRow(display).entryIndex;
        // Skips a row whose entry index lies past the current vector rather than reading outside
        // it.
        if (static_cast<size_t>(entry) >= m_entries->size()) continue;
        int top = m_model.RowTop(display);
        RECT row = {client.left, top, client.right, top + core::OsListModel::kRowHeight};
        DrawRow(dc, (*m_entries)[static_cast<size_t>(entry)], entry, row);
    }
    // Restores the font the device context had before it goes back to the paint scope.
    SelectObject(dc, oldFont);
}

// Lays out one row: the icon in the left 10 to 98 pixels, then from x 120 the title, a description
// box and a details line at y+58 with three columns 200 pixels apart, and a separator line.
void CMyOsListCtrl::DrawRow(HDC dc, const COnlinefileinfo& record, int entryIndex, const RECT& row) {
    SelectObject(dc, m_fonts[1].Get());
    SetTextColor(dc, kTitleColour);
    TextAt(dc, row.left + 120, row.top + 5, record.displayName);
    SelectObject(dc, m_fonts[2].Get());
    SetTextColor(dc, kTextColour);
    // The description gets 550 by 30 pixels; it wraps, and text that does not fit ends in an
    // ellipsis.
    RECT description = {row.left + 120, row.top + 28, row.left + 670, row.top + 58};
    DrawTextW(dc, record.description.c_str(), static_cast<int>(record.description.size()), &description,
              DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, m_fonts[3].Get());
    TextAt(dc, row.left + 120, row.top + 58, record.bootImageId);
    TextAt(dc, row.left + 320, row.top + 58, record.detailText);
    TextAt(dc, row.left + 520, row.top + 58, GetText(lit::kListLabelPrefix) + record.label);
    fw::Pen pen(CreatePen(PS_SOLID, 1, kSeparatorColour));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    // RECT bottoms are exclusive, so bottom-1 is the row's last pixel line.
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);
    SelectObject(dc, oldPen);
    // An entry never passed to AddItem has no slot and gets icon 0.
    size_t icon = static_cast<size_t>(entryIndex) < m_iconOfEntry.size() ? m_iconOfEntry[entryIndex] : 0;
    // Falls back to the default image; if that is missing too, no icon is drawn.
    Gdiplus::Image* picture = m_icons[icon] ? m_icons[icon].get() : m_icons[0].get();
    if (picture) {
        Gdiplus::Graphics graphics(dc);
        // The image is scaled to 88 by 60 whatever its size.
        graphics.DrawImage(picture, row.left + 10, row.top + 10, 88, 60);
    }
}
