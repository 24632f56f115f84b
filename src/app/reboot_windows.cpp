#include "app/reboot_windows.h"

#include "platform/platform.h"

bool RebootWindows() {
    platform::System* system = platform::Current().system;
    // Without an installed platform nothing may reboot.
    if (!system) return false;
    system->Sleep(2000);
    return system->RequestReboot();
}
