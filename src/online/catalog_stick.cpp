// The stick settings of the catalogue: keys of the global section, the
// component sections it names and two fixed sections, each value checked
// and a refused one replaced by its default with a line in `problems`.
#include "online/catalog_reader.h"

#include "core/web_address.h"
#include "base/text_format.h"

#include <cstdlib>
#include <cwchar>

namespace {

// More than the procedures use (five, and the indices A to C among them).
constexpr size_t kMaxStickComponents = 16;

std::wstring Text(const char* stored) { return GetText(stored); }

std::wstring Formatted(const char* pattern, const std::wstring& value) {
    wchar_t buffer[512];
    swprintf(buffer, 512, GetText(pattern), value.substr(0, 200).c_str());
    return buffer;
}

// A whole decimal number of a few digits, with an optional minus sign.
bool ParseWhole(const std::wstring& text, int& value) {
    size_t start = !text.empty() && text[0] == L'-' ? 1 : 0;
    if (text.size() <= start || text.size() > start + 6) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    value = _wtoi(text.c_str());
    return true;
}

bool IsPlainFileName(const std::wstring& name) { return IsCatalogFileName(name); }

// Reads the keys of one section with their literal defaults; a refused
// value is told with its section and key.
class StickKeys {
public:
    StickKeys(const CatalogIni& ini, StickSettings& settings, const std::wstring& section)
        : ini_(ini), settings_(settings), section_(section) {}

    // The value, or the default when the key is missing or empty.
    std::wstring Value(const std::wstring& key, const std::wstring& fallback) const {
        std::wstring value = ini_.GetString(key, fallback);
        return value.empty() ? fallback : value;
    }
    void Refuse(const std::wstring& key, const std::wstring& value, const char* reason, const std::wstring& used) {
        wchar_t line[1024];
        std::wstring where = section_ + L"." + key;
        swprintf(line, 1024, GetText(lit::kStickProblemFormat), where.substr(0, 200).c_str(),
                 value.substr(0, 200).c_str(), GetText(reason),
                 used.empty() ? GetText(lit::kStickProblemNoValue) : used.substr(0, 200).c_str());
        settings_.problems.push_back(line);
    }
    int Number(const char* key, const char* fallback, int low, int high, const char* reason) {
        const std::wstring text = Value(Text(key), Text(fallback));
        int value = 0;
        if (ParseWhole(text, value) && value >= low && value <= high) return value;
        if (!ParseWhole(Text(fallback), value) || value < low || value > high) value = low;
        Refuse(Text(key), text, reason, std::to_wstring(value));
        return value;
    }
    bool Flag(const char* key, const char* fallback) {
        const std::wstring text = Value(Text(key), Text(fallback));
        if (text == L"0" || text == L"1") return text == L"1";
        Refuse(Text(key), text, lit::kStickReasonFlag, Text(fallback));
        return Text(fallback) == L"1";
    }
    // A text `accept` takes, else the default.
    std::wstring Checked(const char* key, const char* fallback, bool (*accept)(const std::wstring&),
                         const char* reason) {
        const std::wstring text = Value(Text(key), Text(fallback));
        if (accept(text)) return text;
        Refuse(Text(key), text, reason, Text(fallback));
        return Text(fallback);
    }

private:
    const CatalogIni& ini_;
    StickSettings& settings_;
    std::wstring section_;
};

bool HasSection(const std::vector<std::wstring>& sections, const std::wstring& name) {
    for (const std::wstring& section : sections)
        if (CompareStringOrdinal(section.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    return false;
}

// Every address of the record that is a web address, stored once in the
// link list.
std::vector<int> ReadMirrors(CatalogReader& reader, const CatalogIni& ini, StickKeys& keys) {
    std::vector<int> mirrors;
    for (const std::wstring& name : CatalogLinkNames(ini)) {
        std::wstring key = CatalogLinkAddressKey(name);
        std::wstring address = ini.GetString(key, Text(lit::kRecordTextDefault));
        if (address.empty()) continue;
        if (!core::IsWebAddress(address)) {
            keys.Refuse(key, address, lit::kStickReasonAddress, L"");
            continue;
        }
        int index = reader.AddLink(ini.GetInt(Formatted(lit::kKeyKindPattern, name), 0), address);
        bool known = false;
        for (int mirror : mirrors) known = known || mirror == index;
        if (!known) mirrors.push_back(index);
    }
    return mirrors;
}

// A component has a file name by default; a fixed record without one is
// absent.
StickRecord ReadStickRecord(CatalogReader& reader, const CatalogIni& source, const std::wstring& section,
                            const std::wstring& name, bool component, const char* requiredDefault,
                            StickSettings& settings, bool described = true) {
    CatalogIni ini = source;
    ini.SetSection(section);
    StickKeys keys(ini, settings, section);
    const std::wstring none = Text(lit::kRecordTextDefault);
    StickRecord stick;
    COnlinefileinfo& r = stick.record;
    r.sectionName = name;
    r.enabled = 1;
    r.groupIndex = -1;
    r.int19 = 1;
    r.displayName = keys.Value(Text(lit::kKeyDisplayName), Formatted(lit::kStickComponentDisplayPattern, name));
    r.description = ini.GetString(Text(lit::kKeyDescription), none);
    r.bootImageId = ini.GetString(Text(lit::kKeyBootImageId), none);
    r.detailText = ini.GetString(Text(lit::kKeyDetail), none);
    r.verifyMode = keys.Number(lit::kKeyVerify, lit::kStickVerifyDefault, 0, 2, lit::kStickReasonNumber);
    const std::wstring fileDefault = component ? name + Text(lit::kPrebootExtension) : std::wstring();
    r.fileName = keys.Value(Text(lit::kKeyFileName), fileDefault);
    // A refused name makes the record absent: the default is built from
    // the component's own name, which came from the catalogue too.
    if (!r.fileName.empty() && !IsPlainFileName(r.fileName)) {
        keys.Refuse(Text(lit::kKeyFileName), r.fileName, lit::kStickReasonFileName, L"");
        r.fileName.clear();
    }
    stick.required = keys.Flag(lit::kKeyRequired, requiredDefault);
    CatalogIni links = CatalogLinkSection(ini);
    r.expectedHash = CatalogExpectedHash(links, name);
    // What the catalogue describes is checked against its digest: without
    // one the record is absent and nothing of it is fetched. A component
    // the catalogue does not describe has no link either.
    if (described && !r.fileName.empty() && !CatalogHasDigest(links)) {
        StickKeys(links, settings, links.Section()).Refuse(Text(lit::kKeyHash), L"", lit::kStickReasonNoDigest, L"");
        r.fileName.clear();
        return stick;
    }
    StickKeys linkKeys(links, settings, links.Section());
    stick.mirrors = ReadMirrors(reader, links, linkKeys);
    // The first mirror is the record's link.
    r.linkIndex = stick.mirrors.empty() ? -1 : stick.mirrors[0];
    r.linkCount = stick.mirrors.empty() ? 0 : 1;
    return stick;
}

void ReadStickComponents(CatalogReader& reader, const CatalogIni& ini,
                         const std::vector<std::wstring>& plainSections, StickSettings& s) {
    StickKeys keys(ini, s, Text(lit::kCatalogGlobalSection));
    const std::wstring listKey = Text(lit::kKeyStickComponents);
    const std::wstring list = keys.Value(listKey, Text(lit::kStickComponentsDefault));
    std::vector<std::wstring> names;
    SplitByDelimiters(list, Text(lit::kLinkNameSeparator), names);
    if (names.size() > kMaxStickComponents) {
        keys.Refuse(listKey, list, lit::kStickReasonTooMany, std::to_wstring(kMaxStickComponents));
        names.resize(kMaxStickComponents);
    }
    s.components.clear();
    for (const std::wstring& name : names) {
        std::wstring section = Formatted(lit::kStickComponentSectionPattern, name);
        const bool described = HasSection(plainSections, section);
        if (!described) keys.Refuse(listKey, name, lit::kStickReasonNoSection, name);
        s.components.push_back(
            ReadStickRecord(reader, ini, section, name, true, lit::kStickComponentRequiredDefault, s, described));
    }
    const int last = static_cast<int>(s.components.size()) - 1;
    s.componentA = keys.Number(lit::kKeyStickComponentA, lit::kStickComponentIndexDefault, -1, last, lit::kStickReasonIndex);
    s.componentB = keys.Number(lit::kKeyStickComponentB, lit::kStickComponentIndexDefault, -1, last, lit::kStickReasonIndex);
    s.componentC = keys.Number(lit::kKeyStickComponentC, lit::kStickComponentIndexDefault, -1, last, lit::kStickReasonIndex);
}

}  // namespace

void CatalogReader::ReadStickSettings(CatalogIni& source, const std::vector<std::wstring>& plainSections) {
    StickSettings& s = settings_.m_stickSettings;
    s = StickSettings();
    CatalogIni ini = source;
    ini.SetSection(Text(lit::kCatalogGlobalSection));
    StickKeys keys(ini, s, Text(lit::kCatalogGlobalSection));
    s.folderName = keys.Checked(lit::kKeyStickFolder, lit::kStickFolderDefault, IsPlainFileName,
                                lit::kStickReasonFileName);
    ReadStickComponents(*this, ini, plainSections, s);
    s.imageRequired = keys.Flag(lit::kKeyStickImageRequired, lit::kStickImageRequiredDefault);
    s.extra = ReadStickRecord(*this, ini, Text(lit::kStickExtraSection), Text(lit::kStickExtraSection), false,
                              lit::kStickExtraRequiredDefault, s);
    s.extraLabel = keys.Checked(lit::kKeyStickExtraLabel, lit::kStickExtraLabelDefault, IsPlainFileName,
                                lit::kStickReasonFileName);
    s.secondPart = ReadStickRecord(*this, ini, Text(lit::kStickSecondPartSection), Text(lit::kStickSecondPartSection),
                                   false, s.imageRequired ? lit::kStickTrue : lit::kStickFalse, s);
    s.stickLabel = keys.Checked(lit::kKeyStickLabel, lit::kStickLabelDefault, IsStickLabel, lit::kStickReasonLabel);
    s.alternateLabel =
        keys.Checked(lit::kKeyStickAltLabel, lit::kStickAltLabelDefault, IsStickLabel, lit::kStickReasonLabel);
    s.useAlternateLabel = keys.Flag(lit::kKeyStickUseAltLabel, lit::kStickUseAltLabelDefault);
    s.baseName = keys.Checked(lit::kKeyStickBaseName, lit::kStickBaseNameDefault, IsPlainFileName,
                              lit::kStickReasonFileName);
    s.offerSystems = keys.Flag(lit::kKeyStickOffer, lit::kStickOfferDefault);
    s.offerMode = keys.Number(lit::kKeyStickOfferMode, lit::kStickOfferModeDefault, 0, 2, lit::kStickReasonNumber);
}
