#include "usb/console_progress.h"

namespace {

const int kDotsForAll = 20;
const int kAttachTries = 15;
const DWORD kAttachPauseMs = 200;

// The first row of the attached console, or empty when it cannot be read.
std::wstring FirstRow(HANDLE screen) {
    wchar_t row[kDotsForAll] = {};
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(screen, row, kDotsForAll, COORD{0, 0}, &read)) return L"";
    return std::wstring(row, read);
}

bool EndedWithin(HANDLE process, DWORD ms) { return WaitForSingleObject(process, ms) == WAIT_OBJECT_0; }

// Ctrl+C or Ctrl+Break typed in a tool's console reaches every process
// attached to it: the tool may end, the program goes on.
BOOL WINAPI KeepRunningOnConsoleKeys(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

bool AttachToConsoleOf(DWORD processId) {
    static const bool handled = SetConsoleCtrlHandler(KeepRunningOnConsoleKeys, TRUE) != FALSE;
    return handled && AttachConsole(processId) != 0;
}

}  // namespace

int PercentOfDots(const std::wstring& firstRow) {
    int dots = 0;
    for (size_t i = 0; i < firstRow.size() && i < static_cast<size_t>(kDotsForAll); ++i)
        if (firstRow[i] == L'.') ++dots;
    return dots * 100 / kDotsForAll;
}

ConsoleWatchResult WatchConsoleTool(HANDLE process, DWORD processId, const ConsoleWatchLimits& limits,
                                    const std::function<void(int percent)>& progress, DWORD& exitCode) {
    ULONGLONG start = GetTickCount64();
    auto left = [&]() -> DWORD {
        ULONGLONG spent = GetTickCount64() - start;
        return spent >= limits.boundMs ? 0 : static_cast<DWORD>(limits.boundMs - spent);
    };
    bool ended = EndedWithin(process, limits.attachAfterMs < limits.boundMs ? limits.attachAfterMs : limits.boundMs);
    // A console that is slow to come is tried again for a while.
    bool attached = false;
    for (int tries = 0; !ended && !attached && tries < kAttachTries && left() > 0; ++tries) {
        attached = AttachToConsoleOf(processId);
        if (!attached) ended = EndedWithin(process, kAttachPauseMs < left() ? kAttachPauseMs : left());
    }
    if (attached) {
        HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        // The console outlives the tool while we are attached: the row is
        // read once more after the end, so the last dots count too.
        for (int shown = -1;;) {
            bool over = EndedWithin(process, 0);
            int percent = screen != INVALID_HANDLE_VALUE ? PercentOfDots(FirstRow(screen)) : 0;
            if (percent != shown && progress) progress(shown = percent);
            if (over || left() == 0) {
                ended = over;
                break;
            }
            EndedWithin(process, limits.pollMs < left() ? limits.pollMs : left());
        }
        if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
        FreeConsole();
    }
    if (!ended) ended = EndedWithin(process, left());
    if (!ended) {
        TerminateProcess(process, ERROR_TIMEOUT);
        EndedWithin(process, limits.endBoundMs);
        return ConsoleWatchResult::kTimedOut;
    }
    exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    return ConsoleWatchResult::kEnded;
}
