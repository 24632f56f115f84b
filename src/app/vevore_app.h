// CVevoreApp: the application object and the program's one global state
// record. Every window and worker reads and writes its fields directly.
//
// Start-up (InitInstance) makes sure only one instance runs, starts GDI+,
// creates the work folder, starts the thread that unpacks the tool archive
// into it, loads the skin archive, and runs the main window modally through
// the runner the start-up code installed; ExitInstance and the destructor
// clean up and, when asked, restart Windows.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "online/download_engine.h"
#include "online/online_catalog.h"
#include "resources/resource_zip.h"

class DiskScanner;  // the disk model, owned (made by the disk model's code)
class DownWrapper;  // the download engine library, owned

// The catalogue lists and records and the settings of the catalogue's global
// section come with the two bases; the catalogue reader fills them in place.
class CVevoreApp : public OnlineCatalog, public CatalogSettings {
public:
    CVevoreApp();
    virtual ~CVevoreApp();
    CVevoreApp(const CVevoreApp&) = delete;
    CVevoreApp& operator=(const CVevoreApp&) = delete;

    // The start-up code installs how the main window is run (modally, on
    // this thread); InitInstance calls it once everything is ready.
    using MainWindowRunner = void (*)();
    void SetMainWindowRunner(MainWindowRunner runner) { m_runMainWindow = runner; }

    // Always false: the process ends when the main window closes.
    virtual bool InitInstance();
    virtual int ExitInstance();

    // True when the download engine is loaded and initialised. The tool
    // extraction, which writes the engine library, must have ended first:
    // this waits for it, unless `stop` is signalled. Any thread; a window
    // uses MakeDownloadEngine, whose job's worker calls this.
    bool EnsureDownloadEngine(HANDLE stop = nullptr);
    // The application's engine for a page's jobs, loaded by the first job
    // that needs it (on its worker). Borrowed: shut down by the application.
    std::unique_ptr<DownloadEngine> MakeDownloadEngine();
    // Waits up to `limitMs` for the tool extraction to end, or until `stop`
    // is signalled; true when it has ended (or never ran). Nothing in the
    // work folder may be loaded, run or deleted while it still writes there.
    bool JoinToolExtraction(DWORD limitMs, HANDLE stop = nullptr);
    // Writes the hidden settings file into the image folder.
    void WriteHiddenSettings();
    // Records the file name of the chosen pre-boot image (record
    // m_imageChoice of the pre-boot list) in the hidden settings; false (and
    // a log line) when the choice is outside the list.
    bool WriteSelectedImageKey();
    // Copies the program into the image folder.
    void InstallProgramCopy();

    // The fields, in declaration order of the state record.
    ULONG_PTR m_gdiplusToken = 0;
    std::wstring m_modulePath;
    std::wstring m_moduleDir;
    std::wstring m_moduleName;
    int m_isWow64 = 0;
    DiskScanner* m_diskScanner = nullptr;
    std::wstring m_systemDir;
    std::wstring m_windowsDir;
    std::wstring m_systemDrive;
    int m_systemPartitionIndex = -1;
    int m_imageChoice = 2;
    int m_usbImageChoice = 2;
    std::wstring m_workDir;
    std::wstring m_imageDir;
    std::wstring m_windowTitle;
    COLORREF m_boxColors[8] = {0xFFFFFF, 0xEFA916, 0x000000, 0xFFFFFF,
                               0xFFFFFF, 0xEFA916, 0xFFFFFF, 0xD77800};
    std::wstring m_taskKey;
    std::wstring m_cipherKey;
    std::wstring m_taskIniName;
    std::wstring m_hiddenIniName;
    int m_optionFlags[6] = {1, 1, 1, 1, 1, 1};
    std::wstring m_resourceKey;
    std::wstring m_skinKey;
    std::wstring m_currentVersion;
    int m_listSelection = -1;
    CResourceZip m_skinArchive;
    std::wstring m_systemOsName;
    int m_iniBootMenu = 0;
    int m_systemDiskIsGpt = 0;
    int m_imageFolderStage = 1;
    int m_selectionKind = 1;
    int m_directDownload = 0;
    std::unique_ptr<DownWrapper> m_downloadEngine;
    int m_watchDevices = 0;
    volatile unsigned char m_showConsoles = 0;
    int m_rebootOnExit = 0;
    HANDLE m_extractThread = nullptr;
    // False once the extraction ended with an error (an item failed its
    // check and was removed): the tools are not all there.
    std::atomic<bool> m_toolsExtracted{true};
    HANDLE m_instanceMutex = nullptr;
    // Held open without delete sharing while the program runs: the work
    // folder cannot be renamed or removed from under it.
    HANDLE m_workDirHold = INVALID_HANDLE_VALUE;

private:
    MainWindowRunner m_runMainWindow = nullptr;
    // Held while the engine is loaded or shut down.
    std::mutex m_engineLock;

    // True when another instance answered and was brought to the front.
    bool AnotherInstanceAnswered();
    // False when no private work folder could be made.
    bool PrepareWorkFolder();
    void LoadSkin();
    // Path and section of the hidden settings file.
    std::wstring HiddenSettingsPath() const;
    void WriteHiddenValue(const wchar_t* key, const std::wstring& plain);
};

extern CVevoreApp theApp;

// The registered window message by which a second start finds the first.
UINT InstanceMessage();
