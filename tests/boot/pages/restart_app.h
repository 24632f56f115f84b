// The application state the restart page reads for a reinstall: the
// simulated machine's disk model, a checked pre-boot image in an image
// folder (Chinese in its path; a blank would be refused in a boot entry),
// the system drive in a test folder, the chosen system image. Restore puts
// back what a later test could trip over.
#pragma once
#include "boot_harness.h"
#include "app/vevore_app.h"

struct RestartApp {
    void Apply(BootHarness& harness, ScannedMachine& machine) {
        imageFolder = harness.folder / L"镜像_文件夹";
        systemDrive = harness.folder / L"system";
        CreateFolderTree(imageFolder + L"\\PE");
        CreateFolderTree(systemDrive);
        TestFolder::Write(imageFolder + L"\\PE\\vpe.wim", "pre-boot image");
        // The running Windows' RAM-disk support file (the Windows folder is
        // the test's folder).
        harness.WindowsSupportFiles();
        savedImageDir = theApp.m_imageDir;
        theApp.m_diskScanner = &machine.scanner;
        theApp.m_imageDir = imageFolder;
        theApp.m_systemDrive = systemDrive;
        theApp.m_workDir = harness.workDir;
        theApp.m_windowsDir = harness.folder.Path();
        theApp.m_systemPartitionIndex = 2;  // C: of gpt-uefi.machine
        theApp.m_imageFolderStage = 1;
        theApp.m_directDownload = 0;
        COnlinefileinfo preboot;
        preboot.fileName = L"vpe.wim";
        preboot.altFolder = imageFolder + L"\\PE";
        preboot.state = kFilePresent;
        theApp.m_prebootList.assign(3, preboot);
        theApp.m_imageChoice = 2;
        COnlinefileinfo image;
        image.fileName = L"Win10 专业版.iso";
        image.number7 = 6;
        theApp.m_entryList.assign(1, image);
        theApp.m_listSelection = 0;
        theApp.m_selectionKind = 1;
    }
    void Restore() {
        theApp.m_diskScanner = nullptr;
        theApp.m_imageDir = savedImageDir;
        theApp.m_prebootList.clear();
        theApp.m_entryList.clear();
        theApp.m_directDownload = 0;
        theApp.m_rebootOnExit = 0;
    }

    std::wstring imageFolder, systemDrive, savedImageDir;
};
