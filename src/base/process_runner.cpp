#include "base/process_runner.h"

#include "base/process_launch.h"
#include "base/text_encoding.h"
#include "base/text_store.h"

namespace {

// How long an ended child may take to go.
constexpr DWORD kEndedChildBoundMs = 30000;

// Reads what is waiting in the pipe, without blocking. False when nothing
// was read; `open` tells whether a writer still holds the pipe.
bool ReadWaiting(HANDLE pipe, std::string& bytes, bool& open) {
    DWORD available = 0;
    open = PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != FALSE;
    if (!open || available == 0) return false;
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, available < sizeof(chunk) ? available : sizeof(chunk), &got, nullptr)) return false;
    bytes.append(chunk, got);
    return got > 0;
}

// Reads what the child writes until it has ended, or the limit comes.
// Polls instead of blocking in a read, so a child that neither writes nor
// ends (or a grandchild holding the pipe open after the child ended)
// cannot hold us past the limit.
int ReadUntilExit(HANDLE process, HANDLE pipe, DWORD timeoutMs, std::string& bytes) {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    bool open = true;
    for (;;) {
        // A child that writes without end must meet the limit too.
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return WaitForExitCode(process, 0);
        if (ReadWaiting(pipe, bytes, open)) continue;
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            // What it wrote before it ended; a grandchild still writing
            // into the pipe is read no further than the limit.
            while (GetTickCount64() < deadline && ReadWaiting(pipe, bytes, open)) {
            }
            return WaitForExitCode(process, 0);
        }
        DWORD left = static_cast<DWORD>(deadline - now);
        if (!open) return WaitForExitCode(process, left);
        WaitForSingleObject(process, left < 10 ? left : 10);
    }
}

void EndChild(HANDLE process) {
    TerminateProcess(process, static_cast<UINT>(kRunTimedOut));
    WaitForSingleObject(process, kEndedChildBoundMs);
}

}  // namespace

int WaitForExitCode(HANDLE process, DWORD timeoutMs) {
    DWORD waited = WaitForSingleObject(process, timeoutMs);
    if (waited == WAIT_TIMEOUT) return kRunTimedOut;
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) return kRunNoExitCode;
    return static_cast<int>(code);
}

int RunAndWait(const std::wstring& program, const std::wstring& arguments) {
    return RunAndWait(program, arguments, kRunTimeoutMs);
}

int RunAndWait(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) {
    PROCESS_INFORMATION process = {};
    if (!LaunchChild(ChildCommandLine(program, arguments), ChildHandles{}, false, process)) return kRunNotStarted;
    int result = WaitForExitCode(process.hProcess, timeoutMs);
    // A tool past its limit must not work on beside the next step (the
    // boot tool on a store, the restore tool started once more).
    if (result == kRunTimedOut) EndChild(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

CapturedRun RunAndCapture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                          AtCaptureLimit atLimit) {
    CapturedRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.output = GetText(lit::kCapturePipeFailed);
        return run;
    }
    // Our end must not go to the child, or the pipe never reports its end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION process = {};
    bool started = LaunchChild(ChildCommandLine(program, arguments), ChildHandles{nullptr, writeEnd, writeEnd},
                               true, process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        run.output = GetText(lit::kCaptureStartFailed);
        return run;
    }
    // The bytes are decoded once at the end: a double-byte character split
    // between two reads would otherwise turn into two wrong ones.
    std::string bytes;
    run.code = ReadUntilExit(process.hProcess, readEnd, timeoutMs, bytes);
    if (run.code == kRunTimedOut && atLimit == AtCaptureLimit::kEndChild) EndChild(process.hProcess);
    run.output = FromAnsi(bytes);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}
