// How many processes of one program file name run now: a test sees that a
// tool it ran past its limit is gone.
#pragma once
#include <windows.h>

#include <tlhelp32.h>

inline int RunningProcesses(const wchar_t* fileName) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        count += _wcsicmp(entry.szExeFile, fileName) == 0;
    CloseHandle(snapshot);
    return count;
}
