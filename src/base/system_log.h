// System errors go to the debug output with the system's own message text.
#pragma once
#include <windows.h>

// Writes the system's message for an error code to the debug output.
void LogSystemError(const wchar_t* place, const wchar_t* action, DWORD code);
