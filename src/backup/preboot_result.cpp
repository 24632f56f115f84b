/*
 * Reads the result file the pre-boot side leaves in the image folder and turns it into the notice
 * the user is shown. TakePrebootResult builds the path; ReadPrebootResult maps the INI keys into a
 * PrebootResult; PrebootResultText builds the outcome line, the times and the log path. Afterwards
 * the file is renamed with a shown suffix, or deleted, so the same result is not reported on later
 * starts. Task, outcome and step words are compared case-insensitively with text-store literals.
 */
#include "backup/preboot_result.h"

#include <windows.h>

#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/text_store.h"
#include "safe_file_name.h"

namespace {

bool Is(const std::wstring& value, const char* literal) { return _wcsicmp(value.c_str(), GetText(literal)) == 0; }

// Empty or unrecognised values map to kUnknown.
PrebootResult::Task TaskOf(const std::wstring& value) {
    if (Is(value, lit::kResultTaskInstall)) return PrebootResult::Task::kInstall;
    if (Is(value, lit::kResultTaskBackup)) return PrebootResult::Task::kBackup;
    if (Is(value, lit::kResultTaskRestore)) return PrebootResult::Task::kRestore;
    return PrebootResult::Task::kUnknown;
}

PrebootResult::Outcome OutcomeOf(const std::wstring& value) {
    if (Is(value, lit::kResultOutcomeDone)) return PrebootResult::Outcome::kDone;
    if (Is(value, lit::kResultOutcomeFailed)) return PrebootResult::Outcome::kFailed;
    if (Is(value, lit::kResultOutcomeNothing)) return PrebootResult::Outcome::kNothingToDo;
    return PrebootResult::Outcome::kUnknown;
}

// Returns a text key, not the text itself.
const char* TaskName(PrebootResult::Task task) {
    switch (task) {
    case PrebootResult::Task::kInstall: return lit::kResultNameInstall;
    case PrebootResult::Task::kBackup: return lit::kResultNameBackup;
    case PrebootResult::Task::kRestore: return lit::kResultNameRestore;
    case PrebootResult::Task::kUnknown: break;
    }
    return lit::kResultNameUnknown;
}

// The user's words for a step the pre-boot side names; an unknown name is
// shown as it came, cut to a sensible length.
std::wstring StepName(const std::wstring& step) {
    // Each pair is the step word as the pre-boot side writes it, and the user's name for that
    // step.
    static const char* const kSteps[][2] = {
        {lit::kResultStepFind, lit::kResultStepFindName},       {lit::kResultStepExtract, lit::kResultStepExtractName},
        {lit::kResultStepFormat, lit::kResultStepFormatName},   {lit::kResultStepApply, lit::kResultStepApplyName},
        {lit::kResultStepDrivers, lit::kResultStepDriversName}, {lit::kResultStepSwap, lit::kResultStepSwapName},
        {lit::kResultStepBoot, lit::kResultStepBootName},       {lit::kResultStepCapture, lit::kResultStepCaptureName},
        {lit::kResultStepRestore, lit::kResultStepRestoreName},
    };
    for (const auto& known : kSteps)
        if (Is(step, known[0])) return GetText(known[1]);
    // For example, an unknown 60-character step name is shown as its first 40 characters.
    return step.substr(0, 40);
}

std::wstring OutcomeLine(const PrebootResult& result) {
    // The task's name sits between the shared prefix and the suffix for the outcome.
    const std::wstring name = GetText(lit::kResultDonePrefix) + std::wstring(GetText(TaskName(result.task)));
    switch (result.outcome) {
    case PrebootResult::Outcome::kDone: return name + GetText(lit::kResultDoneSuffix);
    case PrebootResult::Outcome::kFailed: {
        std::wstring line = name + GetText(lit::kResultFailedSuffix);
        // A failed line names its step only when the file gave one.
        if (!result.step.empty())
            line += GetText(lit::kResultFailedStep) + StepName(result.step) + GetText(lit::kResultFailedStepEnd);
        return line + GetText(lit::kResultFailedEnd);
    }
    // The nothing-to-do line leaves the task name out.
    case PrebootResult::Outcome::kNothingToDo: return GetText(lit::kResultNothing);
    case PrebootResult::Outcome::kUnknown: break;
    }
    return GetText(lit::kResultUnknown);
}

}  // namespace

bool ReadPrebootResult(const std::wstring& path, PrebootResult& result) {
    // The method returns false only for a missing file. Every key is optional and reads as empty,
    // so a file without the section gives an unknown task and outcome.
    if (!FileExists(path)) return false;
    CIni ini(path);
    // The path is used as given and read as UTF-8.
    ini.m_useModuleDir = 0;
    ini.m_utf8Mode = 1;
    ini.SetSection(GetText(lit::kResultSection));
    // The result is reset so that fields from an earlier read do not survive.
    result = PrebootResult();
    result.task = TaskOf(ini.GetString(GetText(lit::kResultKeyTask), L""));
    result.outcome = OutcomeOf(ini.GetString(GetText(lit::kResultKeyOutcome), L""));
    result.step = ini.GetString(GetText(lit::kResultKeyStep), L"");
    result.started = ini.GetString(GetText(lit::kResultKeyStarted), L"");
    result.ended = ini.GetString(GetText(lit::kResultKeyEnded), L"");
    // Only a name in the image folder: the pre-boot side's letters are not ours.
    const std::wstring log = ini.GetString(GetText(lit::kResultKeyLog), L"");
    // A log value that fails the check leaves logName empty, so no log line is shown.
    if (filenames::IsSafeLocalFileName(log)) result.logName = log;
    return true;
}

std::wstring PrebootResultText(const PrebootResult& result, const std::wstring& imageDir) {
    std::wstring text = OutcomeLine(result);
    // The times line appears only when both times are given.
    if (!result.started.empty() && !result.ended.empty())
        text += L"\n" + std::wstring(GetText(lit::kResultTimes)) + result.started + GetText(lit::kResultTimesJoin) +
                result.ended;
    if (!result.logName.empty())
        text += L"\n" + std::wstring(GetText(lit::kResultLogLine)) + imageDir + GetText(lit::kPathSeparator) +
                result.logName;
    return text;
}

PrebootNotice TakePrebootResult(const std::wstring& imageDir) {
    // Without an image folder there is no notice, only an empty PrebootNotice.
    if (imageDir.empty()) return {};
    const std::wstring path = imageDir + GetText(lit::kPathSeparator) + GetText(lit::kResultFileName);
    PrebootResult result;
    if (!ReadPrebootResult(path, result)) return {};
    const std::wstring shown = path + GetText(lit::kResultShownSuffix);
    // The rename replaces any earlier shown copy. If the rename fails, the file is deleted
    // instead.
    if (!MoveFileExW(path.c_str(), shown.c_str(), MOVEFILE_REPLACE_EXISTING)) DeleteFileForced(path.c_str());
    PrebootNotice notice;
    notice.text = PrebootResultText(result, imageDir);
    // Failed and unknown outcomes are warnings; done and nothing-to-do are not.
    notice.warning = result.outcome != PrebootResult::Outcome::kDone &&
                     result.outcome != PrebootResult::Outcome::kNothingToDo;
    return notice;
}
