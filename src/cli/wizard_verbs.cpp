// vevore-cli verbs of the system information check:
//
//   wmi CLASS PROPERTY      one WMI property of this machine, as the page
//                           would show it (support)
//   sysinfo MACHINEFILE     the whole check on a simulated machine: the ten
//                           facts and what the page decides from them
#include "cli/cli_line.h"
#include "cli/cli_verbs.h"
#include "disk/disk_scanner.h"
#include "online/catalog_reader.h"
#include "online/system_check.h"
#include "platform/simulated/simulated_storage.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_wmi.h"
#include "platform/win32/win32_wmi.h"
#include "base/text_store.h"

namespace {

int RunWmi(const CliArgs& args) {
    // Both names are checked before any WMI connection is made. Exit codes: 2 for bad names, 1
    // when WMI cannot be reached, 3 when there is no value.
    if (!platform::IsWmiName(args[0]) || !platform::IsWmiName(args[1])) {
        CliErr(L"error: CLASS and PROPERTY are names (letters, digits, _)");
        return 2;
    }
    platform::Win32Wmi wmi;
    std::unique_ptr<platform::WmiConnection> connection = wmi.Connect();
    if (!connection) {
        CliErr(L"error: WMI cannot be reached");
        return 1;
    }
    std::wstring text;
    if (!connection->Query(args[0], args[1], text)) {
        CliErr(L"error: no value for " + args[0] + L"." + args[1]);
        return 3;
    }
    CliLine(L"wmi").Text(L"class", args[0]).Text(L"property", args[1]).Text(L"value", text).Print();
    return 0;
}

std::wstring SystemDrive() {
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // Keeps the first two characters, so "C:\Windows" gives "C:". A failed call (length 0) or a
    // truncated path gives an empty string.
    return length >= 2 && length < MAX_PATH ? std::wstring(folder, 2) : std::wstring();
}

bool IsWow64() {
    BOOL wow64 = FALSE;
    // False when the call fails. True only for a 32-bit process running on 64-bit Windows.
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

int RunSysinfo(const CliArgs& args) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The work folder name includes the process id, so two runs at once do not share it.
    const std::wstring work = std::wstring(temp) + L"vevore-cli-sysinfo-" + std::to_wstring(GetCurrentProcessId());
    platform::SimulatedStorage storage;
    std::wstring error;
    // The machine file is opened through a copy under work\machine. An error text from the open is
    // printed with exit code 1.
    if (!storage.OpenCopy(args[0], work + L"\\machine", error)) {
        CliErr(L"error: " + error);
        return 1;
    }
    // The machine description is read once and feeds both the simulated system facts and the
    // simulated WMI.
    platform::sim::Machine machine = storage.GetMachine();
    platform::SimulatedSystem system;
    system.Configure(machine.facts);
    platform::SimulatedWmi wmi;
    wmi.SetMachine(machine);
    DiskScanner disks(&storage);
    SystemCheckInput input;
    // The WOW64 state and the system drive come from the real host, not from the machine file.
    input.isWow64 = IsWow64();
    input.systemDrive = SystemDrive();
    input.moduleDir = work;
    input.disks = &disks;
    input.wmi = &wmi;
    input.system = &system;
    // The progress callback ignores each fact as it arrives; only the final result is used.
    SystemCheckResult result = GatherSystemFacts(input, [](SystemFact, const std::wstring&) {});

    // The catalogue, as the page fetches it, for the network fact.
    OnlineCatalog catalog;
    CatalogSettings settings;
    // The catalogue addresses are decoded before the download, and the work folder is created for
    // the reader's files.
    DecodeCatalogAddresses(catalog.m_catalogUrls);
    CreateDirectoryW(work.c_str(), nullptr);
    CatalogReader reader(catalog, settings, result.imageDir, work);
    int loaded = reader.DownloadCatalog();
    // The network fact is replaced by whether the catalogue download succeeded.
    result.facts[kFactNetwork] = GetText(loaded ? lit::kInfoConnected : lit::kInfoNotConnected);
    storage.Close();
    RemoveDirectoryW(work.c_str());

    // The names follow the fact order and must stay kFactCount long, because each is paired with
    // result.facts[i].
    static const wchar_t* const kNames[kFactCount] = {L"system", L"drive",    L"style", L"board",  L"cpu",
                                                      L"memory", L"graphics", L"disk",  L"folder", L"network"};
    CliLine line(L"sysinfo");
    for (int i = 0; i < kFactCount; ++i) line.Text(kNames[i], result.facts[i]);
    line.Number(L"systemPartitionIndex", result.systemPartitionIndex)
        .Text(L"imageFolder", result.imageDir)
        .Number(L"imageFolderStage", result.imageFolderStage)
        .Number(L"gpt", result.gpt ? 1 : 0)
        .Number(L"memoryBytes", static_cast<long long>(result.memoryBytes))
        .Number(L"catalogLoaded", loaded)
        .Number(L"preBootChoice", result.preBootChoice)
        .Print();
    // Once the machine file has opened, the verb always exits 0, even without a catalogue.
    return 0;
}

const CliVerbRegistrar kWmiVerb{L"wmi", L"CLASS PROPERTY", 2, 2, &RunWmi};
const CliVerbRegistrar kSysinfoVerb{L"sysinfo", L"MACHINEFILE", 1, 1, &RunSysinfo};

}  // namespace
