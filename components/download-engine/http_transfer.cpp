#include "http_transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "trust_store.h"
#include "verified_tls.h"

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
// The TLS layer reads each record from the socket in two reads, its header
// and then its body; under Wine every read is a call to the Wine server. A
// buffer in front of the socket takes what has arrived, up to this much, in
// one read and hands the records out from memory.
constexpr int kTlsReadBufferBytes = 1 << 20;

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

// "Content-Range: bytes FIRST-LAST/TOTAL" or "bytes */TOTAL"; TOTAL may be "*".
void ParseContentRange(const std::string& value, int64_t& first, int64_t& total) {
    first = -1;
    total = -1;
    size_t pos = value.find("bytes");
    if (pos == std::string::npos) return;
    const char* p = value.c_str() + pos + 5;
    while (*p == ' ') ++p;
    char* end = nullptr;
    long long a = std::strtoll(p, &end, 10);
    if (end != p && *end == '-') first = a;
    const char* slash = std::strchr(p, '/');
    if (!slash || slash[1] == '*') return;
    long long t = std::strtoll(slash + 1, &end, 10);
    if (end != slash + 1) total = t;
}

// Called for each new TLS connection, after the library's own settings:
// the connection trusts the shared store (see trust_store.h), and the TLS
// layer keeps its record buffer instead of freeing it whenever it runs
// empty and allocating it again for the next record. Without the store the
// connection fails: it is never made unchecked.
CURLcode PrepareTlsContext(CURL*, void* context, void* transfer) {
    auto* tls = static_cast<SSL_CTX*>(context);
    X509_STORE* trusted = SharedTrustStore(static_cast<HttpTransfer*>(transfer)->TrustFile());
    if (!trusted) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set_cert_store(tls, trusted);  // takes over the reference
    SSL_CTX_clear_mode(tls, SSL_MODE_RELEASE_BUFFERS);
    return CURLE_OK;
}

SSL* TlsSessionOf(CURL* easy) {
    curl_tlssessioninfo* info = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info ||
        info->backend != CURLSSLBACKEND_OPENSSL)
        return nullptr;
    return static_cast<SSL*>(info->internals);
}

// Puts the read buffer in front of the connection's socket, once: the
// connection may serve further requests. Only the way received bytes reach
// the TLS layer changes, none of its checks.
void BufferTlsReads(CURL* easy) {
    SSL* ssl = TlsSessionOf(easy);
    BIO* socket = ssl ? SSL_get_rbio(ssl) : nullptr;
    if (!socket || BIO_method_type(socket) == BIO_TYPE_BUFFER) return;
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (!buffer) return;
    // The chain holds its own reference to the socket's BIO, which the TLS
    // layer also writes to; replacing the read BIO drops the old reference.
    if (BIO_set_read_buffer_size(buffer, kTlsReadBufferBytes) != 1 || BIO_up_ref(socket) != 1) {
        BIO_free(buffer);
        return;
    }
    BIO_push(buffer, socket);
    SSL_set0_rbio(ssl, buffer);
}

void SetOptions(CURL* easy, const TransferSettings& s, uint64_t from, uint64_t to) {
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
    // Set for plain addresses too: a redirect may lead to https. The
    // trusted certificates come from the shared store alone, which the
    // library must not cache in place of it.
    RequireTlsChecks(easy);
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &PrepareTlsContext);
    if (s.speedLimit)
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(s.speedLimit));
    // Always a range, also from the start: a partial answer (206) shows that
    // the server can hand out parts of the file.
    std::string range = std::to_string(from) + "-";
    if (to > from) range += std::to_string(to - 1);
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());  // copied by curl
}

}  // namespace

static_assert(CURL_ERROR_SIZE <= 256, "error text buffer too small");

HttpTransfer::~HttpTransfer() {
    if (easy_) curl_easy_cleanup(easy_);
}

bool HttpTransfer::Prepare(const TransferSettings& settings, uint64_t from, uint64_t to) {
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    easy_ = easy;
    from_ = from;
    position_ = from;
    limit_ = to;
    trustFile_ = settings.trustFile;
    SetOptions(easy, settings, from, to);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpTransfer::OnRequest);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
    return true;
}

int HttpTransfer::OnRequest(void* self, char*, char*, int, int) {
    return static_cast<HttpTransfer*>(self)->BeforeRequest() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// Called before each request is sent, the first and every redirected one.
// Once an answer came over TLS, no request of this transfer goes out in
// plain text: a redirect from https to http is refused.
bool HttpTransfer::BeforeRequest() {
    const char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    size_t length = url ? std::strlen(url) : 0;
    if (StartsWithNoCase(url, length, "https:")) {
        overTls_ = true;
        BufferTlsReads(easy_);
    } else if (overTls_) {
        insecureRedirect_ = true;
        return false;
    }
    return true;
}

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

// A range from the start of an empty file cannot be satisfied; the answer
// says so with the length 0.
bool HttpTransfer::IsEmptyFileAnswer() const { return lastStatus_ == 416 && from_ == 0 && rangeTotal_ == 0; }

// Decides, at the first bytes of a response body, what the body is.
bool HttpTransfer::CheckResponse() {
    responseChecked_ = true;
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    lastStatus_ = static_cast<int>(code);
    httpStatus_ = lastStatus_;
    if (code >= 300 && code < 400) {
        discardBody_ = true;
        return true;
    }
    ResponseFacts facts;
    if (IsEmptyFileAnswer()) {
        facts.status = 200;
        facts.length = 0;
    } else if (code >= 400 || code < 200) {
        httpError_ = lastStatus_;
        return false;
    } else {
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        facts.status = lastStatus_;
        facts.rangeStart = rangeStart_;
        facts.rangeTotal = rangeTotal_;
        facts.length = length;
    }
    if (code == 206 && rangeStart_ != static_cast<int64_t>(from_)) {
        refused_ = true;
        return false;
    }
    if (code != 206) position_ = 0;  // the whole file, whatever was asked
    if (!receiver_.Accept(*this, facts)) {
        refused_ = true;
        return false;
    }
    receiving_ = true;
    // Only a body of known length arrives in the library's pieces of one
    // read each; see Write.
    pauseAfterReads_ = facts.length > 0;
    return true;
}

size_t HttpTransfer::Write(const char* data, size_t length) {
    if (!responseChecked_ && !CheckResponse()) return 0;
    if (discardBody_ || length == 0) return length;
    size_t take = length;
    if (limit_ > 0) {
        uint64_t room = limit_ > position_ ? limit_ - position_ : 0;
        if (room < take) {
            take = static_cast<size_t>(room);
            reachedLimit_ = true;
        }
    }
    // The library hands each read over in pieces of CURL_MAX_WRITE_SIZE, so
    // a shorter piece ends a read; over TLS each read brings one record of
    // at most that size. Pausing there ends the library's read loop before
    // it asks the socket whether more is waiting (see ConnectionLoop); the
    // piece comes again on resuming.
    bool endOfRead = overTls_ || length < CURL_MAX_WRITE_SIZE;
    if (pauseAfterReads_ && !resuming_ && !reachedLimit_ && endOfRead) {
        paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (take > 0) {
        if (!receiver_.Receive(*this, data, take)) {
            localError_ = true;
            return 0;
        }
        gotBody_ = true;
        position_ += take;
    }
    return take;  // short of length when the limit was reached: the request ends
}

size_t HttpTransfer::TlsBuffered() const {
    SSL* ssl = overTls_ ? TlsSessionOf(easy_) : nullptr;
    if (!ssl) return 0;
    int decrypted = SSL_pending(ssl);
    size_t held = decrypted > 0 ? static_cast<size_t>(decrypted) : 0;
    BIO* in = SSL_get_rbio(ssl);
    if (in && BIO_method_type(in) == BIO_TYPE_BUFFER) held += BIO_ctrl_pending(in);
    return held;
}

bool HttpTransfer::ResumeIfPaused() {
    if (!paused_) return true;
    paused_ = false;
    resuming_ = true;
    resumeError_ = curl_easy_pause(easy_, CURLPAUSE_CONT);
    resuming_ = false;
    return resumeError_ == CURLE_OK;
}

TransferResult HttpTransfer::Finish(int curlCode) {
    // A body-less answer (an error page without text, an empty file).
    if (!responseChecked_ && curlCode == CURLE_OK) CheckResponse();
    bool accepted = receiving_;
    receiving_ = false;
    TransferResult r;
    r.gotBody = gotBody_;
    r.transportCode = curlCode;
    r.httpStatus = lastStatus_;
    r.errorText = errorText_[0] ? errorText_ : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    if (insecureRedirect_) {
        r.end = TransferEnd::kTransportError;
        r.transportCode = CURLE_UNSUPPORTED_PROTOCOL;
        r.errorText = "a secure address redirected to a plain http address";
    } else if (localError_) {
        r.end = TransferEnd::kLocalError;
    } else if (reachedLimit_ || (curlCode == CURLE_OK && limit_ > 0 && position_ >= limit_)) {
        r.end = TransferEnd::kFinished;
    } else if (curlCode == CURLE_OK && limit_ > 0 && accepted) {
        r.end = TransferEnd::kTransportError;  // the body ended before the part asked for
        r.transportCode = CURLE_PARTIAL_FILE;
    } else if (refused_ || (httpError_ == 416 && from_ > 0)) {
        r.end = TransferEnd::kRefused;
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
