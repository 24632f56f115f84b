#include "app/vevore_app.h"

#include "resources/resource_loader.h"
#include "resources/skin_loader.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "controls/my_message_box.h"
#include "disk/disk_scanner.h"
#include "online/down_wrapper.h"
#include "online/lazy_download_engine.h"
#include "framework/gdiplus_session.h"
#include "framework/window.h"
#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/process_runner.h"
#include "base/system_command.h"
#include "app/reboot_windows.h"
#include "base/text_cipher.h"
#include "base/text_store.h"
#include "app/work_folder.h"

CVevoreApp theApp;

UINT InstanceMessage() {
    static const UINT message = RegisterWindowMessageW(GetText(lit::kInstanceName));
    return message;
}

namespace {

constexpr DWORD kExtractionExitLimitMs = 30000;
constexpr DWORD kExtractionLoadLimitMs = 120000;

std::wstring QueryFolder(UINT (WINAPI* query)(LPWSTR, UINT)) {
    wchar_t buffer[MAX_PATH] = {};
    UINT length = query(buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

struct InstanceSearch {
    UINT message;
    bool found;
};

BOOL CALLBACK AskWindow(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<InstanceSearch*>(context);
    DWORD_PTR answer = 0;
    LRESULT sent = SendMessageTimeoutW(hwnd, search->message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, 10000,
                                       &answer);
    if (sent && answer == search->message) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

CVevoreApp::CVevoreApp() {
    m_isWow64 = RunsUnderWow64() ? 1 : 0;
    wchar_t module[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    m_modulePath.assign(module, length < MAX_PATH ? length : 0);
    m_moduleName = FileNamePart(m_modulePath);
    m_moduleDir = m_modulePath.substr(0, m_modulePath.size() - m_moduleName.size());
    while (!m_moduleDir.empty() && (m_moduleDir.back() == L'\\' || m_moduleDir.back() == L'/'))
        m_moduleDir.pop_back();
    m_systemDir = QueryFolder(GetSystemDirectoryW);
    m_windowsDir = QueryFolder(GetWindowsDirectoryW);
    if (m_windowsDir != GetText(lit::kWindowsDirNone)) m_systemDrive = m_windowsDir.substr(0, 2);

    m_workDir = GetText(lit::kWorkDirInitial);
    m_imageDir = GetText(lit::kImageDirInitial);
    m_windowTitle = GetText(lit::kWindowTitle);
    m_taskKey = GetText(lit::kTaskKey);
    m_cipherKey = GetText(lit::kSettingsKey);
    m_taskIniName = GetText(lit::kTaskIniName);
    m_hiddenIniName = GetText(lit::kHiddenIniName);
    m_resourceKey = GetText(lit::kResourceKey);
    m_skinKey = GetText(lit::kSkinKey);
    m_currentVersion = GetText(lit::kVersionText);
    // The process runner shows consoles while the diagnostic switch is on.
    SetConsoleSwitch(&m_showConsoles);
    // The skin lookups and the message box read the application's own.
    SetSkinArchive(&m_skinArchive);
    SetMessageBoxColors(m_boxColors);
    m_diskScanner = new DiskScanner();
    // Temporary letters are announced only in the diagnostic mode.
    m_diskScanner->SetMountNotice([](const std::wstring& text) {
        if (theApp.m_showConsoles) ShowMessageBox(text.c_str(), MB_ICONINFORMATION, 0, 0);
    });
}

CVevoreApp::~CVevoreApp() {
    delete m_diskScanner;
    m_diskScanner = nullptr;
    // Our windows are gone by now: the system's own box tells the user.
    if (m_rebootOnExit && !RebootWindows())
        MessageBoxW(nullptr, GetText(lit::kRebootFailed), GetText(lit::kWindowTitle), MB_ICONWARNING | MB_OK);
    FreeTextStore();
}

bool CVevoreApp::InitInstance() {
    if (AnotherInstanceAnswered()) return false;
    if (!PrepareWorkFolder()) {
        // Without a folder of our own no tool may be written or run.
        MessageBoxW(nullptr, GetText(lit::kWorkFolderFailed), GetText(lit::kWindowTitle), MB_ICONERROR | MB_OK);
        if (m_instanceMutex) CloseHandle(m_instanceMutex);
        m_instanceMutex = nullptr;
        return false;
    }
    m_gdiplusToken = fw::StartGdiplus();
    // Runs beside the user interface; whatever loads, runs or deletes the
    // unpacked files joins it first (JoinToolExtraction).
    m_extractThread = StartToolExtraction(m_workDir, m_resourceKey);
    LoadSkin();
    INITCOMMONCONTROLSEX controls = {8, 0xFF};
    InitCommonControlsEx(&controls);
    if (m_runMainWindow) m_runMainWindow();
    fw::SetMainWindow(nullptr);
    if (m_instanceMutex) CloseHandle(m_instanceMutex);
    m_instanceMutex = nullptr;
    return false;
}

bool CVevoreApp::AnotherInstanceAnswered() {
    m_instanceMutex = CreateMutexW(nullptr, TRUE, GetText(lit::kInstanceName));
    if (!m_instanceMutex || GetLastError() != ERROR_ALREADY_EXISTS) return false;
    CloseHandle(m_instanceMutex);
    m_instanceMutex = nullptr;
    InstanceSearch search = {InstanceMessage(), false};
    EnumWindows(AskWindow, reinterpret_cast<LPARAM>(&search));
    // Nobody answered (still starting, or hung): run anyway.
    return search.found;
}

bool CVevoreApp::PrepareWorkFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    bool usable = length >= 1 && length <= MAX_PATH;
    m_workDir = CreateWorkFolder(usable ? std::wstring(temp, length) : std::wstring(), usable, m_moduleDir);
    if (m_workDir.empty()) return false;
    // Tools are run from it: nobody renames it away and puts another there.
    m_workDirHold = HoldFolder(m_workDir);
    if (m_workDirHold != INVALID_HANDLE_VALUE) return true;
    RemoveDirectoryW(m_workDir.c_str());
    m_workDir.clear();
    return false;
}

// The handle stays open until the program ends, so workers may wait on it
// side by side.
bool CVevoreApp::JoinToolExtraction(DWORD limitMs, HANDLE stop) {
    if (!m_extractThread) return true;
    HANDLE handles[2] = {m_extractThread, stop};
    if (WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE, limitMs) != WAIT_OBJECT_0) return false;
    DWORD result = 1;
    m_toolsExtracted = GetExitCodeThread(m_extractThread, &result) && result == 0;
    return true;
}

void CVevoreApp::LoadSkin() { LoadSkinArchiveResource(m_skinArchive, m_skinKey); }

int CVevoreApp::ExitInstance() {
    fw::StopGdiplus(m_gdiplusToken);
    m_gdiplusToken = 0;
    {
        std::lock_guard<std::mutex> guard(m_engineLock);
        if (m_downloadEngine) m_downloadEngine->Uninitialize();
        m_downloadEngine.reset();
    }
    // A quick close may come while the tools are still being unpacked: the
    // folder goes once the extraction has ended (or after the limit, when
    // the process end stops it anyway).
    JoinToolExtraction(kExtractionExitLimitMs);
    if (m_extractThread) CloseHandle(m_extractThread);
    m_extractThread = nullptr;
    if (m_workDirHold != INVALID_HANDLE_VALUE) CloseHandle(m_workDirHold);
    m_workDirHold = INVALID_HANDLE_VALUE;
    if (!m_workDir.empty()) DeleteFolderTree(m_workDir.c_str());
    return 0;
}

bool CVevoreApp::EnsureDownloadEngine(HANDLE stop) {
    // The library is one of the unpacked files: never load it half written,
    // nor from an extraction that failed.
    if (m_workDir.empty() || !JoinToolExtraction(kExtractionLoadLimitMs, stop) || !m_toolsExtracted) return false;
    std::lock_guard<std::mutex> guard(m_engineLock);
    return ::EnsureDownloadEngine(m_downloadEngine, m_workDir);
}

std::unique_ptr<DownloadEngine> CVevoreApp::MakeDownloadEngine() {
    return std::make_unique<LazyDownloadEngine>([this](HANDLE stop) -> std::unique_ptr<DownloadEngine> {
        if (!EnsureDownloadEngine(stop)) return nullptr;
        return std::make_unique<WrapperDownloadEngine>(*m_downloadEngine);
    });
}

std::wstring CVevoreApp::HiddenSettingsPath() const {
    return m_imageDir + GetText(lit::kPathSeparator) + m_hiddenIniName;
}

void CVevoreApp::WriteHiddenValue(const wchar_t* key, const std::wstring& plain) {
    CIni ini(HiddenSettingsPath());
    ini.SetSection(GetText(lit::kHiddenSection));
    WritePrivateProfileStringW(ini.m_section.c_str(), key, EncryptToHex(plain, m_cipherKey).c_str(),
                               ini.m_path.c_str());
}

void CVevoreApp::WriteHiddenSettings() {
    WriteHiddenValue(GetText(lit::kHiddenKeyTitle), GetText(lit::kHiddenBootEntryTitle));
    WriteHiddenValue(GetText(lit::kHiddenKeyTask), m_taskKey);
    WriteHiddenValue(GetText(lit::kHiddenKeyProduct), GetText(lit::kHiddenProduct));
    WriteHiddenValue(GetText(lit::kHiddenKeyVendor), GetText(lit::kHiddenVendor));
    WriteHiddenValue(GetText(lit::kHiddenKeyChannel), GetText(lit::kHiddenChannel));
    SetFileAttributesW(HiddenSettingsPath().c_str(), FILE_ATTRIBUTE_HIDDEN);
}

bool CVevoreApp::WriteSelectedImageKey() {
    // The list comes from the catalogue: a choice outside it is refused and
    // logged, never a stop of the program.
    if (m_imageChoice < 0 || static_cast<size_t>(m_imageChoice) >= m_prebootList.size()) {
        wchar_t line[160];
        swprintf(line, 160, GetText(lit::kImageChoiceRefusedLog), m_imageChoice,
                 static_cast<unsigned>(m_prebootList.size()));
        OutputDebugStringW(line);
        return false;
    }
    WriteHiddenValue(GetText(lit::kHiddenKeyImage), m_prebootList[m_imageChoice].fileName);
    return true;
}

void CVevoreApp::InstallProgramCopy() {
    std::wstring target = m_imageDir + GetText(lit::kProgramCopyFolder) + m_moduleName;
    CopyFileTo(m_modulePath, target, false);
}
