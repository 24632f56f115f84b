// Runs the external tools: hidden (unless the console switch is on) and
// waited for, or with their output captured through a pipe. Every wait has
// a limit; a child still running at the limit is reported as timed out (never
// mistaken for an exit code, 259 included). A waited-for child is then ended
// and waited for; a captured one is left running unless the caller asks for
// its end.
#pragma once
#include <windows.h>

#include <string>

// Results that are not an exit code: never started, no exit code to read,
// still running when the time limit came.
enum RunResult { kRunNotStarted = -1, kRunNoExitCode = -2, kRunTimedOut = -3 };

constexpr DWORD kRunTimeoutMs = 300000;

// The console switch lives in the application state; the app points us at
// it once at start-up. Without it children are always hidden.
void SetConsoleSwitch(const volatile unsigned char* showConsoles);

// The program path is quoted; the argument text follows as it stands.
int RunAndWait(const std::wstring& program, const std::wstring& arguments);
// The same with an explicit limit.
int RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs);

// A captured run: `code` is the exit code or a RunResult, `output` what the
// child wrote to its standard output and error (decoded from the system code
// page), or a text saying why it could not start.
struct CapturedRun {
    int code = kRunNotStarted;
    std::wstring output;
};

// What a capture does with a child still running at its limit: leave it,
// or end it and wait (bounded) for its end before returning, for tools that
// must not work on beside whatever the caller does next.
enum class AtCaptureLimit { kLeaveRunning, kEndChild };

// Runs hidden with only the pipe passed to the child; the output read by
// the time limit is kept.
CapturedRun RunAndCapture(const std::wstring& program, const std::wstring& arguments,
                          DWORD timeoutMs = kRunTimeoutMs, AtCaptureLimit atLimit = AtCaptureLimit::kLeaveRunning);

// The exit code of a finished process, kRunTimedOut while it still runs
// after `timeoutMs`, kRunNoExitCode when it cannot be read.
int WaitForExitCode(HANDLE process, DWORD timeoutMs);
