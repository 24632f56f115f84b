/*
 * Drives a stick's hidden area. Command lines come from StickCommands for the job's work folder
 * and disk, and the shared StickSteps runs them and reports status, warnings, failure and stops.
 * MeasureHiddenArea prepares the disk and turns the captured measure output into a Measure
 * outcome. FormatAndWrite formats the area, then writes the required main image and the optional
 * ones. The optional images are built by BuildComponentImage, which stages a component with a
 * check record, runs the builder and removes the stage.
 */
#include "usb/stick_area.h"

#include "base/text_store.h"
#include "core/area_report.h"

StickArea::StickArea(StickSteps& steps, StickFiles& files)
    : steps_(steps), files_(files), commands_(steps.Job().workFolder, steps.Job().diskNumber) {}

StickArea::Measure StickArea::MeasureHiddenArea(uint64_t& sizeMB) {
    steps_.Status(GetText(lit::kStickStatusMeasure));
    steps_.Write(commands_.PrepareArea());
    CapturedRun run = steps_.Capture(commands_.MeasureArea());
    // A stop during the capture wins over whatever the output says.
    if (steps_.Stopped()) return Measure::kStopped;
    core::area::MeasureReport report =
        core::area::ParseMeasureReport(run.output, GetText(lit::kStickAreaRefusal), GetText(lit::kStickAreaRetry));
    if (report.refused) return Measure::kRefused;
    // On a retry only the prepare runs again, not the measure, so the sizes below still come from
    // the first report.
    if (report.wantsRetry) {
        steps_.Status(GetText(lit::kStickStatusRetry));
        int code = steps_.Write(commands_.PrepareArea());
        if (steps_.Stopped()) return Measure::kStopped;
        if (code != 0) return Measure::kPrepareFailed;
    }
    // An unreadable number fails the job and is returned as kStopped, the same as a stop.
    if (report.badNumber) {
        steps_.Fail(GetText(lit::kStickFailMeasure));
        return Measure::kStopped;
    }
    if (report.sectors == 0) return Measure::kNothing;
    sizeMB = report.MegaBytes();
    return Measure::kFound;
}

bool StickArea::BuildComponentImage(size_t index, const std::wstring& output, int variant) {
    const StickJob& job = steps_.Job();
    const StickRecord& record = job.settings->components[index];
    // Only the file name goes into the status: D:\dl\x.img shows as x.img.
    size_t slash = output.find_last_of(L'\\');
    steps_.Status(StickFormat(GetText(lit::kStickStatusImage),
                              (slash == std::wstring::npos ? output : output.substr(slash + 1)).c_str()));
    std::wstring stage = job.downloadFolder + L"\\" + GetText(lit::kStickStageFolder) + L"\\" +
                         record.record.sectionName + GetText(lit::kStickStageSuffix) + L"\\";
    if (!files_.CopyComponentToStick(record, stage + record.record.fileName)) return false;
    std::wstring check = stage + job.settings->baseName + GetText(lit::kStickCheckSuffix);
    job.machine->WriteTextFile(check, StickFormat(GetText(lit::kStickCheckLine), record.record.expectedHash.c_str(),
                                                  record.record.fileName.c_str()));
    int code = steps_.Run(commands_.BuildImage(output, stage, job.settings->alternateLabel, variant == 1));
    // This line is reached only after a successful copy. The stage is removed whatever the builder
    // returned.
    job.machine->DeleteFolderTree(stage);
    return code == 0;
}

void StickArea::WriteBuiltImage(size_t index, int variant) {
    const StickJob& job = steps_.Job();
    std::wstring name = StickFormat(GetText(lit::kStickComponentImageName), job.settings->baseName.c_str(),
                                    static_cast<int>(index));
    std::wstring image = job.downloadFolder + L"\\" + name;
    if (!BuildComponentImage(index, image, variant)) {
        // A failed build only warns, and says nothing when the job was stopped. The area write is
        // then skipped.
        if (!steps_.Stopped()) steps_.Warn(StickFormat(GetText(lit::kStickWarnStep), GetText(lit::kStickStepImage), 1));
        return;
    }
    // The write's result goes to Allow and is not checked here, unlike the Require steps in
    // FormatAndWrite. The built image is deleted either way.
    steps_.Allow(steps_.WriteWatched(commands_.WriteArea(image, name), name, image), GetText(lit::kStickStepAreaWrite));
    job.machine->DeleteFileAt(image);
}

bool StickArea::FormatAndWrite(uint32_t sizeMB) {
    const StickJob& job = steps_.Job();
    steps_.Status(GetText(lit::kStickStatusAreaFormat));
    if (!steps_.Require(steps_.Write(commands_.FormatArea(sizeMB)), GetText(lit::kStickStepAreaFormat))) return false;
    const StickRecord& main = job.settings->components[4];
    const std::wstring mainFile = files_.LocalFile(main);
    // The main image is written with an empty name, and its failure ends the procedure.
    if (!steps_.Require(steps_.WriteWatched(commands_.WriteArea(mainFile, L""), main.record.displayName, mainFile),
                        GetText(lit::kStickStepMainImage)))
        return false;
    // The bootable image of component 2 is written before the plain image of component 0.
    WriteBuiltImage(2, 1);
    WriteBuiltImage(0, 0);
    const StickRecord& extra = job.settings->extra;
    // The extra record is written only when the job is still running and its local file exists.
    if (!steps_.Stopped() && extra.Present() && job.machine->FileExists(files_.LocalFile(extra))) {
        const std::wstring extraFile = files_.LocalFile(extra);
        steps_.Allow(steps_.WriteWatched(commands_.WriteArea(extraFile, job.settings->extraLabel),
                                         job.settings->extraLabel, extraFile),
                     GetText(lit::kStickStepAreaWrite));
    }
    return !steps_.Stopped();
}
