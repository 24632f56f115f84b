// CxSkinButton: a button drawn entirely from skin pictures. The caption is
// part of the pictures. Created as a push button, an automatic check box
// or an automatic radio button, it keeps its own check state: a checked
// radio button unchecks the other skin buttons of its dialog group, also
// when the check is set by the program.
//
//   CxSkinButton nav;
//   nav.Create(L"在线重装", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, rect, parent, 10104);
//   nav.SetSkin(L"main/nav_reinstall_normal.png", L"main/nav_reinstall_down.png",
//               L"main/nav_reinstall_hover.png", L"main/nav_reinstall_disabled.png");
#pragma once
#include <memory>
#include <string>

#include "controls/tool_tip.h"
#include "framework/gdi_handle.h"
#include "framework/gdiplus_session.h"
#include "framework/window.h"

class CxSkinButton : public fw::OwnerDrawnWindow {
public:
    enum Kind { kPush = 0, kCheck = 2, kRadio = 4 };
    // Sent between the radio buttons of one group: uncheck yourself.
    static constexpr UINT kUncheckMessage = WM_USER + 256;

    CxSkinButton();
    ~CxSkinButton() override;

    bool Create(const std::wstring& caption, DWORD style, const RECT& rect, HWND parent, int id);
    // Normal and down pictures are always loaded; hover and disabled only
    // when named. Null or empty names load nothing.
    void SetSkin(const wchar_t* normal, const wchar_t* down, const wchar_t* hover, const wchar_t* disabled);
    // The four pictures of one skin set: the stored base name with the
    // _normal, _down, _hover and _disabled suffixes.
    void SetSkinSet(const char* baseName);
    void SetToolTipText(const std::wstring& text);

    bool IsChecked() const { return m_checked != 0; }
    int GetKind() const { return m_kind; }
    // The picture drawn last (normal, down, hover or disabled).
    Gdiplus::Image* CurrentImage() const { return m_imgCurrent; }
    Gdiplus::Image* NormalImage() const { return m_imgNormal.get(); }
    Gdiplus::Image* DownImage() const { return m_imgDown.get(); }
    Gdiplus::Image* HoverImage() const { return m_imgHover.get(); }
    Gdiplus::Image* DisabledImage() const { return m_imgDisabled.get(); }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnAttached() override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    Gdiplus::Image* ChooseImage(UINT state) const;
    void OnLeftButtonDown();
    void OnLeftButtonUp(LPARAM lp);
    void OnMouseMove(LPARAM lp);
    void ToggleByUser();
    void SetCheck(bool checked);
    void UncheckGroupSiblings();
    bool PointInside(LPARAM lp) const;
    bool IsPushedLook() const;

    unsigned char m_checked = 0;
    int m_kind = kPush;
    unsigned char m_hover = 0;
    unsigned char m_pressing = 0;
    ToolTip m_tooltip;
    std::unique_ptr<Gdiplus::Image> m_imgNormal;
    std::unique_ptr<Gdiplus::Image> m_imgDown;
    std::unique_ptr<Gdiplus::Image> m_imgDisabled;
    std::unique_ptr<Gdiplus::Image> m_imgHover;
    Gdiplus::Image* m_imgCurrent = nullptr;
    COLORREF m_textColour;
    fw::Font m_font;
    int m_isCheckKind = 0;
};
