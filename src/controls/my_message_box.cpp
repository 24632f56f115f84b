/*
 * Builds and runs the program's message box. ShowMessageBox constructs a CMyMessageBox, which
 * copies its eight colours from the installed array and picks its title and picture from the icon
 * bits, then runs it modally and reads back the result. OnInitDialog sizes the box from the text
 * with Measure, centres it, creates the buttons at positions taken from that size, and starts a
 * one-second timer when auto-close is on. Paint draws everything but the buttons. The timer, a
 * click on the body and either button all end or stop the count-down, which owns m_timer and the
 * first button's caption.
 */
#include "controls/my_message_box.h"

#include <windowsx.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#include "framework/mem_dc.h"
#include "base/text_format.h"
#include "base/text_store.h"
#include "resources/skin_loader.h"

namespace {

// Used until SetMessageBoxColors installs an array; the entries follow the order listed in the
// header.
const COLORREF kDefaultBoxColors[8] = {0xFFFFFF, 0xEFA916, 0x000000, 0xFFFFFF,
                                       0xFFFFFF, 0xEFA916, 0xFFFFFF, 0xD77800};
// Only the pointer is stored, so an installed array has to outlive every box made after the call;
// each box copies the colours in its constructor, so a later change reaches only boxes made
// afterwards.
const COLORREF* g_boxColors = kDefaultBoxColors;

}  // namespace

// A null array puts the built-in defaults back.
void SetMessageBoxColors(const COLORREF* colors) { g_boxColors = colors ? colors : kDefaultBoxColors; }

int ShowMessageBox(const std::wstring& text, UINT style, int autoClose, int seconds) {
    CMyMessageBox box(text, style, autoClose, seconds);
    box.RunModal(fw::MainWindow());
    return box.Result();
}

CMyMessageBox::CMyMessageBox(const std::wstring& text, UINT style, int autoClose, int seconds)
    : fw::Dialog(kTemplateId, WS_POPUP | WS_CLIPCHILDREN, 0, {200, 100}),
      m_titleBack(g_boxColors[1]),
      m_titleText(g_boxColors[0]),
      m_messageText(g_boxColors[2]),
      m_bodyBack(g_boxColors[3]),
      m_buttonText(g_boxColors[4]),
      m_buttonBack(g_boxColors[5]),
      m_buttonHoverText(g_boxColors[6]),
      m_buttonHoverBack(g_boxColors[7]),
      m_face(GetText(lit::kUiFace)),
      m_message(text),
      m_style(style),
      m_autoClose(autoClose),
      m_secondsLeft(seconds) {
    m_titleFont.Reset(fw::CreatePointFont(100, m_face, true));
    m_textFont.Reset(fw::CreatePointFont(100, m_face));
    ChooseKind();
}

CMyMessageBox::~CMyMessageBox() = default;

void CMyMessageBox::ChooseKind() {
    const char* title = lit::kBoxTitleInformation;
    const char* picture = lit::kBoxPictureInformation;
    // Only the icon bits decide the kind; MB_ICONINFORMATION, no icon or any other value keep the
    // information title and picture. MB_ICONWARNING equals MB_ICONEXCLAMATION and MB_ICONERROR
    // equals MB_ICONSTOP and MB_ICONHAND, so those styles land in the same cases.
    switch (m_style & MB_ICONMASK) {
    case MB_ICONWARNING:
        title = lit::kBoxTitleWarning;
        picture = lit::kBoxPictureWarning;
        break;
    case MB_ICONERROR:
        title = lit::kBoxTitleError;
        picture = lit::kBoxPictureError;
        break;
    case MB_ICONQUESTION:
        title = lit::kBoxTitleQuestion;
        picture = lit::kBoxPictureQuestion;
        break;
    default:
        break;
    }
    m_title = GetText(title);
    // The box takes ownership of the loaded image.
    m_picture.reset(LoadSkinImage(GetText(picture)));
}

void CMyMessageBox::Measure() {
    std::vector<std::wstring> lines;
    SplitByDelimiters(m_message, GetText(lit::kBoxLineDelimiters), lines);
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, m_textFont.Get());
    int widest = 0;
    for (const auto& line : lines) {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    m_textWidth = widest;
    // Room is kept for a margin left of the picture, one between picture and text and one at the
    // right: a widest line of 400 gives max(350, 400 + 60 + 46) = 506, and anything up to 244
    // stays at the 350 minimum.
    m_width = std::max(m_minWidth, widest + 3 * m_margin + m_pictureWidth);
    // Measured as it is drawn (blank lines and wrapped lines count), and the
    // text starts a margin below the top of its area: without that margin the
    // last line of a long message would run under the buttons.
    RECT needed = {0, 0, m_width - 3 * m_margin - m_pictureWidth, 0};
    DrawTextW(dc, m_message.c_str(), -1, &needed, DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    // The text area is never shorter than the picture: a wrapped height of 80 gives 80 + 20 + 5 =
    // 105, while a one-line height of 16 gives 41, raised to 45.
    m_textHeight = std::max(m_pictureHeight, static_cast<int>(needed.bottom - needed.top) + m_margin + 5);
    // With the default layout numbers and a text height of 105 the box is 35 + 20 + 25 + 20 + 40 +
    // 105 = 245 high.
    m_height = m_buttonHeight + m_bottomMargin + m_buttonRowGap + m_gap + m_titleHeight + m_textHeight;
}

void CMyMessageBox::CreateButtons() {
    // The buttons sit m_bottomMargin above the bottom edge; in a 245-high box they span 190 to
    // 225.
    int top = m_height - m_bottomMargin - m_buttonHeight;
    int bottom = m_height - m_bottomMargin;
    int middle = m_width / 2;
    bool yesNo = (m_style & MB_TYPEMASK) == MB_YESNO;
    // A yes/no pair sits 10 either side of the centre, otherwise one button is centred: at width
    // 350 the pair spans 65..165 and 185..285, a single button 125..225.
    RECT first = yesNo ? RECT{middle - 10 - m_buttonWidth, top, middle - 10, bottom}
                       : RECT{middle - m_buttonWidth / 2, top, middle + m_buttonWidth / 2, bottom};
    // Kept so the count-down can restore the plain caption after appending its number.
    m_buttonCaption = GetText(yesNo ? lit::kBoxYes : lit::kBoxOk);
    DWORD base = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    m_first.Create(m_buttonCaption, base | (yesNo ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON), first, Handle(),
                   kFirstButtonId);
    // Lets the font and colour loop below treat one or two buttons alike.
    CColorButton* buttons[2] = {&m_first, nullptr};
    if (yesNo) {
        RECT second = {middle + 10, top, middle + 10 + m_buttonWidth, bottom};
        m_second.Create(GetText(lit::kBoxNo), base | BS_DEFPUSHBUTTON, second, Handle(), kSecondButtonId);
        buttons[1] = &m_second;
    }
    for (CColorButton* button : buttons) {
        if (!button) continue;
        button->SetFont(10, m_face, false, false);
        button->SetColours(m_buttonText, m_buttonBack, m_buttonHoverText, m_buttonHoverBack);
    }
    // The dialog's default id is the second button in a yes/no box and the first otherwise, while
    // focus starts on the first button.
    Send(DM_SETDEFID, yesNo ? kSecondButtonId : kFirstButtonId);
    SetFocus(m_first.Handle());
}

bool CMyMessageBox::OnInitDialog() {
    Measure();
    // Shown over its owner rather than where the empty template put it.
    CentreOnOwner(m_width, m_height);
    SetWindowTextW(Handle(), m_title.c_str());
    CreateButtons();
    // The count-down runs only when auto-close is asked for; StopCountdown checks m_timer, so zero
    // means no count-down is running.
    if (m_autoClose) m_timer = SetTimer(Handle(), kCountdownTimer, 1000, nullptr);
    return false;
}

void CMyMessageBox::StopCountdown() {
    // Returns at once when no count-down runs, so the second call made through OnCountdown and
    // then OnOK does nothing.
    if (!m_timer) return;
    KillTimer(Handle(), kCountdownTimer);
    m_timer = 0;
    m_first.SetText(m_buttonCaption);
}

void CMyMessageBox::OnCountdown() {
    // The test uses the value before the decrement: starting at 3, the ticks show 2 and 1 and the
    // third closes the box after about three seconds; a start of 0 or 1 closes it on the first
    // tick.
    int was = m_secondsLeft--;
    if (was <= 1) {
        StopCountdown();
        OnOK();
        return;
    }
    wchar_t count[32] = {};
    swprintf(count, 32, GetText(lit::kBoxCountdownFormat), m_secondsLeft);
    m_first.SetText(m_buttonCaption + count);
}

void CMyMessageBox::OnOK() {
    // The first button answers IDYES in a yes/no box and IDOK otherwise; a finished count-down
    // also ends here.
    m_result = (m_style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    StopCountdown();
    EndDialog(m_result);
}

void CMyMessageBox::OnCancel() {
    // The second button answers IDNO whatever the style.
    m_result = IDNO;
    StopCountdown();
    EndDialog(m_result);
}

void CMyMessageBox::Paint(HDC dc) {
    CMyMemDC mem(dc);
    RECT title = {0, 0, m_width, m_titleHeight};
    RECT body = {0, m_titleHeight, m_width, m_height};
    fw::Brush titleBrush(CreateSolidBrush(m_titleBack));
    fw::Brush bodyBrush(CreateSolidBrush(m_bodyBack));
    FillRect(mem, &title, titleBrush.Get());
    FillRect(mem, &body, bodyBrush.Get());
    // A hairline in the band colour keeps the white body apart from a white
    // window behind it.
    HGDIOBJ oldPen = SelectObject(mem, GetStockObject(DC_PEN));
    SetDCPenColor(mem, m_titleBack);
    HGDIOBJ oldBrush = SelectObject(mem, GetStockObject(NULL_BRUSH));
    // With the hollow brush selected only the one-pixel outline is drawn over the fills.
    Rectangle(mem, 0, 0, m_width, m_height);
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldPen);

    SetBkMode(mem, TRANSPARENT);
    wchar_t heading[128] = {};
    swprintf(heading, 128, GetText(lit::kBoxTitleFormat), m_title.c_str());
    HGDIOBJ oldFont = SelectObject(mem, m_titleFont.Get());
    SetTextColor(mem, m_titleText);
    RECT titleText = {m_margin, 0, m_width - m_margin, m_titleHeight};
    DrawTextW(mem, heading, -1, &titleText, DT_SINGLELINE | DT_VCENTER | DT_LEFT);

    // The message is drawn only when it differs from the default message text, so a box given
    // exactly that text shows just the title and picture.
    if (m_message != GetText(lit::kBoxDefaultMessage)) {
        SelectObject(mem, m_textFont.Get());
        SetTextColor(mem, m_messageText);
        int top = m_titleHeight + m_margin + m_gap;
        // The left edge is the picture width plus two margins and the right edge one margin in,
        // which is the same m_width - 3 * m_margin - m_pictureWidth width Measure wrapped to, so
        // lines break at the same words.
        RECT area = {m_pictureWidth + 2 * m_margin, top, m_width - m_margin, top + m_textHeight};
        RECT needed = area;
        DrawTextW(mem, m_message.c_str(), -1, &needed, DT_WORDBREAK | DT_CALCRECT);
        int used = std::min(needed.bottom - needed.top, static_cast<LONG>(area.bottom - area.top));
        RECT text = area;
        // Centres the text vertically: 40 pixels of text in a 105 area start 32 below its top;
        // text taller than the area is cut to the area's height and ends in an ellipsis.
        text.top += (area.bottom - area.top - used) / 2;
        text.bottom = text.top + used;
        DrawTextW(mem, m_message.c_str(), -1, &text, DT_WORDBREAK | DT_END_ELLIPSIS);
    }
    SelectObject(mem, oldFont);
    // The picture sits one margin in from the left and 10 below the margin under the title band,
    // stretched to 46 by 45.
    RECT picture = {m_margin, m_titleHeight + m_margin + 10, m_margin + m_pictureWidth,
                    m_titleHeight + m_margin + 10 + m_pictureHeight};
    fw::DrawImageStretched(mem, m_picture.get(), picture);
}

LRESULT CMyMessageBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        fw::PaintScope paint(Handle());
        Paint(paint.Dc());
        return 0;
    }
    case WM_ERASEBKGND:
        // Non-zero tells Windows the background is handled; the two fills in Paint cover the whole
        // client area.
        return 1;
    case WM_CTLCOLORBTN:
        // Around the buttons the body shows.
        if (!m_bodyBrush) m_bodyBrush.Reset(CreateSolidBrush(m_bodyBack));
        // The brush is made on the first request and kept in m_bodyBrush for every later one.
        return reinterpret_cast<LRESULT>(m_bodyBrush.Get());
    case WM_TIMER:
        if (wp == kCountdownTimer) {
            OnCountdown();
            return 0;
        }
        break;
    // Any click on the body stops the count-down before the box can be dragged.
    case WM_LBUTTONDOWN:
        StopCountdown();
        // A real press drags the box like a caption.
        if (GetAsyncKeyState(VK_LBUTTON) < 0) SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return 0;
    case WM_COMMAND:
        // The ids are the ones CreateButtons gave; every other command goes to the base dialog.
        if (LOWORD(wp) == kFirstButtonId) {
            OnOK();
            return 0;
        }
        if (LOWORD(wp) == kSecondButtonId) {
            OnCancel();
            return 0;
        }
        break;
    default:
        break;
    }
    return Dialog::HandleMessage(msg, wp, lp);
}
