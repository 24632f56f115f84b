/*
 * Builds the stick list on a standard list box with owner-drawn lines of variable height.
 * FillStickList rescans and adds one line per device path, recording each line's protection text
 * id in m_protection in step, so that WM_MEASUREITEM, reflected to HandleReflected, can give
 * protected lines the taller height. DrawLine renders each line from the scanner's text, greyed
 * with the reason below it when protected. HandleMessage keeps the selection off protected lines:
 * it refuses LB_SETCURSEL for them and routes mouse and key input through KeepOffProtected, which
 * restores m_lastChoosable. An empty list paints a hint instead.
 */
#include "pages/usb/usb_stick_list.h"

#include "base/text_store.h"
#include "framework/gdi_handle.h"
#include "framework/gdiplus_session.h"
#include "online/download_texts.h"
#include "resources/skin_loader.h"
#include "usb/usb_lists.h"

namespace {

constexpr COLORREF kLineText = 0x676767;
constexpr COLORREF kSelectedFill = 0xF5F2EE;
constexpr int kReasonLineHeight = 18;

// Draws `text` in `box` a line at a time, broken where the next character
// would not fit (Chinese has no blanks to break at); the last line that
// fits takes the rest, cut with an ellipsis only when even that is too long.
void DrawBrokenLines(HDC dc, const std::wstring& text, RECT box) {
    // Stops when the text is used up or no whole 18-pixel line fits. In a protected line the box
    // runs from 24 to 66 below the line's top, so lines go at 24 and 42; the one at 42 is the
    // last, and no third line fits at 60.
    for (size_t at = 0; at < text.size() && box.top + kReasonLineHeight <= box.bottom; box.top += kReasonLineHeight) {
        // The last line takes all the remaining text and relies on DT_END_ELLIPSIS to cut it.
        const bool last = box.top + 2 * kReasonLineHeight > box.bottom;
        int fit = 0;
        SIZE size = {};
        GetTextExtentExPointW(dc, text.c_str() + at, static_cast<int>(text.size() - at), box.right - box.left, &fit,
                              nullptr, &size);
        // When not even one character fits, the rest is taken so that the loop still advances.
        const int count = last || fit <= 0 ? static_cast<int>(text.size() - at) : fit;
        RECT line = {box.left, box.top, box.right, box.top + kReasonLineHeight};
        DrawTextW(dc, text.c_str() + at, count, &line, DT_SINGLELINE | DT_TOP | DT_NOPREFIX | DT_END_ELLIPSIS);
        at += static_cast<size_t>(count);
    }
}

}  // namespace

CMyusbListbox::CMyusbListbox()
    : m_unchecked(LoadSkinImage(GetText(lit::kUsbSkinCheckOff))), m_checked(LoadSkinImage(GetText(lit::kUsbSkinCheckOn))) {}

CMyusbListbox::~CMyusbListbox() = default;

// Variable owner-draw makes the list box ask each line's height through WM_MEASUREITEM.
// LBS_HASSTRINGS keeps the path strings that LineString reads back.
bool CMyusbListbox::Create(const RECT& rect, HWND parent, int id) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE |
                        LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT;
    return CreateControl(L"LISTBOX", L"", style, rect, parent, id);
}

int CMyusbListbox::FillStickList(bool showFixedUsbDisks, const Protection& protection) {
    // The list and the protection vector are reset together so that they stay the same length; the
    // last choosable line is forgotten with the old lines.
    Send(LB_RESETCONTENT);
    m_protection.clear();
    m_lastChoosable = -1;
    if (!m_scanner) return 0;
    m_scanner->Refresh();
    for (const std::wstring& path : StickListPaths(*m_scanner, showFixedUsbDisks)) {
        // A path the scanner cannot resolve gives -1 and is listed without protection.
        const int number = m_scanner->FindDiskNumber(path);
        // The line's height is asked for while it is added: its protection
        // must be known first.
        m_protection.push_back(protection && number >= 0 ? protection(static_cast<DWORD>(number)) : nullptr);
        Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    Invalidate();  // the empty hint may be showing
    return Count();
}

int CMyusbListbox::Count() const { return static_cast<int>(Send(LB_GETCOUNT)); }

int CMyusbListbox::Selection() const { return static_cast<int>(Send(LB_GETCURSEL)); }

bool CMyusbListbox::Select(int line) const {
    // LB_SETCURSEL returns LB_ERR also when -1 clears the selection, so a negative line counts as
    // success once no line is selected.
    return Send(LB_SETCURSEL, static_cast<WPARAM>(line)) != LB_ERR || (line < 0 && Selection() < 0);
}

int CMyusbListbox::FirstChoosable() const {
    // Returns the first line without protection, or -1 when every line is protected or the list is
    // empty.
    for (int line = 0; line < Count(); ++line)
        if (!ProtectionOf(line)) return line;
    return -1;
}

const char* CMyusbListbox::ProtectionOf(int line) const {
    // Negative or out-of-range lines give null, the same as a line that may be chosen.
    return line >= 0 && static_cast<size_t>(line) < m_protection.size() ? m_protection[static_cast<size_t>(line)] : nullptr;
}

std::wstring CMyusbListbox::LineString(int line) const {
    // The length is read first to size the buffer; the extra character holds the terminator that
    // LB_GETTEXT writes. An invalid line gives an empty string.
    const LRESULT length = Send(LB_GETTEXTLEN, static_cast<WPARAM>(line));
    if (length == LB_ERR) return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    Send(LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

bool CMyusbListbox::HandleReflected(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
    if (msg == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // A protected line is 66 pixels high and any other is 30.
        measure->itemHeight = ProtectionOf(static_cast<int>(measure->itemID)) ? kProtectedLineHeight : kLineHeight;
        result = TRUE;
        return true;
    }
    if (msg == WM_DRAWITEM) {
        DrawLine(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        result = TRUE;
        return true;
    }
    return false;
}

// Only whole lines are drawn: the list repaints itself on every button
// release instead of answering select and focus changes.
void CMyusbListbox::DrawLine(const DRAWITEMSTRUCT& item) {
    // Skips the notice for an empty list (-1) and actions that only change selection or focus.
    if (item.itemID == static_cast<UINT>(-1) || !(item.itemAction & ODA_DRAWENTIRE)) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    const COLORREF oldText = SetTextColor(dc, kLineText);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    // Unselected lines are filled with the device context's current background colour.
    HBRUSH fill = CreateSolidBrush(selected ? kSelectedFill : GetBkColor(dc));
    FillRect(dc, &item.rcItem, fill);
    DeleteObject(fill);
    fw::Font font(fw::CreatePointFont(100, GetText(lit::kUiFace)));
    HGDIOBJ oldFont = SelectObject(dc, font.Get());
    RECT text = item.rcItem;
    // Text starts 55 pixels in, past the check mark drawn from 20 to 33.
    text.left += 55;
    text.bottom = text.top + kLineHeight;
    // The visible text is built from the scanner at each draw; without a scanner the line is
    // empty.
    const std::wstring line = m_scanner ? StickLineText(*m_scanner, LineString(static_cast<int>(item.itemID))) : L"";
    const char* protection = ProtectionOf(static_cast<int>(item.itemID));
    if (protection) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, line.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (protection) {
        // The reason goes on lines of its own: it is too long to share one.
        text = {text.left, text.top + kLineHeight - 6, item.rcItem.right - 8, item.rcItem.bottom};
        // The reason box starts 6 pixels above the stick line's bottom, at 24 below the line's
        // top, and stops 8 pixels short of the right edge.
        DrawBrokenLines(dc, FillPattern(lit::kUsbLineProtectedPattern, GetText(protection)), text);
    }
    // Font, mode and colour are restored before the mark is drawn, because the device context
    // belongs to the list box.
    SelectObject(dc, oldFont);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    Gdiplus::Image* mark = selected ? m_checked.get() : m_unchecked.get();
    // Protected lines get no check mark.
    if (mark && !protection) {
        const RECT box = {item.rcItem.left + 20, item.rcItem.top + 8, item.rcItem.left + 33, item.rcItem.top + 21};
        fw::DrawImageStretched(dc, mark, box);
    }
}

// An empty list shows a hint instead of the list box's own focus frame,
// which reads as an empty stick line.
void CMyusbListbox::PaintEmptyHint() {
    // Paints the whole client area itself and validates it, so the list box's own painting is
    // skipped.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    fw::Font font(fw::CreatePointFont(100, GetText(lit::kUiFace)));
    HGDIOBJ oldFont = SelectObject(dc, font.Get());
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, GetText(lit::kUsbListEmpty), -1, &client,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    EndPaint(Handle(), &paint);
}

LRESULT CMyusbListbox::KeepOffProtected(UINT msg, WPARAM wp, LPARAM lp) {
    const LRESULT result = DefaultHandling(msg, wp, lp);
    const int now = Selection();
    const bool protectedLine = ProtectionOf(now) != nullptr;
    if (protectedLine) DefaultHandling(LB_SETCURSEL, static_cast<WPARAM>(m_lastChoosable), 0);
    else m_lastChoosable = now;
    // Repaints after putting the selection back and on every release, since DrawLine ignores
    // select-only actions.
    if (protectedLine || msg == WM_LBUTTONUP) Invalidate();
    return result;
}

LRESULT CMyusbListbox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == LB_SETCURSEL) {
        // A protected target is refused before the list box sees it; otherwise the resulting
        // selection becomes the last choosable line.
        if (ProtectionOf(static_cast<int>(wp))) return LB_ERR;
        const LRESULT result = DefaultHandling(msg, wp, lp);
        m_lastChoosable = Selection();
        return result;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE || msg == WM_KEYDOWN || msg == WM_CHAR)
        return KeepOffProtected(msg, wp, lp);
    if (msg == WM_PAINT && Count() == 0) {
        PaintEmptyHint();
        return 0;
    }
    // On an empty list, focus changes trigger a repaint so that the hint covers the list box's
    // focus frame.
    if ((msg == WM_SETFOCUS || msg == WM_KILLFOCUS) && Count() == 0) {
        const LRESULT result = DefaultHandling(msg, wp, lp);
        Invalidate();
        return result;
    }
    return DefaultHandling(msg, wp, lp);
}
