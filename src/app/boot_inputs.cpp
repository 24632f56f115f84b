/*
 * Copies the application's boot-related state into a BootTaskInputs value, turning its integer
 * flags into booleans.
 */
#include "app/boot_inputs.h"

#include "app/vevore_app.h"
#include "platform/platform.h"

BootTaskInputs BootInputsOfApplication() {
    BootTaskInputs in;
    in.systemDrive = theApp.m_systemDrive;
    in.systemPartitionIndex = theApp.m_systemPartitionIndex;
    in.iniBootMenu = theApp.m_iniBootMenu != 0;
    in.isWow64 = theApp.m_isWow64 != 0;
    platform::System* system = platform::Current().system;
    // Without an installed platform system, the firmware counts as not UEFI.
    in.uefiFirmware = system && system->UefiFirmware();
    in.systemOsName = theApp.m_systemOsName;
    in.workDir = theApp.m_workDir;
    in.windowsDir = theApp.m_windowsDir;
    in.imageDir = theApp.m_imageDir;
    in.imageFolderStage = theApp.m_imageFolderStage;
    in.taskKey = theApp.m_taskKey;
    in.taskIniName = theApp.m_taskIniName;
    return in;
}
