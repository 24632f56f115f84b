// Follows a console tool that shows its progress as dots on the first row of
// its console (twenty dots for the whole job): the program attaches to the
// tool's console, reads the row again and again, and turns the dots into a
// percentage until the tool ends. A tool whose console cannot be attached is
// waited for without progress. Every wait has a bound; a tool still running
// at it is ended, and that is a failure: no next step starts beside it.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Five per cent per dot among the first twenty characters of the row.
int PercentOfDots(const std::wstring& firstRow);

struct ConsoleWatchLimits {
    DWORD attachAfterMs = 2000;  // the tool needs a moment to make its console
    DWORD boundMs = 600000;      // for the whole run, attached or not
    DWORD endBoundMs = 30000;    // for the tool to go once it was ended
    DWORD pollMs = 20;
};

enum class ConsoleWatchResult {
    kEnded,     // the tool ended by itself; its exit code is given
    kTimedOut,  // still running at the bound: ended by us
};

// `process` is a started tool with its own console. `progress` hears each
// new percentage. Uses this process's console slot: the caller has none of
// its own (a window program), or gives it up for the watch.
ConsoleWatchResult WatchConsoleTool(HANDLE process, DWORD processId, const ConsoleWatchLimits& limits,
                                    const std::function<void(int percent)>& progress, DWORD& exitCode);
