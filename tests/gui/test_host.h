// A plain top-level window on the test thread that holds controls under
// test and records what they tell their parent.
#pragma once
#include <windows.h>

#include <mutex>
#include <utility>
#include <vector>

#include "framework/dialog.h"
#include "framework/mem_dc.h"

class TestHost : public fw::Dialog {
public:
    // The colour, 0xEDEDED unless given, fills the window on every paint.
    explicit TestHost(COLORREF background = 0xEDEDED)
        : fw::Dialog(1, WS_POPUP | WS_CLIPCHILDREN, 0, {300, 200}), background_(background) {}

    // Creates the window without an owner, then moves, sizes and shows it at (x, y) and paints it
    // at once; it returns false, showing nothing, when creation fails.
    bool Open(int width, int height, int x = 60, int y = 60) {
        if (!CreateModeless(nullptr)) return false;
        SetWindowPos(Handle(), HWND_TOP, x, y, width, height, SWP_SHOWWINDOW);
        UpdateWindow(Handle());
        return true;
    }

    // (control id, notification code) of every WM_COMMAND.
    std::vector<std::pair<int, int>> Commands() const {
        // A copy is returned under the lock, so a caller on another thread never reads the vector
        // while a message is appending to it.
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    int CountCommands(int id, int code) const {
        int n = 0;
        // Counts over the copy from Commands, so the lock is not held while counting.
        for (auto& c : Commands()) n += c.first == id && c.second == code;
        return n;
    }
    // wParam of every message of the given number.
    std::vector<WPARAM> Received(UINT msg) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<WPARAM> out;
        for (auto& m : messages_)
            if (m.first == msg) out.push_back(m.second);
        return out;
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        // Every message from WM_USER up to 0x7FFF is recorded with its wParam and answered 0
        // without reaching the base class; lParam is dropped.
        if (msg >= WM_USER && msg < 0x8000) {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back({msg, wp});
            return 0;
        }
        switch (msg) {
        case WM_COMMAND: {
            std::lock_guard<std::mutex> lock(mutex_);
            // LOWORD is the control id and HIWORD the notification code; commands are answered 0
            // and not passed on.
            commands_.push_back({LOWORD(wp), HIWORD(wp)});
            return 0;
        }
        case WM_PAINT:
            fw::PaintSolidBackground(Handle(), background_);
            return 0;
        case WM_ERASEBKGND:
            // Returning 1 marks the background as erased and leaves all drawing to WM_PAINT.
            return 1;
        default:
            return Dialog::HandleMessage(msg, wp, lp);
        }
    }

private:
    COLORREF background_;
    mutable std::mutex mutex_;
    std::vector<std::pair<int, int>> commands_;
    std::vector<std::pair<UINT, WPARAM>> messages_;
};
