// CMyMessageBox: the program's one message box. A borderless dialog with a
// coloured title band, a picture for the kind of message, the text and one
// or two flat buttons; it sizes itself to the text and can close itself
// after a count-down shown on its first button.
//
// ShowMessageBox builds one with the main window as owner and runs it
// modally on the calling thread, which may be a worker thread:
//
//   if (ShowMessageBox(L"确定要退出吗？", MB_YESNO | MB_ICONQUESTION, 0, 10) == IDYES) ...
//   ShowMessageBox(L"已完成", MB_ICONINFORMATION, 1, 3);   // closes after 3 s
#pragma once
#include <memory>
#include <string>

#include "controls/color_button.h"
#include "framework/dialog.h"
#include "framework/gdi_handle.h"
#include "framework/gdiplus_session.h"

// IDOK, IDYES (first button of a yes/no box, or the count-down ran out) or
// IDNO (second button or Escape).
int ShowMessageBox(const std::wstring& text, UINT style, int autoClose, int seconds);

// The box's eight colours, read when a box is made: title text, title band,
// message text, body, button text, button, hovered button text, hovered
// button. The application installs its own array at start-up (it stays the
// caller's); until then the program's defaults are used.
void SetMessageBoxColors(const COLORREF* colors);

class CMyMessageBox : public fw::Dialog {
public:
    static constexpr int kTemplateId = 148;
    static constexpr UINT_PTR kCountdownTimer = 2201;
    static constexpr int kFirstButtonId = 103;
    static constexpr int kSecondButtonId = 104;

    CMyMessageBox(const std::wstring& text, UINT style, int autoClose, int seconds);
    ~CMyMessageBox() override;

    int Result() const { return m_result; }
    int SecondsLeft() const { return m_secondsLeft; }
    const std::wstring& TitleWord() const { return m_title; }
    const std::wstring& Message() const { return m_message; }
    SIZE BoxSize() const { return {m_width, m_height}; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void ChooseKind();
    void Measure();
    void CreateButtons();
    void OnCountdown();
    void StopCountdown();
    void Paint(HDC dc);

    COLORREF m_titleBack;
    COLORREF m_titleText;
    COLORREF m_messageText;
    COLORREF m_bodyBack;
    fw::Brush m_bodyBrush;
    COLORREF m_buttonText;
    COLORREF m_buttonBack;
    COLORREF m_buttonHoverText;
    COLORREF m_buttonHoverBack;
    std::wstring m_face;
    std::wstring m_title;
    fw::Font m_titleFont;
    fw::Font m_textFont;
    std::wstring m_message;
    UINT m_style;
    int m_result = IDOK;
    CColorButton m_first;
    CColorButton m_second;
    int m_autoClose;
    UINT_PTR m_timer = 0;
    int m_secondsLeft;
    std::wstring m_buttonCaption;
    std::unique_ptr<Gdiplus::Image> m_picture;
    // Layout numbers.
    int m_minWidth = 350;
    int m_titleHeight = 40;
    int m_margin = 20;
    int m_gap = 20;
    int m_pictureWidth = 46;
    int m_pictureHeight = 45;
    int m_buttonRowGap = 25;
    int m_bottomMargin = 20;
    int m_buttonWidth = 100;
    int m_buttonHeight = 35;
    int m_width = 350;
    int m_height = 0;
    int m_textHeight = 45;
    int m_textWidth = 0;
};
