// The message box, shown from a worker thread as the program's workers do.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "controls/hotkey_dlg.h"
#include "controls/my_message_box.h"
#include "framework/gdi_handle.h"
#include "gui_support.h"

using guitest::Pump;
using guitest::WaitUntil;

namespace {

// Runs ShowMessageBox on a thread of its own and finds the box.
class BoxRun {
public:
    // The lambda copies text, style and both numbers, so the caller's strings may go away at once;
    // the constructor returns only after the worker has stored its thread id, or after five
    // seconds, so Box and the destructor can look up that thread's dialogs.
    BoxRun(std::wstring text, UINT style, int autoClose, int seconds) {
        thread_ = std::thread([=, this] {
            threadId_ = GetCurrentThreadId();
            result_ = ShowMessageBox(text, style, autoClose, seconds);
            // done_ is set only after result_ is stored, so a reader that sees done_ true reads
            // the final answer.
            done_ = true;
        });
        WaitUntil([&] { return threadId_.load() != 0; }, 5000);
    }
    ~BoxRun() {
        // A failed test may leave its box open: close whatever the thread shows.
        WaitUntil([&] {
            // The cancel command is posted again on every poll, so a box that appears after the
            // first poll is reached too; WaitUntil ends as soon as the thread has returned.
            for (HWND box : guitest::DialogsOfThread(threadId_)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return done_.load();
        }, 15000);
        // After fifteen seconds without an end the thread is detached instead of joined, so the
        // destructor does not hang.
        if (done_)
            thread_.join();
        else
            thread_.detach();
    }
    // The visible box of the thread; with a title, only that one.
    HWND Box(const std::wstring& title, DWORD timeoutMs = 10000) {
        // With a title, FindDialog waits up to timeoutMs for that box; without one, the current
        // list is taken once without waiting, and nullptr comes back when the thread shows nothing
        // yet.
        if (!title.empty()) return guitest::FindDialog(threadId_, title, timeoutMs);
        auto found = guitest::DialogsOfThread(threadId_);
        return found.empty() ? nullptr : found[0];
    }
    bool Done(DWORD timeoutMs) { return WaitUntil([&] { return done_.load(); }, timeoutMs); }
    int Result() const { return result_; }

private:
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> done_{false};
    std::atomic<int> result_{0};
    std::thread thread_;
};

// Outer size of the window in pixels, frame included, taken from its screen rectangle.
SIZE SizeOf(HWND hwnd) {
    RECT rect;
    GetWindowRect(hwnd, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Width in pixels of one line drawn in the font created here, measured on the screen's device
// context; the old font is selected back before the context is released.
int TextWidth(const std::wstring& line) {
    fw::Font font(fw::CreatePointFont(100, L"Microsoft YaHei"));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.Get());
    SIZE size = {};
    GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

}  // namespace

// A short text with no button style gives a single first button: width 350, height 185 and no
// second button id.
TEST(MyMessageBox, ShortLineGivesTheMinimumWidthAndOkAnswersIdOk) {
    BoxRun run(L"备份已完成。", MB_ICONINFORMATION, 0, 10);
    HWND box = run.Box(L"提示");
    ASSERT_NE(box, nullptr);
    SIZE size = SizeOf(box);
    EXPECT_EQ(size.cx, 350);
    // 35 + 20 + 25 + 20 + 40 + 45 = 185 pixels for one line of text; the long-line test below
    // expects more than this for three lines.
    EXPECT_EQ(size.cy, 35 + 20 + 25 + 20 + 40 + 45);
    HWND ok = GetDlgItem(box, CMyMessageBox::kFirstButtonId);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(guitest::WindowText(ok), L"确定");
    EXPECT_EQ(GetDlgItem(box, CMyMessageBox::kSecondButtonId), nullptr);
    // Posting the first button's command ends ShowMessageBox on the worker, which then answers
    // IDOK.
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(run.Done(5000));
    EXPECT_EQ(run.Result(), IDOK);
}

TEST(MyMessageBox, LongLineWidensTheBoxAndLinesAddHeight) {
    std::wstring line = L"无法连接到服务器，请检查网络连接是否正常，然后重新启动程序再试一次，或者联系技术支持获取帮助。";
    BoxRun run(line + L"\n第二行\n第三行", MB_ICONWARNING, 0, 10);
    HWND box = run.Box(L"警告");
    ASSERT_NE(box, nullptr);
    SIZE size = SizeOf(box);
    EXPECT_GT(size.cx, 350);
    // Past the 350 minimum, the width follows the widest line: its measured width plus 106 pixels;
    // the two short lines after it add only height.
    EXPECT_EQ(size.cx, TextWidth(line) + 106);
    EXPECT_GT(size.cy, 185);
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(run.Done(5000));
}

TEST(MyMessageBox, CountdownShowsTheSecondsAndClosesItself) {
    // autoClose 1 with 3 seconds: the caption counts down and the box closes by itself with IDOK.
    BoxRun run(L"正在切换，请稍候。", MB_ICONINFORMATION, 1, 3);
    HWND box = run.Box(L"提示");
    ASSERT_NE(box, nullptr);
    HWND ok = GetDlgItem(box, CMyMessageBox::kFirstButtonId);
    std::set<std::wstring> captions;
    // Captions are sampled every 50 ms until the worker returns; IsWindow guards the reads once
    // the button is gone.
    while (!run.Done(50)) {
        if (IsWindow(ok)) captions.insert(guitest::WindowText(ok));
    }
    EXPECT_EQ(run.Result(), IDOK);
    // The caption shows the seconds left: with 3 seconds, (2) and (1) are seen, and the box closes
    // before a (0) could show.
    EXPECT_TRUE(captions.count(L"确定(2)"));
    EXPECT_TRUE(captions.count(L"确定(1)"));
    EXPECT_FALSE(captions.count(L"确定(0)"));
}

TEST(MyMessageBox, YesNoLeftAloneAnswersYes) {
    // In a yes/no box with autoClose, leaving it alone for its 2 seconds answers IDYES, the first
    // button; Done allows 10 seconds.
    BoxRun run(L"是否立即重启电脑？", MB_YESNO | MB_ICONQUESTION, 1, 2);
    ASSERT_NE(run.Box(L"询问"), nullptr);
    ASSERT_TRUE(run.Done(10000));
    EXPECT_EQ(run.Result(), IDYES);
}

TEST(MyMessageBox, ClickOnTheBoxStopsTheCountdown) {
    BoxRun run(L"点击后不再自动关闭。", MB_ICONINFORMATION, 1, 2);
    HWND box = run.Box(L"提示");
    ASSERT_NE(box, nullptr);
    // A press and release inside the box at client point (200, 20) stops the countdown.
    PostMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 20));
    PostMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(200, 20));
    // 3.5 seconds is past the 2-second countdown, yet the box must still be open and its caption
    // back to the plain text without seconds.
    Pump(3500);
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(guitest::WindowText(GetDlgItem(box, CMyMessageBox::kFirstButtonId)), L"确定");
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(run.Done(5000));
    EXPECT_EQ(run.Result(), IDOK);
}

TEST(MyMessageBox, SecondButtonAndEscapeAnswerNo) {
    {
        BoxRun run(L"确定要退出吗？", MB_YESNO | MB_ICONQUESTION, 0, 10);
        HWND box = run.Box(L"询问");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(guitest::WindowText(GetDlgItem(box, CMyMessageBox::kFirstButtonId)), L"是");
        EXPECT_EQ(guitest::WindowText(GetDlgItem(box, CMyMessageBox::kSecondButtonId)), L"否");
        // The second button of a yes/no box answers IDNO.
        PostMessageW(box, WM_COMMAND, CMyMessageBox::kSecondButtonId, 0);
        ASSERT_TRUE(run.Done(5000));
        EXPECT_EQ(run.Result(), IDNO);
    }
    {
        BoxRun run(L"确定要退出吗？", MB_YESNO | MB_ICONQUESTION, 0, 10);
        HWND box = run.Box(L"询问");
        ASSERT_NE(box, nullptr);
        HWND focus = GetDlgItem(box, CMyMessageBox::kFirstButtonId);
        // Escape sent to the first button, which has the focus, also ends the box with IDNO rather
        // than IDYES.
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0);
        ASSERT_TRUE(run.Done(5000));
        EXPECT_EQ(run.Result(), IDNO);
    }
}

// Each kind is shown, saved as a picture under its name, and closed through its first button
// before the next one opens.
TEST(MyMessageBox, ScreenshotsOfTheFourKinds) {
    struct Kind {
        UINT style;
        const wchar_t* title;
        const wchar_t* text;
        const wchar_t* shot;
    };
    const Kind kinds[] = {
        {MB_ICONINFORMATION, L"提示", L"资料备份已完成，共备份 1,286 个文件。", L"msgbox_information"},
        {MB_YESNO | MB_ICONQUESTION, L"询问", L"正在下载系统文件，退出将停止下载。\n确定要退出吗？", L"msgbox_question"},
        {MB_ICONWARNING, L"警告", L"U盘空间不足，请更换 8GB 以上的U盘后重试。", L"msgbox_warning"},
        {MB_ICONERROR, L"错误", L"系统镜像校验失败，文件可能已损坏，请重新下载。", L"msgbox_error"},
    };
    for (const Kind& kind : kinds) {
        BoxRun run(kind.text, kind.style, 0, 10);
        HWND box = run.Box(kind.title);
        // The shot name is streamed so that a failing assert tells which kind had no box.
        ASSERT_NE(box, nullptr) << kind.shot;
        EXPECT_TRUE(guitest::SaveScreenshot(box, kind.shot));
        PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        ASSERT_TRUE(run.Done(5000));
    }
}

TEST(HotkeyDialog, TabsSwitchThePictureAndCloseAnswersOk) {
    std::atomic<DWORD> threadId{0};
    // -2 is none of the dialog's answers, so a result that was never assigned fails the IDOK check
    // at the end.
    std::atomic<INT_PTR> result{-2};
    std::thread ui([&] {
        threadId = GetCurrentThreadId();
        Chotkey dialog;
        result = dialog.RunModal(nullptr);
    });
    WaitUntil([&] { return threadId.load() != 0; }, 5000);
    HWND dialog = guitest::FindDialog(threadId, L"启动快捷键查询");
    if (!dialog) {
        // When the dialog is not found, command 10107 goes to whatever the thread does show so
        // that RunModal returns and join does not hang.
        for (HWND other : guitest::DialogsOfThread(threadId)) PostMessageW(other, WM_COMMAND, 10107, 0);
        ui.join();
        FAIL() << "the hotkey dialog did not appear";
    }
    // Collects the dialog's Static children in z-order and tells whether the one at index is
    // visible; it gives false unless exactly four are found.
    auto visible = [&](int index) {
        // The three pictures are the last children, in tab order.
        HWND child = GetWindow(dialog, GW_CHILD);
        std::vector<HWND> pictures;
        for (; child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 32);
            if (wcscmp(cls, L"Static") == 0) pictures.push_back(child);
        }
        return pictures.size() == 4 && IsWindowVisible(pictures[index]);
    };
    EXPECT_TRUE(visible(1));
    EXPECT_FALSE(visible(2));
    // Command 10105 hides picture 1 and shows picture 2; sending it a second time keeps picture 2
    // shown instead of switching back.
    SendMessageW(dialog, WM_COMMAND, 10105, 0);
    EXPECT_FALSE(visible(1));
    EXPECT_TRUE(visible(2));
    SendMessageW(dialog, WM_COMMAND, 10105, 0);
    EXPECT_TRUE(visible(2));
    // The 10105 control is checked only so that the screenshot shows it selected.
    SendMessageW(GetDlgItem(dialog, 10105), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(guitest::SaveScreenshot(dialog, L"hotkey_help"));
    // Command 10107 closes the dialog, and RunModal returns IDOK.
    PostMessageW(dialog, WM_COMMAND, 10107, 0);
    ui.join();
    EXPECT_EQ(result.load(), IDOK);
}
