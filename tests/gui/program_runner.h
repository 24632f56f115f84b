// VevoreSim.exe started as a program by a test: its process, its main
// window, its end. Terminated when the test leaves it running.
#pragma once
#include <windows.h>

#include <string>

#include "app/vevore_app.h"
#include "base/file_utils.h"
#include "gui_support.h"

namespace guitest {

class Program {
public:
    // The process starts in the constructor, and started_ records whether StartProgram succeeded;
    // when it fails, info_ stays zeroed for the other members.
    explicit Program(const std::wstring& exe) : exe_(exe) { started_ = StartProgram(exe, info_); }
    ~Program() {
        if (!started_) return;
        // A process that is still running is terminated with exit code 9 and then given up to 10
        // seconds to end before its handles are closed.
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 9);
        WaitForSingleObject(info_.hProcess, 10000);
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return started_; }
    DWORD Id() const { return info_.dwProcessId; }
    HANDLE Process() const { return info_.hProcess; }
    // The main window is the process's dialog titled with the application's window title, waited
    // for up to 30 seconds by default.
    HWND MainWindow(DWORD timeoutMs = 30000) {
        return FindProcessDialog(info_.dwProcessId, theApp.m_windowTitle, timeoutMs);
    }
    bool Ended(DWORD timeoutMs) { return WaitForExit(info_.hProcess, timeoutMs); }
    DWORD ExitCode() const {
        DWORD code = 0;
        // code stays 0 when the call fails; a process that is still running reports STILL_ACTIVE.
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }
    std::wstring Folder() const { return ParentFolder(exe_); }

private:
    std::wstring exe_;
    PROCESS_INFORMATION info_ = {};
    bool started_ = false;
};

}  // namespace guitest
