// The catalogue's global section: help links, the download stall limit,
// category order and visibility for the selection page and the USB maker,
// and the update information.
#include "online/catalog_reader.h"

#include "core/catalog_text.h"
#include "core/web_address.h"

namespace {

std::wstring Text(const char* stored) { return GetText(stored); }

// A show/hide word keeps the current setting when it is neither word.
void ReadVisibility(CatalogIni& ini, const char* key, int& visible) {
    std::wstring value = ini.GetString(Text(key), Text(lit::kRecordTextDefault));
    if (value == Text(lit::kLinkShowWord)) visible = 1;
    else if (value == Text(lit::kLinkHideWord)) visible = 0;
}

// Addresses the program opens in the browser, elevated and on the forced
// update without a click: a value that is not a plain web page is dropped
// and the current address kept.
void ReadWebAddress(CatalogIni& ini, const char* key, std::wstring& address) {
    std::wstring value = ini.GetString(Text(key), address);
    if (core::IsWebAddress(value)) address = value;
}

}  // namespace

void CatalogReader::ReadCategoryKeys(CatalogIni& ini) {
    const std::wstring none = Text(lit::kRecordTextDefault);
    CatalogSettings& s = settings_;
    bool osValid = core::ParseCategoryValue(ini.GetString(Text(lit::kKeyOsCategories), none), s.m_osCategoryOrder,
                                            s.m_osCategoryShow);
    bool usbValid = core::ParseCategoryValue(ini.GetString(Text(lit::kKeyUsbCategories), none),
                                             s.m_usbCategoryOrder, s.m_usbCategoryShow);
    bool usbCopied = !usbValid && osValid;
    if (usbCopied) {
        s.m_usbCategoryOrder = s.m_osCategoryOrder;
        s.m_usbCategoryShow = s.m_osCategoryShow;
    }
    std::wstring usbHide = ini.GetString(Text(lit::kKeyUsbHideSingleCategory), none);
    if (usbCopied && usbHide.empty()) s.m_usbHideSingleCategory = s.m_hideSingleCategory;
    else s.m_usbHideSingleCategory = usbHide == Text(lit::kYesWord) ? 1 : 0;
}

void CatalogReader::ReadGlobalSection(CatalogIni& ini) {
    CatalogSettings& s = settings_;
    ini.SetSection(Text(lit::kCatalogGlobalSection));
    ReadWebAddress(ini, lit::kKeyHelpLink1Url, s.m_link1Url);
    ReadWebAddress(ini, lit::kKeyHelpLink2Url, s.m_link2Url);
    ReadVisibility(ini, lit::kKeyHelpLink1Visible, s.m_link1Visible);
    ReadVisibility(ini, lit::kKeyHelpLink2Visible, s.m_link2Visible);
    // 0, a negative or an unreadable number would fail every download at
    // its first slow second.
    int polls = ini.GetInt(Text(lit::kKeyStallPolls), 20);
    s.m_maxPollFailures = polls > 0 ? polls : 20;
    s.m_hideSingleCategory =
        ini.GetString(Text(lit::kKeyHideSingleCategory), Text(lit::kRecordTextDefault)) == Text(lit::kYesWord) ? 1 : 0;
    ReadCategoryKeys(ini);
    s.m_latestVersion = ini.GetString(Text(lit::kKeyLatestVersion), s.m_latestVersion);
    s.m_minimumVersion = ini.GetString(Text(lit::kKeyMinimumVersion), s.m_minimumVersion);
    s.m_forcedVersions = ini.GetString(Text(lit::kKeyForcedVersions), s.m_forcedVersions);
    ReadWebAddress(ini, lit::kKeyUpdateUrl, s.m_updateUrl);
    s.m_updateNotice = ini.GetString(Text(lit::kKeyUpdateNotice), s.m_updateNotice);
}
