// CUsbMaker's orders: what the fetch and the job get from the page and the
// application state (usb/stick_calls.h binds the job to the stick), and the
// local boot entry.
#include "pages/usb/usb_maker_page.h"

#include "app/boot_inputs.h"
#include "app/vevore_app.h"
#include "backup/boot_task.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "base/system_command.h"
#include "core/tool_grammar.h"
#include "disk/storage_queries.h"
#include "online/down_wrapper.h"
#include "online/image_store.h"
#include "platform/platform.h"
#include "usb/stick_calls.h"

namespace {

// Path of the stamp file: the system drive followed by a fixed name from the text store.
// RunBootEntry and CheckLocalBootEntry both judge the entry installed only by whether this file
// exists.
std::wstring LocalEntryStamp() { return theApp.m_systemDrive + GetText(lit::kPreStampName); }

}  // namespace

// Gathers what the stick job needs into one StickJob: disk, guard, settings, folders, image size,
// runner, machine and the status and cancel callbacks. It holds pointers to this page's members
// and a lambda capturing this, so the job is usable only while the page lives.
StickJob CUsbMaker::ProcedureJob() {
    StickJob job;
    job.diskNumber = diskNumber;
    job.guard = m_guard.get();
    job.settings = &theApp.m_stickSettings;
    job.workFolder = theApp.m_workDir;
    job.downloadFolder = theApp.m_stickSettings.DownloadFolder(theApp.m_imageDir);
    job.windowsFolder = theApp.m_windowsDir;
    job.bootFileProgram = SystemCommandPath(GetText(lit::kStickBootFileCommand));
    // A negative or past-the-end chosenSystem (for example -1 when nothing is chosen) gives a null
    // image, and the image size and split fields below are then left as StickJob's defaults.
    const COnlinefileinfo* image = chosenSystem >= 0 && static_cast<size_t>(chosenSystem) < theApp.m_entryList.size()
                                       ? &theApp.m_entryList[static_cast<size_t>(chosenSystem)]
                                       : nullptr;
    // The image may still be downloading: its size is what the catalogue
    // check found, or what the file has now.
    if (withSystemImage && image) {
        // A catalogue size of zero falls back to the size of the local file as it stands now.
        job.systemImageBytes = image->fileSize ? image->fileSize : GetFileSize64(LocalPath(*image));
        job.systemImageSplit = theApp.m_stickSettings.secondPart.Present();
    }
    const platform::Platform& current = platform::Current();
    job.windows32 = current.system && current.system->Windows32Bit();
    // The machine is made once, on the first call where the platform has a writer, and reused
    // after that; without a writer the job gets a null machine.
    if (!m_machine && current.writer)
        m_machine = std::make_unique<StorageStickMachine>(disk::StorageOr(current.storage), *current.writer);
    job.runner = &m_runner;
    job.machine = m_machine.get();
    job.status = [this](const std::wstring& text) { m_sink.OnStatus(1, text); };
    StickWork* work = m_work.get();
    // Captures the StickWork pointer as it is now, not this, so a later change of m_work does not
    // reach a job already built.
    job.cancelled = [work] { return work->CancelRequested(); };
    // Runs last, so the hook can override any field set above.
    if (m_adjustJob) m_adjustJob(job);
    return job;
}

// Builds one order from the page's state: its mode, the restore command, the fetch part, then the
// job and writer inputs bound by BindStickWork. Each call makes a fresh job through ProcedureJob.
StickWorkOrder CUsbMaker::MakeOrder(StickJobKind kind) {
    StickWorkOrder order;
    order.kind = kind;
    order.mode = bootMode;
    order.updateMode = updateMode;
    order.entryInstalled = entryInstalled;
    order.imagePath = imagePath;
    order.workFolder = theApp.m_workDir;
    order.stickFolderName = GetText(lit::kUsbStickImageFolder);
    core::tools::RestoreCommand restore;
    restore.disk = diskNumber;
    restore.label = theApp.m_stickSettings.Label();
    // The restore arguments are built from the disk number and the stick label through the tool
    // grammar.
    order.restoreArguments = core::tools::BuildCommand(restore);
    StickFetchOrder& fetch = order.fetch;
    // The image writer writes a user's own image as it is; building an image
    // needs the components like a stick.
    fetch.fetchNothing = kind == StickJobKind::kMake && bootMode == StickMode::kImageWriter && FileExists(imagePath) &&
                         !IsFolder(imagePath);
    // Only a make job fetches the system image; other kinds leave it off even when the page has
    // one chosen.
    fetch.withSystemImage = kind == StickJobKind::kMake && withSystemImage;
    if (withSystemImage && chosenSystem >= 0 && static_cast<size_t>(chosenSystem) < theApp.m_entryList.size())
        fetch.systemImage = &theApp.m_entryList[static_cast<size_t>(chosenSystem)];
    fetch.settings = &theApp.m_stickSettings;
    fetch.links = &theApp.m_linkList;
    fetch.downloadFolder = theApp.m_stickSettings.DownloadFolder(theApp.m_imageDir);
    fetch.download.maxPollFailures = theApp.m_maxPollFailures;
    // Only these three kinds get a download engine; it is made on first need and reused, and other
    // kinds leave the engine null.
    if (kind == StickJobKind::kMake || kind == StickJobKind::kBootEntry || kind == StickJobKind::kBuildImage) {
        if (!m_engine) m_engine = theApp.MakeDownloadEngine();
        fetch.engine = m_engine.get();
    }
    StickWriterInputs writer;
    writer.imagePath = imagePath;
    BindStickWork(order, ProcedureJob(), writer, m_jobScanner);
    order.calls.bootEntry = [this](bool install) { return RunBootEntry(install); };
    return order;
}

// The local boot entry starts the stick's pre-boot image (component C) from
// the system disk; its stamp file says whether it is installed.
bool CUsbMaker::RunBootEntry(bool install) {
    const StickSettings& settings = theApp.m_stickSettings;
    // Fails without touching anything when component C is not a valid component or there is no
    // disk scanner.
    if (!settings.ValidComponent(settings.componentC) || !theApp.m_diskScanner) return false;
    const COnlinefileinfo& record = settings.components[static_cast<size_t>(settings.componentC)].record;
    BootTask task(*theApp.m_diskScanner, BootInputsOfApplication());
    // The image path is the download folder, a backslash, then component C's file name.
    task.SplitImagePath(settings.DownloadFolder(theApp.m_imageDir) + L"\\" + record.fileName);
    // Installing counts as done only when the task succeeds and the stamp file exists afterwards.
    if (install) return task.InstallLocalBootEntry() && FileExists(LocalEntryStamp());
    // The removal's own result is not used; success is judged only by the stamp being gone.
    task.RemoveLocalBootEntry();
    return !FileExists(LocalEntryStamp());
}

// Reads the installed state from the stamp file and then reskins the button to match.
void CUsbMaker::CheckLocalBootEntry() {
    entryInstalled = FileExists(LocalEntryStamp());
    SkinBootEntryButton();
}

void CUsbMaker::SkinBootEntryButton() {
    // Before the button exists only entryInstalled is updated.
    if (!m_bootEntry.Exists()) return;
    m_bootEntry.SetSkinSet(entryInstalled ? lit::kUsbSkinBootRemove : lit::kUsbSkinBootInstall);
    m_bootEntry.SetText(GetText(entryInstalled ? lit::kUsbBootRemove : lit::kUsbBootInstall));
    m_bootEntry.Invalidate();
}
