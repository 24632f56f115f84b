#include "framework/page.h"

#include "framework/mem_dc.h"
#include "base/text_store.h"

CPage::CPage(int templateId, COLORREF background, SIZE dialogUnits)
    : fw::Dialog(templateId, WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, dialogUnits),
      m_background(background) {}

bool CPage::CreatePage(HWND parent) {
    if (!CreateModeless(parent)) return false;
    // The page answers to its template number among the main window's
    // children, as its controls answer to theirs.
    SetWindowLongPtrW(Handle(), GWLP_ID, TemplateId());
    m_font.Reset(fw::CreatePointFont(90, GetText(lit::kUiFace)));
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
    return true;
}

bool CPage::PreTranslateMessage(MSG& msg) {
    if (fw::IsEscapeOrEnterKeyDown(msg)) return true;
    return Dialog::PreTranslateMessage(msg);
}

void CPage::PostRunMessage(WPARAM what, LPARAM code) const { PostMessageW(Handle(), kRunMessage, what, code); }

LRESULT CPage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kRunMessage:
        OnRunMessage(wp, lp);
        return 0;
    case WM_PAINT:
        fw::PaintSolidBackground(Handle(), m_background);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
        // Controls that do not paint their own background show the page's.
        if (!m_brush) m_brush.Reset(CreateSolidBrush(m_background));
        SetBkColor(reinterpret_cast<HDC>(wp), m_background);
        return reinterpret_cast<LRESULT>(m_brush.Get());
    default:
        return Dialog::HandleMessage(msg, wp, lp);
    }
}
