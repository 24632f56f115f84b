// The checks before a procedure's first step on the disk: our tools, the
// boot-file command and the support file present, at least five components
// with the required ones in the download folder, the layout fits the
// stick, and a system image over 4 GiB has a partition that takes it.
#pragma once
#include "core/stick_sizes.h"
#include "usb/stick_steps.h"

// The sizes of components 0, 3, 4, C and record E, in MB: the local
// file's, or the catalogue's while the file is not there.
core::stick::ComponentSizes StickComponentSizes(const StickJob& job);

// False (the job failed with the reason) when the procedure must not start.
bool StickPreflight(StickSteps& steps, StickMode mode);
