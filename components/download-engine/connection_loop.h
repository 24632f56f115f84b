// Drives the requests of one task on the calling thread: waits for their
// sockets itself and lets the transfer library act on the ready ones only.
//
// Measured under Wine 8, each select() on a socket with unread data keeps
// the Wine server polling that socket at full speed for a while, and the
// library's own loop calls select() after every read (over TLS after every
// record: it asks the TLS layer, then the socket, whether more is waiting).
// So the loop here waits for readable sockets with network events instead,
// and the transfers pause the library after each read (see HttpTransfer),
// which ends its read loop before that select(); the loop resumes them at
// once. The resumed read is served through the library's timer, without a
// wait. Over TLS the records come out of a read buffer in front of the
// socket (see HttpTransfer), which the library does not look into; the loop
// serves transfers whose buffer holds records. On Windows itself these are
// the usual ways and cost nothing extra.
#pragma once
#include <winsock2.h>  // before windows.h, as the transfer library needs
#include <windows.h>

#include <curl/curl.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "http_transfer.h"

namespace down {

class ConnectionLoop {
public:
    ConnectionLoop();
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    bool Ready() const { return multi_ != nullptr && event_ != WSA_INVALID_EVENT; }
    // Starts the prepared request.
    bool Add(HttpTransfer& transfer);
    void Remove(HttpTransfer& transfer);
    // Waits at most waitMs for the network and serves what is ready. The
    // requests that ended are returned with the library's result code; they
    // are no longer driven.
    std::vector<std::pair<HttpTransfer*, int>> Serve(uint32_t waitMs);

private:
    struct Watch {
        curl_socket_t socket;
        int what;
        bool eventSelected;
    };
    static int OnSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int OnTimer(CURLM* multi, long timeoutMs, void* self);
    void Act(curl_socket_t socket, int events);
    void ResumePaused();
    void ServeTlsBuffers();
    void Wait(uint32_t waitMs);
    void WaitForEvents(uint32_t waitMs);
    void WaitWithSelect(uint32_t waitMs);
    void CollectEnded(std::vector<std::pair<HttpTransfer*, int>>& ended);

    CURLM* multi_ = nullptr;
    WSAEVENT event_ = WSA_INVALID_EVENT;
    std::vector<HttpTransfer*> transfers_;
    std::vector<Watch> watched_;
    uint64_t deadline_ = UINT64_MAX;  // of the library's timer, in GetTickCount64 time
    std::vector<std::pair<curl_socket_t, int>> ready_;
    std::vector<HttpTransfer*> failedResumes_;
    bool tlsHeld_ = false;  // a transfer's TLS read buffer still holds records
};

}  // namespace down
