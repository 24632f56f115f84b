// The main window's eight pages and the one place that names their classes.
#pragma once
#include <memory>

#include "app/page_roles.h"
#include "framework/page.h"

// The eight pages, in the main window's order, and their roles.
struct PageSet {
    enum Index { kOsInfo, kDataNotice, kSelection, kDownload, kRestart, kUsbMaker, kImaging, kFileBackup, kCount };

    std::unique_ptr<CPage> pages[kCount];
    SystemInfoRole* systemInfo = nullptr;
    DataNoticeRole* dataNotice = nullptr;
    SelectionRole* selection = nullptr;
    DownloadRole* download = nullptr;
    RestartRole* restart = nullptr;
    UsbMakerRole* usbMaker = nullptr;
    ImagingRole* imaging = nullptr;
    FileBackupRole* fileBackup = nullptr;
};

// Builds the program's pages (the one place that names the page classes).
PageSet CreatePages();
