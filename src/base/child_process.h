// A tool started without waiting for it: the caller keeps its handle and
// id, waits for it with a limit, or ends it.
#pragma once
#include <windows.h>

#include <string>

// Owns the process handle of one started child (move-only); closing the
// handle does not end the child.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(HANDLE process, DWORD id) : process_(process), id_(id) {}
    ~ChildProcess() { Close(); }
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return process_ != nullptr; }
    HANDLE Handle() const { return process_; }
    DWORD Id() const { return id_; }
    // The exit code, or a RunResult (kRunTimedOut while it still runs).
    int Wait(DWORD timeoutMs) const;
    // Ends the child with `exitCode`; true once it has ended (also when it
    // had ended before).
    bool Terminate(UINT exitCode) const;

private:
    void Close();
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Starts the program (its path quoted) with the arguments, hidden unless
// the console switch is on. With `input` the child reads that text (in the
// system code page) from its standard input, then the end of input; its
// standard output and error are then not connected.
ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments);
ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& input);
// Starts a window program for the user to see and use (shown normally
// whatever the console switch says), with none of our handles.
ChildProcess StartWindowProgram(const std::wstring& program, const std::wstring& arguments);
