// Our image writer driven through its window as the USB maker drives it:
// the simulated build of the writer runs on a copy of the USB fixture
// machine (stick E: and F:, disk 2) and logs every selection and click it
// receives; a script word beside the machine makes it fail, hang or break
// the window contract.
#include "core/writer_contract.h"
#include "framework/gdiplus_session.h"
#include "gui_support.h"
#include "sim_tool_support.h"
#include "usb/writer_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using simtool::ReadAll;
using simtool::Utf8;
using simtool::Wide;

// Drives the simulated image writer through its window and checks what it logged and what it
// wrote. Each test gets a fresh temp folder holding a copy of the USB machine description and a 2
// MiB stick image. StartWriter launches the writer on that copy, and Drive hands it to
// WriterDriver, collecting every status text the driver reports. Tests then compare the writer's
// logged events, the collected statuses, and the rewritten machine and sector files with what they
// expect. Before a run, a test can write a script word or a tool-exits file into the folder to
// make the writer misbehave.
class WriterDriverTest : public ::testing::Test {
protected:
    std::wstring folder_;

    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Process id plus tick count gives a folder name no earlier or parallel run is using;
        // CreateDirectoryW fails on an existing folder, which would stop the test at once.
        folder_ = std::wstring(temp) + L"vevore-writer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        // Each test gets its own copy because a successful write changes the machine file, adding
        // "rawtable = 1"; the contract test relies on the copy staying untouched.
        ASSERT_TRUE(CopyFileW((Wide(VEVORE_MACHINES) + L"/usb.machine").c_str(), (folder_ + L"\\m.machine").c_str(), FALSE));
        WriteImage();
    }
    void TearDown() override { simtool::RemoveTree(folder_); }

    // A 2 MiB disk image: one FAT32 partition from sector 1, then a pattern.
    void WriteImage() {
        image_.assign(2u << 20, 0);
        // The pattern starts at byte 512, so sector 0 holds only the table. For example, byte 512
        // gets 512*131>>7 = 524, which truncates to 12 as a char. The final comparison therefore
        // checks both the table and the data.
        for (size_t i = 512; i < image_.size(); ++i) image_[i] = static_cast<char>(i * 131 >> 7);
        // Partition entry 1 begins at offset 446. Byte 0 (0x80) marks it active, byte 4 is type
        // 0x0C, and bytes 8 and 12 hold the start sector (1) and the sector count (4096 - 1 =
        // 4095).
        unsigned char* entry = reinterpret_cast<unsigned char*>(&image_[446]);
        entry[0] = 0x80;
        entry[4] = 0x0C;
        uint32_t first = 1, count = (2u << 20) / 512 - 1;
        std::memcpy(entry + 8, &first, 4);
        std::memcpy(entry + 12, &count, 4);
        // Boot-sector signature bytes at 510 and 511.
        image_[510] = 0x55;
        image_[511] = static_cast<char>(0xAA);
        std::ofstream((folder_ + L"\\stick.img").c_str(), std::ios::binary).write(image_.data(), static_cast<std::streamsize>(image_.size()));
    }
    // A single word on one line; the writer reads this file from beside the machine.
    void Script(const char* word) { std::ofstream((folder_ + L"\\writer-script.txt").c_str()) << word << "\n"; }

    // Starts the writer with the machine in its environment and drives it.
    WriterOutcome Drive(const std::wstring& deviceText, DWORD statusBoundMs = 60000) {
        PROCESS_INFORMATION process = {};
        EXPECT_TRUE(StartWriter(process));
        WriterDriveLimits limits;
        limits.statusBoundMs = statusBoundMs;
        // Only statusBoundMs varies between cases; the other waits are fixed and short.
        limits.afterConfirmMs = 200;
        limits.pollMs = 200;
        limits.closeBoundMs = 5000;
        // Every status the driver reports lands in statuses_, in order, so a test can check the
        // last one.
        WriterDriver driver(limits, [this](const std::wstring& text) { statuses_.push_back(text); });
        WriterOutcome outcome = driver.Drive(process.hProcess, process.dwProcessId, deviceText);
        // A zero timeout only asks whether the writer is already gone when Drive returns; it does
        // not wait for it.
        ended_ = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return outcome;
    }
    bool StartWriter(PROCESS_INFORMATION& process) const {
        return simtool::StartTool(L"vwriter.exe", core::writer::BuildWriterCommand({folder_ + L"\\stick.img"}),
                                  folder_ + L"\\m.machine", folder_ + L"\\tools.log", process);
    }
    // The writer's events, one per line, without the tool name.
    std::vector<std::string> Events() const { return simtool::Events(folder_ + L"\\tools.log", "vwriter"); }
    std::string Machine() const { return ReadAll(folder_ + L"\\m.machine"); }

    std::string image_;
    std::vector<std::wstring> statuses_;
    bool ended_ = false;
};

// E: produces no device-combo events because the writer opens with E: selected, as the screenshot
// test confirms. Only the block-size and after-write combos are set before the start click.
TEST_F(WriterDriverTest, TheSelectedStickIsWrittenWithoutTouchingItsEntry) {
    ASSERT_EQ(WriterOutcome::kReady, Drive(core::writer::DeviceText(L"E:")));
    EXPECT_TRUE(ended_);
    std::vector<std::string> expected{
        "CBN_SELENDOK combo 2: 4 MB",
        "CBN_SELCHANGE combo 2: 4 MB",
        "CBN_SELENDOK combo 0: " + Utf8(L"写入后保留窗口"),
        "CBN_SELCHANGE combo 0: " + Utf8(L"写入后保留窗口"),
        "click " + Utf8(L"开始写入"),
        "confirm " + Utf8(L"写入"),
        "write " + Utf8(folder_) + "\\stick.img to E: in blocks of 4194304",
        "status " + Utf8(L"写入完成"),
        "close",
    };
    EXPECT_EQ(expected, Events());
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(L"写入完成", statuses_.back());
    // The image's table became the stick's layout, and its sectors are the image.
    std::string machine = Machine();
    EXPECT_NE(std::string::npos, machine.find("rawtable = 1")) << machine;
    std::string sectors = ReadAll(folder_ + L"\\sectors\\disk2.bin");
    // The sector file may be longer than the image, so only its first 2 MiB are compared.
    ASSERT_GE(sectors.size(), image_.size());
    EXPECT_TRUE(sectors.compare(0, image_.size(), image_) == 0);
}

TEST_F(WriterDriverTest, AnotherEntryIsChosenWithBothNotificationsFirst) {
    ASSERT_EQ(WriterOutcome::kReady, Drive(core::writer::DeviceText(L"F:")));
    std::vector<std::string> events = Events();
    ASSERT_GE(events.size(), 3u);
    // Choosing another device sends CBN_SELENDOK and then CBN_SELCHANGE on combo 3, before any
    // other combo is touched.
    EXPECT_EQ("CBN_SELENDOK combo 3: " + Utf8(L"U盘 F:"), events[0]);
    EXPECT_EQ("CBN_SELCHANGE combo 3: " + Utf8(L"U盘 F:"), events[1]);
    EXPECT_EQ("CBN_SELENDOK combo 2: 4 MB", events[2]);
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "write " + Utf8(folder_) + "\\stick.img to F: in blocks of 4194304"), events.end());
}

TEST_F(WriterDriverTest, EveryBreachOfTheContractIsAFailureAndTheWriterGoes) {
    struct Case {
        const char* script;     // the writer's script word, or a scripted exit
        std::wstring device;
        DWORD boundMs;
        WriterOutcome expected;
        bool wrote;             // a "write" event was logged
    };
    // "hang" gets a 3000 ms bound so kTimedOut comes well within the 30 s limit checked below. "U盘
    // E" is a prefix of the real entry, yet it must still give kNoDevice.
    const Case cases[] = {
        {"five-buttons", L"U盘 E:", 60000, WriterOutcome::kControlsDiffer, false},
        {"fail", L"U盘 E:", 60000, WriterOutcome::kWriteFailed, true},
        {"hang", L"U盘 E:", 3000, WriterOutcome::kTimedOut, true},
        {"dialog", L"U盘 E:", 60000, WriterOutcome::kUnexpectedWindow, false},
        {"exit", L"U盘 E:", 60000, WriterOutcome::kExitedEarly, false},
        {"", L"U盘 E", 60000, WriterOutcome::kNoDevice, false},   // only the first characters match
        {"", L"U盘 Z:", 60000, WriterOutcome::kNoDevice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("script '") + c.script + "' device " + Utf8(c.device));
        // The log and script are removed before each case, so one case's events or word cannot
        // leak into the next.
        DeleteFileW((folder_ + L"\\tools.log").c_str());
        DeleteFileW((folder_ + L"\\writer-script.txt").c_str());
        if (std::string(c.script) == "exit") {
            // The exit file holds a tab-separated tool name and number rather than a script word.
            std::ofstream((folder_ + L"\\tool-exits.txt").c_str()) << "vwriter\t7\n";
        } else if (*c.script) {
            Script(c.script);
        }
        ULONGLONG start = GetTickCount64();
        WriterOutcome outcome = Drive(c.device, c.boundMs);
        EXPECT_EQ(c.expected, outcome) << Utf8(WriterOutcomeName(outcome));
        EXPECT_TRUE(ended_) << "the writer is still running";
        EXPECT_LT(GetTickCount64() - start, 30000u);
        std::vector<std::string> events = Events();
        bool wrote = std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("write ", 0) == 0; });
        EXPECT_EQ(c.wrote, wrote);
        if (c.expected == WriterOutcome::kWriteFailed) {
            EXPECT_NE(std::find(events.begin(), events.end(), "status " + Utf8(L"写入失败：模拟的写入错误")), events.end());
        }
    }
    // "fail" and "hang" do log a write event. This check shows that none of them reached the
    // machine's layout.
    EXPECT_EQ(std::string::npos, Machine().find("rawtable")) << "no case may have written the stick";
}

// The writer as a user would see it, before the program hides it: its
// window goes to build/screenshots for review.
TEST_F(WriterDriverTest, TheWriterWindowAsAUserSeesIt) {
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartWriter(process));
    HWND window = nullptr;
    // Waits up to 20 s for the window to exist and be visible before reading or photographing it.
    EXPECT_TRUE(guitest::WaitUntil([&] {
        window = FindWindowW(core::writer::kWindowClass, core::writer::kWindowTitle);
        return window != nullptr && IsWindowVisible(window);
    }, 20000));
    // GDI+ runs only around the screenshot, and it is stopped even when no window appeared.
    ULONG_PTR gdiplus = fw::StartGdiplus();
    if (window != nullptr) {
        std::vector<HWND> combos;
        // Walks the window's direct children and collects those whose class name is ComboBox,
        // ignoring case; the writer must show exactly four.
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (_wcsicmp(name, L"ComboBox") == 0) combos.push_back(child);
        }
        ASSERT_EQ(4u, combos.size());
        // Another process's control answers its text only when asked.
        wchar_t text[64] = {};
        DWORD_PTR got = 0;
        // SendMessageTimeoutW caps the wait at 5 s, so a hung writer cannot stall the test. The
        // 64-character buffer bounds the reply.
        SendMessageTimeoutW(combos[core::writer::kComboDevice], WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text),
                            SMTO_BLOCK, 5000, &got);
        EXPECT_STREQ(L"U盘 E:", text);
        EXPECT_TRUE(guitest::SaveScreenshot(window, L"vwriter"));
        // Posting WM_CLOSE does not wait; the exit is awaited separately below.
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    fw::StopGdiplus(gdiplus);
    EXPECT_TRUE(guitest::WaitForExit(process.hProcess, 10000));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
