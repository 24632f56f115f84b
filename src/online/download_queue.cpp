/*
 * Builds ordered download queues from catalogue records: Add wraps one record with its link
 * addresses and required flag, and each builder picks records by the caller's choices.
 */
#include "online/download_queue.h"

namespace {

template <typename List>
bool Holds(const List& list, int index) {
    // Bounds check shared by every list lookup; a negative choice such as the default -1 falls
    // outside and adds nothing.
    return index >= 0 && index < static_cast<int>(list.size());
}

void Add(std::vector<DownloadItem>& queue, COnlinefileinfo& record, const std::vector<CFileLinkInfo>& links,
         bool required) {
    DownloadItem item;
    item.record = &record;
    item.links = LinksOf(record, links);
    item.required = required;
    queue.push_back(std::move(item));
}

}  // namespace

std::vector<std::wstring> LinksOf(const COnlinefileinfo& record, const std::vector<CFileLinkInfo>& links) {
    std::vector<std::wstring> addresses;
    for (int i = 0; i < record.linkCount; ++i) {
        // Widened to long long so linkIndex plus i cannot overflow int; for example linkIndex 8
        // and linkCount 3 with 9 links gives link 8's address and two empty ones, keeping one
        // address per link.
        const long long at = static_cast<long long>(record.linkIndex) + i;
        const bool inside = at >= 0 && at < static_cast<long long>(links.size());
        addresses.push_back(inside ? links[static_cast<size_t>(at)].url : std::wstring());
    }
    return addresses;
}

std::vector<DownloadItem> ReinstallQueue(OnlineCatalog& catalog, const ReinstallChoice& choice) {
    std::vector<DownloadItem> queue;
    const std::vector<CFileLinkInfo>& links = catalog.m_linkList;
    // Mode 0 installs an image; in any other mode the entry, its group and the second and third
    // catalogue records are left out, so only the pre-boot record can be queued.
    const bool install = choice.mode == 0;
    COnlinefileinfo* entry = install && Holds(catalog.m_entryList, choice.entry) ? &catalog.m_entryList[choice.entry]
                                                                                  : nullptr;
    if (entry) Add(queue, *entry, links, true);
    if (Holds(catalog.m_prebootList, choice.prebootChoice)) Add(queue, catalog.m_prebootList[choice.prebootChoice], links, true);
    if (entry && choice.selectionKind == 4 && choice.withGroup && Holds(catalog.m_groupList, entry->groupIndex))
        Add(queue, catalog.m_groupList[entry->groupIndex], links, true);
    if (install && !catalog.m_catalogRecords[1].sectionName.empty()) Add(queue, catalog.m_catalogRecords[1], links, true);
    if (install && choice.withThirdRecord && !catalog.m_catalogRecords[2].sectionName.empty())
        Add(queue, catalog.m_catalogRecords[2], links, true);
    return queue;
}

std::vector<DownloadItem> PrebootQueue(OnlineCatalog& catalog, int prebootChoice) {
    std::vector<DownloadItem> queue;
    auto consider = [&](COnlinefileinfo& record) {
        // Only records not yet checked or marked for download are queued; a file already present
        // or downloaded is left out.
        if (record.state != kFileNotChecked && record.state != kFileToDownload) return;
        Add(queue, record, catalog.m_linkList, record.int19 != 0);
    };
    if (Holds(catalog.m_prebootList, prebootChoice)) consider(catalog.m_prebootList[prebootChoice]);
    if (!catalog.m_catalogRecords[0].sectionName.empty()) consider(catalog.m_catalogRecords[0]);
    return queue;
}
