// Fetches the online catalogue and reads it into the application's lists,
// records and global settings. Runs on the system information worker; the
// other pages read the results only after it has reported.
#pragma once
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "online/online_catalog.h"
#include "online/catalog_ini.h"

class CatalogReader {
public:
    CatalogReader(OnlineCatalog& catalog, CatalogSettings& settings, const std::wstring& imageDir,
                  const std::wstring& workDir)
        : catalog_(catalog), settings_(settings), imageDir_(imageDir), workDir_(workDir) {}

    // Tries each address in turn; a file whose first line carries neither
    // marker is skipped. Sets and returns m_catalogLoaded.
    int DownloadCatalog();
    // 1 when the file existed and was read; replaces the entry, group and
    // link lists and completes the pre-boot and catalogue records.
    int ParseCatalog(const std::wstring& path, bool enciphered);
    // 1 when the section is an entry: its name has the entry prefix, it has
    // a display name, a file name that stays inside the image folder and a
    // digest.
    int ParseEntry(CatalogIni& ini, const std::wstring& sectionName, COnlinefileinfo& record, bool enciphered);
    // The record's hash text and its first link (from the current section,
    // or from the section a redirect key names).
    void ReadLinks(const CatalogIni& ini, COnlinefileinfo& record);
    int GroupIndex(const CatalogIni& ini, const std::wstring& groupName);
    // Equal links (same kind, address without case) are stored once.
    int AddLink(int kind, const std::wstring& url);

private:
    void NoteNoDigest(const std::wstring& section);
    void ReadPrebootRecords(CatalogIni& ini);
    void ReadCatalogRecords(CatalogIni& ini, const std::vector<std::wstring>& plainSections);
    void ReadGlobalSection(CatalogIni& ini);
    // After the lists: the stick settings (catalog_stick.cpp).
    void ReadStickSettings(CatalogIni& ini, const std::vector<std::wstring>& plainSections);
    void ReadCategoryKeys(CatalogIni& ini);
    // 0 plain, 1 enciphered, -1 neither marker in the first line.
    int RecogniseMarker(const std::wstring& path, const std::wstring& cipheredMarker) const;

    // Lookups by folded name, kept in step with the lists: a catalogue of
    // thousands of entries would otherwise compare every pair.
    std::unordered_map<std::wstring, int> linkIndex_;
    std::unordered_map<std::wstring, int> groupIndex_;

    OnlineCatalog& catalog_;
    CatalogSettings& settings_;
    std::wstring imageDir_;
    std::wstring workDir_;
};

// A file name the catalogue may give a record: a plain name that stays in
// its folder, and none of the names the program keeps in the image folder
// itself (task file, hidden settings, image registry, RAM-disk support
// file, the folder of the program's copy), compared as Windows does, nor a
// name shaped like a short 8.3 alias ("NAME~1.EXT") that could reach one.
bool IsCatalogFileName(const std::wstring& name);

// A record's links: the section they are in (the record's own, or the one
// its redirect key names), the expected digest there, the link names in
// the order they are tried, and the key of a name's address.
CatalogIni CatalogLinkSection(const CatalogIni& record);
std::wstring CatalogExpectedHash(const CatalogIni& links, const std::wstring& sectionName);
// True when the links section gives a digest. A record without one gets no
// link, and an entry without one is no entry.
bool CatalogHasDigest(const CatalogIni& links);
std::vector<std::wstring> CatalogLinkNames(const CatalogIni& links);
std::wstring CatalogLinkAddressKey(const std::wstring& name);

// One GET request; the body is appended to `body` (cleared first). True on
// success. Certificates are checked against the system's trusted roots;
// redirects from an https address stay on https; the whole request ends
// within three minutes.
bool HttpGet(const char* url, std::string& body);
// The body of `url` written to `path` (replaced); false when the request or
// the file fails.
bool DownloadUrlToFile(const std::wstring& path, const std::wstring& url);
// While it lives, transfers on this thread break off once `cancel` is set
// (a page that goes away must not wait for a slow server).
class HttpCancelScope {
public:
    explicit HttpCancelScope(const std::atomic<bool>* cancel);
    ~HttpCancelScope();
    HttpCancelScope(const HttpCancelScope&) = delete;
    HttpCancelScope& operator=(const HttpCancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};

// Tests only: one more trusted certificate file (PEM) for HttpGet, so a
// local test server's certificate verifies. Empty removes it.
void SetHttpTestTrustFile(const std::wstring& pemPath);
// Tests only: the whole-request time limit in seconds (0: the product's).
void SetHttpTestTimeLimit(long seconds);
