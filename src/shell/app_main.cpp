// Entry point of Vevore.exe (the real machine) and VevoreSim.exe (the
// simulated machine of the tests and the demo): install the platform, then
// run the application object as the framework's entry code would.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/library_search.h"
#include "platform/platform.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "app/vevore_app.h"
#include "shell/vevore_dlg.h"

#ifdef VEVORE_SIMULATED
#include "platform/simulated/simulated_storage.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_wmi.h"
#else
#include "platform/win32/win32_storage.h"
#include "platform/win32/win32_storage_writer.h"
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_wmi.h"
#endif

namespace {

#ifdef VEVORE_SIMULATED
// Records the restart request in a journal beside the program, so the demo
// and the tests can see it; nothing is rebooted.
class JournalSystem : public platform::SimulatedSystem {
public:
    bool RequestReboot() override {
        bool accepted = SimulatedSystem::RequestReboot();
        DWORD waited = 0;
        for (DWORD ms : Sleeps()) waited += ms;
        wchar_t line[128] = {};
        swprintf(line, 128, GetText(lit::kSimJournalReboot), static_cast<unsigned long>(waited));
        std::wstring path = theApp.m_moduleDir + L"\\" + GetText(lit::kSimJournalName);
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return accepted;
        std::string utf8 = ToUtf8(line);
        DWORD written = 0;
        WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
        CloseHandle(file);
        return accepted;
    }
};

// The simulated machine is described in a file beside the program. It is
// opened as a copy, so a run never changes the description or its volumes.
platform::SimulatedStorage* g_demoMachine = nullptr;

// "Boot" of "\Boot\BCD": the entry of a drive's root a path lies under.
std::wstring RootEntry(const wchar_t* path) {
    std::wstring name = path;
    name.erase(0, name.find_first_not_of(L'\\'));
    return name.substr(0, name.find(L'\\'));
}

// What of the system drive's root a restart snapshot keeps: the markers, our
// folders and the boot files the preparation may write there. The rest of
// that drive is the test prefix's own Windows, not the machine's.
std::vector<std::wstring> SystemDriveEntries() {
    std::vector<std::wstring> names;
    for (const char* id : {lit::kTaskMarkerImaging, lit::kTaskMarkerInstall, lit::kPreFolderA, lit::kPreFolderB,
                           lit::kImageFolderName, lit::kPreStoreMbr, lit::kPreIniMenu, lit::kStickBootManager})
        names.push_back(RootEntry(GetText(id)));
    return names;
}

platform::SimulatedStorage* OpenDemoMachine() {
    auto* storage = g_demoMachine = new platform::SimulatedStorage();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring error;
    std::wstring machine = theApp.m_moduleDir + L"\\" + GetText(lit::kSimMachineFile);
    if (!storage->OpenCopy(machine, std::wstring(temp) + GetText(lit::kSimMachineSandbox), error)) {
        OutputDebugStringW((error + L"\n").c_str());
        return storage;
    }
    // The simulated builds of our tools work on the same description and
    // log their runs beside the program.
    SetEnvironmentVariableW(GetText(lit::kSimMachineVariable), storage->MachineFile().c_str());
    SetEnvironmentVariableW(GetText(lit::kSimToolLogVariable),
                            (theApp.m_moduleDir + L"\\" + GetText(lit::kSimToolLog)).c_str());
    return storage;
}
#endif

void RunMainDialog() {
    CVevoreDlg dialog;
    dialog.RunModal(nullptr);
}

void InstallPlatform() {
    // Never freed: the application object's destructor, which runs after
    // wWinMain, may still ask it for the restart.
#ifdef VEVORE_SIMULATED
    static JournalSystem* system = new JournalSystem();
    static platform::SimulatedStorage* storage = OpenDemoMachine();
    static platform::StorageWriter* writer = storage;
    static platform::SimulatedWmi* wmi = new platform::SimulatedWmi();
    // The memory, firmware, clock and WMI answers of the demo machine.
    platform::sim::Machine machine = g_demoMachine->GetMachine();
    system->Configure(machine.facts);
    wmi->SetMachine(machine);
#else
    static platform::System* system = new platform::Win32System();
    static platform::Storage* storage = new platform::Win32Storage();
    static platform::StorageWriter* writer = new platform::Win32StorageWriter();
    static platform::Wmi* wmi = new platform::Win32Wmi();
#endif
    platform::Platform current = platform::Current();
    current.system = system;
    current.storage = storage;
    current.writer = writer;
    current.wmi = wmi;
    platform::Install(current);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    LoadLibrariesFromSystemOnly();
    InstallPlatform();
    theApp.SetMainWindowRunner(&RunMainDialog);
    theApp.InitInstance();
    int result = theApp.ExitInstance();
#ifdef VEVORE_SIMULATED
    // What the pre-boot side would find after the restart, kept beside the
    // program; then the volume folders go back where the description keeps
    // them.
    // The records keep their verified images open; the volumes can only go
    // home once they let go.
    theApp.CloseImageFiles();
    if (g_demoMachine && theApp.m_rebootOnExit)
        g_demoMachine->SaveSnapshot(theApp.m_moduleDir + L"\\" + GetText(lit::kSimRestartSnapshot),
                                    SystemDriveEntries());
    if (g_demoMachine) g_demoMachine->Close();
#endif
    return result;
}
