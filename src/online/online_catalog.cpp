/*
 * Builds the catalogue's starting state. The constructors fill the addresses, marker, key, links
 * and category defaults from stored texts. MakePrebootRecords makes the fixed pre-boot records,
 * and DecodeCatalogAddresses turns the stored addresses into usable ones in place.
 */
#include "online/online_catalog.h"

#include "core/catalog_address.h"
#include "base/text_cipher.h"

OnlineCatalog::OnlineCatalog()
    : m_catalogUrls{GetText(lit::kCatalogAddress1), GetText(lit::kCatalogAddress2)},
      m_catalogMarker(GetText(lit::kCatalogMarker)),
      m_catalogKey(GetText(lit::kCatalogKey)) {}

void OnlineCatalog::CloseImageFiles() {
    // Only the open files are closed and every record stays in its list; the three fixed records
    // are an array, so they get a loop of their own.
    for (auto* list : {&m_entryList, &m_prebootList, &m_groupList})
        for (COnlinefileinfo& record : *list) record.fileHandle.Close();
    for (COnlinefileinfo& record : m_catalogRecords) record.fileHandle.Close();
}

CatalogSettings::CatalogSettings()
    : m_link1Url(GetText(lit::kLink1Url)),
      m_link2Url(GetText(lit::kLink2Url)),
      m_osCategoryOrder(GetText(lit::kDefaultCategoryOrder)),
      m_osCategoryShow(GetText(lit::kDefaultCategoryShow)),
      m_usbCategoryOrder(GetText(lit::kDefaultCategoryOrder)),
      m_usbCategoryShow(GetText(lit::kDefaultCategoryShow)) {}

namespace {

// The file name is the section name plus the pre-boot extension; int19 1 marks a built-in record,
// and verifyMode 1 accepts a catalogue digest or a registry digest.
COnlinefileinfo PrebootRecord(const char* name, const char* description) {
    COnlinefileinfo record;
    record.sectionName = GetText(name);
    record.fileName = record.sectionName + GetText(lit::kPrebootExtension);
    record.enabled = 1;
    record.groupIndex = -1;
    record.int19 = 1;
    record.verifyMode = 1;
    record.requirement = GetText(description);
    return record;
}

}  // namespace

std::vector<COnlinefileinfo> MakePrebootRecords(const std::wstring& workDir) {
    std::vector<COnlinefileinfo> list;
    list.push_back(PrebootRecord(lit::kPreboot7, lit::kPrebootDescription7));
    list.push_back(PrebootRecord(lit::kPreboot8, lit::kPrebootDescription8));
    list.push_back(PrebootRecord(lit::kPreboot10, lit::kPrebootDescription10));
    list.push_back(PrebootRecord(lit::kPreboot832, lit::kPrebootDescription832));
    COnlinefileinfo ud = PrebootRecord(lit::kPrebootUd, lit::kPrebootDescriptionUd);
    // The fifth record is not checked at all, shows its section name, and may also be found in a
    // folder under the work folder.
    ud.verifyMode = 0;
    ud.displayName = ud.sectionName;
    ud.altFolder = workDir + GetText(lit::kPathSeparator) + GetText(lit::kPrebootUdFolder);
    list.push_back(ud);
    return list;
}

void DecodeCatalogAddresses(std::vector<std::wstring>& urls) {
    // One key, derived once from the stored passphrase, decodes every address in the list.
    core::XxteaKey key = core::AddressKeyFromPassphrase(ToAnsi(GetText(lit::kAddressKey)));
    for (std::wstring& url : urls) url = core::DecodeAddress(url, key);
}
