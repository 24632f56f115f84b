/*
 * Makes the stick in image-writer mode. Make checks that the writer tool is there, prepares the
 * area, finds or builds an image, has the writer write it, and finishes the stick. Each stage
 * records into one StickResult through a StickSteps object, and the chain stops at the first stage
 * that fails. An image built by this mode is deleted at the end whatever the outcome, and a
 * user-chosen image is never touched.
 */
#include "usb/stick_writer_mode.h"

#include "base/child_process.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "core/writer_contract.h"
#include "usb/stick_procedures.h"
#include "usb/stick_steps.h"

#include <vector>

namespace {

// Boot files a finished stick keeps out of the user's way.
std::vector<std::wstring> FilesToHide(const std::wstring& letter) {
    // Each path is the letter followed by a stored text. The third drops the first character of
    // the pre-support name text before joining it to the folder path.
    return {letter + GetText(lit::kStickBootManager), letter + GetText(lit::kStickBiosStore),
            letter + GetText(lit::kStickFolderPath) + (GetText(lit::kPreSupportName) + 1)};
}

}  // namespace

std::wstring WriterFailureText(WriterOutcome outcome) {
    // The initial value covers any outcome that the switch does not list.
    const char* reason = lit::kStickWriterTimedOut;
    switch (outcome) {
    case WriterOutcome::kReady: return L"";
    case WriterOutcome::kNoWindow: reason = lit::kStickWriterNoWindow; break;
    case WriterOutcome::kControlsDiffer: reason = lit::kStickWriterControlsDiffer; break;
    case WriterOutcome::kNoDevice: reason = lit::kStickWriterNoDevice; break;
    case WriterOutcome::kNoConfirmation: reason = lit::kStickWriterNoConfirmation; break;
    case WriterOutcome::kUnexpectedWindow: reason = lit::kStickWriterUnexpectedWindow; break;
    case WriterOutcome::kWriteFailed: reason = lit::kStickWriterWriteFailed; break;
    case WriterOutcome::kExitedEarly: reason = lit::kStickWriterExitedEarly; break;
    case WriterOutcome::kTimedOut: reason = lit::kStickWriterTimedOut; break;
    }
    return StickFormat(GetText(lit::kStickFailWriter), GetText(reason));
}

StickWriterMode::StickWriterMode(const StickJob& job, StickWriterInputs inputs) : job_(job), inputs_(std::move(inputs)) {}

std::wstring StickWriterMode::BuiltImagePath(const StickJob& job) {
    // With no settings the base name is empty, so the file is named by the extension alone.
    const std::wstring base = job.settings ? job.settings->baseName : std::wstring();
    return job.workFolder + L"\\" + GetText(lit::kStickImageFolder) + L"\\" + base + GetText(lit::kUsbImageExtension);
}

StickResult StickWriterMode::Make() {
    StickResult result;
    StickSteps steps(job_, result);
    StickCommands commands(job_.workFolder, job_.diskNumber);
    steps.Status(GetText(lit::kStickStatusStart));
    const std::wstring writer = commands.ToolPath(GetText(lit::kStickWriter));
    if (job_.machine == nullptr || !job_.machine->FileExists(writer)) {
        steps.Fail(StickFormat(GetText(lit::kStickFailMissingTool), writer.c_str()));
        return result;
    }
    // The mode goes on after this step unless the steps have stopped, whatever exit code it
    // returned.
    steps.WriteTwice(commands.PrepareArea());
    std::wstring image;
    bool built = false;
    if (!steps.Stopped() && FindOrBuildImage(steps, image, built) && WriteWithWriter(steps, image)) FinishStick(steps);
    // built is already true when building fails, so a partial image is deleted as well.
    if (built) job_.machine->DeleteFileAt(image);
    return result;
}

// The user's image when it names a file; otherwise the stick's files built
// into an image of the work folder.
bool StickWriterMode::FindOrBuildImage(StickSteps& steps, std::wstring& image, bool& built) {
    const std::wstring& chosen = inputs_.imagePath;
    // An empty path, a missing file or a folder all lead to building an image.
    if (!chosen.empty() && FileExists(chosen) && !IsFolder(chosen)) {
        image = chosen;
        return true;
    }
    image = BuiltImagePath(job_);
    // The old file is deleted first, so the existence check after the build only passes for a file
    // this build made.
    job_.machine->DeleteFileAt(image);
    built = true;
    const StickResult made = StickProcedures(job_).BuildStickImage(image);
    // The builder's warnings are kept even when the build failed.
    for (const std::wstring& warning : made.warnings) steps.Warn(warning);
    if (!made.Succeeded()) return steps.Fail(made.reason);
    if (!job_.machine->FileExists(image))
        return steps.Fail(StickFormat(GetText(lit::kStickFailWriterImage), image.c_str()));
    return true;
}

bool StickWriterMode::WriteWithWriter(StickSteps& steps, const std::wstring& image) {
    if (!steps.MayWrite()) return false;
    std::wstring letters;
    const GuardResult gate = job_.guard->RefreshLetters(letters);
    if (gate != GuardResult::kOk) return steps.Fail(StickFormat(GetText(lit::kStickFailGate), GuardResultName(gate)));
    // At least one whole letter is needed. substr(0, 2) takes the first letter, so "E:F:" gives
    // "E:".
    if (letters.size() < 2) return steps.Fail(GetText(lit::kStickFailWriterNoLetter));
    steps.Status(GetText(lit::kStickStatusWriterStart));
    StickCommands commands(job_.workFolder, job_.diskNumber);
    const std::wstring writer = commands.ToolPath(GetText(lit::kStickWriter));
    ChildProcess child = StartProcess(writer, core::writer::BuildWriterCommand({image}));
    if (!child.Started()) return steps.Fail(StickFormat(GetText(lit::kStickFailWriterStart), writer.c_str()));
    WriterDriveLimits limits = inputs_.limits;
    // A bound of 0 in the inputs means it is derived from the image's size in bytes.
    if (limits.statusBoundMs == 0) limits.statusBoundMs = WriterDriveLimits::BoundForImage(job_.machine->FileSize(image));
    WriterDriver driver(limits, [&steps](const std::wstring& text) {
        steps.Status(StickFormat(GetText(lit::kStickStatusWriterPattern), text.c_str()));
    });
    const WriterOutcome outcome = driver.Drive(child.Handle(), child.Id(), core::writer::DeviceText(letters.substr(0, 2)));
    if (outcome != WriterOutcome::kReady) return steps.Fail(WriterFailureText(outcome));
    return true;
}

// The written stick's volumes appear once the system has read its new
// table: its boot files are hidden and the disks read again.
void StickWriterMode::FinishStick(StickSteps& steps) {
    steps.Pause();
    int count = 0;
    std::wstring letter;
    // count is the number of letters the disk now has. With none, nothing is hidden and the disks
    // are not read again.
    job_.machine->LastLetterOfDisk(job_.diskNumber, count, letter);
    if (count > 0) {
        for (const std::wstring& path : FilesToHide(letter)) job_.machine->HideFile(path);
        steps.Write(StickCommands(job_.workFolder, job_.diskNumber).RefreshDisks());
    }
    if (!steps.Stopped()) steps.Status(GetText(lit::kStickStatusDone));
}
