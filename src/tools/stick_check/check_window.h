// The stick check's window: what was found, one line a finding in a list
// (item, result, what was found), and the verdict below it in green or red.
// The reading runs on a thread of its own; the window shows its progress.
// The simulated build logs every finding and the verdict.
#pragma once
#include "common/tool_runtime.h"
#include "core/stick_check.h"

#include <windows.h>

#include <string>

namespace check {

using core::stickcheck::kCloseId;
using core::stickcheck::kHeaderId;
using core::stickcheck::kListId;
using core::stickcheck::kVerdictId;
using core::stickcheck::kWindowClass;

class CheckWindow {
public:
    CheckWindow(tools::ToolContext& context, const core::stickcheck::Command& command);
    ~CheckWindow();
    CheckWindow(const CheckWindow&) = delete;
    CheckWindow& operator=(const CheckWindow&) = delete;

    bool Create(HINSTANCE instance);
    // The message loop; 0 once the check found no fault.
    int Run();

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static unsigned __stdcall ReadThread(void* self);

    void CreateControls();
    HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, int id, RECT rect, HFONT font);
    void OnProgress(std::wstring* text);
    void OnReport(core::stickcheck::Report* report, std::wstring* title);
    LRESULT OnColour(HDC dc, HWND control);

    tools::ToolContext& context_;
    core::stickcheck::Command command_;
    HWND window_ = nullptr, header_ = nullptr, list_ = nullptr, verdict_ = nullptr;
    HFONT font_ = nullptr, bold_ = nullptr;
    HANDLE reader_ = nullptr;
    bool done_ = false, fault_ = false;
};

}  // namespace check
