// CHyperLink: a clickable text that opens an address in the browser. It
// changes colour under the mouse and shows the hand cursor. An inert link
// shows its inert colour and the arrow cursor and ignores clicks.
#pragma once
#include <string>

#include "controls/control_font.h"
#include "controls/tool_tip.h"
#include "framework/window.h"

class CHyperLink : public CFontedControl {
public:
    static constexpr UINT_PTR kHoverTimer = 1;

    CHyperLink();
    bool Create(const std::wstring& text, DWORD style, const RECT& rect, HWND parent, int id);
    void SetLink(const std::wstring& tooltip, const std::wstring& address, int flag);
    void SetColours(COLORREF normal, COLORREF hover, COLORREF inert);
    void SetBackgroundColour(COLORREF colour);
    void SetInert(bool inert);

    bool IsInert() const { return m_inert; }
    bool IsHovering() const { return m_hover; }
    const std::wstring& Address() const { return m_address; }
    const std::wstring& ToolTipText() const { return m_tooltipText; }
    int Flag() const { return m_flag; }
    COLORREF CurrentColour() const;

    bool HandleReflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnAttached() override;

private:
    void OnClick();
    void OnHoverTimer();

    std::wstring m_address;
    std::wstring m_tooltipText;
    int m_flag = 0;
    COLORREF m_normal = 0xCC6600;
    COLORREF m_hoverColour = 0x0000FF;
    COLORREF m_inertColour = 0x999999;
    bool m_hover = false;
    bool m_inert = false;
    COLORREF m_back = 0xFFFFFF;
    bool m_useBack = false;
    fw::Brush m_backBrush;
    HCURSOR m_hand;
    ToolTip m_tooltip;
};
