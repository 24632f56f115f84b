/*
 * A child page of the main dialog, created modeless inside its parent. It paints itself in one
 * solid colour and keeps Escape and Enter from reaching the dialog's own handling.
 */
#include "shell/page.h"

#include "framework/mem_dc.h"

CPage::CPage(int templateId, COLORREF background, SIZE dialogUnits)
    : fw::Dialog(templateId, WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, dialogUnits),
      m_background(background) {}

bool CPage::CreatePage(HWND parent) { return CreateModeless(parent); }

bool CPage::PreTranslateMessage(MSG& msg) {
    // Returning true consumes the keystroke before the base dialog sees it.
    if (fw::IsEscapeOrEnterKeyDown(msg)) return true;
    return Dialog::PreTranslateMessage(msg);
}

LRESULT CPage::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT:
        fw::PaintSolidBackground(Handle(), m_background);
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased leaves all painting to WM_PAINT.
        return 1;
    default:
        return Dialog::HandleMessage(msg, wp, lp);
    }
}
