/*
 * Builds a popup menu of owner-drawn items; each item is an object whose pointer is passed as the
 * menu item's data, and the menu owns it for its lifetime. Measure and draw requests recover the
 * object from that data and check its marker. They then size or paint it with the menu's colours
 * and font: text items get an icon or tick column, separators an etched line, and side bars only a
 * width. Track marks the menu as the active handler for the duration of TrackPopupMenu.
 */
#include "controls/menu_xp.h"

#include <algorithm>

CMenuXPText::CMenuXPText(UINT id, const std::wstring& text, HICON icon) {
    m_id = id;
    m_text = text;
    m_icon = icon;
    // The icon column width is the small-icon width when there is an icon and 20 without one.
    m_size = icon ? GetSystemMetrics(SM_CXSMICON) : 20;
}

CMenuXPSeparator::CMenuXPSeparator() { m_separator = true; }

CMenuXP::CMenuXP()
    : m_menu(CreatePopupMenu()),
      m_background(GetSysColor(COLOR_MENU)),
      m_selectedBackground(GetSysColor(COLOR_HIGHLIGHT)),
      m_text(GetSysColor(COLOR_MENUTEXT)),
      m_selectedText(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_disabledText(GetSysColor(COLOR_GRAYTEXT)) {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    // If the system metrics cannot be read, m_font stays empty.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        m_font.Reset(CreateFontIndirectW(&metrics.lfMenuFont));
}

CMenuXP::~CMenuXP() {
    if (m_menu) DestroyMenu(m_menu);
}

bool CMenuXP::Append(std::unique_ptr<CMenuXPItem> item, UINT flags) {
    if (!m_menu) return false;
    // A requested break applies only to the next appended item and is cleared here.
    if (m_breakNext) flags |= MF_MENUBREAK;
    if (m_barBreakNext) flags |= MF_MENUBARBREAK;
    m_breakNext = m_barBreakNext = false;
    // Separators get command id 0.
    UINT id = item->m_separator ? 0 : item->m_id;
    // The item's pointer is the item data. It moves into m_items only after AppendMenuW succeeds,
    // so a failed item is freed when this returns.
    if (!AppendMenuW(m_menu, flags | MF_OWNERDRAW, id, reinterpret_cast<LPCWSTR>(item.get()))) return false;
    m_items.push_back(std::move(item));
    return true;
}

bool CMenuXP::AppendText(UINT id, const std::wstring& text, HICON icon) {
    return Append(std::make_unique<CMenuXPText>(id, text, icon), MF_STRING);
}

bool CMenuXP::AppendSeparator() { return Append(std::make_unique<CMenuXPSeparator>(), MF_SEPARATOR); }

UINT CMenuXP::Track(UINT flags, int x, int y, HWND owner) {
    if (!m_menu) return 0;
    fw::SetActiveMenuHandler(this);
    // Without TPM_RETURNCMD the result is just nonzero on success; with it, the result is the
    // chosen command id or 0.
    UINT result = static_cast<UINT>(TrackPopupMenu(m_menu, flags, x, y, 0, owner, nullptr));
    fw::SetActiveMenuHandler(nullptr);
    return result;
}

CMenuXPItem* CMenuXP::ItemOf(ULONG_PTR data) {
    auto* item = reinterpret_cast<CMenuXPItem*>(data);
    // The marker check rejects item data that is null or not one of these items, so owner-draw
    // requests from other menus are left alone.
    return item && item->m_marker == CMenuXPItem::kMarker ? item : nullptr;
}

HFONT CMenuXP::BoldFont() {
    // Made once on first use: a bold copy of the menu font, or of the default GUI font when no
    // menu font was made.
    if (!m_boldFont) {
        LOGFONTW record = fw::FontRecordOf(m_font ? m_font.Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        record.lfWeight = FW_BOLD;
        m_boldFont.Reset(CreateFontIndirectW(&record));
    }
    return m_boldFont.Get();
}

bool CMenuXP::MeasureItem(MEASUREITEMSTRUCT& measure) {
    CMenuXPItem* item = ItemOf(measure.itemData);
    if (!item) return false;
    if (item->m_sideBar) {
        measure.itemWidth = item->m_size;
        measure.itemHeight = 0;
    } else if (item->m_separator) {
        measure.itemWidth = 0;
        measure.itemHeight = GetSystemMetrics(SM_CYMENUCHECK) / 2;
    } else {
        HDC dc = GetDC(nullptr);
        // Measured in bold so that a default item, which is drawn bold, still fits.
        HGDIOBJ old = SelectObject(dc, BoldFont());
        RECT text = {0, 0, 0, 0};
        DrawTextW(dc, item->m_text.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        int height = std::max(item->m_size + 4, static_cast<int>(text.bottom - text.top));
        measure.itemHeight = height;
        // Example: icon size 16 and text of 60 x 15 give height 20 and width 2*16 + 60 + 12 = 104,
        // before the check-mark adjustment. An icon-only item is square.
        measure.itemWidth = item->m_iconOnly ? height : 2 * item->m_size + (text.right - text.left) + 12;
    }
    // The menu adds room for its own check mark; the item draws its own.
    measure.itemWidth += 1 - GetSystemMetrics(SM_CXMENUCHECK);
    return true;
}

void CMenuXP::DrawSeparator(const DRAWITEMSTRUCT& item) const {
    RECT rect = item.rcItem;
    fw::Brush back(CreateSolidBrush(m_background));
    FillRect(item.hDC, &rect, back.Get());
    rect.top += (rect.bottom - rect.top) / 2;
    DrawEdge(item.hDC, &rect, EDGE_ETCHED, BF_TOP);
}

void CMenuXP::DrawTextItem(const DRAWITEMSTRUCT& item, const CMenuXPItem& data) {
    HDC dc = item.hDC;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    bool disabled = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    RECT rect = item.rcItem;
    fw::Brush back(CreateSolidBrush(selected ? m_selectedBackground : m_background));
    FillRect(dc, &rect, back.Get());
    // Example: icon size 16 makes a 24-pixel column, and the text starts 4 pixels to the right of
    // it.
    int column = data.m_size + 8;
    int middle = (rect.top + rect.bottom) / 2;
    if (data.m_icon) {
        int size = GetSystemMetrics(SM_CXSMICON);
        DrawIconEx(dc, rect.left + (column - size) / 2, middle - size / 2, data.m_icon, size, size, 0, nullptr, DI_NORMAL);
    } else if (item.itemState & ODS_CHECKED) {
        // A tick of three one-pixel strokes in an 8 x 8 box.
        int x = rect.left + (column - 8) / 2;
        int y = middle - 4;
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int i = 0; i < 3; ++i) {
            MoveToEx(dc, x, y + 3 + i, nullptr);
            LineTo(dc, x + 2, y + 5 + i);
            // Each stroke sits one pixel lower than the last, giving a tick three pixels thick.
            LineTo(dc, x + 7, y + i);
        }
        SelectObject(dc, old);
    }
    if (data.m_iconOnly) return;
    HGDIOBJ oldFont = SelectObject(dc, (item.itemState & ODS_DEFAULT) ? BoldFont() : m_font.Get());
    SetBkMode(dc, TRANSPARENT);
    RECT text = {rect.left + column + 4, rect.top, rect.right - 4, rect.bottom};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // Disabled, unselected text is drawn twice for an embossed look: first offset by one pixel in
    // the highlight-text colour, then in the grey text colour.
    if (disabled && !selected) {
        RECT emboss = text;
        OffsetRect(&emboss, 1, 1);
        SetTextColor(dc, m_selectedText);
        DrawTextW(dc, data.m_text.c_str(), -1, &emboss, format);
    }
    SetTextColor(dc, selected ? m_selectedText : disabled ? m_disabledText : m_text);
    DrawTextW(dc, data.m_text.c_str(), -1, &text, format);
    SelectObject(dc, oldFont);
}

bool CMenuXP::DrawItem(const DRAWITEMSTRUCT& item) {
    CMenuXPItem* data = ItemOf(item.itemData);
    if (!data) return false;
    // Side-bar items are claimed but draw nothing.
    if (data->m_separator)
        DrawSeparator(item);
    else if (!data->m_sideBar)
        DrawTextItem(item, *data);
    return true;
}
