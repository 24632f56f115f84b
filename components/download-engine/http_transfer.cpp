#include "http_transfer.h"

#include <curl/curl.h>

#include "online/verified_tls.h"

#include <cstdlib>
#include <cstring>

namespace down {

namespace {

// The largest receive buffer the library takes (10 MiB since 7.88): each
// read then takes whatever the socket holds, and every read costs several
// system calls besides the copy, under Wine many of them server calls.
constexpr long kBufferBytes = CURL_MAX_READ_SIZE;
constexpr long kDefaultConnectSeconds = 30;
// A connection that delivers nothing for this long is dropped and, when it
// had delivered data before, reopened by the task.
constexpr long kLowSpeedSeconds = 15;

bool StartsWithNoCase(const char* data, size_t length, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// "Content-Range: bytes FIRST-LAST/TOTAL"; TOTAL may be "*".
void ParseContentRange(const std::string& value, int64_t& first, int64_t& total) {
    first = -1;
    total = -1;
    size_t pos = value.find("bytes");
    if (pos == std::string::npos) return;
    const char* p = value.c_str() + pos + 5;
    while (*p == ' ') ++p;
    char* end = nullptr;
    long long a = std::strtoll(p, &end, 10);
    if (end == p || *end != '-') return;
    first = a;
    const char* slash = std::strchr(end, '/');
    if (!slash || slash[1] == '*') return;
    long long t = std::strtoll(slash + 1, &end, 10);
    if (end != slash + 1) total = t;
}

void SetOptions(CURL* easy, const TransferSettings& s) {
    curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, s.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                     s.connectTimeout ? static_cast<long>(s.connectTimeout) : kDefaultConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Set for plain addresses too: a redirect may lead to https.
    RequireVerifiedTls(easy, s.trustFile);
    if (s.speedLimit)
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(s.speedLimit));
    if (s.offset > 0) {
        std::string range = std::to_string(s.offset) + "-";
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by curl
    }
}

}  // namespace

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->Header(data, size * count);
}

size_t HttpTransfer::OnWrite(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->Write(data, size * count);
}

size_t HttpTransfer::Header(const char* data, size_t length) {
    if (StartsWithNoCase(data, length, "http/")) {
        // A new response (after a redirect, or the first one).
        responseChecked_ = false;
        discardBody_ = false;
        rangeStart_ = -1;
        rangeTotal_ = -1;
    } else if (StartsWithNoCase(data, length, "content-range:")) {
        ParseContentRange(std::string(data, length), rangeStart_, rangeTotal_);
    }
    return length;
}

// Decides, at the first bytes of a response body, what the body is.
bool HttpTransfer::CheckResponse() {
    responseChecked_ = true;
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    counters_.httpStatus = static_cast<int32_t>(code);
    if (code >= 300 && code < 400) {
        discardBody_ = true;
        return true;
    }
    if (code >= 400 || code < 200) {
        httpError_ = static_cast<int>(code);
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (code == 206) {
        if (rangeStart_ != static_cast<int64_t>(offset_)) {
            rangeMismatch_ = true;
            return false;
        }
        uint64_t total = rangeTotal_ >= 0 ? static_cast<uint64_t>(rangeTotal_)
                                          : (length >= 0 ? offset_ + static_cast<uint64_t>(length) : 0);
        counters_.total = total;
    } else {
        // The whole file, whatever was asked: start the partial file over.
        if (file_.Size() > 0 && !file_.Truncate()) {
            localError_ = true;
            return false;
        }
        offset_ = 0;
        counters_.total = length >= 0 ? static_cast<uint64_t>(length) : 0;
    }
    counters_.done = file_.Size();
    counters_.receiving = true;
    return true;
}

size_t HttpTransfer::Write(const char* data, size_t length) {
    if (!responseChecked_ && !CheckResponse()) return 0;
    if (discardBody_ || length == 0) return length;
    if (!file_.Append(data, length)) {
        localError_ = true;
        return 0;
    }
    gotBody_ = true;
    counters_.done = file_.Size();
    return length;
}

void HttpTransfer::Wake() {
    std::lock_guard<std::mutex> guard(multiLock_);
    if (multi_) curl_multi_wakeup(multi_);
}

TransferResult HttpTransfer::Run(const TransferSettings& settings, const std::atomic<bool>& stop,
                                 const std::function<void()>& onTick) {
    offset_ = settings.offset;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        TransferResult failed;
        failed.transportCode = CURLE_OUT_OF_MEMORY;
        return failed;
    }
    easy_ = easy;
    char errorText[CURL_ERROR_SIZE] = {};
    SetOptions(easy, settings);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_multi_add_handle(multi, easy);
    {
        std::lock_guard<std::mutex> guard(multiLock_);
        multi_ = multi;
    }
    int running = 1;
    while (running && !stop) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        onTick();
        if (running && !stop) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int code = stop ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) code = msg->data.result;
    }
    // A body-less answer (an error page without text, an empty file).
    if (!responseChecked_ && code == CURLE_OK) CheckResponse();
    {
        std::lock_guard<std::mutex> guard(multiLock_);
        multi_ = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    easy_ = nullptr;
    counters_.receiving = false;
    return Outcome(code, stop, errorText);
}

TransferResult HttpTransfer::Outcome(int curlCode, const std::atomic<bool>& stop, const char* errorText) {
    TransferResult r;
    r.gotBody = gotBody_;
    r.transportCode = curlCode;
    r.httpStatus = counters_.httpStatus;
    r.errorText = errorText[0] ? errorText : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    if (stop) {
        r.end = TransferEnd::kStopped;
    } else if (localError_) {
        r.end = TransferEnd::kLocalError;
    } else if (rangeMismatch_ || (httpError_ == 416 && offset_ > 0)) {
        r.end = TransferEnd::kRestartFromZero;
    } else if (httpError_) {
        r.end = TransferEnd::kHttpError;
        r.httpStatus = httpError_;
    } else if (curlCode == CURLE_OK && discardBody_) {
        // The last response was a redirect that was not followed.
        r.end = TransferEnd::kHttpError;
    } else if (curlCode == CURLE_OK) {
        r.end = TransferEnd::kFinished;
    } else {
        r.end = TransferEnd::kTransportError;
    }
    return r;
}

}  // namespace down
