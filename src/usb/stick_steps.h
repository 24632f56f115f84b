// How a stick procedure takes its steps: status line 1, the cancel check
// and the gate before every step that writes to the disk, a run through
// the job's runner with the pause after it, and the result rules: a failed
// step the stick cannot boot without fails the job, an optional one becomes
// a warning, and a tool that overran its limit stops everything.
#pragma once
#include "usb/stick_commands.h"
#include "usb/stick_job.h"

class StickSteps {
public:
    StickSteps(const StickJob& job, StickResult& result);

    const StickJob& Job() const { return job_; }
    StickResult& Result() { return result_; }
    bool Stopped() const { return stopped_; }

    void Status(const std::wstring& text);
    // The cancel check and the gate; false (the job failed and stopped)
    // when nothing more may touch the disk.
    bool MayWrite();
    // Runs a step that writes to the disk: the exit code, or a RunResult;
    // kStepStopped when the job had to stop before or during it. `settle`:
    // pause afterwards for the system to mount or dismount volumes.
    int Write(const StickCommand& command, bool settle = true);
    // The same, run once more when the first run did not end with 0.
    int WriteTwice(const StickCommand& command);
    // A write into the hidden area: its console's dots become a percentage
    // after `name` in status line 1.
    // The limit grows with the bytes of `source`, the file written.
    int WriteWatched(const StickCommand& command, const std::wstring& name, const std::wstring& source);
    // A run that does not touch the stick (the image builder on a folder).
    int Run(const StickCommand& command);
    CapturedRun Capture(const StickCommand& command);
    void Pause();

    // False when the step failed: the job failed with a reason naming
    // `step` and the exit code.
    bool Require(int code, const wchar_t* step);
    // A failed optional step becomes a warning.
    void Allow(int code, const wchar_t* step);
    bool Fail(const std::wstring& reason);
    void Warn(const std::wstring& line);

    static constexpr int kStepStopped = -100;

private:
    int Finish(const StickCommand& command, int code, bool settle);

    StickJob job_;
    StickResult& result_;
    bool stopped_ = false;
};
