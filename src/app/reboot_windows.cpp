#include "app/reboot_windows.h"

#include "platform/platform.h"

void RebootWindows() {
    platform::System* system = platform::Current().system;
    // Without an installed platform nothing may reboot.
    if (!system) return;
    system->Sleep(2000);
    system->RequestReboot();
}
