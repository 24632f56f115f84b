// The queues the pages hand to the download runner, built from the
// catalogue the application holds.
#pragma once
#include <string>
#include <vector>

#include "online/download_job.h"
#include "online/online_catalog.h"

// The addresses of a record's links in the order they are tried: linkCount
// entries of the link list from linkIndex on. A position outside the list
// gives an empty address, which the runner never uses.
std::vector<std::wstring> LinksOf(const COnlinefileinfo& record, const std::vector<CFileLinkInfo>& links);

// What the reinstall road downloads for (the application's fields).
struct ReinstallChoice {
    int mode = 0;                  // m_directDownload: 0 install an image, 1 pre-boot files only
    int entry = -1;                // m_listSelection into the entry list
    int selectionKind = 0;         // m_selectionKind; 4 offers the entry's group
    bool withGroup = false;        // m_optionFlags[4]
    bool withThirdRecord = false;  // m_optionFlags[1]
    int prebootChoice = -1;        // m_imageChoice into the pre-boot list
};

// The download page's queue, in order: the chosen entry, the chosen pre-boot
// record, the entry's group when asked for and the entry names one, and the
// second and third catalogue records when they exist. Every item is
// required; an index outside its list adds nothing.
std::vector<DownloadItem> ReinstallQueue(OnlineCatalog& catalog, const ReinstallChoice& choice);

// The imaging page's queue: the chosen pre-boot record and the first
// catalogue record when it exists, unless already present and accepted;
// an item is required when its record says so (int19).
std::vector<DownloadItem> PrebootQueue(OnlineCatalog& catalog, int prebootChoice);
