/*
 * Starts child programs without waiting and hands each back as a move-only ChildProcess owning its
 * process handle. StartProcess launches through LaunchChild, optionally with a prefilled pipe as
 * standard input; StartWindowProgram calls CreateProcessW itself with a normally shown window.
 * Adopt closes the thread handle at once, so only the process handle and id are kept.
 */
#include "base/child_process.h"

#include "base/process_launch.h"
#include "base/process_runner.h"
#include "base/text_encoding.h"

#include <utility>
#include <vector>

namespace {

ChildProcess Adopt(PROCESS_INFORMATION& process) {
    CloseHandle(process.hThread);
    return ChildProcess(process.hProcess, process.dwProcessId);
}

// The input goes into the pipe before the child starts reading: the pipe is
// made large enough to hold all of it, so the write never waits on a child
// that does not read.
bool FillInputPipe(const std::string& bytes, HANDLE& readEnd) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    // The buffer asks for the payload plus 4096 spare bytes, e.g. 10000 input bytes request 14096,
    // so the whole write can land before any child exists to read it.
    DWORD size = static_cast<DWORD>(bytes.size() + 4096);
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, size)) return false;
    // Only the read end may pass to the child; an inherited write end would stay open in the
    // child, which would then never see the end of its input.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    bool done = bytes.empty() ||
                (WriteFile(writeEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                 written == bytes.size());
    CloseHandle(writeEnd);
    if (!done) CloseHandle(readEnd);
    return done;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Moving into an owner first closes the handle it held, so the old child's handle does not
        // leak.
        Close();
        process_ = std::exchange(other.process_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ChildProcess::Close() {
    if (process_) CloseHandle(process_);
    process_ = nullptr;
    id_ = 0;
}

int ChildProcess::Wait(DWORD timeoutMs) const {
    return process_ ? WaitForExitCode(process_, timeoutMs) : kRunNotStarted;
}

bool ChildProcess::Terminate(UINT exitCode) const {
    if (!process_) return false;
    // A child that has already ended counts as success without calling TerminateProcess, so it
    // keeps its own exit code.
    if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) return true;
    TerminateProcess(process_, exitCode);
    // Waits up to five seconds for the end; false when the child is still alive by then.
    return WaitForSingleObject(process_, 5000) == WAIT_OBJECT_0;
}

ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments) {
    PROCESS_INFORMATION process = {};
    if (!LaunchChild(ChildCommandLine(program, arguments), ChildHandles{}, false, process)) return {};
    return Adopt(process);
}

ChildProcess StartProcess(const std::wstring& program, const std::wstring& arguments, const std::wstring& input) {
    HANDLE readEnd = nullptr;
    if (!FillInputPipe(ToAnsi(input), readEnd)) return {};
    PROCESS_INFORMATION process = {};
    bool started =
        LaunchChild(ChildCommandLine(program, arguments), ChildHandles{readEnd, nullptr, nullptr}, false, process);
    // Whether or not the launch worked, our copy of the read end is no longer needed and is closed
    // here.
    CloseHandle(readEnd);
    return started ? Adopt(process) : ChildProcess{};
}

ChildProcess StartWindowProgram(const std::wstring& program, const std::wstring& arguments) {
    std::wstring line = ChildCommandLine(program, arguments);
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy
    // rather than the string's own buffer.
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    return Adopt(process);
}
