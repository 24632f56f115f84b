// The online catalogue as the application holds it, and the settings its
// global section can change. CVevoreApp carries both (the other pages read
// these fields directly); CatalogReader fills them.
#pragma once
#include <string>
#include <vector>

#include "online/online_file_info.h"
#include "online/stick_settings.h"

// Lists and records read from the catalogue.
struct OnlineCatalog {
    OnlineCatalog();
    // Closes every image a record keeps open (the records stay).
    void CloseImageFiles();

    std::vector<COnlinefileinfo> m_entryList;    // images offered for online install, in section order
    std::vector<COnlinefileinfo> m_prebootList;  // five built-in records, indexed by m_imageChoice
    std::vector<COnlinefileinfo> m_groupList;    // groups named by entries
    COnlinefileinfo m_catalogRecords[3];         // each from its own fixed section
    std::vector<CFileLinkInfo> m_linkList;
    // Records the reader refused or kept from downloading, one line each.
    std::vector<std::wstring> m_problems;
    std::vector<std::wstring> m_catalogUrls;     // stored forms until DecodeCatalogAddresses
    std::wstring m_catalogMarker;
    std::wstring m_catalogKey;
    int m_catalogLoaded = 0;
};

// Program-wide settings of the catalogue's global section.
struct CatalogSettings {
    CatalogSettings();

    std::wstring m_link1Url;
    std::wstring m_link2Url;
    int m_link1Visible = 1;
    int m_link2Visible = 0;
    int m_maxPollFailures = 20;
    int m_hideSingleCategory = 0;
    std::wstring m_osCategoryOrder;
    std::wstring m_osCategoryShow;
    std::wstring m_usbCategoryOrder;
    std::wstring m_usbCategoryShow;
    int m_usbHideSingleCategory = 0;
    std::wstring m_latestVersion;
    std::wstring m_minimumVersion;
    std::wstring m_forcedVersions;
    std::wstring m_updateUrl;
    std::wstring m_updateNotice;
    // What the USB maker reads (filled after the lists).
    StickSettings m_stickSettings;
};

// The five built-in pre-boot records (7pe, 8pe, 10pe, 832pe, ud). Their
// names are relative to the image folder, where LocalPath places them; the
// fifth may also be found in a sub-folder of the work folder.
std::vector<COnlinefileinfo> MakePrebootRecords(const std::wstring& workDir);

// Turns each stored address of the list into an address, in place; a
// malformed one becomes empty (and is skipped by DownloadCatalog).
void DecodeCatalogAddresses(std::vector<std::wstring>& urls);
