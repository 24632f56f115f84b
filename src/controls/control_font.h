// The font a text control owns, set in one of three ways: a copy of an
// existing font, a font record, or a size in points and a face.
#pragma once
#include <string>

#include "framework/gdi_handle.h"
#include "framework/window.h"

class ControlFont {
public:
    // Each setter hands the new font to the window (null: keep it only).
    void Copy(HFONT font, HWND window, bool redraw);
    void FromRecord(const LOGFONTW& record, HWND window, bool redraw);
    void FromPoints(int points, const std::wstring& face, HWND window, bool redraw);
    HFONT Get() const { return font_.Get(); }

private:
    void Apply(HWND window, bool redraw) const;

    fw::Font font_;
};

// Base of the text controls that keep their own font: the three ways of
// setting it, each with a redraw flag.
class CFontedControl : public fw::Window {
public:
    void SetFont(HFONT font, bool redraw = true) { m_font.Copy(font, Handle(), redraw); }
    void SetFont(const LOGFONTW& record, bool redraw = true) { m_font.FromRecord(record, Handle(), redraw); }
    void SetFont(int points, const std::wstring& face, bool redraw = true) {
        m_font.FromPoints(points, face, Handle(), redraw);
    }

protected:
    ControlFont m_font;
};
