// The tool tip that several controls show over their whole client area.
// The control relays its mouse messages; the tip appears after the delay.
#pragma once
#include <windows.h>

#include <string>

class ToolTip {
public:
    ToolTip() = default;
    ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // Creates the tip window for `owner`, inactive; false when it failed.
    bool Create(HWND owner, int maxWidth, int delayMs = -1);
    bool Exists() const { return tip_ != nullptr; }
    HWND Handle() const { return tip_; }
    int ToolCount() const;
    // Adds the tool over the owner's client area when there is none, sets
    // its text and activates the tip.
    void SetText(const std::wstring& text);
    void Activate(bool active) const;
    // Hands a mouse message of the owner to the tip.
    void Relay(UINT msg, WPARAM wp, LPARAM lp) const;

private:
    HWND tip_ = nullptr;
    HWND owner_ = nullptr;
    std::wstring text_;
};
