#include "shell/page_factory.h"

#include "backup/data_notice_page.h"
#include "backup/restart_page.h"
#include "backup/user_files_page.h"

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;

// A page not built yet: an empty window of the page's template and colour.
template <typename Role>
class CPlaceholderPage : public CPage, public Role {
public:
    CPlaceholderPage(int templateId, COLORREF background, SIZE units) : CPage(templateId, background, units) {}
};

template <typename Role>
Role* Place(PageSet& set, PageSet::Index index, int templateId, COLORREF background, SIZE units) {
    auto page = std::make_unique<CPlaceholderPage<Role>>(templateId, background, units);
    Role* role = page.get();
    set.pages[index] = std::move(page);
    return role;
}

// A page that exists: kept in the set, its role returned.
template <typename Page>
Page* Put(PageSet& set, PageSet::Index index, std::unique_ptr<Page> page) {
    Page* raw = page.get();
    set.pages[index] = std::move(page);
    return raw;
}

}  // namespace

PageSet CreatePages() {
    PageSet set;
    const SIZE wide = {451, 177};
    const SIZE narrow = {309, 177};
    // Constructed in the program's order: system information, USB maker,
    // imaging, file backup, data notice, selection, download, restart.
    set.systemInfo = Place<SystemInfoRole>(set, PageSet::kOsInfo, 130, kPageGrey, wide);
    set.usbMaker = Place<UsbMakerRole>(set, PageSet::kUsbMaker, 131, kPageGrey, narrow);
    set.imaging = Place<ImagingRole>(set, PageSet::kImaging, 132, kPageGrey, narrow);
    set.fileBackup = Put(set, PageSet::kFileBackup, std::make_unique<CSBackupDlg>());
    set.dataNotice = Put(set, PageSet::kDataNotice, std::make_unique<CbackupDlg>());
    set.selection = Place<SelectionRole>(set, PageSet::kSelection, 135, kPageGrey, wide);
    set.download = Place<DownloadRole>(set, PageSet::kDownload, 136, kPageGrey, wide);
    set.restart = Put(set, PageSet::kRestart, std::make_unique<CRebootDlg>());
    return set;
}
