// The restart at the end of a reinstall or imaging run: two seconds after
// the program's windows are gone, Windows is asked to reboot through the
// platform's system seam (simulated runs only record the request).
#pragma once

// False when Windows refused: the boot stays armed and the user must
// restart by hand.
bool RebootWindows();
