// What the pre-boot side did, as it left it in the image folder
// (VevorePE.result, an INI file in UTF-8), and the text the program shows
// about it once at its next start.
#pragma once
#include <string>

struct PrebootResult {
    enum class Task { kUnknown, kInstall, kBackup, kRestore };
    enum class Outcome { kUnknown, kDone, kFailed, kNothingToDo };
    Task task = Task::kUnknown;
    Outcome outcome = Outcome::kUnknown;
    std::wstring step;     // the step reached, as the pre-boot side names it
    std::wstring started;  // "YYYY-MM-DD HH:MM"
    std::wstring ended;
    std::wstring logName;  // a file in the image folder; empty when none or not a plain name
};

// Reads the result file; false when there is none.
bool ReadPrebootResult(const std::wstring& path, PrebootResult& result);
// The message for the user: the outcome, the step where it stopped, the
// times and where the log is.
std::wstring PrebootResultText(const PrebootResult& result, const std::wstring& imageDir);
struct PrebootNotice {
    std::wstring text;  // empty: nothing to tell
    bool warning = false;  // not done, or not known to be done
};
// The message about the result left in `imageDir`, once: the file is
// renamed (or, failing that, deleted) so the next start says nothing.
PrebootNotice TakePrebootResult(const std::wstring& imageDir);
