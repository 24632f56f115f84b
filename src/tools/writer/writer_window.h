// The image writer's window: the controls the program drives (see
// core/writer_contract.h), the confirmation window, and the write on its own
// thread. The simulated build logs every selection and click it receives
// and can be scripted to fail, hang or break the window contract.
#pragma once
#include "common/tool_runtime.h"
#include "writer/writer_job.h"

#include <windows.h>

#include <string>
#include <vector>

namespace writer {

class WriterWindow {
public:
    WriterWindow(tools::ToolContext& context, std::wstring image, std::wstring script);
    ~WriterWindow();
    WriterWindow(const WriterWindow&) = delete;
    WriterWindow& operator=(const WriterWindow&) = delete;

    // Creates the window; false when it cannot be made.
    bool Create(HINSTANCE instance);
    // The message loop; the exit code: 0 unless the last write failed.
    int Run();

private:
    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ConfirmProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static unsigned __stdcall JobThread(void* self);

    void CreateControls();
    HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width, int height);
    void FillDevices();
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnComboNotice(int combo, int code);
    void OnButton(int button);
    void ShowConfirmation();
    void StartJob(bool verifyOnly);
    void OnJobStatus(std::wstring* text);
    void OnJobEnd(bool ok, std::wstring* error);
    std::wstring ComboText(int combo) const;
    void Log(const std::wstring& event) const;

    tools::ToolContext& context_;
    std::wstring image_, script_;
    HFONT font_ = nullptr;
    HWND main_ = nullptr, confirm_ = nullptr;
    std::vector<HWND> combos_, buttons_, statics_;
    HANDLE job_ = nullptr;
    WriteRequest request_;
    bool busy_ = false, failed_ = false;
};

}  // namespace writer
