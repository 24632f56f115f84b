/*
 * Two runners start the stick procedures' programs. The process runner starts a tool, waits up to
 * its limit, and ends a tool that overruns so it cannot reach the disk during a later step. The
 * recording runner starts nothing: each call is appended to `lines_`, and the exit code comes from
 * the codes scripted per program name, or 0 when none are left. Captured runs also return the
 * output scripted for that name.
 */
#include "usb/stick_runners.h"

#include "base/child_process.h"
#include "platform/platform.h"
#include "usb/console_progress.h"
#include "usb/stick_commands.h"

int ProcessStickRunner::Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) {
    ChildProcess child = StartProcess(program, arguments);
    if (!child.Started()) return kRunNotStarted;
    int code = child.Wait(timeoutMs);
    // Any code other than the timeout marker, including a non-zero failure, goes straight back to
    // the caller.
    if (code != kRunTimedOut) return code;
    // Nothing else may touch the disk while it still runs: end it and wait
    // for the end, with a bound of its own.
    child.Terminate(static_cast<UINT>(kRunTimedOut));
    // The result of this second wait is ignored: the caller always sees kRunTimedOut, whether or
    // not the tool ended within kEndBoundMs.
    child.Wait(kEndBoundMs);
    return kRunTimedOut;
}

CapturedRun ProcessStickRunner::Capture(const std::wstring& program, const std::wstring& arguments,
                                        DWORD timeoutMs) {
    // A measure still running at its limit is ended like any other tool.
    return RunAndCapture(program, arguments, timeoutMs, AtCaptureLimit::kEndChild);
}

int ProcessStickRunner::RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                                   const std::function<void(int percent)>& progress) {
    // The page has no console of its own: the tool gets a new one, which
    // the watch attaches to and reads.
    ChildProcess child = StartProcess(program, arguments);
    if (!child.Started()) return kRunNotStarted;
    ConsoleWatchLimits limits;
    limits.boundMs = timeoutMs;
    limits.endBoundMs = kEndBoundMs;
    DWORD exitCode = 0;
    // Only a timed-out watch maps to kRunTimedOut; every other outcome returns the exit code the
    // watch reported.
    if (WatchConsoleTool(child.Handle(), child.Id(), limits, progress, exitCode) == ConsoleWatchResult::kTimedOut)
        return kRunTimedOut;
    return static_cast<int>(exitCode);
}

void ProcessStickRunner::Pause(DWORD ms) {
    // Uses the installed platform System when there is one, so a simulated platform controls the
    // wait; otherwise the Win32 Sleep.
    if (platform::System* system = platform::Current().system) system->Sleep(ms);
    else Sleep(ms);
}

void RecordingStickRunner::ScriptExits(const std::wstring& name, std::vector<int> codes) {
    exits_[name] = std::move(codes);
}

void RecordingStickRunner::ScriptOutput(const std::wstring& name, std::wstring output) {
    outputs_[name] = std::move(output);
}

int RecordingStickRunner::Next(const std::wstring& program, const std::wstring& arguments, DWORD limitMs) {
    // The line is recorded before any scripted code is looked up, so failed runs appear in Lines()
    // too.
    std::wstring name = StickCommand{program, arguments}.Name();
    lines_.push_back({name, arguments, limitMs});
    // operator[] creates an empty list for an unscripted program, which then always ends with 0.
    // With ScriptExits(name, {5}), the first run returns 5 and later runs return 0.
    std::vector<int>& codes = exits_[name];
    int code = 0;
    if (!codes.empty()) {
        code = codes.front();
        codes.erase(codes.begin());
    }
    // The observer sees only successful commands, so a scripted failure does not advance whatever
    // it tracks.
    if (code == 0 && observer_) observer_(name, arguments);
    return code;
}

int RecordingStickRunner::Run(const std::wstring& program, const std::wstring& arguments, DWORD limitMs) {
    return Next(program, arguments, limitMs);
}

int RecordingStickRunner::RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD limitMs,
                                     const std::function<void(int percent)>& progress) {
    int code = Next(program, arguments, limitMs);
    if (code == 0 && progress) progress(100);
    return code;
}

CapturedRun RecordingStickRunner::Capture(const std::wstring& program, const std::wstring& arguments, DWORD limitMs) {
    CapturedRun run;
    run.code = Next(program, arguments, limitMs);
    // Looked up even when the code is non-zero; an unscripted name yields an empty string.
    run.output = outputs_[StickCommand{program, arguments}.Name()];
    return run;
}
