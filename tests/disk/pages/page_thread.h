// A page of the backup area on a user-interface thread of its own, inside
// a plain host window that stands in for the main window and records the
// messages the page sends it.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "framework/mem_dc.h"
#include "gui_support.h"

struct HostMessage {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

class PageHost : public fw::Dialog {
public:
    // Runs a function on the host's thread (lParam: the function).
    static constexpr UINT kCallMessage = WM_APP + 0x300;

    PageHost() : fw::Dialog(1, WS_POPUP | WS_CLIPCHILDREN, 0, {300, 200}) {}
    std::vector<HostMessage> Messages(UINT msg) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<HostMessage> found;
        for (const HostMessage& m : messages_)
            if (m.msg == msg) found.push_back(m);
        return found;
    }

    std::vector<HostMessage> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == kCallMessage) {
            (*reinterpret_cast<std::function<void()>*>(lp))();
            return 0;
        }
        if (msg >= WM_USER && msg < WM_APP) {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({msg, wp, lp});
            return 0;
        }
        if (msg == WM_PAINT) {
            fw::PaintSolidBackground(Handle(), 0xD9D9D9);
            return 0;
        }
        return Dialog::HandleMessage(msg, wp, lp);
    }

private:
    mutable std::mutex mutex_;
    std::vector<HostMessage> messages_;
};

template <typename Page>
class PageThread {
public:
    // `prepare` runs on the page's thread before the page is created.
    explicit PageThread(std::function<void(Page&)> prepare = {}) {
        thread_ = std::thread([this, prepare] {
            threadId_ = GetCurrentThreadId();
            host_ = std::make_unique<PageHost>();
            page_ = std::make_unique<Page>();
            if (prepare) prepare(*page_);
            host_->CreateModeless(nullptr);
            SetWindowPos(host_->Handle(), HWND_TOP, 40, 40, 800, 460, SWP_SHOWWINDOW);
            page_->CreatePage(host_->Handle());
            SetWindowPos(page_->Handle(), nullptr, 0, 0, 800, 460, SWP_NOZORDER | SWP_SHOWWINDOW);
            ready_ = true;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            DestroyWindow(host_->Handle());
            page_.reset();
            host_.reset();
        });
        guitest::WaitUntil([this] { return ready_.load(); }, 10000);
    }
    ~PageThread() {
        // Whatever box a failed test left open goes first.
        for (HWND box : guitest::DialogsOfProcess(GetCurrentProcessId()))
            if (box != host_->Handle()) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    // Runs a function on the page's thread and waits for it.
    void Call(std::function<void()> call) {
        SendMessageW(host_->Handle(), PageHost::kCallMessage, 0, reinterpret_cast<LPARAM>(&call));
    }
    // A click as the user makes it, queued so a message box it opens does
    // not hold up the test.
    void Click(int id) { PostMessageW(GetDlgItem(page_->Handle(), id), BM_CLICK, 0, 0); }
    bool Visible(int id) const { return IsWindowVisible(GetDlgItem(page_->Handle(), id)) != FALSE; }
    bool Checked(int id) const { return SendMessageW(GetDlgItem(page_->Handle(), id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::wstring Text(int id) const { return guitest::WindowText(GetDlgItem(page_->Handle(), id)); }
    // The open message boxes of the whole process.
    std::vector<HWND> Boxes() const {
        std::vector<HWND> boxes;
        for (HWND box : guitest::DialogsOfProcess(GetCurrentProcessId()))
            if (box != host_->Handle()) boxes.push_back(box);
        return boxes;
    }
    HWND WaitForBox(DWORD timeoutMs = 10000) const {
        HWND found = nullptr;
        guitest::WaitUntil([&] {
            auto boxes = Boxes();
            found = boxes.empty() ? nullptr : boxes[0];
            return found != nullptr;
        }, timeoutMs);
        return found;
    }
    Page& Get() { return *page_; }
    PageHost& Host() { return *host_; }
    DWORD ThreadId() const { return threadId_; }

private:
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> ready_{false};
    std::unique_ptr<PageHost> host_;
    std::unique_ptr<Page> page_;
};
