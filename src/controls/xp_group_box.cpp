/*
 * Paints a group box itself with rounded corners, either as an outline with the caption set into
 * its top edge or as a filled caption band over a filled body. Colours, style, alignment and a
 * LOGFONT record are held in fields; every setter stores its value and calls Redraw, and the font
 * setters first rebuild the font from the record. On each WM_PAINT, Paint measures DrawnCaption in
 * that font and lays out the caption from it.
 */
#include "controls/xp_group_box.h"

#include <cwchar>
#include <vector>

#include "framework/mem_dc.h"
#include "base/text_store.h"

CXPGroupBox::CXPGroupBox()
    : m_border(GetSysColor(COLOR_BTNSHADOW)),
      m_captionBack(GetSysColor(COLOR_BTNFACE)),
      m_clientBack(GetSysColor(COLOR_BTNFACE)),
      m_captionText(GetSysColor(COLOR_WINDOWTEXT)) {}

bool CXPGroupBox::Create(const std::wstring& caption, const RECT& rect, HWND parent, int id) {
    return CreateControl(L"Button", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, rect, parent, id);
}

void CXPGroupBox::OnAttached() {
    // Start from the font the control has now.
    HFONT current = reinterpret_cast<HFONT>(Send(WM_GETFONT));
    // The record starts from the control's font, or from the stock GUI font when none is set, so
    // each later font setter changes one field of it.
    m_record = current ? fw::FontRecordOf(current) : fw::FontRecordOf(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    RebuildFont();
}

std::wstring CXPGroupBox::DrawnCaption() const {
    // A caption set with SetText wins; otherwise the window text is wrapped in the stored format
    // and suffix, and empty text stays empty.
    if (!m_caption.empty()) return m_caption;
    std::wstring text = Text();
    if (text.empty()) return text;
    // The buffer allows 32 characters beyond the text for the format; swprintf writes no more than
    // its size.
    std::vector<wchar_t> padded(text.size() + 32);
    swprintf(padded.data(), padded.size(), GetText(lit::kGroupCaptionFormat), text.c_str());
    return std::wstring(padded.data()) + GetText(lit::kGroupCaptionSuffix);
}

void CXPGroupBox::RebuildFont() { m_font.Reset(CreateFontIndirectW(&m_record)); }

void CXPGroupBox::Redraw() {
    HWND self = Handle();
    // Nothing happens before the window exists.
    if (!self) return;
    HWND parent = GetParent(self);
    // The parent's area under the box is invalidated with erasing because the box skips
    // WM_ERASEBKGND; the window rectangle is mapped from screen to parent coordinates for that.
    if (parent) {
        RECT rect;
        GetWindowRect(self, &rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
        InvalidateRect(parent, &rect, TRUE);
    }
    // The box itself repaints at once instead of waiting for the next paint cycle.
    RedrawWindow(self, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CXPGroupBox::SetBorderColour(COLORREF colour) { m_border = colour; Redraw(); }
void CXPGroupBox::SetCaptionTextColour(COLORREF colour) { m_captionText = colour; Redraw(); }
void CXPGroupBox::SetBackgroundColours(COLORREF caption, COLORREF client) {
    m_captionBack = caption;
    m_clientBack = client;
    Redraw();
}
void CXPGroupBox::SetBackgroundColour(COLORREF colour) { SetBackgroundColours(colour, colour); }
void CXPGroupBox::SetStyle(int style) { m_style = style; Redraw(); }
void CXPGroupBox::SetText(const std::wstring& caption) { m_caption = caption; Redraw(); }
void CXPGroupBox::SetAlignment(int alignment) { m_alignment = alignment; Redraw(); }

void CXPGroupBox::SetFontBold(bool bold) {
    m_record.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
    Redraw();
}

void CXPGroupBox::SetFontName(const std::wstring& face, BYTE charset) {
    // At most LF_FACESIZE - 1 characters are copied and the last slot is zeroed, so a long face
    // name is cut and still terminated.
    wcsncpy(m_record.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    m_record.lfFaceName[LF_FACESIZE - 1] = 0;
    m_record.lfCharSet = charset;
    RebuildFont();
    Redraw();
}

void CXPGroupBox::SetFontUnderline(bool underline) {
    m_record.lfUnderline = underline ? TRUE : FALSE;
    RebuildFont();
    Redraw();
}

void CXPGroupBox::SetFontItalic(bool italic) {
    m_record.lfItalic = italic ? TRUE : FALSE;
    RebuildFont();
    Redraw();
}

void CXPGroupBox::SetFontSize(int points) {
    HDC dc = GetDC(nullptr);
    // Points become a logical height at the screen's vertical DPI, and the minus sign asks for
    // character height: at 96 DPI, 9 points gives -MulDiv(9, 96, 72) = -12.
    m_record.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    RebuildFont();
    Redraw();
}

void CXPGroupBox::SetFont(const LOGFONTW& record) {
    m_record = record;
    RebuildFont();
    Redraw();
}

// The caption is text-sized at the top of the box: inset from the left, inset from the right, or
// centred with no inset. For a box 200 wide and text 50 wide, centring puts it 75 from the left
// edge.
RECT CXPGroupBox::CaptionRect(const RECT& box, SIZE text, int inset) const {
    RECT caption = {box.left + inset, box.top, box.left + inset + text.cx, box.top + text.cy};
    int width = box.right - box.left;
    if (m_alignment == kCentre) {
        caption.left = box.left + (width - text.cx) / 2;
    } else if (m_alignment == kRight) {
        caption.left = box.right - inset - text.cx;
    }
    caption.right = caption.left + text.cx;
    return caption;
}

void CXPGroupBox::Paint(HDC dc) {
    RECT box = ClientRect();
    // Shrunk by a pixel so the 1-pixel pen stays inside the client area.
    InflateRect(&box, -1, -1);
    std::wstring caption = DrawnCaption();
    HGDIOBJ oldFont = SelectObject(dc, m_font.Get());
    SIZE text = {0, 0};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    // An empty caption takes no height, so the outline starts at the very top.
    if (caption.empty()) text.cy = 0;
    fw::Pen pen(CreatePen(PS_SOLID, 1, m_border));
    HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    RECT captionRect;
    if (m_style == kWindow) {
        fw::Brush captionBrush(CreateSolidBrush(m_captionBack));
        fw::Brush clientBrush(CreateSolidBrush(m_clientBack));
        HGDIOBJ oldBrush = SelectObject(dc, captionBrush.Get());
        // The whole box is filled with the caption colour first; the client fill then covers all
        // of it except a top band of caption height plus 4.
        RoundRect(dc, box.left, box.top, box.right, box.bottom, 10, 10);
        RECT client = {box.left + 1, box.top + text.cy + 4, box.right - 1, box.bottom - 1};
        FillRect(dc, &client, clientBrush.Get());
        // The square client fill covers the rounded corners; draw them again.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, box.left, box.top, box.right, box.bottom, 10, 10);
        SelectObject(dc, oldBrush);
        captionRect = CaptionRect(box, text, 2);
        // In window style the caption sits 2 pixels in from the side and 2 down inside the band.
        OffsetRect(&captionRect, 0, 2);
    } else {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // The outline starts half a caption height down, so its top edge runs through the middle
        // of the text.
        RoundRect(dc, box.left, box.top + text.cy / 2, box.right, box.bottom, 10, 10);
        SelectObject(dc, oldBrush);
        captionRect = CaptionRect(box, text, 10);
        // Filling the caption rectangle blanks out the line behind the text; with no caption the
        // line stays whole.
        if (!caption.empty()) {
            fw::Brush back(CreateSolidBrush(m_captionBack));
            FillRect(dc, &captionRect, back.Get());
        }
    }
    // Pen and font are selected back out, so the DC leaves as it came in.
    SelectObject(dc, oldPen);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, m_captionText);
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    DrawTextW(dc, caption.c_str(), -1, &captionRect, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    SelectObject(dc, oldFont);
}

LRESULT CXPGroupBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        fw::PaintScope paint(Handle());
        Paint(paint.Dc());
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        // The text is stored first so that DrawnCaption sees the new value when Redraw repaints.
        LRESULT result = DefaultHandling(msg, wp, lp);
        Redraw();
        return result;
    }
    default:
        return DefaultHandling(msg, wp, lp);
    }
}
