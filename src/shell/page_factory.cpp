/*
 * Builds every page of the program into a PageSet that owns the pages by index and keeps a typed
 * pointer to each for the links between them. The system information page is given the download
 * page, and the download page is given the restart page.
 */
#include "shell/page_factory.h"

#include "pages/backup/data_notice_page.h"
#include "pages/backup/imaging_page.h"
#include "pages/backup/restart_page.h"
#include "pages/backup/user_files_page.h"
#include "pages/online/download_page.h"
#include "pages/online/selection_page.h"
#include "pages/online/system_info_page.h"
#include "pages/usb/usb_maker_page.h"

namespace {

// A page that exists: kept in the set, its role returned.
template <typename Page>
Page* Put(PageSet& set, PageSet::Index index, std::unique_ptr<Page> page) {
    // The raw pointer is taken before the move, and afterwards the set's slot owns the page.
    Page* raw = page.get();
    set.pages[index] = std::move(page);
    return raw;
}

}  // namespace

PageSet CreatePages() {
    PageSet set;
    // Constructed in the program's order: system information, USB maker,
    // imaging, file backup, data notice, selection, download, restart.
    COsinfoDlg* systemInfo = Put(set, PageSet::kOsInfo, std::make_unique<COsinfoDlg>());
    set.systemInfo = systemInfo;
    set.usbMaker = Put(set, PageSet::kUsbMaker, std::make_unique<CUsbMaker>());
    set.imaging = Put(set, PageSet::kImaging, std::make_unique<CGhostDlg>());
    set.fileBackup = Put(set, PageSet::kFileBackup, std::make_unique<CSBackupDlg>());
    set.dataNotice = Put(set, PageSet::kDataNotice, std::make_unique<CbackupDlg>());
    set.selection = Put(set, PageSet::kSelection, std::make_unique<COsSelectDlg>());
    COsDownloadDlg* download = Put(set, PageSet::kDownload, std::make_unique<COsDownloadDlg>());
    set.download = download;
    // This link needs the download page created on the line above, and the restart link below
    // likewise needs the restart page created first.
    systemInfo->SetDownloadPage(download);
    set.restart = Put(set, PageSet::kRestart, std::make_unique<CRebootDlg>());
    download->SetRestartPage(set.restart);
    return set;
}
