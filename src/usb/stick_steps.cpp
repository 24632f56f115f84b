/*
 * Wraps one run of a stick procedure. The first failure reason is stored in the shared result and
 * a stop flag is raised; every later step sees the flag and does nothing. Each disk-writing call
 * first passes MayWrite, which checks the stop flag, cancellation and the guard's recheck in that
 * order. A tool timeout becomes a failure plus kStepStopped. Require and Allow then turn a step's
 * exit code into a failure or a warning.
 */
#include "usb/stick_steps.h"

#include "base/text_store.h"
#include "core/stick_sizes.h"

StickSteps::StickSteps(const StickJob& job, StickResult& result) : job_(job), result_(result) {}

void StickSteps::Status(const std::wstring& text) {
    if (job_.status) job_.status(text);
}

bool StickSteps::Fail(const std::wstring& reason) {
    // Only the first reason is kept, so a later Fail, such as a follow-on "no letter", cannot hide
    // the real cause.
    if (result_.kind != StickResult::Kind::kFailure) {
        result_.kind = StickResult::Kind::kFailure;
        result_.reason = reason;
    }
    stopped_ = true;
    // Returning false lets callers write `return steps.Fail(...)`.
    return false;
}

void StickSteps::Warn(const std::wstring& line) { result_.Warn(line); }

bool StickSteps::MayWrite() {
    if (stopped_) return false;
    if (job_.cancelled && job_.cancelled()) return Fail(GetText(lit::kStickFailCancelled));
    // Without a guard nothing is written; the failure names "-" as the guard result.
    if (job_.guard == nullptr) return Fail(StickFormat(GetText(lit::kStickFailGate), L"-"));
    GuardResult check = job_.guard->Recheck();
    if (check != GuardResult::kOk) return Fail(StickFormat(GetText(lit::kStickFailGate), GuardResultName(check)));
    return true;
}

int StickSteps::Finish(const StickCommand& command, int code, bool settle) {
    // A timeout skips the settle pause; the step ends as stopped.
    if (code == kRunTimedOut) {
        Fail(StickFormat(GetText(lit::kStickFailTimeout), command.Name().c_str()));
        return kStepStopped;
    }
    if (settle) Pause();
    return code;
}

int StickSteps::Write(const StickCommand& command, bool settle) {
    if (!MayWrite()) return kStepStopped;
    return Finish(command, job_.runner->Run(command.program, command.arguments, job_.toolTimeoutMs), settle);
}

int StickSteps::WriteTwice(const StickCommand& command) {
    int code = Write(command);
    // Retried once, only for a real non-zero exit code. If the first run returns 3, the second
    // run's code is what the caller gets; a blocked or timed-out first run is not retried.
    if (code != 0 && code != kStepStopped) code = Write(command);
    return code;
}

int StickSteps::WriteWatched(const StickCommand& command, const std::wstring& name, const std::wstring& source) {
    // The status is shown before the gate check, so it appears even when MayWrite then refuses.
    Status(StickFormat(GetText(lit::kStickStatusAreaWrite), name.c_str()));
    if (!MayWrite()) return kStepStopped;
    auto progress = [this, &name](int percent) {
        Status(StickFormat(GetText(lit::kStickStatusAreaWriting), name.c_str(), percent));
    };
    // The limit is derived from the configured area write limit and the size of the source file.
    const DWORD limit = core::stick::WriteTimeLimitMs(job_.areaWriteTimeoutMs, job_.machine->FileSize(source));
    return Finish(command, job_.runner->RunWatched(command.program, command.arguments, limit, progress), true);
}

int StickSteps::Run(const StickCommand& command) {
    // Unlike Write, this checks only the stop flag and cancellation, not the guard, and never
    // pauses afterwards.
    if (stopped_) return kStepStopped;
    if (job_.cancelled && job_.cancelled()) {
        Fail(GetText(lit::kStickFailCancelled));
        return kStepStopped;
    }
    int code = job_.runner->Run(command.program, command.arguments, job_.toolTimeoutMs);
    if (code == kRunTimedOut) {
        Fail(StickFormat(GetText(lit::kStickFailTimeout), command.Name().c_str()));
        return kStepStopped;
    }
    return code;
}

CapturedRun StickSteps::Capture(const StickCommand& command) {
    CapturedRun run;
    run.code = kStepStopped;
    // A refused run reports kStepStopped as its code with no output.
    if (!MayWrite()) return run;
    run = job_.runner->Capture(command.program, command.arguments, job_.captureTimeoutMs);
    // On timeout the run is still returned, carrying kRunTimedOut, and the job is marked failed.
    if (run.code == kRunTimedOut) Fail(StickFormat(GetText(lit::kStickFailTimeout), command.Name().c_str()));
    return run;
}

void StickSteps::Pause() {
    // A settleMs of 0 skips the pause entirely.
    if (job_.settleMs) job_.runner->Pause(job_.settleMs);
}

bool StickSteps::Require(int code, const wchar_t* step) {
    // Once stopped, even code 0 fails. A kStepStopped code from a refused write therefore adds no
    // second reason, because Fail already ran.
    if (stopped_) return false;
    if (code == 0) return true;
    return Fail(StickFormat(GetText(lit::kStickFailStep), step, code));
}

void StickSteps::Allow(int code, const wchar_t* step) {
    // A non-zero code only adds a warning naming the step and its code; nothing is added after a
    // stop.
    if (stopped_ || code == 0) return;
    Warn(StickFormat(GetText(lit::kStickWarnStep), step, code));
}
