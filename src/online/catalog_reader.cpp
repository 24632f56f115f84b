/*
 * Turns the in-memory catalogue into the program's lists and records. ParseCatalog clears the
 * entry, group, link and problem lists and runs each section through ParseEntry. It then fills the
 * pre-boot and fixed catalogue records and last reads the global and stick settings. Entries,
 * groups and records get their download address through ReadLinks, which follows an optional
 * redirect section, needs a digest and keeps only the first web address, passing it to AddLink.
 * AddLink and GroupIndex keep hash maps keyed by folded text in step with catalog_'s lists and
 * rebuild them whenever the sizes differ.
 */
#include "online/catalog_reader.h"

#include "core/catalog_text.h"
#include "core/web_address.h"
#include "safe_file_name.h"
#include "base/file_utils.h"
#include "base/text_format.h"

#include <cwchar>

namespace {

// Link counts come from outside; this many names is more than any catalogue needs.
constexpr int kMaxLinkNames = 32;

// GetText(pattern) is the format and value its one string argument; the output is limited to the
// 1200-character buffer.
std::wstring Formatted(const char* pattern, const std::wstring& value) {
    wchar_t buffer[1200];
    swprintf(buffer, 1200, GetText(pattern), value.c_str());
    return buffer;
}

std::wstring Text(const char* stored) { return GetText(stored); }

// The same case mapping CompareStringOrdinal uses when it ignores case.
std::wstring Folded(std::wstring text) {
    // Uppercasing in place makes texts that differ only in case give the same map key.
    if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::wstring LinkKey(int kind, const std::wstring& url) { return std::to_wstring(kind) + L' ' + Folded(url); }

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    // Both lengths are passed explicitly, and TRUE makes the comparison ignore case.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

void LogRefused(const std::wstring& section) {
    OutputDebugStringW(Formatted(lit::kCatalogRefusedLog, section).c_str());
}

// Without the trailing dots and blanks Windows drops from a name.
std::wstring AsWindowsStoresIt(std::wstring name) {
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    return name;
}

}  // namespace

namespace {

// "NAME~1.EXT": the short name Windows gives a long one on volumes that
// keep 8.3 names; such a name could reach one of our own files.
bool LooksLikeShortAlias(const std::wstring& name) {
    // Every '~' is checked, and only one followed by a digit counts: "a~b" passes, while "DOC~2"
    // is refused.
    for (size_t at = name.find(L'~'); at != std::wstring::npos; at = name.find(L'~', at + 1))
        if (at + 1 < name.size() && name[at + 1] >= L'0' && name[at + 1] <= L'9') return true;
    return false;
}

}  // namespace

bool IsCatalogFileName(const std::wstring& name) {
    if (!filenames::IsSafeLocalFileName(name) || LooksLikeShortAlias(name)) return false;
    std::wstring copyFolder = Text(lit::kProgramCopyFolder);
    while (!copyFolder.empty() && copyFolder.back() == L'\\') copyFolder.pop_back();
    while (!copyFolder.empty() && copyFolder.front() == L'\\') copyFolder.erase(0, 1);
    std::wstring support = Text(lit::kPreSupportName);
    // Only one leading backslash is removed from the support name.
    if (!support.empty() && support.front() == L'\\') support.erase(0, 1);
    const std::wstring reserved[] = {Text(lit::kTaskIniName), Text(lit::kHiddenIniName),
                                     Text(lit::kImageRegistryName), support, copyFolder};
    // Comparing the stored form keeps "NAME." from passing a reserved "NAME".
    const std::wstring stored = AsWindowsStoresIt(name);
    // A reserved text that is empty is skipped.
    for (const std::wstring& own : reserved)
        if (!own.empty() && EqualNoCase(stored, own)) return false;
    return true;
}

std::vector<std::wstring> CatalogLinkNames(const CatalogIni& ini) {
    std::vector<std::wstring> names;
    // A listed-names key takes precedence over the count key, and more than kMaxLinkNames names
    // are cut back to 32.
    std::wstring listed = ini.GetString(Text(lit::kKeyLinkNames), Text(lit::kRecordTextDefault));
    if (!listed.empty()) {
        SplitByDelimiters(listed, Text(lit::kLinkNameSeparator), names);
        if (names.size() > kMaxLinkNames) names.resize(kMaxLinkNames);
        return names;
    }
    int count = ini.GetInt(Text(lit::kKeyLinkCount), 0);
    // A missing count, or one GetInt reads as 0 or 1, falls back to the single main name.
    if (count < 2) {
        names.push_back(Text(lit::kLinkMainName));
        return names;
    }
    if (count > kMaxLinkNames) count = kMaxLinkNames;
    // A count of 3 gives three names, formatted from the pattern with 1, 2 and 3.
    for (int i = 1; i <= count; ++i) {
        wchar_t name[32];
        swprintf(name, 32, GetText(lit::kLinkNumberPattern), i);
        names.push_back(name);
    }
    return names;
}

std::wstring CatalogLinkAddressKey(const std::wstring& name) {
    // The main name, in any case, uses the plain address key; every other name goes through the
    // pattern.
    return EqualNoCase(name, Text(lit::kLinkMainName)) ? Text(lit::kKeyUrl) : Formatted(lit::kKeyUrlPattern, name);
}

namespace {

uint8_t CategoryFlags(const std::wstring& words) {
    static const char* const kWords[] = {lit::kCategoryWordZ, lit::kCategoryWordG, lit::kCategoryWordP,
                                         lit::kCategoryWordM};
    static const uint8_t kBits[] = {0x10, 0x08, 0x04, 0x02};
    std::vector<std::wstring> parts;
    SplitByDelimiters(words, Text(lit::kCategoryWordSeparator), parts);
    // The 0x80 bit is always set, so a non-empty word list never yields 0. Words matching the
    // second and fourth entries give 0x80|0x08|0x02 = 0x8A, with case ignored.
    uint8_t flags = 0x80;
    for (const std::wstring& word : parts)
        for (int i = 0; i < 4; ++i)
            if (EqualNoCase(word, Text(kWords[i]))) flags |= kBits[i];
    return flags;
}

}  // namespace

int CatalogReader::AddLink(int kind, const std::wstring& url) {
    std::vector<CFileLinkInfo>& links = catalog_.m_linkList;
    // The index is rebuilt when its size differs from the list's, for instance after ParseCatalog
    // has cleared m_linkList.
    if (linkIndex_.size() != links.size()) {
        linkIndex_.clear();
        for (size_t i = 0; i < links.size(); ++i) linkIndex_.emplace(LinkKey(links[i].kind, links[i].url), static_cast<int>(i));
    }
    // A new key takes the list size before push_back, so the third distinct link gets 2; an equal
    // link returns the index already stored.
    auto [at, added] = linkIndex_.emplace(LinkKey(kind, url), static_cast<int>(links.size()));
    if (added) links.push_back(CFileLinkInfo{kind, url});
    return at->second;
}

CatalogIni CatalogLinkSection(const CatalogIni& record) {
    // The copy shares the file text but has its own section, so the caller's current section is
    // not changed.
    CatalogIni ini = record;
    std::wstring redirect = ini.GetString(Text(lit::kKeyLinkSection), Text(lit::kRecordTextDefault));
    if (!redirect.empty()) ini.SetSection(redirect);
    return ini;
}

bool CatalogHasDigest(const CatalogIni& links) {
    // Only a non-empty hash value counts as a digest.
    return !links.GetString(Text(lit::kKeyHash), Text(lit::kRecordTextDefault)).empty();
}

void CatalogReader::NoteNoDigest(const std::wstring& section) {
    catalog_.m_problems.push_back(Formatted(lit::kCatalogNoDigestProblem, section));
}

std::wstring CatalogExpectedHash(const CatalogIni& links, const std::wstring& sectionName) {
    // Without a hash key the default is built from the section name; either text is uppercased
    // with AsciiUpper.
    return core::AsciiUpper(links.GetString(Text(lit::kKeyHash), Formatted(lit::kHashDefaultPattern, sectionName)));
}

void CatalogReader::ReadLinks(const CatalogIni& source, COnlinefileinfo& record) {
    CatalogIni ini = CatalogLinkSection(source);
    const std::wstring none = Text(lit::kRecordTextDefault);
    // These resets leave a record with no usable address at linkCount 0 and linkIndex -1. The
    // expected hash is still read.
    record.linkCount = 0;
    record.linkCursor = 0;
    record.linkIndex = -1;
    record.expectedHash = CatalogExpectedHash(ini, record.sectionName);
    for (const std::wstring& name : CatalogLinkNames(ini)) {
        std::wstring address = ini.GetString(CatalogLinkAddressKey(name), none);
        // The engine fetches web addresses only; a file, share or other
        // scheme counts as no address, so the next name can serve.
        if (address.empty() || !core::IsWebAddress(address)) continue;
        // Whatever is fetched is booted, installed or put on a stick: only
        // a digest shows it is the file the catalogue meant.
        if (!CatalogHasDigest(ini)) {
            // Entries have already been refused without a digest in ParseEntry, so this branch is
            // reached by groups, pre-boot and catalogue records. No further name is tried.
            NoteNoDigest(record.sectionName);
            return;
        }
        // The link's kind comes from a key built from the name; it is 0 when that key is missing.
        int kind = ini.GetInt(Formatted(lit::kKeyKindPattern, name), 0);
        record.linkIndex = AddLink(kind, address);
        // Only the first usable name is kept, so linkCount is at most 1.
        record.linkCount = 1;
        return;
    }
}

int CatalogReader::GroupIndex(const CatalogIni& source, const std::wstring& groupName) {
    std::vector<COnlinefileinfo>& groups = catalog_.m_groupList;
    if (groupIndex_.size() != groups.size()) {
        groupIndex_.clear();
        for (size_t i = 0; i < groups.size(); ++i) groupIndex_.emplace(Folded(groups[i].sectionName), static_cast<int>(i));
    }
    // Group names are matched without case, so "grp" and "GRP" are one group.
    auto known = groupIndex_.find(Folded(groupName));
    if (known != groupIndex_.end()) return known->second;
    // The group is read from its own section through a copy, which leaves the caller's entry
    // section as it was.
    CatalogIni ini = source;
    ini.SetSection(groupName);
    const std::wstring none = Text(lit::kRecordTextDefault);
    COnlinefileinfo group;
    group.sectionName = groupName;
    group.enabled = 1;
    group.verifyMode = ini.GetInt(Text(lit::kKeyVerify), 0);
    group.displayName = Text(lit::kGroupDisplayName);
    group.description = ini.GetString(Text(lit::kKeyDescription), none);
    group.bootImageId = ini.GetString(Text(lit::kKeyBootImageId), none);
    group.detailText = ini.GetString(Text(lit::kKeyDetail), none);
    // Relative to the image folder, like every record's file name.
    group.fileName = Text(lit::kGroupFileName);
    group.groupIndex = -1;
    // ReadLinks may append to the link list before the group itself is stored.
    ReadLinks(ini, group);
    groups.push_back(group);
    // The group is registered after push_back, so its index equals its position in m_groupList.
    groupIndex_.emplace(Folded(groupName), static_cast<int>(groups.size() - 1));
    return static_cast<int>(groups.size() - 1);
}

int CatalogReader::ParseEntry(CatalogIni& ini, const std::wstring& section, COnlinefileinfo& record, bool enciphered) {
    record.Reset();
    // In enciphered mode the section names are still hex and must be deciphered before the prefix
    // test.
    std::wstring name = enciphered ? ini.Decipher(section) : section;
    std::wstring prefix = Text(lit::kCatalogEntryPrefix);
    // The prefix is compared without case, and a name shorter than the prefix is not an entry.
    if (name.size() < prefix.size() || !EqualNoCase(name.substr(0, prefix.size()), prefix)) return 0;
    ini.SetSection(name);
    const std::wstring none = Text(lit::kRecordTextDefault);
    record.displayName = ini.GetString(Text(lit::kKeyDisplayName), none);
    if (record.displayName.empty()) return 0;
    record.sectionName = name;
    record.label = ini.GetString(Text(lit::kKeyLabel), none);
    // Enabled defaults to 1 and the rank to 5, while verification defaults to 0.
    record.enabled = ini.GetInt(Text(lit::kKeyEnabled), 1);
    record.verifyMode = ini.GetInt(Text(lit::kKeyVerify), 0);
    record.iconKind = ini.GetString(Text(lit::kKeyIcon), none);
    record.requirement = ini.GetString(Text(lit::kKeyRequirement), none);
    record.number7 = ini.GetInt(Text(lit::kKeyRank), 5);
    record.description = ini.GetString(Text(lit::kKeyDescription), none);
    record.bootImageId = ini.GetString(Text(lit::kKeyBootImageId), none);
    record.detailText = ini.GetString(Text(lit::kKeyDetail), none);
    // Without a file-name key the name is the section name, the middle text and the label, in that
    // order.
    record.fileName = ini.GetString(Text(lit::kKeyFileName), name + Text(lit::kFileNameMiddle) + record.label);
    if (!IsCatalogFileName(record.fileName)) {
        // The name would place the file outside the image folder.
        LogRefused(name);
        record.Reset();
        return 0;
    }
    // An image to install that no digest describes is not offered at all.
    if (!CatalogHasDigest(CatalogLinkSection(ini))) {
        NoteNoDigest(name);
        record.Reset();
        return 0;
    }
    record.usbOffer = ini.GetInt(Text(lit::kKeyUsbOffer), 0);
    // The stick title and description are read only when the offer value is exactly 1.
    if (record.usbOffer == 1) {
        record.usbTitle = ini.GetString(Text(lit::kKeyUsbTitle), none);
        record.usbDescription = ini.GetString(Text(lit::kKeyUsbDescription), none);
    }
    record.flagWords = ini.GetString(Text(lit::kKeyCategories), none);
    if (!record.flagWords.empty()) record.categoryFlags = CategoryFlags(record.flagWords);
    ReadLinks(ini, record);
    std::wstring group = ini.GetString(Text(lit::kKeyGroup), none);
    // The group is resolved last, and GroupIndex may append a new group on first mention.
    record.groupIndex = group.empty() ? -1 : GroupIndex(ini, group);
    return 1;
}

void CatalogReader::ReadPrebootRecords(CatalogIni& ini) {
    const std::wstring none = Text(lit::kRecordTextDefault);
    // At most the first three pre-boot records are completed, or fewer when the list is shorter.
    // Their section names are already set.
    size_t count = catalog_.m_prebootList.size() < 3 ? catalog_.m_prebootList.size() : 3;
    for (size_t i = 0; i < count; ++i) {
        COnlinefileinfo& record = catalog_.m_prebootList[i];
        ini.SetSection(Formatted(lit::kPrebootSectionPattern, record.sectionName));
        // Unlike entries, pre-boot records verify by default.
        record.verifyMode = ini.GetInt(Text(lit::kKeyVerify), 1);
        record.displayName =
            ini.GetString(Text(lit::kKeyDisplayName), Formatted(lit::kPrebootDisplayPattern, record.sectionName));
        record.description = ini.GetString(Text(lit::kKeyDescription), none);
        record.bootImageId = ini.GetString(Text(lit::kKeyBootImageId), none);
        record.detailText = ini.GetString(Text(lit::kKeyDetail), none);
        record.int19 = 1;
        ReadLinks(ini, record);
    }
}

void CatalogReader::ReadCatalogRecords(CatalogIni& ini, const std::vector<std::wstring>& plainSections) {
    static const char* const kSections[3] = {lit::kCatalogRecordSection1, lit::kCatalogRecordSection2,
                                             lit::kCatalogRecordSection3};
    static const char* const kNames[3] = {lit::kCatalogRecordName1, lit::kCatalogRecordName2,
                                          lit::kCatalogRecordName3};
    const std::wstring none = Text(lit::kRecordTextDefault);
    for (int i = 0; i < 3; ++i) {
        COnlinefileinfo record;
        std::wstring section = Text(kSections[i]);
        bool present = false;
        // Presence is tested against the deciphered section names, without case. An absent section
        // leaves its slot a default record.
        for (const std::wstring& name : plainSections) present = present || EqualNoCase(name, section);
        if (present) {
            ini.SetSection(section);
            record.sectionName = section;
            record.enabled = 1;
            record.verifyMode = ini.GetInt(Text(lit::kKeyVerify), 1);
            record.displayName = Text(kNames[i]);
            record.description = ini.GetString(Text(lit::kKeyDescription), none);
            record.bootImageId = ini.GetString(Text(lit::kKeyBootImageId), none);
            record.detailText = ini.GetString(Text(lit::kKeyDetail), none);
            record.fileName = ini.GetString(Text(lit::kKeyFileName), none);
            record.groupIndex = -1;
            record.int18 = 0;
            ReadLinks(ini, record);
            // A refused file name is logged with the section name, and the slot is reset.
            if (!IsCatalogFileName(record.fileName)) {
                LogRefused(section);
                record.Reset();
            }
        }
        // Each slot is written on every parse, so a section missing from the file clears its slot.
        catalog_.m_catalogRecords[i] = record;
    }
}

int CatalogReader::ParseCatalog(const std::wstring& path, bool enciphered) {
    // A missing file returns 0 and leaves every list as it was.
    if (!FileExists(path)) return 0;
    catalog_.m_entryList.clear();
    catalog_.m_groupList.clear();
    catalog_.m_linkList.clear();
    // The index maps see the changed list sizes and rebuild on the next AddLink or GroupIndex
    // call.
    catalog_.m_problems.clear();
    // Read once into memory: through the profile functions every key costs a
    // file access, and in enciphered mode a cipher provider session.
    CatalogIni ini(path, enciphered, catalog_.m_catalogKey);
    std::vector<std::wstring> sections;
    ini.GetSectionNames(sections);
    std::vector<std::wstring> plainSections;
    for (const std::wstring& section : sections) {
        COnlinefileinfo record;
        if (ParseEntry(ini, section, record, enciphered)) catalog_.m_entryList.push_back(record);
        // Every section's plain name is gathered, entry or not, for the fixed records and the
        // stick settings; in plain mode Decipher returns the name unchanged.
        plainSections.push_back(ini.Decipher(section));
    }
    ReadPrebootRecords(ini);
    ReadCatalogRecords(ini, plainSections);
    ReadGlobalSection(ini);
    ReadStickSettings(ini, plainSections);
    // 1 is returned even when no section proved to be an entry.
    return 1;
}
