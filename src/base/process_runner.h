// Runs the external tools: hidden (unless the console switch is on) and
// waited for, or with their output captured through a pipe.
#pragma once
#include <windows.h>

#include <string>

// The child's exit code; these two mean it never ran or never reported.
enum RunResult { kRunNotStarted = -1, kRunNoExitCode = -2 };

constexpr DWORD kRunTimeoutMs = 300000;

// The console switch lives in the application state; the app points us at
// it once at start-up. Without it children are always hidden.
void SetConsoleSwitch(const volatile unsigned char* showConsoles);

int RunAndWait(const std::wstring& command, const std::wstring& argument);
// The same with an explicit limit, for tests that prove the time-out path.
int RunAndWait(const std::wstring& command, const std::wstring& argument, DWORD timeoutMs);

std::wstring RunAndCapture(const std::wstring& command);
