// Drives our image writer's window the way a user would: finds its window
// among the writer process's windows, checks its controls against the
// contract, chooses the stick's device entry and the write settings, starts
// the write, confirms, and follows the status text until the ready text.
// Every wait has a bound; the writer ending early, a window of the writer
// that should not be there, a disabled check button or the bound end the
// drive as a failure, and the writer is closed (ended when it will not go).
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

struct WriterDriveLimits {
    int searchTries = 5;
    DWORD searchPauseMs = 500;
    DWORD afterConfirmMs = 2000;
    DWORD pollMs = 1000;
    DWORD statusBoundMs = 0;      // the whole status following; see BoundForImage
    DWORD closeBoundMs = 10000;   // for the writer to go after WM_CLOSE
    DWORD messageBoundMs = 5000;  // for each message sent to the writer

    // Room for a slow stick to take the image and give it back: two minutes
    // plus the image at 1 MiB/s each way.
    static DWORD BoundForImage(uint64_t imageBytes);
};

enum class WriterOutcome {
    kReady,            // the status showed the ready text
    kNoWindow,         // the main window did not appear
    kControlsDiffer,   // not six buttons, four combo boxes, more than three statics; or the confirmation's four children
    kNoDevice,         // no entry is the stick's device text
    kNoConfirmation,   // the confirmation did not appear
    kUnexpectedWindow, // the writer showed a window the contract does not have
    kWriteFailed,      // the check button went disabled
    kExitedEarly,      // the writer ended before the ready text
    kTimedOut,         // the bound passed
};
const wchar_t* WriterOutcomeName(WriterOutcome outcome);

class WriterDriver {
public:
    using Status = std::function<void(const std::wstring& writerStatus)>;

    WriterDriver(const WriterDriveLimits& limits, Status status);
    // `process` is the started writer (with its id); `deviceText` the entry
    // the stick must have. The writer is gone when this returns.
    WriterOutcome Drive(HANDLE process, DWORD processId, const std::wstring& deviceText);

private:
    WriterOutcome FindAndPrepare(const std::wstring& deviceText);
    WriterOutcome StartAndConfirm();
    WriterOutcome FollowStatus();
    bool Ended() const;
    void CloseWriter();

    WriterDriveLimits limits_;
    Status status_;
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};
