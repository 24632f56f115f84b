/*
 * Drives the writer's window through Win32 messages. Drive sets process_, processId_ and main_,
 * then runs FindAndPrepare, StartAndConfirm and FollowStatus. Each stage runs only when the one
 * before returned kReady, and CloseWriter runs after them whatever the outcome. The helpers list
 * the process's top-level windows and a window's child controls by class. Messenger bounds every
 * message it sends with messageBoundMs.
 */
#include "usb/writer_driver.h"

#include "core/writer_contract.h"

#include <vector>

namespace cw = core::writer;

namespace {

struct TopWindow {
    HWND window;
    std::wstring className, title;
    bool visible;
};

std::wstring ClassOf(HWND window) {
    wchar_t name[260] = {};
    // The buffer starts zeroed, so a failed call yields an empty name.
    GetClassNameW(window, name, 260);
    return name;
}

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
    // EnumWindows visits every top-level window on the desktop; the process id filters them down
    // to the writer's.
    auto& found = *reinterpret_cast<std::pair<DWORD, std::vector<TopWindow>>*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != found.first) return TRUE;
    wchar_t title[260] = {};
    GetWindowTextW(window, title, 260);
    found.second.push_back({window, ClassOf(window), title, IsWindowVisible(window) != 0});
    return TRUE;
}

std::vector<TopWindow> WindowsOf(DWORD processId) {
    std::pair<DWORD, std::vector<TopWindow>> found{processId, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&found));
    return found.second;
}

HWND FindWindowOf(DWORD processId, const wchar_t* className, const wchar_t* title) {
    for (const TopWindow& w : WindowsOf(processId))
        if (_wcsicmp(w.className.c_str(), className) == 0 && _wcsicmp(w.title.c_str(), title) == 0) return w.window;
    return nullptr;
}

// A visible window of the writer other than its main window and its
// confirmation: an error box, say.
bool ShowsAnotherWindow(DWORD processId, HWND main) {
    for (const TopWindow& w : WindowsOf(processId))
        if (w.visible && w.window != main && _wcsicmp(w.className.c_str(), cw::kConfirmClass) != 0) return true;
    return false;
}

struct Children {
    std::vector<HWND> combos, buttons, statics, all;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
    auto& children = *reinterpret_cast<Children*>(param);
    std::wstring name = ClassOf(window);
    // EnumChildWindows also reaches grandchildren, and all keeps every control in enumeration
    // order, whatever its class.
    children.all.push_back(window);
    if (_wcsicmp(name.c_str(), L"ComboBox") == 0) children.combos.push_back(window);
    if (_wcsicmp(name.c_str(), L"Static") == 0) children.statics.push_back(window);
    if (_wcsicmp(name.c_str(), L"Button") == 0) children.buttons.push_back(window);
    return TRUE;
}

Children ChildrenOf(HWND window) {
    Children children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

}  // namespace

DWORD WriterDriveLimits::BoundForImage(uint64_t imageBytes) {
    // A 1 GiB image is 1024 MiB, giving 120000 + 2 × 1024 × 1000 = 2,168,000 ms, about 36 minutes;
    // the result is capped at 0x7FFFFFFF.
    uint64_t ms = 120000 + 2 * (imageBytes >> 20) * 1000;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(ms);
}

const wchar_t* WriterOutcomeName(WriterOutcome outcome) {
    switch (outcome) {
    case WriterOutcome::kReady: return L"ready";
    case WriterOutcome::kNoWindow: return L"no window";
    case WriterOutcome::kControlsDiffer: return L"controls differ";
    case WriterOutcome::kNoDevice: return L"no device entry";
    case WriterOutcome::kNoConfirmation: return L"no confirmation";
    case WriterOutcome::kUnexpectedWindow: return L"unexpected window";
    case WriterOutcome::kWriteFailed: return L"write failed";
    case WriterOutcome::kExitedEarly: return L"exited early";
    case WriterOutcome::kTimedOut: return L"timed out";
    }
    return L"?";
}

WriterDriver::WriterDriver(const WriterDriveLimits& limits, Status status) : limits_(limits), status_(std::move(status)) {}

WriterOutcome WriterDriver::Drive(HANDLE process, DWORD processId, const std::wstring& deviceText) {
    // main_ is cleared because the search loop in FindAndPrepare runs only while it is null.
    process_ = process;
    processId_ = processId;
    main_ = nullptr;
    WriterOutcome outcome = FindAndPrepare(deviceText);
    if (outcome == WriterOutcome::kReady) outcome = StartAndConfirm();
    if (outcome == WriterOutcome::kReady) outcome = FollowStatus();
    CloseWriter();
    return outcome;
}

// A zero timeout makes this a poll that never blocks.
bool WriterDriver::Ended() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

namespace {

class Messenger {
public:
    Messenger(HWND main, DWORD boundMs) : main_(main), boundMs_(boundMs) {}
    bool Send(HWND to, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const {
        DWORD_PTR answer = 0;
        // With SMTO_ABORTIFHUNG the call fails early on a hung writer; on failure or timeout,
        // result is left untouched.
        if (!SendMessageTimeoutW(to, message, wParam, lParam, SMTO_ABORTIFHUNG, boundMs_, &answer)) return false;
        result = static_cast<LRESULT>(answer);
        return true;
    }
    std::wstring Text(HWND window) const {
        wchar_t text[257] = {};
        LRESULT ignored = 0;
        // WM_GETTEXT counts the terminator, so at most 256 characters come back; a failed send
        // gives "".
        return Send(window, WM_GETTEXT, 257, reinterpret_cast<LPARAM>(text), ignored) ? text : L"";
    }
    // CB_SETCURSEL, then the two notifications a user's choice sends, only
    // when the box took the entry.
    bool SelectAndNotify(HWND combo, int index) const {
        LRESULT taken = 0;
        // CB_SETCURSEL returns the new index or CB_ERR, so any other value means the box did not
        // take the entry.
        if (!Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0, taken) || taken != index) return false;
        LRESULT ignored = 0;
        // Setting the selection by message sends no notification, so both are sent to the main
        // window as WM_COMMAND with control id 0 and the combo's handle.
        return Send(main_, WM_COMMAND, MAKEWPARAM(0, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo), ignored) &&
               Send(main_, WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo), ignored);
    }

private:
    HWND main_;
    DWORD boundMs_;
};

}  // namespace

WriterOutcome WriterDriver::FindAndPrepare(const std::wstring& deviceText) {
    // With the defaults this waits at most 5 × 500 ms before kNoWindow.
    for (int i = 0; i < limits_.searchTries && main_ == nullptr; ++i) {
        main_ = FindWindowOf(processId_, cw::kWindowClass, cw::kWindowTitle);
        if (main_ == nullptr) {
            if (Ended()) return WriterOutcome::kExitedEarly;
            Sleep(limits_.searchPauseMs);
        }
    }
    if (main_ == nullptr) return WriterOutcome::kNoWindow;
    Children children = ChildrenOf(main_);
    // The window is hidden before the control check, so it stays hidden even when the check fails.
    ShowWindow(main_, SW_HIDE);
    if (children.buttons.size() != cw::kButtons || children.combos.size() != cw::kComboBoxes)
        return WriterOutcome::kControlsDiffer;
    Messenger messenger(main_, limits_.messageBoundMs);
    HWND devices = children.combos[cw::kComboDevice];
    // The selection changes only when the text differs; the text is read again afterwards to
    // confirm the entry held.
    if (_wcsicmp(messenger.Text(devices).c_str(), deviceText.c_str()) != 0) {
        LRESULT index = CB_ERR;
        if (!messenger.Send(devices, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(deviceText.c_str()), index) ||
            index == CB_ERR || !messenger.SelectAndNotify(devices, static_cast<int>(index)) ||
            _wcsicmp(messenger.Text(devices).c_str(), deviceText.c_str()) != 0)
            return WriterOutcome::kNoDevice;
    }
    if (!messenger.SelectAndNotify(children.combos[cw::kComboBlock], cw::kBlockEntry) ||
        !messenger.SelectAndNotify(children.combos[cw::kComboHiding], 0))
        return WriterOutcome::kControlsDiffer;
    // Hidden again after the notifications have run in the writer.
    ShowWindow(main_, SW_HIDE);
    // FollowStatus indexes this static, so its range is checked here, before the write starts.
    if (children.statics.size() <= static_cast<size_t>(cw::kStaticStatus)) return WriterOutcome::kControlsDiffer;
    return WriterOutcome::kReady;
}

WriterOutcome WriterDriver::StartAndConfirm() {
    Children children = ChildrenOf(main_);
    // Indexing buttons relies on the count checked in FindAndPrepare; PostMessage does not wait
    // for the click to be handled.
    PostMessageW(children.buttons[cw::kButtonStart], BM_CLICK, 0, 0);
    for (int i = 0; i < limits_.searchTries; ++i) {
        Sleep(limits_.searchPauseMs);
        if (Ended()) return WriterOutcome::kExitedEarly;
        // The writer ending is checked first, then stray windows, and only then the confirmation.
        if (ShowsAnotherWindow(processId_, main_)) return WriterOutcome::kUnexpectedWindow;
        HWND confirm = FindWindowOf(processId_, cw::kConfirmClass, cw::kConfirmTitle);
        if (confirm == nullptr) continue;
        Children inside = ChildrenOf(confirm);
        ShowWindow(confirm, SW_HIDE);
        if (inside.all.size() != cw::kConfirmChildren) return WriterOutcome::kControlsDiffer;
        // The first child in enumeration order takes the click.
        PostMessageW(inside.all[0], BM_CLICK, 0, 0);
        Sleep(limits_.afterConfirmMs);
        return WriterOutcome::kReady;
    }
    return WriterOutcome::kNoConfirmation;
}

// Polls the status text every pollMs until one condition ends the loop. The ready text is tested
// before the check button, so a ready status wins even if that button is already disabled. With
// statusBoundMs at its default of 0, the first poll that is neither ready nor failed ends as
// kTimedOut. Because GetTickCount64 is 64-bit, the unsigned difference does not wrap.
WriterOutcome WriterDriver::FollowStatus() {
    Children children = ChildrenOf(main_);
    HWND source = children.statics[cw::kStaticStatus], watched = children.buttons[cw::kButtonCheck];
    Messenger messenger(main_, limits_.messageBoundMs);
    ULONGLONG start = GetTickCount64();
    for (;;) {
        if (Ended()) return WriterOutcome::kExitedEarly;
        std::wstring text = messenger.Text(source);
        // Every poll is reported, including an empty text from a failed read.
        if (status_) status_(text);
        if (_wcsicmp(text.c_str(), cw::kReadyText) == 0) return WriterOutcome::kReady;
        if (!IsWindowEnabled(watched)) return WriterOutcome::kWriteFailed;
        if (ShowsAnotherWindow(processId_, main_)) return WriterOutcome::kUnexpectedWindow;
        if (GetTickCount64() - start >= limits_.statusBoundMs) return WriterOutcome::kTimedOut;
        Sleep(limits_.pollMs);
    }
}

void WriterDriver::CloseWriter() {
    // WM_CLOSE is posted only when a window was found and the process is still running.
    if (main_ != nullptr && !Ended()) PostMessageW(main_, WM_CLOSE, 0, 0);
    // When the writer does not go within closeBoundMs, it is terminated with exit code 1; the
    // result of the second wait is not checked.
    if (WaitForSingleObject(process_, limits_.closeBoundMs) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, limits_.closeBoundMs);
    }
}
