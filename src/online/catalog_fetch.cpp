// The catalogue's trip from the server to a file in the work folder.
#include <winsock2.h>  // before windows.h, as the transfer library needs

#include "online/catalog_reader.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "online/catalog_file.h"
#include "verified_tls.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"

namespace {

// A catalogue is a few kilobytes; anything this large is not one.
constexpr size_t kMaxBodyBytes = 32u << 20;
// Without limits a server that accepts and never answers would hold the
// system information page forever.
constexpr long kConnectSeconds = 30;
constexpr long kLowSpeedSeconds = 60;
// A server that trickles a byte now and then passes the low-speed check;
// the whole fetch still ends within this time.
constexpr long kTotalSeconds = 180;

thread_local const std::atomic<bool>* t_cancel = nullptr;

int TransferProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return t_cancel && *t_cancel ? 1 : 0;  // non-zero breaks the transfer off
}

std::mutex g_trustLock;
std::string g_testTrustFile;
long g_totalSeconds = kTotalSeconds;

struct Body {
    std::string* bytes;
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    std::string& body = *static_cast<Body*>(user)->bytes;
    size_t n = size * count;
    if (body.size() + n > kMaxBodyBytes) return 0;
    body.append(data, n);
    return n;
}

std::string Utf8Of(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(n - 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    return out;
}

// Redirects may go on to http or https from a plain address, but an https
// address never hands over to plain http.
const char* RedirectProtocols(const char* url) {
    const char* secure = GetTextA(lita::kHttpsScheme);
    return _strnicmp(url, secure, strlen(secure)) == 0 ? GetTextA(lita::kHttpsProtocols)
                                                         : GetTextA(lita::kHttpProtocols);
}

}  // namespace

HttpCancelScope::HttpCancelScope(const std::atomic<bool>* cancel) : previous_(t_cancel) { t_cancel = cancel; }

HttpCancelScope::~HttpCancelScope() { t_cancel = previous_; }

void SetHttpTestTimeLimit(long seconds) {
    std::lock_guard<std::mutex> guard(g_trustLock);
    g_totalSeconds = seconds > 0 ? seconds : kTotalSeconds;
}

void SetHttpTestTrustFile(const std::wstring& pemPath) {
    std::lock_guard<std::mutex> guard(g_trustLock);
    g_testTrustFile = Utf8Of(pemPath);
}

bool HttpGet(const char* url, std::string& body) {
    body.clear();
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* easy = curl_easy_init();
    bool ok = false;
    if (easy) {
        Body sink{&body};
        std::string trustFile;
        long totalSeconds = kTotalSeconds;
        {
            std::lock_guard<std::mutex> guard(g_trustLock);
            trustFile = g_testTrustFile;
            totalSeconds = g_totalSeconds;
        }
        curl_easy_setopt(easy, CURLOPT_URL, url);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        // An error page is not the file that was asked for.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, GetTextA(lita::kHttpProtocols));
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(url));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, GetTextA(lita::kHttpUserAgent));
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferProgress);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, totalSeconds);
        // Also for plain addresses, which may redirect to https.
        RequireVerifiedTls(easy, trustFile);
        ok = curl_easy_perform(easy) == CURLE_OK;
        curl_easy_cleanup(easy);
    }
    curl_global_cleanup();
    return ok;
}

bool DownloadUrlToFile(const std::wstring& path, const std::wstring& url) {
    std::string body;
    if (!HttpGet(ToAnsi(url).c_str(), body)) return false;
    FILE* file = _wfopen(path.c_str(), GetText(lit::kWriteBinaryMode));
    if (!file) return false;
    bool written = fwrite(body.data(), 1, body.size(), file) == body.size();
    return fclose(file) == 0 && written;
}

int CatalogReader::RecogniseMarker(const std::wstring& path, const std::wstring& cipheredMarker) const {
    std::wstring text = ReadCatalogText(path);
    const std::wstring skipped = GetText(lit::kCatalogSkippedLine);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line != skipped) {
            if (!catalog_.m_catalogMarker.empty() && line.find(catalog_.m_catalogMarker) != std::wstring::npos)
                return 0;
            if (!cipheredMarker.empty() && line.find(cipheredMarker) != std::wstring::npos) return 1;
            return -1;
        }
        start = end + 1;
    }
    return -1;
}

int CatalogReader::DownloadCatalog() {
    catalog_.m_catalogLoaded = 0;
    wchar_t temp[MAX_PATH] = {};
    if (!GetTempFileNameW(workDir_.c_str(), GetText(lit::kCatalogTempPrefix), 0, temp)) return 0;
    std::wstring cipheredMarker = EncryptToHex(catalog_.m_catalogMarker, catalog_.m_catalogKey);
    for (const std::wstring& url : catalog_.m_catalogUrls) {
        if (url.empty() || !DownloadUrlToFile(temp, url)) continue;
        int kind = RecogniseMarker(temp, cipheredMarker);
        if (kind < 0) continue;
        catalog_.m_catalogLoaded = ParseCatalog(temp, kind == 1);
        break;
    }
    DeleteFileForced(temp);
    return catalog_.m_catalogLoaded;
}
