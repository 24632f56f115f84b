// The bootable image of a stick's files (the build-image job and the
// image-writer mode): the files staged in a folder of the work folder, then
// our image builder with the alternate label as the volume name.
#include "usb/stick_procedures.h"

#include "base/text_store.h"
#include "usb/stick_files.h"
#include "usb/stick_steps.h"

// Builds a bootable image file from the job's components, with no stick involved. It needs at
// least five components and fails when component 4 cannot be staged. The components, support file,
// boot files, extra and stamp are staged in a fresh folder under the work folder. The image
// builder then runs with the alternate label as the volume name, and the stage folder is deleted
// once it has run.
StickResult StickProcedures::BuildStickImage(const std::wstring& imageFile) {
    StickResult result;
    StickSteps steps(job_, result);
    // Only the part after the last backslash is shown: "D:\out\stick.img" shows "stick.img", and a
    // name with no backslash is shown whole.
    size_t slash = imageFile.find_last_of(L'\\');
    steps.Status(StickFormat(GetText(lit::kStickStatusImage),
                             (slash == std::wstring::npos ? imageFile : imageFile.substr(slash + 1)).c_str()));
    if (job_.settings == nullptr || job_.settings->components.size() < 5) {
        steps.Fail(GetText(lit::kStickFailTooFewComponents));
        return result;
    }
    const StickSettings& settings = *job_.settings;
    std::wstring stage = job_.workFolder + L"\\" + GetText(lit::kStickImageFolder) + L"\\" + settings.baseName +
                         GetText(lit::kStickStageSuffix);
    std::wstring folder = stage + GetText(lit::kStickFolderPath);
    // Leftovers of an earlier run are cleared first, so the stage holds only this job's files.
    job_.machine->DeleteFolderTree(stage);
    StickFiles files(steps, true);
    const StickRecord& main = settings.components[4];
    if (!files.CopyComponentToStick(main, folder + main.record.fileName)) {
        steps.Fail(StickFormat(GetText(lit::kStickFailMissingComponent), main.record.displayName.c_str()));
        return result;
    }
    files.CopyComponents(folder);
    if (!files.CopySupportFile(folder) || !files.StageBootFiles(stage, main.record.fileName)) {
        // The stage is removed before this early return, so a failed copy leaves no half-built
        // folder behind.
        job_.machine->DeleteFolderTree(stage);
        return result;
    }
    files.CopyExtra(stage);
    files.WriteStamp(stage);
    StickCommands commands(job_.workFolder, job_.diskNumber);
    int code = steps.Run(commands.BuildImage(imageFile, stage, settings.alternateLabel, true));
    // The stage is deleted before Require judges the exit code, so it goes whether or not the
    // build succeeded.
    job_.machine->DeleteFolderTree(stage);
    steps.Require(code, GetText(lit::kStickStepImage));
    // A result with warnings still counts as succeeded and gets the done status.
    if (result.Succeeded()) steps.Status(GetText(lit::kStickStatusDone));
    return result;
}
