/*
 * Each setter replaces the owned font handle and then sends WM_SETFONT with the redraw flag;
 * nothing is sent without a window or when font creation failed.
 */
#include "controls/control_font.h"

void ControlFont::Copy(HFONT font, HWND window, bool redraw) {
    // A null font is ignored and the current font stays.
    if (!font) return;
    FromRecord(fw::FontRecordOf(font), window, redraw);
}

void ControlFont::FromRecord(const LOGFONTW& record, HWND window, bool redraw) {
    font_.Reset(CreateFontIndirectW(&record));
    Apply(window, redraw);
}

void ControlFont::FromPoints(int points, const std::wstring& face, HWND window, bool redraw) {
    font_.Reset(fw::CreatePointFont(points * 10, face));
    Apply(window, redraw);
}

void ControlFont::Apply(HWND window, bool redraw) const {
    if (window && font_) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), redraw ? TRUE : FALSE);
}
