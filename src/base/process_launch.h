// Starting a child process: the command line with the program quoted, the
// console switch, and exactly the handles the child is meant to have.
#pragma once
#include <windows.h>

#include <string>

// The standard handles a child gets; null ones are not passed. Each given
// handle must be inheritable; nothing else of ours reaches the child.
struct ChildHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

// The program path in quotes (a path with a space would otherwise be split
// there), then the arguments after one space.
std::wstring ChildCommandLine(const std::wstring& program, const std::wstring& arguments);

// Starts the command line. The child's windows are hidden when
// `forceHidden` is set or the console switch is off.
bool LaunchChild(const std::wstring& line, const ChildHandles& handles, bool forceHidden,
                 PROCESS_INFORMATION& process);

// True while the user asked to see the tools' consoles.
bool ConsolesVisible();
