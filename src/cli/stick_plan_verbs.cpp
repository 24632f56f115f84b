// vevore-cli verb of the stick procedures:
//
//   stick-plan MACHINEFILE DISKNUMBER MODE [CATALOG]
//       MODE two-partition, one-partition, refresh or auto. Prints, one
//       "program<TAB>arguments" line each, the commands the make-stick job
//       would run on the simulated machine's USB disk DISKNUMBER, through
//       the same procedures with a recording runner: the gate and the
//       preflight run as in the job, no tool runs and nothing is written.
//       The last line is "result<TAB>success", "result<TAB>warnings<TAB>..."
//       or, exit code 1, "refused<TAB>reason". The hidden-area measure
//       prints what the machine description records of the disk's area, as
//       our area tool would.
//
// The plan's work folder, image folder and Windows are fixed places on the
// machine's C: drive; the stick settings are CATALOG's, or the defaults of a
// catalogue without stick keys; every file the job needs is taken as present.
#include "base/file_utils.h"
#include "base/system_command.h"
#include "base/text_store.h"
#include "cli/cli_storage.h"
#include "cli/cli_verbs.h"
#include "core/area_format.h"
#include "online/catalog_reader.h"
#include "usb/stick_commands.h"
#include "usb/stick_machine.h"
#include "usb/stick_procedures.h"
#include "usb/stick_runners.h"

#include <cwchar>

namespace {

const wchar_t kPlanWindows[] = L"C:\\Windows";
const wchar_t kPlanProgram[] = L"C:\\Vevore\\Vevore.exe";
const wchar_t kPlanWorkFolder[] = L"C:\\Vevore\\work";
const wchar_t kPlanImageFolder[] = L"C:\\VevoreImages";

ProtectedPlaces PlanPlaces() {
    ProtectedPlaces places;
    places.windowsFolder = kPlanWindows;
    places.systemDrive = L"C:";
    places.programPath = kPlanProgram;
    places.imageFolder = kPlanImageFolder;
    places.workFolder = kPlanWorkFolder;
    return places;
}

bool ParseDiskNumber(const std::wstring& text, int& number) {
    if (text.empty() || text.size() > 3) return false;
    for (wchar_t c : text)
        if (c < L'0' || c > L'9') return false;
    number = static_cast<int>(wcstol(text.c_str(), nullptr, 10));
    return true;
}

// The stick settings of a catalogue file; without one, of an empty catalogue.
bool ReadSettings(const CliArgs& args, StickSettings& stick) {
    OnlineCatalog catalog;
    CatalogSettings settings;
    CatalogReader reader(catalog, settings, L"", L"");
    std::wstring path = args.size() > 3 ? args[3] : std::wstring();
    if (path.empty()) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"vevore-cli-empty-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
        if (!WriteWholeFile(path, nullptr, 0)) return false;
    }
    bool read = reader.ParseCatalog(path, false) != 0;
    if (args.size() <= 3) DeleteFileW(path.c_str());
    if (!read) CliErr(L"cannot read " + path);
    stick = settings.m_stickSettings;
    return read;
}

// What the area tool's measure would print for the disk: its files' sector
// counts as the description records them (nothing without an area).
std::wstring AreaReport(platform::SimulatedStorage& storage, int diskNumber) {
    core::area::Area area;
    for (const platform::sim::MachineDisk& disk : storage.GetMachine().disks) {
        if (static_cast<int>(disk.number) != diskNumber || !disk.area.present) continue;
        for (const platform::sim::MachineAreaFile& file : disk.area.files) {
            core::area::FileEntry entry;
            entry.name = file.name;
            entry.firstSector = file.firstSector;
            entry.sectorCount = file.sectorCount;
            area.files.push_back(entry);
        }
    }
    return core::area::Report(area);
}

int Refuse(const std::wstring& reason) {
    CliOut(L"refused\t" + reason);
    return 1;
}

int RunStickPlan(const CliArgs& args) {
    int diskNumber = -1;
    StickMode mode = StickMode::kAuto;
    if (!ParseDiskNumber(args[1], diskNumber) || !ParseStickMode(args[2], mode)) {
        CliErr(L"usage: stick-plan MACHINEFILE DISKNUMBER two-partition|one-partition|refresh|auto");
        return 2;
    }
    StorageChoice storage;
    if (!storage.Open({args[0]}) || storage.SimulatedWriter() == nullptr) return 2;
    UsbDiskScanner scanner(storage.Get());
    scanner.Refresh();
    std::wstring devicePath, letters;
    for (const usb_disk_info& disk : scanner.disks)
        if (disk.diskNumber == diskNumber) devicePath = disk.devicePath;
    if (devicePath.empty()) return Refuse(L"no USB disk " + args[1]);
    scanner.GetLettersOfDisk(devicePath, letters);

    StickGuard guard(*storage.Get(), storage.SimulatedWriter(), PlanPlaces());
    GuardResult captured = guard.Capture(devicePath, letters);
    if (captured != GuardResult::kOk)
        return Refuse(StickFormat(GetText(lit::kStickFailGate), GuardResultName(captured)));

    StickSettings settings;
    if (!ReadSettings(args, settings)) return 2;
    PlannedStickMachine machine(*storage.Get(), diskNumber, guard.Identity().sizeBytes);
    RecordingStickRunner runner;
    runner.SetObserver([&](const std::wstring& name, const std::wstring& arguments) { machine.Follow(name, arguments); });
    runner.ScriptOutput(StickCommand{GetText(lit::kStickArea), L""}.Name(), AreaReport(*storage.Simulated(), diskNumber));
    StickJob job;
    job.diskNumber = diskNumber;
    job.guard = &guard;
    job.settings = &settings;
    job.workFolder = kPlanWorkFolder;
    job.downloadFolder = settings.DownloadFolder(kPlanImageFolder);
    job.windowsFolder = kPlanWindows;
    job.bootFileProgram = SystemCommandPathIn(kPlanWindows, false, GetText(lit::kStickBootFileCommand));
    job.runner = &runner;
    job.machine = &machine;
    StickResult result = StickProcedures(job).Run(mode);

    for (const RecordingStickRunner::Line& line : runner.Lines()) CliOut(line.name + L"\t" + line.arguments);
    if (!result.Succeeded()) return Refuse(result.reason);
    std::wstring last = result.kind == StickResult::Kind::kSuccess ? L"result\tsuccess" : L"result\twarnings";
    for (const std::wstring& warning : result.warnings) last += L"\t" + warning;
    CliOut(last);
    return 0;
}

const CliVerbRegistrar kStickPlan{L"stick-plan", L"MACHINEFILE DISKNUMBER MODE [CATALOG]", 3, 4, &RunStickPlan};

}  // namespace
