// One HTTP(S) request for a run of the file: from an offset to the end of
// the file or to a given offset. What the body is for is decided by its
// receiver; a ConnectionLoop drives the request.
#pragma once
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace down {

struct TransferSettings {
    std::string url;          // UTF-8
    uint32_t speedLimit = 0;  // bytes per second, 0 = unlimited
    uint32_t connectTimeout = 0;
    std::string userAgent;
    std::string trustFile;    // extra trusted certificates (PEM, UTF-8 path)
};

// What a good response says about its body.
struct ResponseFacts {
    int status = 0;           // 200 or 206
    int64_t rangeStart = -1;  // first byte named by Content-Range
    int64_t rangeTotal = -1;  // file length named by Content-Range, -1 when absent or "*"
    int64_t length = -1;      // Content-Length of this body, -1 when absent
};

class HttpTransfer;

class BodyReceiver {
public:
    // Before the first byte of a good response; false refuses the body.
    virtual bool Accept(HttpTransfer& transfer, const ResponseFacts& facts) = 0;
    // The body in order; false when it cannot be written.
    virtual bool Receive(HttpTransfer& transfer, const char* data, size_t count) = 0;

protected:
    ~BodyReceiver() = default;
};

// kRefused: the server answered with other bytes than those asked for (a
// wrong range, a range beyond the file, the whole file where a part was
// asked) or the receiver refused the body.
enum class TransferEnd { kFinished, kHttpError, kTransportError, kLocalError, kRefused };

struct TransferResult {
    TransferEnd end = TransferEnd::kTransportError;
    int httpStatus = 0;
    int transportCode = 0;
    bool gotBody = false;  // at least one byte of the file arrived
    std::string errorText;
};

class HttpTransfer {
public:
    HttpTransfer(BodyReceiver& receiver, std::atomic<int32_t>& httpStatus)
        : receiver_(receiver), httpStatus_(httpStatus) {}
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Asks for the bytes from `from` on, up to `to` (exclusive) when `to` is
    // not 0. False when the transfer library has no memory left.
    bool Prepare(const TransferSettings& settings, uint64_t from, uint64_t to);
    void* Handle() const { return easy_; }
    // Takes no bytes past `end`: the transfer finishes there.
    void LimitTo(uint64_t end) { limit_ = end; }
    uint64_t Limit() const { return limit_; }
    // Offset of the next byte the body brings.
    uint64_t Position() const { return position_; }
    bool Receiving() const { return receiving_; }
    // Bytes that came over TLS and wait in memory for the library to read
    // them; it does not see them when it asks the socket for more.
    size_t TlsBuffered() const;
    // The socket the library last named for this request (see ConnectionLoop).
    curl_socket_t Socket() const { return socket_; }
    void UseSocket(curl_socket_t socket) { socket_ = socket; }
    // Hands over the bytes held when the library was paused after a read;
    // false when they could not be taken (the request must end then).
    bool ResumeIfPaused();
    int ResumeError() const { return resumeError_; }
    const std::string& TrustFile() const { return trustFile_; }
    // With the library's result once the request ended.
    TransferResult Finish(int curlCode);

private:
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnRequest(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
    bool BeforeRequest();
    size_t Header(const char* data, size_t length);
    size_t Write(const char* data, size_t length);
    bool CheckResponse();
    bool IsEmptyFileAnswer() const;

    BodyReceiver& receiver_;
    std::atomic<int32_t>& httpStatus_;
    void* easy_ = nullptr;
    char errorText_[256] = {};
    std::string trustFile_;
    curl_socket_t socket_ = CURL_SOCKET_BAD;
    uint64_t from_ = 0;
    uint64_t position_ = 0;
    uint64_t limit_ = 0;
    bool responseChecked_ = false;
    bool discardBody_ = false;
    int64_t rangeStart_ = -1;
    int64_t rangeTotal_ = -1;
    int lastStatus_ = 0;
    int httpError_ = 0;
    bool refused_ = false;
    // A request went out over TLS; as none may follow in plain text, the
    // answer being read came over TLS too.
    bool overTls_ = false;
    bool insecureRedirect_ = false;  // a redirect led from https to http
    bool localError_ = false;
    bool reachedLimit_ = false;
    bool receiving_ = false;
    bool gotBody_ = false;
    bool pauseAfterReads_ = false;
    bool paused_ = false;
    bool resuming_ = false;
    int resumeError_ = 0;
};

}  // namespace down
