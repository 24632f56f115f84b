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
    core::BootPlan plan = core::BuildImageEntryPlan(BootCommandTextsFromStore(), EntryRequest(partition),
                                                    GetText(lit::kPreStoreDoneSuffix));
    return RunPlan(plan, partition.store);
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
    return RunPlan(plan, partition.store);
}

void BootTask::RemoveBootEntries(const BootPartition& partition) {
    RunPlan(core::BuildRemovalPlan(BootCommandTextsFromStore(), partition.store, GetText(lit::kPreEntryId),
                                   GetText(lit::kPreOptionsId)),
            partition.store);
}

bool BootTask::RunPlan(const core::BootPlan& plan, const std::wstring& store) {
    if (plan.empty()) return false;  // the builder refused the request
    const std::wstring tool = ToolPath();
    for (const core::BootStep& step : plan) {
        if (step.kind == core::BootStepKind::kCopyStore) {
            BackUpStore(store, store + step.text);
            continue;
        }
        int code = runner_ ? runner_(tool, step.text) : RunAndWait(tool, step.text);
        if (!step.gate) continue;
        if (code != 0) return false;
        Note(GetText(lit::kPreJournalGate));
    }
    return true;
}

// Never over an earlier backup. Windows keeps its own system store open,
// so a plain copy of it fails while Windows runs: the tool exports it then.
// The debug log says which way the backup was made, or that none could be.
void BootTask::BackUpStore(const std::wstring& store, const std::wstring& backup) {
    if (FileExists(backup)) return;
    if (CopyFile(store, backup, true) == 1 || !FileExists(store)) return;
    std::wstring arguments =
        GetText(lit::kPreStoreOpen) + store + GetText(lit::kPreExport) + backup + GetText(lit::kPreExportClose);
    int code = runner_ ? runner_(ToolPath(), arguments) : RunAndWait(ToolPath(), arguments);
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
