// Parses a generated catalogue of 2,000 entries (plain and enciphered) and
// prints the time of each parse. Goal: under 200 ms. Run: bench/run catalog_parse_bench
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "online/catalog_reader.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"

namespace {

// Number of entry sections in each generated catalogue; main replaces it with its first argument
// when one is given, so the same program can time other sizes.
int kEntries = 2000;

// One entry with the keys a real catalogue carries.
std::wstring EntryText(int i, const std::function<std::wstring(const std::wstring&)>& enc) {
    std::wstring n = std::to_wstring(i);
    // The section name is os_entry plus the index, passed through enc like every other text, so i
    // = 7 gives [os_entry7] in the plain catalogue and its enciphered hex form in the other.
    std::wstring out = L"[" + enc(L"os_entry" + n) + L"]\r\n";
    const std::pair<std::wstring, std::wstring> keys[] = {
        {L"displayName", L"Windows 10 专业版 " + n}, {L"label", L"22H2." + n}, {L"verify", L"1"},
        {L"icon", L"win10"}, {L"requirement", L"gpt"}, {L"description", L"纯净版，适合大多数电脑"},
        {L"bootImageId", L"x64"}, {L"detail", L"4.8 GB"}, {L"fileName", L"win10_" + n + L".iso"},
        {L"categories", L"z,g"}, {L"md5", L"0123456789abcdef0123456789abcdef"},
        {L"url", L"http://mirror.example.com/images/win10_" + n + L".iso"}, {L"group", L"pack" + std::to_wstring(i % 10)}};
    // Each of the thirteen keys becomes one line, with the key and the value passed through enc
    // separately around the equals sign and ended by CRLF.
    for (const auto& [key, value] : keys) out += enc(key) + L"=" + enc(value) + L"\r\n";
    return out;
}

std::wstring CatalogText(bool enciphered, const std::wstring& marker, const std::wstring& key) {
    // When enciphered is false, enc returns its text unchanged, so the two catalogues hold the
    // same content and differ only by the cipher.
    auto enc = [&](const std::wstring& text) { return enciphered ? EncryptToHex(text, key) : text; };
    std::wstring text = L"; " + enc(marker) + L"\r\n";
    for (int i = 0; i < kEntries; ++i) text += EntryText(i, enc);
    // Ten pack sections, pack0 to pack9, match the group values that entries get from i % 10, so
    // every entry's group names a section that exists.
    for (int g = 0; g < 10; ++g) text += L"[" + enc(L"pack" + std::to_wstring(g)) + L"]\r\n" + enc(L"url") + L"=" +
                                         enc(L"http://mirror.example.com/pack" + std::to_wstring(g)) + L"\r\n";
    text += L"[" + enc(L"global") + L"]\r\n" + enc(L"osCategories") + L"=" + enc(L"zgpm-1111") + L"\r\n";
    return text;
}

// Writes UTF-16 little-endian with a byte-order mark: the two bytes FF FE, then the wide
// characters as raw two-byte units.
void Write(const std::wstring& path, const std::wstring& text) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    const unsigned char mark[2] = {0xFF, 0xFE};
    fwrite(mark, 1, 2, f);
    fwrite(text.data(), 2, text.size(), f);
    fclose(f);
}

// Each of the three runs builds a fresh catalogue, settings and reader, so no run reuses parsed
// state; only ParseCatalog lies inside the timed span.
void Measure(const wchar_t* label, const std::wstring& path, bool enciphered, const std::wstring& work) {
    for (int run = 0; run < 3; ++run) {
        OnlineCatalog catalog;
        CatalogSettings settings;
        catalog.m_prebootList = MakePrebootRecords(work);
        CatalogReader reader(catalog, settings, L"D:\\images", work);
        auto start = std::chrono::steady_clock::now();
        reader.ParseCatalog(path, enciphered);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%ls catalogue, run %d: %zu entries, %zu groups, %zu links in %.1f ms\n", label, run + 1,
                    catalog.m_entryList.size(), catalog.m_groupList.size(), catalog.m_linkList.size(), ms);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) kEntries = atoi(argv[1]);
    // Unbuffered output makes each run's line appear as soon as that run ends.
    setvbuf(stdout, nullptr, _IONBF, 0);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring work = std::wstring(temp) + L"catalog_parse_bench";
    CreateFolderTree(work);
    OnlineCatalog defaults;
    std::wstring plain = work + L"\\plain.ini";
    std::wstring ciphered = work + L"\\ciphered.ini";
    // Both files use the marker and key of a default-constructed OnlineCatalog, the same kind of
    // object each run in Measure parses into.
    Write(plain, CatalogText(false, defaults.m_catalogMarker, defaults.m_catalogKey));
    Write(ciphered, CatalogText(true, defaults.m_catalogMarker, defaults.m_catalogKey));
    Measure(L"plain", plain, false, work);
    Measure(L"enciphered", ciphered, true, work);
    // Removes the work folder with both catalogues once both measurements are done.
    DeleteFolderTree(work.c_str());
    return 0;
}
