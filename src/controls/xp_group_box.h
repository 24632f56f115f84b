// CXPGroupBox: a group box with rounded corners and a caption band, in
// frame style (a rounded outline with the caption on it) or window style
// (a filled caption band over a filled client part).
#pragma once
#include <string>

#include "framework/gdi_handle.h"
#include "framework/window.h"

class CXPGroupBox : public fw::Window {
public:
    enum Style { kFrame = 0, kWindow = 1 };
    enum Alignment { kLeft = 0, kCentre = 1, kRight = 2 };

    CXPGroupBox();
    bool Create(const std::wstring& caption, const RECT& rect, HWND parent, int id);

    virtual void SetBorderColour(COLORREF colour);
    virtual void SetCaptionTextColour(COLORREF colour);
    virtual void SetBackgroundColours(COLORREF caption, COLORREF client);
    virtual void SetBackgroundColour(COLORREF colour);
    virtual void SetStyle(int style);
    virtual void SetText(const std::wstring& caption);
    virtual void SetFontBold(bool bold);
    virtual void SetFontName(const std::wstring& face, BYTE charset);
    virtual void SetFontUnderline(bool underline);
    virtual void SetFontItalic(bool italic);
    virtual void SetFontSize(int points);
    virtual void SetFont(const LOGFONTW& record);
    virtual void SetAlignment(int alignment);

    COLORREF BorderColour() const { return m_border; }
    // The caption as drawn: the window text with its padding when no caption
    // was set.
    std::wstring DrawnCaption() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnAttached() override;

private:
    void Paint(HDC dc);
    void RebuildFont();
    void Redraw();
    RECT CaptionRect(const RECT& box, SIZE text, int inset) const;

    std::wstring m_caption;
    LOGFONTW m_record = {};
    fw::Font m_font;
    COLORREF m_border;
    COLORREF m_captionBack;
    COLORREF m_clientBack;
    COLORREF m_captionText;
    int m_style = kFrame;
    int m_alignment = kLeft;
};
