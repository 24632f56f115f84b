/*
 * Wraps a Win32 tooltip window with a single tool covering its owner's client area. Create makes
 * the window and leaves it inactive; SetText adds the tool or updates its text and activates it.
 * The owner passes its mouse messages through Relay so the tip can time when it appears.
 */
#include "controls/tool_tip.h"

#include <commctrl.h>

namespace {

// With no flags, uId 1 names the tool and rect, the owner's client area at this moment, is where
// it responds.
TOOLINFOW ToolOf(HWND owner, wchar_t* text) {
    TOOLINFOW tool = {};
    // The older structure size works with every common controls version.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = 0;
    tool.hwnd = owner;
    tool.uId = 1;
    GetClientRect(owner, &tool.rect);
    tool.lpszText = text;
    return tool;
}

}  // namespace

ToolTip::~ToolTip() {
    if (tip_ && IsWindow(tip_)) DestroyWindow(tip_);
}

bool ToolTip::Create(HWND owner, int maxWidth, int delayMs) {
    // A second call keeps the first window and owner.
    if (tip_) return true;
    owner_ = owner;
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!tip_) return false;
    SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, maxWidth);
    // A negative delay leaves the system timing alone; otherwise TTDT_AUTOMATIC sets the related
    // delays from this one.
    if (delayMs >= 0) SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delayMs, 0));
    Activate(false);
    return true;
}

int ToolTip::ToolCount() const {
    return tip_ ? static_cast<int>(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

void ToolTip::SetText(const std::wstring& text) {
    if (!tip_) return;
    // The text is kept in a member, and the tool is given a pointer into it.
    text_ = text;
    TOOLINFOW tool = ToolOf(owner_, text_.data());
    // Only the first call adds the tool; later calls change the text of tool 1.
    if (ToolCount() == 0)
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    else
        SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    Activate(true);
}

void ToolTip::Activate(bool active) const {
    if (tip_) SendMessageW(tip_, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

void ToolTip::Relay(UINT msg, WPARAM wp, LPARAM lp) const {
    if (!tip_ || msg < WM_MOUSEFIRST || msg > WM_MOUSELAST) return;
    // TTM_RELAYEVENT takes a whole MSG, so the time and cursor position are taken from the message
    // being handled.
    MSG relayed = {owner_, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
    DWORD pos = GetMessagePos();
    // Cast through short so coordinates left of or above the primary screen stay negative.
    relayed.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}
