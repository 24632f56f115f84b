// Opening an address as the signed-in user rather than as this elevated
// program: the desktop's own shell is asked to open it, so the browser runs
// with the user's rights, not ours.
#pragma once
#include <string>

// Asks the desktop's shell (the explorer window of the user's session) to
// open `address`; false when there is no such shell or it refused.
bool OpenThroughDesktopShell(const std::wstring& address);
