// VevoreSim.exe as a program: its window, the single instance, closing, the
// restart request, and screenshots of every page.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "controls/my_message_box.h"
#include "gui_support.h"
#include "program_runner.h"
#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "app/vevore_app.h"
#include "shell/vevore_dlg.h"

using guitest::WaitUntil;

namespace {

using guitest::Program;

// Reads at most the first 4096 bytes in one ReadFile call; a file that cannot be opened reads as
// "", the same as an empty one.
std::string ReadFileText(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    char buffer[4096];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// The journal the program writes in its own folder.
std::string ReadJournal(const std::wstring& folder) { return ReadFileText(folder + L"\\VevoreSim.journal"); }

void ClickButton(HWND main, int id) {
    // BM_CLICK is posted to the button, then 400 ms of pumping lets the program react before the
    // test looks again.
    PostMessageW(GetDlgItem(main, id), BM_CLICK, 0, 0);
    guitest::Pump(400);
}

}  // namespace

// Starts a staged copy, checks the 900 by 580 window and its eight controls, and closes it through
// the question box.
TEST(Program, WindowAppearsAndYesOnCloseEndsTheProcess) {
    Program program(guitest::StageSimulator(L"close"));
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    RECT rect;
    GetWindowRect(main, &rect);
    EXPECT_EQ(rect.right - rect.left, 900);
    EXPECT_EQ(rect.bottom - rect.top, 580);
    for (int id : {10100, 10101, 10102, 10104, 10105, 10106, 10107, 10120})
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, id))) << id;
    // The version resource carries the version the window shows.
    EXPECT_EQ(GetProductVersionText(guitest::BuildDir() + L"\\VevoreSim.exe"), theApp.m_currentVersion);

    // The close button asks first; the question box belongs to the program's process, so it is
    // found by process id.
    ClickButton(main, CVevoreDlg::kCloseId);
    HWND box = guitest::FindProcessDialog(program.Id(), L"询问");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(guitest::SaveScreenshot(main, L"main_close_question"));
    // Answering with the first button must end the process with exit code 0 and leave the journal
    // empty or absent.
    PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ASSERT_TRUE(program.Ended(15000));
    EXPECT_EQ(program.ExitCode(), 0u);
    EXPECT_EQ(ReadJournal(program.Folder()), "");
}

TEST(Program, RestartMessageEndsWithoutQuestionAndAsksForTheReboot) {
    Program program(guitest::StageSimulator(L"restart", true));
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    DWORD_PTR answer = 0;
    // SMTO_BLOCK with 10 seconds keeps the test from hanging if the window stops answering; the
    // reply value is not checked.
    SendMessageTimeoutW(main, CVevoreDlg::kRestart, 0, 0, SMTO_BLOCK, 10000, &answer);
    ASSERT_TRUE(program.Ended(15000));
    // The restart request ends the program without leaving any dialog of its own.
    EXPECT_TRUE(guitest::DialogsOfProcess(program.Id()).empty());
    EXPECT_EQ(ReadJournal(program.Folder()), "reboot requested after waits of 2000 ms\r\n");
    // What the machine would find after the restart is kept beside the
    // program: its volumes, their listing and the description.
    const std::wstring snapshot = program.Folder() + L"\\VevoreSim.restart";
    EXPECT_TRUE(FileExists(snapshot + L"\\VevoreSim.machine"));
    EXPECT_TRUE(FileExists(snapshot + L"\\disk0-part3\\资料\\说明.txt"));
    std::string listing = ReadFileText(snapshot + L"\\files.txt");
    // Each listing line is the relative path, a tab, the size in bytes, a tab, three dashes, a tab
    // and the file's MD5 in hex, ended by a newline; the expected line is built from the copied
    // file itself.
    EXPECT_NE(listing.find(ToUtf8(L"disk0-part3\\资料\\说明.txt\t") +
                           std::to_string(GetFileSize64(snapshot + L"\\disk0-part3\\资料\\说明.txt")) + "\t---\t" +
                           ToUtf8(FileMd5Hex(snapshot + L"\\disk0-part3\\资料\\说明.txt")) + "\n"),
              std::string::npos)
        << listing;
}

// The second start must end on its own within 30 seconds with code 0 and no dialog, after
// restoring and raising the first instance's window.
TEST(Program, SecondStartEndsAtOnceAndBringsTheFirstToTheFront) {
    std::wstring exe = guitest::StageSimulator(L"single");
    Program first(exe);
    ASSERT_TRUE(first.Started());
    HWND main = first.MainWindow();
    ASSERT_NE(main, nullptr);

    // Minimizing first makes the restore visible to the test: IsIconic must turn false again.
    ShowWindow(main, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }, 5000));
    Program second(exe);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Ended(30000));
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(main); }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main; }, 5000));
    EXPECT_EQ(guitest::DialogsOfProcess(second.Id()).size(), 0u);
    EXPECT_TRUE(IsWindow(main));
    // The first instance is ended through the restart request rather than left to the destructor's
    // termination.
    SendMessageTimeoutW(main, CVevoreDlg::kRestart, 0, 0, SMTO_BLOCK, 10000, nullptr);
    EXPECT_TRUE(first.Ended(15000));
}

TEST(Program, StartsAnywayWhenTheHolderOfTheMutexDoesNotAnswer) {
    // Another instance that is still starting holds the mutex but has no
    // window that answers.
    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Vevore.Instance.{6F1C2A7E-3B54-4D8E-9A0C-5E7D2B19F4A3}");
    ASSERT_NE(mutex, nullptr);
    // While the test holds the mutex, the program must still open its main window instead of
    // waiting for an owner that never answers.
    Program program(guitest::StageSimulator(L"starting"));
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    EXPECT_NE(main, nullptr);
    // The mutex is released before the restart request, and main is checked first because
    // EXPECT_NE does not stop the test.
    CloseHandle(mutex);
    if (main) SendMessageTimeoutW(main, CVevoreDlg::kRestart, 0, 0, SMTO_BLOCK, 10000, nullptr);
    EXPECT_TRUE(program.Ended(15000));
}

TEST(Program, ScreenshotsOfEveryPage) {
    Program program(guitest::StageSimulator(L"pages"));
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    // The check ends by enabling the backup button; without a catalogue the
    // USB maker and imaging stay off, so the test turns them on itself.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, 10107)) != FALSE; }, 60000));
    // Each of the two messages carries lParam 1, and SMTO_BLOCK bounds each one to 10 seconds.
    for (WPARAM feature : {WPARAM(2), WPARAM(3)})
        SendMessageTimeoutW(main, WM_USER + 4, feature, 1, SMTO_BLOCK, 10000, nullptr);
    struct Shot {
        int nav;
        const wchar_t* name;
    };
    for (const Shot& shot : {Shot{10105, L"page_usb_maker"}, Shot{10106, L"page_imaging"},
                             Shot{10107, L"page_file_backup"}, Shot{10104, L"page_system_info"}}) {
        // After each click the navigation button must be checked before its page is saved.
        ClickButton(main, shot.nav);
        EXPECT_EQ(SendMessageW(GetDlgItem(main, shot.nav), BM_GETCHECK, 0, 0), BST_CHECKED) << shot.nav;
        EXPECT_TRUE(guitest::SaveScreenshot(main, shot.name));
    }
    struct Wizard {
        int sender;
        int step;
        const wchar_t* name;
    };
    for (const Wizard& w : {Wizard{130, 1, L"page_data_notice"}, Wizard{134, 1, L"page_selection"},
                            Wizard{135, 1, L"page_download"}, Wizard{136, 1, L"page_restart"}}) {
        // Each wizard message carries the sending control's id and step 1; the page it leads to is
        // saved before the next message goes out.
        SendMessageTimeoutW(main, CVevoreDlg::kWizardStep, w.sender, w.step, SMTO_BLOCK, 10000, nullptr);
        EXPECT_TRUE(guitest::SaveScreenshot(main, w.name));
    }
    // Ends the program through the restart request once all pages are saved.
    SendMessageTimeoutW(main, CVevoreDlg::kRestart, 0, 0, SMTO_BLOCK, 10000, nullptr);
    EXPECT_TRUE(program.Ended(15000));
}
