// vevore-cli verbs of the online install: read a catalogue file, decode a
// stored catalogue address, and drive a download through the engine.
#include <windows.h>

#include <cstdio>

#include "cli/cli_verbs.h"
#include "core/catalog_address.h"
#include "online/catalog_reader.h"
#include "online/down_wrapper.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"

namespace {

// One line of tab-separated field=value pairs.
class Line {
public:
    // The kind starts the line with no tab before it, and each Add puts a tab and then field=value
    // after it, so Line(L"link").Add(L"index", 2) prints "link\tindex=2".
    explicit Line(const std::wstring& kind) : text_(kind) {}
    Line& Add(const wchar_t* field, const std::wstring& value) {
        text_ += L'\t';
        text_ += field;
        text_ += L'=';
        text_ += value;
        return *this;
    }
    // Numbers go through std::to_wstring, so they print in decimal and a negative value keeps its
    // minus sign.
    Line& Add(const wchar_t* field, long long value) { return Add(field, std::to_wstring(value)); }
    void Print() const { CliOut(text_); }

private:
    std::wstring text_;
};

// Prints one record as a single line: the list's kind, the record's position in that list, and
// then every field in a fixed order.
void PrintRecord(const wchar_t* kind, size_t index, const COnlinefileinfo& r) {
    wchar_t flags[8];
    // %02X pads to at least two upper-case hex digits, so a value of 5 prints as 0x05 and 171
    // prints as 0xAB.
    swprintf(flags, 8, L"0x%02X", r.categoryFlags);
    Line(kind)
        .Add(L"index", static_cast<long long>(index))
        .Add(L"sectionName", r.sectionName)
        .Add(L"displayName", r.displayName)
        .Add(L"label", r.label)
        .Add(L"enabled", r.enabled)
        .Add(L"iconKind", r.iconKind)
        .Add(L"requirement", r.requirement)
        .Add(L"number7", r.number7)
        .Add(L"description", r.description)
        .Add(L"bootImageId", r.bootImageId)
        .Add(L"detailText", r.detailText)
        .Add(L"fileName", r.fileName)
        .Add(L"expectedHash", r.expectedHash)
        .Add(L"flagWords", r.flagWords)
        .Add(L"categoryFlags", flags)
        .Add(L"verifyMode", r.verifyMode)
        .Add(L"groupIndex", r.groupIndex)
        .Add(L"int18", r.int18)
        .Add(L"int19", r.int19)
        .Add(L"usbOffer", r.usbOffer)
        .Add(L"usbTitle", r.usbTitle)
        .Add(L"usbDescription", r.usbDescription)
        .Add(L"linkCount", r.linkCount)
        .Add(L"linkIndex", r.linkIndex)
        .Add(L"altFolder", r.altFolder)
        .Print();
}

void PrintSettings(const CatalogSettings& s) {
    Line(L"global")
        .Add(L"link1Url", s.m_link1Url)
        .Add(L"link1Visible", s.m_link1Visible)
        .Add(L"link2Url", s.m_link2Url)
        .Add(L"link2Visible", s.m_link2Visible)
        .Add(L"maxPollFailures", s.m_maxPollFailures)
        .Add(L"hideSingleCategory", s.m_hideSingleCategory)
        .Add(L"osCategoryOrder", s.m_osCategoryOrder)
        .Add(L"osCategoryShow", s.m_osCategoryShow)
        .Add(L"usbCategoryOrder", s.m_usbCategoryOrder)
        .Add(L"usbCategoryShow", s.m_usbCategoryShow)
        .Add(L"usbHideSingleCategory", s.m_usbHideSingleCategory)
        .Add(L"latestVersion", s.m_latestVersion)
        .Add(L"minimumVersion", s.m_minimumVersion)
        .Add(L"forcedVersions", s.m_forcedVersions)
        .Add(L"updateUrl", s.m_updateUrl)
        .Add(L"updateNotice", s.m_updateNotice)
        .Print();
}

// GetTempPathW gives a path that ends in a backslash. The loop strips it, so "C:\Temp\" becomes
// "C:\Temp". If the call fails, the zeroed buffer makes the result empty.
std::wstring TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = temp;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// The verb takes one or two arguments, so args[0] always exists. A second argument is the key, and
// its presence alone marks the file as enciphered.
int RunCatalog(const CliArgs& args) {
    OnlineCatalog catalog;
    CatalogSettings settings;
    bool enciphered = args.size() > 1;
    if (enciphered) catalog.m_catalogKey = args[1];
    std::wstring work = TempFolder();
    // The preboot list is built from the work folder before the reader runs, so the printed
    // preboot lines start from these records.
    catalog.m_prebootList = MakePrebootRecords(work);
    CatalogReader reader(catalog, settings, L"", work);
    // A file that cannot be parsed prints nothing to standard output and ends with exit code 2.
    if (!reader.ParseCatalog(args[0], enciphered)) {
        CliErr(L"cannot read " + args[0]);
        return 2;
    }
    for (size_t i = 0; i < catalog.m_entryList.size(); ++i) PrintRecord(L"entry", i, catalog.m_entryList[i]);
    for (size_t i = 0; i < catalog.m_prebootList.size(); ++i) PrintRecord(L"preboot", i, catalog.m_prebootList[i]);
    for (size_t i = 0; i < catalog.m_groupList.size(); ++i) PrintRecord(L"group", i, catalog.m_groupList[i]);
    // Exactly three catalogue records are printed whatever the file holds, as indices 0, 1 and 2.
    for (size_t i = 0; i < 3; ++i) PrintRecord(L"record", i, catalog.m_catalogRecords[i]);
    for (size_t i = 0; i < catalog.m_linkList.size(); ++i)
        Line(L"link").Add(L"index", static_cast<long long>(i)).Add(L"kind", catalog.m_linkList[i].kind)
            .Add(L"url", catalog.m_linkList[i].url).Print();
    for (const std::wstring& problem : catalog.m_problems) Line(L"problem").Add(L"text", problem).Print();
    // The global settings always come last, as one "global" line.
    PrintSettings(settings);
    return 0;
}

int RunDecodeAddress(const CliArgs& args) {
    // The passphrase is converted to ANSI before the key is derived. An empty decoded result is
    // the only failure signal.
    std::wstring address = core::DecodeAddress(args[0], core::AddressKeyFromPassphrase(ToAnsi(args[1])));
    if (address.empty()) {
        CliErr(L"not a stored address list");
        return 2;
    }
    CliOut(address);
    return 0;
}

// Polls once a second, as the download page does, until the task ends.
int RunDownload(const CliArgs& args) {
    wchar_t self[MAX_PATH] = {};
    // The engine is looked for in the folder that holds this executable.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::unique_ptr<DownWrapper> engine;
    if (!EnsureDownloadEngine(engine, ParentFolder(self))) {
        CliErr(L"the download engine is not available");
        return 2;
    }
    auto params = std::make_unique<DownTaskParams>();
    PrepareTaskParams(*params);
    // Arguments arrive as URL, FOLDER, NAME, but SetTaskTexts takes address, name, folder. A
    // folder that does not exist fails before any text is set.
    if (!IsFolder(args[1]) || !SetTaskTexts(*params, args[0], args[2], args[1])) {
        CliErr(L"bad address, folder or name");
        return 2;
    }
    uint32_t task = engine->CreateTask(*params);
    // A task id of 0 means no task was created. A task that was created but would not start is
    // deleted before returning.
    if (!task || !engine->StartTask(task)) {
        CliErr(L"the engine refused the task");
        if (task) engine->DeleteTask(task);
        return 2;
    }
    DownTaskInfo info;
    PrepareTaskInfo(info);
    // There is no time limit. A failed query prints nothing and waits another second, and only a
    // finished, failed or stopped status ends the loop.
    for (;;) {
        Sleep(1000);
        if (!engine->QueryTask(task, info)) continue;
        Line(L"poll").Add(L"status", info.status).Add(L"code", info.code)
            .Add(L"done", static_cast<long long>(info.doneBytes)).Add(L"total", static_cast<long long>(info.totalBytes))
            .Add(L"speed", static_cast<long long>(info.speed)).Print();
        if (info.status == kDownFinished || info.status == kDownFailed || info.status == kDownStopped) break;
    }
    engine->DeleteTask(task);
    engine->Uninitialize();
    // Exit codes: 0 when finished, 1 when failed or stopped, 2 for any setup error above.
    return info.status == kDownFinished ? 0 : 1;
}

// The two numbers are the smallest and largest argument counts. They match the args indexes each
// verb reads, such as args[1] being optional for catalog.
const CliVerbRegistrar kCatalog{L"catalog", L"FILE [KEY]", 1, 2, &RunCatalog};
const CliVerbRegistrar kDecodeAddress{L"decode-address", L"LIST PASSPHRASE", 2, 2, &RunDecodeAddress};
const CliVerbRegistrar kDownload{L"download", L"URL FOLDER NAME", 3, 3, &RunDownload};

}  // namespace
