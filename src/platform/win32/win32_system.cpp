#include "platform/win32/win32_system.h"

namespace platform {

void Win32System::RequestReboot() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    ExitWindowsEx(EWX_REBOOT, 0);
}

void Win32System::Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }

SYSTEMTIME Win32System::LocalTime() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now;
}

ULONGLONG Win32System::PhysicalMemoryBytes() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

EXECUTION_STATE Win32System::SetExecutionState(EXECUTION_STATE flags) {
    return SetThreadExecutionState(flags);
}

}  // namespace platform
