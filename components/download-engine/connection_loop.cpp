#include "connection_loop.h"

#include <algorithm>

namespace down {

namespace {
constexpr uint64_t kNoDeadline = UINT64_MAX;
constexpr long kReadEvents = FD_READ | FD_CLOSE;
// Records served from a TLS read buffer in one go (16 KiB each at most),
// before the other connections and the task get their turn.
constexpr int kTlsRecordsInARow = 64;
}  // namespace

ConnectionLoop::ConnectionLoop() : multi_(curl_multi_init()), event_(WSACreateEvent()) {
    if (!multi_) return;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &ConnectionLoop::OnSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &ConnectionLoop::OnTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

ConnectionLoop::~ConnectionLoop() {
    for (HttpTransfer* transfer : transfers_) curl_multi_remove_handle(multi_, transfer->Handle());
    if (multi_) curl_multi_cleanup(multi_);
    if (event_ != WSA_INVALID_EVENT) WSACloseEvent(event_);
}

bool ConnectionLoop::Add(HttpTransfer& transfer) {
    if (curl_multi_add_handle(multi_, transfer.Handle()) != CURLM_OK) return false;
    transfers_.push_back(&transfer);
    return true;
}

void ConnectionLoop::Remove(HttpTransfer& transfer) {
    auto it = std::find(transfers_.begin(), transfers_.end(), &transfer);
    if (it == transfers_.end()) return;
    transfers_.erase(it);
    curl_multi_remove_handle(multi_, transfer.Handle());
}

int ConnectionLoop::OnSocket(CURL* easy, curl_socket_t socket, int what, void* self, void*) {
    auto& loop = *static_cast<ConnectionLoop*>(self);
    // The library names a transfer's socket only here while it runs.
    void* owner = nullptr;
    if (easy && curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner) == CURLE_OK && owner)
        static_cast<HttpTransfer*>(owner)->UseSocket(what == CURL_POLL_REMOVE ? CURL_SOCKET_BAD : socket);
    auto& watched = loop.watched_;
    auto it = std::find_if(watched.begin(), watched.end(), [socket](const Watch& w) { return w.socket == socket; });
    if (what == CURL_POLL_REMOVE) {
        if (it == watched.end()) return 0;
        // Called before the library closes the socket.
        if (it->eventSelected) WSAEventSelect(socket, nullptr, 0);
        watched.erase(it);
    } else if (it != watched.end()) {
        it->what = what;
    } else {
        watched.push_back(Watch{socket, what, false});
    }
    return 0;
}

int ConnectionLoop::OnTimer(CURLM*, long timeoutMs, void* self) {
    static_cast<ConnectionLoop*>(self)->deadline_ =
        timeoutMs < 0 ? kNoDeadline : GetTickCount64() + static_cast<uint64_t>(timeoutMs);
    return 0;
}

void ConnectionLoop::Act(curl_socket_t socket, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    ResumePaused();
}

// A transfer pauses the library after each read; resuming hands the held
// bytes over and has the library read again at once. A transfer that could
// not take them ends here, as the library would not end it by itself.
void ConnectionLoop::ResumePaused() {
    for (HttpTransfer* transfer : transfers_)
        if (!transfer->ResumeIfPaused() &&
            std::find(failedResumes_.begin(), failedResumes_.end(), transfer) == failedResumes_.end())
            failedResumes_.push_back(transfer);
}

// Sockets that only wait for data are watched through network events;
// while one is connecting or sending, all are watched with select().
void ConnectionLoop::Wait(uint32_t waitMs) {
    ready_.clear();
    if (watched_.empty()) {
        if (waitMs > 0) Sleep(waitMs);
    } else if (std::any_of(watched_.begin(), watched_.end(), [](const Watch& w) { return w.what != CURL_POLL_IN; })) {
        WaitWithSelect(waitMs);
    } else {
        WaitForEvents(waitMs);
    }
}

void ConnectionLoop::WaitForEvents(uint32_t waitMs) {
    for (Watch& w : watched_) {
        if (!w.eventSelected) w.eventSelected = WSAEventSelect(w.socket, event_, kReadEvents) == 0;
    }
    WSAWaitForMultipleEvents(1, &event_, FALSE, waitMs, FALSE);
    // Reset before looking, so events that come meanwhile signal again.
    WSAResetEvent(event_);
    for (const Watch& w : watched_) {
        WSANETWORKEVENTS events{};
        if (WSAEnumNetworkEvents(w.socket, nullptr, &events) != 0) {
            ready_.emplace_back(w.socket, CURL_CSELECT_ERR);
        } else if (events.lNetworkEvents & kReadEvents) {
            ready_.emplace_back(w.socket, CURL_CSELECT_IN);
        }
    }
}

void ConnectionLoop::WaitWithSelect(uint32_t waitMs) {
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    for (const Watch& w : watched_) {
        if (w.what & CURL_POLL_IN) FD_SET(w.socket, &readable);
        // A failed connection attempt shows in the exception set on Windows.
        if (w.what & CURL_POLL_OUT) {
            FD_SET(w.socket, &writable);
            FD_SET(w.socket, &failed);
        }
    }
    timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000) * 1000};
    if (select(0, &readable, &writable, &failed, &wait) <= 0) return;
    for (const Watch& w : watched_) {
        int events = (FD_ISSET(w.socket, &readable) ? CURL_CSELECT_IN : 0) |
                     (FD_ISSET(w.socket, &writable) ? CURL_CSELECT_OUT : 0) |
                     (FD_ISSET(w.socket, &failed) ? CURL_CSELECT_ERR : 0);
        if (events) ready_.emplace_back(w.socket, events);
    }
}

std::vector<std::pair<HttpTransfer*, int>> ConnectionLoop::Serve(uint32_t waitMs) {
    std::vector<std::pair<HttpTransfer*, int>> ended;
    uint64_t now = GetTickCount64();
    if (deadline_ != kNoDeadline && deadline_ <= now) {
        // The library asked to run now (a resumed transfer reads on).
        deadline_ = kNoDeadline;
        Act(CURL_SOCKET_TIMEOUT, 0);
        // Other connections get their turn too.
        if (watched_.size() > 1) {
            Wait(0);
            for (const auto& [socket, events] : ready_) Act(socket, events);
        }
    } else {
        if (tlsHeld_) waitMs = 0;
        if (deadline_ != kNoDeadline) waitMs = static_cast<uint32_t>(std::min<uint64_t>(waitMs, deadline_ - now));
        Wait(waitMs);
        // The library changes the watched sockets while it acts.
        for (const auto& [socket, events] : ready_) Act(socket, events);
        if (deadline_ != kNoDeadline && GetTickCount64() >= deadline_) {
            deadline_ = kNoDeadline;
            Act(CURL_SOCKET_TIMEOUT, 0);
        }
    }
    ServeTlsBuffers();
    CollectEnded(ended);
    return ended;
}

// The library reads one TLS record at a time and then asks only the socket
// whether more is waiting, so records already in a transfer's read buffer
// would wait for the next bytes to arrive. Such a transfer is served again
// while each round takes some of them; when the rounds run out with records
// left, the next call serves it without waiting. A transfer that takes none
// (held back by the speed limit, or waiting for the rest of a record from
// the socket) is tried again on the next call.
void ConnectionLoop::ServeTlsBuffers() {
    tlsHeld_ = false;
    for (size_t i = 0; i < transfers_.size(); ++i) {
        HttpTransfer& transfer = *transfers_[i];
        size_t held = transfer.TlsBuffered();
        for (int round = 0; held > 0 && round < kTlsRecordsInARow; ++round) {
            uint64_t position = transfer.Position();
            Act(transfer.Socket(), CURL_CSELECT_IN);
            size_t left = transfer.TlsBuffered();
            bool progress = left != held || transfer.Position() != position;
            held = progress ? left : 0;
        }
        if (held > 0) tlsHeld_ = true;
    }
}

void ConnectionLoop::CollectEnded(std::vector<std::pair<HttpTransfer*, int>>& ended) {
    for (HttpTransfer* transfer : failedResumes_) {
        Remove(*transfer);
        ended.emplace_back(transfer, transfer->ResumeError());
    }
    failedResumes_.clear();
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        int code = msg->data.result;
        void* owner = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        auto* transfer = static_cast<HttpTransfer*>(owner);
        Remove(*transfer);
        ended.emplace_back(transfer, code);
    }
}

}  // namespace down
