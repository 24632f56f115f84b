#include "base/process_runner.h"

#include "base/text_encoding.h"
#include "base/text_store.h"

#include <cwchar>
#include <vector>

namespace {

const volatile unsigned char* g_showConsoles = nullptr;

bool ConsolesVisible() { return g_showConsoles && *g_showConsoles; }

// A program path with a space (a work folder under "C:\Users\First Last")
// would otherwise be split at the space by the process start.
std::wstring QuotedProgram(const std::wstring& program) {
    if (program.empty() || program.front() == L'"') return program;
    return L'"' + program + L'"';
}

}  // namespace

void SetConsoleSwitch(const volatile unsigned char* showConsoles) { g_showConsoles = showConsoles; }

int RunAndWait(const std::wstring& command, const std::wstring& argument) {
    return RunAndWait(command, argument, kRunTimeoutMs);
}

int RunAndWait(const std::wstring& command, const std::wstring& argument, DWORD timeoutMs) {
    std::wstring line = QuotedProgram(command);
    if (!argument.empty()) {
        std::vector<wchar_t> formatted(argument.size() + 64);
        swprintf(formatted.data(), formatted.size(), GetText(lit::kArgumentFormat), argument.c_str());
        line += formatted.data();
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    if (!ConsolesVisible()) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return kRunNotStarted;
    WaitForSingleObject(process.hProcess, timeoutMs);
    DWORD code = 0;
    int result = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : kRunNoExitCode;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::wstring RunAndCapture(const std::wstring& command) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return GetText(lit::kCapturePipeFailed);
    // Our end must not leak into the child, or the pipe never reports its end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.wShowWindow = SW_HIDE;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> writable(command.begin(), command.end());
    writable.push_back(L'\0');
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return GetText(lit::kCaptureStartFailed);
    }
    CloseHandle(writeEnd);
    // The bytes are decoded once at the end: a double-byte character split
    // between two reads would otherwise turn into two wrong ones.
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, 4095, &got, nullptr) && got > 0) bytes.append(chunk, got);
    std::wstring output = FromAnsi(bytes);
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return output;
}
