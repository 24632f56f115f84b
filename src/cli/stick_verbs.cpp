// vevore-cli verb of the USB maker's settings:
//
//   stick-settings CATALOG [KEY]
//       reads a catalogue file (enciphered with KEY when given) and prints
//       the stick settings as the maker would get them: the download
//       folder, each component with its flags and mirrors, the component
//       indices, the extra record and the second part, the labels and
//       names, the offer, the link list, and one line for every value that
//       was refused and replaced by its default.
#include <windows.h>

#include "cli/cli_line.h"
#include "online/catalog_reader.h"

namespace {

std::wstring IndexList(const std::vector<int>& indices) {
    std::wstring text;
    for (int index : indices) text += (text.empty() ? L"" : L",") + std::to_wstring(index);
    return text;
}

void PrintRecord(const wchar_t* kind, long long index, const StickRecord& stick) {
    const COnlinefileinfo& r = stick.record;
    CliLine(kind)
        .Number(L"index", index)
        .Text(L"name", r.sectionName)
        .Number(L"present", stick.Present())
        .Text(L"displayName", r.displayName)
        .Text(L"fileName", r.fileName)
        .Number(L"checksum", stick.HasChecksum())
        .Number(L"verifyMode", r.verifyMode)
        .Text(L"expectedHash", r.expectedHash)
        .Number(L"required", stick.required)
        .Text(L"mirrors", IndexList(stick.mirrors))
        .Print();
}

int RunStickSettings(const CliArgs& args) {
    OnlineCatalog catalog;
    CatalogSettings settings;
    bool enciphered = args.size() > 1;
    if (enciphered) catalog.m_catalogKey = args[1];
    CatalogReader reader(catalog, settings, L"", L"");
    if (!reader.ParseCatalog(args[0], enciphered)) {
        CliErr(L"cannot read " + args[0]);
        return 2;
    }
    const StickSettings& s = settings.m_stickSettings;
    CliLine(L"folder").Text(L"name", s.folderName).Print();
    for (size_t i = 0; i < s.components.size(); ++i)
        PrintRecord(L"component", static_cast<long long>(i), s.components[i]);
    CliLine(L"indices")
        .Number(L"count", static_cast<long long>(s.components.size()))
        .Number(L"A", s.componentA)
        .Number(L"B", s.componentB)
        .Number(L"C", s.componentC)
        .Print();
    PrintRecord(L"extra", -1, s.extra);
    PrintRecord(L"secondPart", -1, s.secondPart);
    CliLine(L"names")
        .Text(L"stickLabel", s.stickLabel)
        .Text(L"alternateLabel", s.alternateLabel)
        .Number(L"useAlternateLabel", s.useAlternateLabel)
        .Text(L"label", s.Label())
        .Text(L"extraName", s.extraLabel)
        .Text(L"baseName", s.baseName)
        .Print();
    CliLine(L"offer")
        .Number(L"systems", s.offerSystems)
        .Number(L"mode", s.offerMode)
        .Number(L"offered", s.OffersSystems())
        .Number(L"imageRequired", s.imageRequired)
        .Print();
    for (size_t i = 0; i < catalog.m_linkList.size(); ++i)
        CliLine(L"link")
            .Number(L"index", static_cast<long long>(i))
            .Number(L"kind", catalog.m_linkList[i].kind)
            .Text(L"url", catalog.m_linkList[i].url)
            .Print();
    for (const std::wstring& problem : s.problems) CliLine(L"problem").Text(L"text", problem).Print();
    return 0;
}

const CliVerbRegistrar kStickSettings{L"stick-settings", L"CATALOG [KEY]", 1, 2, &RunStickSettings};

}  // namespace
