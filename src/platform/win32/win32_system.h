// The real system calls behind platform::System.
#pragma once
#include "platform/platform.h"

namespace platform {

class Win32System : public System {
public:
    bool RequestReboot() override;
    void Sleep(DWORD milliseconds) override;
    SYSTEMTIME LocalTime() override;
    ULONGLONG PhysicalMemoryBytes() override;
    bool InstalledMemoryBytes(ULONGLONG& bytes) override;
    Firmware FirmwareType() override;
    EXECUTION_STATE SetExecutionState(EXECUTION_STATE flags) override;
    bool UefiFirmware() override;
    // Links and files, then the owner: Administrators or SYSTEM only.
    FolderStanding InspectOwnFolder(const std::wstring& path) override;
    bool Windows32Bit() override;
};

}  // namespace platform
