// The boot preparation's inputs as the application state holds them: the
// restart page, the imaging page and the USB maker's local boot entry read
// them from here.
#pragma once
#include "backup/boot_task.h"

BootTaskInputs BootInputsOfApplication();
