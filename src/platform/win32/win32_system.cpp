/*
 * Supplies the program's system queries and actions: a reboot after enabling the shutdown
 * privilege, firmware detection, time, memory sizes, native architecture, execution state, and an
 * ownership check of the program's own folder. Kernel exports that older systems may lack are
 * looked up at run time through KernelExport. When an export is missing, the firmware queries fall
 * back to probing a firmware variable.
 */
#include "platform/win32/win32_system.h"

#include "base/text_store.h"
#include "platform/own_folder.h"

#include <aclapi.h>

namespace {

// An export of the kernel library that older systems lack.
template <typename Function>
Function KernelExport(const char* name) {
    // Only an already-loaded module is looked up; nothing is loaded here.
    HMODULE kernel = GetModuleHandleW(GetText(lit::kSystemKernelModule));
    return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

}  // namespace

namespace platform {

bool Win32System::RequestReboot() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        TOKEN_PRIVILEGES privileges = {};
        privileges.PrivilegeCount = 1;
        LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // Whether the privilege was granted is not checked. The result comes from ExitWindowsEx
        // alone.
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
    }
    return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

// GetFirmwareType exists from Windows 8 on; before it, reading a firmware
// variable fails with ERROR_INVALID_FUNCTION only on a BIOS machine.
bool Win32System::UefiFirmware() {
    using FirmwareTypeFn = BOOL(WINAPI*)(PFIRMWARE_TYPE);
    auto query = reinterpret_cast<FirmwareTypeFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFirmwareType")));
    FIRMWARE_TYPE type = FirmwareTypeUnknown;
    // The call succeeds on Windows 8 and later, and then its answer is final.
    if (query && query(&type)) return type == FirmwareTypeUefi;
    // Empty name with an all-zero GUID; only the last error that this call leaves is used.
    GetFirmwareEnvironmentVariableW(L"", L"{00000000-0000-0000-0000-000000000000}", nullptr, 0);
    return GetLastError() != ERROR_INVALID_FUNCTION;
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

bool Win32System::InstalledMemoryBytes(ULONGLONG& bytes) {
    using QueryFn = BOOL(WINAPI*)(PULONGLONG);
    auto query = KernelExport<QueryFn>(GetTextA(lita::kInstalledMemoryExport));
    ULONGLONG kilobytes = 0;
    // A missing export, a failed call, or a zero size all report false and leave bytes unchanged.
    if (!query || !query(&kilobytes) || kilobytes == 0) return false;
    // The export reports kilobytes. For example, 8388608 KB becomes 8589934592 bytes.
    bytes = kilobytes * 1024;
    return true;
}

Firmware Win32System::FirmwareType() {
    using QueryFn = BOOL(WINAPI*)(DWORD*);
    if (auto query = KernelExport<QueryFn>(GetTextA(lita::kFirmwareTypeExport))) {
        DWORD type = 0;
        // Only 1 and 2 are cast to Firmware; any other answer falls through to the probe.
        if (query(&type) && (type == 1 || type == 2)) return static_cast<Firmware>(type);
    }
    // Before Windows 8: firmware variables exist only under UEFI; legacy
    // BIOS answers that the function is not there at all.
    GetFirmwareEnvironmentVariableW(L"", GetText(lit::kFirmwareProbeGuid), nullptr, 0);
    return GetLastError() == ERROR_INVALID_FUNCTION ? Firmware::kBios : Firmware::kUefi;
}

// The processor Windows itself runs on, not the one our 32-bit process is
// emulated as.
bool Win32System::Windows32Bit() {
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    // Because this asks for the native system, a 32-bit process on 64-bit Windows gets false.
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL;
}

EXECUTION_STATE Win32System::SetExecutionState(EXECUTION_STATE flags) {
    return SetThreadExecutionState(flags);
}

}  // namespace platform

namespace platform {

namespace {

bool OwnedByAdministratorsOrSystem(const std::wstring& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // A null owner counts as failure. Any owner other than Builtin Administrators or LocalSystem
    // gives false.
    const bool trusted =
        owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
    // The owner SID points into the descriptor, so it is read before the descriptor is freed.
    LocalFree(descriptor);
    return trusted;
}

}  // namespace

FolderStanding Win32System::InspectOwnFolder(const std::wstring& path) {
    const FolderStanding standing = StandingFromAttributes(path);
    // The owner is checked only when the attributes alone would rate the folder as kOurs, and a
    // failing owner check downgrades it to kForeign.
    if (standing != FolderStanding::kOurs) return standing;
    return OwnedByAdministratorsOrSystem(path) ? FolderStanding::kOurs : FolderStanding::kForeign;
}

}  // namespace platform
