// The boot configuration store side of BootTask: the one-time entry of the
// pre-boot image, the entry of its permanent copy, and their removal, each
// run as the ordered commands of the builder in core.
#include "backup/boot_task.h"

#include "base/file_utils.h"
#include "base/process_runner.h"
#include "base/text_store.h"

core::BootEntryRequest BootTask::EntryRequest(const BootPartition& partition) const {
    core::BootEntryRequest request;
    request.style = partition.style;
    request.iniBootMenu = in_.iniBootMenu;
    request.store = partition.store;
    request.entryId = GetText(lit::kPreEntryId);
    request.optionsId = GetText(lit::kPreOptionsId);
    request.title = GetText(lit::kHiddenBootEntryTitle);
    request.drive = imageDrive;
    request.folder = imageDir;
    request.imageName = imageName;
    request.supportName = GetText(lit::kPreSupportName);
    request.timeoutText = GetText(lit::kPreMenuTimeout);
    request.timeText = TimeText(lit::kPreStoreTimeFormat);
    return request;
}

// A name that is not store-safe would change what a command does (a blank
// splits it, a comma ends the RAM-disk path): no entry at all.
bool BootTask::StoreSafe(const core::BootEntryRequest& request) {
    if (core::IsStoreSafeRequest(request, GetText(lit::kPreSeparator))) return true;
    Note(GetText(lit::kPreJournalUnsafeName) + request.folder + GetText(lit::kPreSeparator) + request.imageName);
    return false;
}

bool BootTask::AddImageBootEntry(const BootPartition& partition) {
    if (!StoreSafe(EntryRequest(partition))) return false;
    // A RAM-disk entry without its support file starts nothing: no entry.
    if (!CopySupportFile(partition.style,
                         imageDrive + GetText(lit::kPreSeparator) + imageDir + GetText(lit::kPreSupportName))) {
        Note(GetText(lit::kPreJournalNoSupport) + partition.store);
        return false;
    }
    if (partition.style == core::BootStyle::kGpt && in_.isWow64 && in_.systemOsName == GetText(lit::kPreGptFilesSystem))
        ReplaceGptBootFiles(partition.letter);
    const core::BootEntryRequest request = EntryRequest(partition);
    core::BootPlan plan =
        core::BuildImageEntryPlan(BootCommandTextsFromStore(), request, GetText(lit::kPreStoreDoneSuffix));
    return RunPlan(plan, {partition.store, request.entryId, request.optionsId});
}

bool BootTask::AddSystemCopyBootEntry(const BootPartition& partition, bool keepNextBoot, bool reuseIdentifiers) {
    core::BootEntryRequest request = EntryRequest(partition);
    if (!reuseIdentifiers) {
        request.entryId = GetText(lit::kPreCopyEntryId);
        request.optionsId = GetText(lit::kPreCopyOptionsId);
        request.title += GetText(lit::kPreCopyTitleSuffix);
    }
    // The RAM disk of this entry is the copy kept on the system partition.
    request.drive = in_.systemDrive;
    request.folder = GetText(lit::kPreFolderBBare);
    if (!StoreSafe(request)) return false;
    if (!CopySupportFile(partition.style, in_.systemDrive + GetText(lit::kPreSeparator) + request.folder +
                                              GetText(lit::kPreSupportName))) {
        Note(GetText(lit::kPreJournalNoSupport) + partition.store);
        return false;
    }
    core::BootPlan plan =
        core::BuildSystemCopyPlan(BootCommandTextsFromStore(), request, keepNextBoot, reuseIdentifiers);
    return RunPlan(plan, {partition.store, request.entryId, request.optionsId});
}

void BootTask::RemoveBootEntries(const BootPartition& partition) {
    RunCommands(core::BuildRemovalPlan(BootCommandTextsFromStore(), partition.store, GetText(lit::kPreEntryId),
                                       GetText(lit::kPreOptionsId)));
}

// The commands before the creation clear leftovers and may fail (there is
// nothing to delete); from the creation on, an entry with a setting, its
// place in the menu or the next start missing would start the wrong thing
// or nothing, so it is taken back instead.
bool BootTask::RunPlan(const core::BootPlan& plan, const ArmedEntry& entry) {
    if (plan.empty()) return false;  // the builder refused the request
    bool created = false;
    bool complete = true;
    for (const core::BootStep& step : plan) {
        if (Stopped()) {
            complete = false;
            break;
        }
        if (step.kind == core::BootStepKind::kCopyStore) {
            BackUpStore(entry.store, entry.store + step.text);
            continue;
        }
        const int code = RunTool(step.text);
        if (!created && !step.gate) continue;
        if (code != 0) {
            complete = false;
            break;
        }
        if (step.gate) {
            created = true;
            armed_.push_back(entry);
            Note(GetText(lit::kPreJournalGate));
        }
    }
    if (!created) return false;
    if (!complete) TakeBack(entry);
    return complete;
}

void BootTask::TakeBack(const ArmedEntry& entry) {
    RunCommands(core::BuildRemovalPlan(BootCommandTextsFromStore(), entry.store, entry.entryId, entry.optionsId));
    for (auto it = armed_.begin(); it != armed_.end(); ++it) {
        if (it->store == entry.store && it->entryId == entry.entryId) {
            armed_.erase(it);
            break;
        }
    }
    Note(GetText(lit::kPreJournalTakenBack) + entry.store);
}

void BootTask::RunCommands(const core::BootPlan& plan) {
    for (const core::BootStep& step : plan)
        if (step.kind == core::BootStepKind::kRun) RunTool(step.text);
}

int BootTask::RunTool(const std::wstring& arguments) {
    return runner_ ? runner_(ToolPath(), arguments) : RunAndWait(ToolPath(), arguments);
}

// Never over an earlier backup. Windows keeps its own system store open,
// so a plain copy of it fails while Windows runs: the tool exports it then.
// The debug log says which way the backup was made, or that none could be.
void BootTask::BackUpStore(const std::wstring& store, const std::wstring& backup) {
    if (FileExists(backup)) return;
    if (CopyFile(store, backup, true) == 1 || !FileExists(store)) return;
    std::wstring arguments =
        GetText(lit::kPreStoreOpen) + store + GetText(lit::kPreExport) + backup + GetText(lit::kPreExportClose);
    int code = RunTool(arguments);
    bool exported = code == 0 && FileExists(backup);
    std::wstring line = GetText(exported ? lit::kPreExportNote : lit::kPreExportFailedNote) + backup;
    OutputDebugStringW((line + L"\n").c_str());
    Note(line);
}

// The RAM-disk support file comes from the work folder, or else from the
// running Windows' own boot files; none is shipped.
bool BootTask::CopySupportFile(core::BootStyle style, const std::wstring& target) {
    std::wstring source = in_.workDir + GetText(lit::kPreSupportName);
    if (!FileExists(source))
        source = in_.windowsDir + GetText(style == core::BootStyle::kGpt ? lit::kPreSupportEfi : lit::kPreSupportPcat);
    // One left by an earlier preparation serves as well.
    return CopyFile(source, target, true) == 1 || FileExists(target);
}

void BootTask::ReplaceGptBootFiles(const std::wstring& letter) {
    const char* const files[3][2] = {{lit::kPreGptFile1, lit::kPreGptFile1Target},
                                     {lit::kPreGptFile2, lit::kPreGptFile2Target},
                                     {lit::kPreGptFile3, lit::kPreGptFile3Target}};
    for (const auto& file : files) CopyFile(in_.workDir + GetText(file[0]), letter + GetText(file[1]), false);
}
