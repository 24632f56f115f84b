// VevoreBcd: the boot configuration tool in the work folder. The program
// starts it with the argument text of one store command; it passes that
// text, exactly as it came, to the system's own tool and returns its exit
// code; a tool past its limit is ended. A 32-bit process on 64-bit Windows
// is redirected away from the 64-bit System32, so the system's tool is
// reached through Sysnative there.
#include <windows.h>

#include "command_line.h"

#include <string>
#include <vector>

namespace {

// The system's tool is missing or does not start. Never 0: the caller's
// entry-creation check must see a failure.
constexpr int kSystemToolMissing = 9009;

const wchar_t kSystemToolName[] = L"bcdedit.exe";

// The system's tool ran past its limit and was ended. The program waits
// for us five minutes; we end the tool well before that.
constexpr int kSystemToolTimedOut = 1460;  // ERROR_TIMEOUT
constexpr DWORD kSystemToolLimitMs = 240000;

// Libraries load from System32 only: we run elevated from the work folder.
void LoadLibrariesFromSystemOnly() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    auto setDirectories = reinterpret_cast<SetDirectories>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    SetDllDirectoryW(L"");
    if (setDirectories) setDirectories(0x00000800);  // LOAD_LIBRARY_SEARCH_SYSTEM32
}

bool RunsUnderWow64() {
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64 = reinterpret_cast<IsWow64Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
}

std::wstring SystemToolPath() {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path = windows;
    if (path.back() != L'\\') path += L'\\';
    path += RunsUnderWow64() ? L"Sysnative\\" : L"System32\\";
    return path + kSystemToolName;
}

// A job whose processes end when its last handle closes (ours, at our end).
HANDLE EndsWithUs() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) return job;
    CloseHandle(job);
    return nullptr;
}

}  // namespace

int wmain() {
    LoadLibrariesFromSystemOnly();
    std::wstring tool = SystemToolPath();
    DWORD attributes = tool.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(tool.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kSystemToolMissing;
    std::wstring line = L"\"" + tool + L"\"";
    const wchar_t* arguments = ArgumentText(GetCommandLineW());
    if (*arguments) line += std::wstring(L" ") + arguments;
    std::vector<wchar_t> writable(line.begin(), line.end());
    writable.push_back(L'\0');
    // The tool lives in a job that ends it when we end: the program ends
    // us when we run past its limit, and the tool must not work on then.
    HANDLE job = EndsWithUs();
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(tool.c_str(), writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process))
        return kSystemToolMissing;
    if (job) AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    DWORD code = kSystemToolMissing;
    if (WaitForSingleObject(process.hProcess, kSystemToolLimitMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, kSystemToolTimedOut);
        WaitForSingleObject(process.hProcess, 30000);
        code = kSystemToolTimedOut;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
