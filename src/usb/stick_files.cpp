#include "usb/stick_files.h"

#include "base/boot_command_texts.h"
#include "base/text_store.h"

StickFiles::StickFiles(StickSteps& steps, bool overwrite) : steps_(steps), overwrite_(overwrite) {}

std::wstring StickFiles::LocalFile(const StickRecord& record) const {
    std::wstring folder = steps_.Job().downloadFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder + record.record.fileName;
}

bool StickFiles::CopyComponentToStick(const StickRecord& record, const std::wstring& target) {
    StickMachine& machine = *steps_.Job().machine;
    std::wstring source = LocalFile(record);
    if (!record.Present() || !machine.FileExists(source)) return false;
    steps_.Status(StickFormat(GetText(lit::kStickStatusImage), record.record.displayName.c_str()));
    if (machine.CopyFileTo(source, target, overwrite_)) return true;
    steps_.Warn(StickFormat(GetText(lit::kStickWarnCopy), record.record.fileName.c_str()));
    return false;
}

void StickFiles::CopyComponents(const std::wstring& folder) {
    const StickSettings& settings = *steps_.Job().settings;
    StickMachine& machine = *steps_.Job().machine;
    // The check record holds the digest the catalogue gave for each image
    // the stick's menu may start: component 0 and the EFI image C.
    std::wstring record;
    const StickRecord& first = settings.components[0];
    if (CopyComponentToStick(first, folder + first.record.fileName)) record += RecordLine(first);
    // Component 1, or component 2 when 1 is not there.
    int copied = 0;
    for (int i = 1; i <= 2 && copied == 0; ++i) {
        const StickRecord& boot = settings.components[static_cast<size_t>(i)];
        if (CopyComponentToStick(boot, folder + boot.record.fileName)) copied = i;
    }
    // The EFI image C is what the store entries start: it goes on the stick
    // whichever component it is.
    int c = settings.componentC;
    if (settings.ValidComponent(c) && c != 0) {
        const StickRecord& image = settings.components[static_cast<size_t>(c)];
        if (c == copied || CopyComponentToStick(image, folder + image.record.fileName)) record += RecordLine(image);
    }
    std::wstring check = folder + settings.baseName + GetText(lit::kStickCheckSuffix);
    if (!record.empty() && (overwrite_ || !machine.FileExists(check))) machine.WriteTextFile(check, record);
}

std::wstring StickFiles::RecordLine(const StickRecord& record) {
    return StickFormat(GetText(lit::kStickCheckLine), record.record.expectedHash.c_str(), record.record.fileName.c_str());
}

bool StickFiles::CopySupportFile(const std::wstring& folder) {
    StickMachine& machine = *steps_.Job().machine;
    std::wstring source = steps_.Job().windowsFolder + GetText(lit::kPreSupportPcat);
    std::wstring target = folder + (GetText(lit::kPreSupportName) + 1);
    if (machine.FileExists(source) && machine.CopyFileTo(source, target, true)) return true;
    return steps_.Fail(StickFormat(GetText(lit::kStickFailCopy), source.c_str()));
}

core::BootEntryRequest StickFiles::StoreRequest(int store, const std::wstring& root, const std::wstring& entryImage) {
    core::BootEntryRequest request;
    request.style = store == 0 ? core::BootStyle::kMbr : core::BootStyle::kGpt;
    request.iniBootMenu = true;  // a new store: nothing to back up
    request.store = root + GetText(store == 0 ? lit::kStickBiosStore : lit::kStickUefiStore);
    request.entryId = GetText(lit::kPreEntryId);
    request.optionsId = GetText(lit::kPreOptionsId);
    request.title = GetText(lit::kStickEntryTitle);
    request.drive = root;
    request.folder = GetText(lit::kStickFolder);
    request.imageName = entryImage;
    request.supportName = GetText(lit::kPreSupportName);
    request.timeoutText = GetText(lit::kPreMenuTimeout);
    return request;
}

bool StickFiles::AddStoreEntries(const std::wstring& letter, const std::wstring& entryImage) {
    StickCommands commands(steps_.Job().workFolder, steps_.Job().diskNumber);
    for (int i = 0; i < 2; ++i) {
        // The removals before the creation find nothing in a new store:
        // their results do not count; from the creation on each one does,
        // since a store that misses one of them does not boot the image.
        // The boot-file command made the running Windows the default entry,
        // which on another machine starts nothing: ours becomes the default.
        const core::BootEntryRequest request = StoreRequest(i, letter, entryImage);
        core::BootPlan plan = core::BuildSystemCopyPlan(BootCommandTextsFromStore(), request, true, true);
        if (plan.empty()) return RefuseName(entryImage);
        for (core::BootStep& step : core::BuildDefaultEntryPlan(BootCommandTextsFromStore(), request))
            plan.push_back(std::move(step));
        bool created = false;
        for (const core::BootStep& step : plan) {
            if (step.kind != core::BootStepKind::kRun) continue;
            int code = steps_.Write(commands.Store(step), false);
            created = created || step.gate;
            if (created && !steps_.Require(code, GetText(lit::kStickStepStore))) return false;
        }
    }
    return true;
}

bool StickFiles::StageBootFiles(const std::wstring& root, const std::wstring& entryImage) {
    steps_.Status(GetText(lit::kStickStatusBootFiles));
    return CopyBootManagers(root) && CreateStores(root, entryImage, false);
}

bool StickFiles::CopyBootManagers(const std::wstring& root) {
    const StickJob& job = steps_.Job();
    const struct {
        const char* source;  // in the Windows folder
        const char* target;  // in the image
    } managers[] = {{lit::kStickPcatBootManager, lit::kStickBootManager},
                    {lit::kStickEfiBootManager, job.windows32 ? lit::kStickEfiLoaderIa32 : lit::kStickEfiLoader}};
    for (const auto& manager : managers) {
        std::wstring source = job.windowsFolder + GetText(manager.source);
        if (!job.machine->FileExists(source) || !job.machine->CopyFileTo(source, root + GetText(manager.target), true))
            return steps_.Fail(StickFormat(GetText(lit::kStickFailCopy), source.c_str()));
    }
    return true;
}

// Every command of a new store counts: a store that misses one of them
// would not boot the image. `onStick`: the stores go onto the stick itself
// (each command behind the gate), replacing stores a refresh finds there.
bool StickFiles::CreateStores(const std::wstring& root, const std::wstring& entryImage, bool onStick) {
    StickCommands commands(steps_.Job().workFolder, steps_.Job().diskNumber);
    StickMachine& machine = *steps_.Job().machine;
    for (int i = 0; i < 2; ++i) {
        core::BootEntryRequest request = StoreRequest(i, root, entryImage);
        request.onBootDevice = true;
        if (!core::IsStoreSafeRequest(request, GetText(lit::kPreSeparator))) return RefuseName(entryImage);
        std::wstring folder = request.store.substr(0, request.store.find_last_of(L'\\'));
        if (!machine.CreateFolder(folder))
            return steps_.Fail(StickFormat(GetText(lit::kStickFailCopy), request.store.c_str()));
        if (onStick && machine.FileExists(request.store)) machine.DeleteFileAt(request.store);
        for (const core::BootStep& step : core::BuildNewStorePlan(BootCommandTextsFromStore(), request)) {
            int code = onStick ? steps_.Write(commands.Store(step), false) : steps_.Run(commands.Store(step));
            if (!steps_.Require(code, GetText(lit::kStickStepStore))) return false;
        }
    }
    return true;
}

bool StickFiles::RefuseName(const std::wstring& name) {
    return steps_.Fail(StickFormat(GetText(lit::kStickFailStoreName), name.c_str()));
}

bool StickFiles::CopyBootFiles(const std::wstring& letter, const std::wstring& entryImage) {
    const StickJob& job = steps_.Job();
    steps_.Status(GetText(lit::kStickStatusBootFiles));
    int code = steps_.Write(StickCommands::BootFiles(job.bootFileProgram, job.windowsFolder, letter));
    if (code == StickSteps::kStepStopped) return false;
    // Windows 7's boot-file command has no /f: the boot managers are copied
    // and the stores made as for the stick image, booting from the device
    // they start from.
    const bool ownStores = code != 0;
    if (ownStores && (!steps_.MayWrite() || !CopyBootManagers(letter))) return false;
    std::wstring folder = letter + GetText(lit::kStickFolderPath);
    if (!steps_.MayWrite()) return false;
    CopyComponents(folder);
    if (!CopySupportFile(folder)) return false;
    if (ownStores ? !CreateStores(letter, entryImage, true) : !AddStoreEntries(letter, entryImage)) return false;
    job.machine->HideFile(letter + GetText(lit::kStickBootManager));
    job.machine->HideFile(folder + (GetText(lit::kPreSupportName) + 1));
    WriteStamp(letter);
    return !steps_.Stopped();
}

void StickFiles::CopyExtra(const std::wstring& letter) {
    const StickSettings& settings = *steps_.Job().settings;
    if (!settings.extra.Present()) return;
    std::wstring target = letter + GetText(lit::kStickFolderPath) + settings.extraLabel;
    CopyComponentToStick(settings.extra, target);
}

void StickFiles::WriteStamp(const std::wstring& root) {
    steps_.Job().machine->WriteTextFile(root + GetText(lit::kStickStampFile),
                                        steps_.Job().machine->LocalTimeText() + L"\r\n");
}
