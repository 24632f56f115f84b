// The USB maker replayed whole: VevoreSim on a machine with a 4 GiB stick
// (disk 2; one test uses an older host with a 32 GB stick), the demo
// catalogue and its components from the local server, our simulated disk
// tools, the boot-file and boot tool stand-ins. The page
// is driven as a user drives it (navigation button, stick, mode, make, Yes,
// system or none) and each job's results are compared with reviewed golden
// files in golden/stick-<mode>/: the tool log, the boot tool's log, the
// stick's block of the machine description afterwards and the files on the
// stick. Each job's commands are also held against `vevore-cli stick-plan`
// for the machine the job started from.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "gui_support.h"
#include "pages/online/system_info_page.h"
#include "program_runner.h"
#include "replay_harness.h"
#include "shell/vevore_dlg.h"
#include "stick_views.h"
#include "pages/usb/usb_maker_page.h"

namespace {

using guitest::WaitUntil;
using replay::MatchesGolden;

constexpr int kStickDisk = 2;
constexpr int kUsb = CUsbMaker::kTemplateId;

enum class Mode { kAuto = 0, kTwoPartition = 1, kOnePartition = 2 };
enum class System { kNone, kFirstOffered };

struct JobEnd {
    std::wstring title;   // of the box the job ended with
    std::wstring status;  // status line 1 when it ended
};

class StickReplay : public ::testing::Test {
protected:
    // Starts VevoreSim on the stick machine and opens the USB page once the
    // catalogue is in.
    void Start(const wchar_t* tag, const wchar_t* machineFile = L"stick.machine", const char* facts = nullptr) {
        machine_ = std::make_unique<replay::StagedMachine>(tag, machineFile);
        if (facts) machine_->AddMachineFacts(facts);
        program_ = std::make_unique<guitest::Program>(machine_->Exe());
        ASSERT_TRUE(program_->Started());
        main_ = program_->MainWindow();
        ASSERT_NE(nullptr, main_);
        wizard_ = std::make_unique<replay::Wizard>(main_);
        ASSERT_TRUE(wizard_->WaitEnabled(COsinfoDlg::kTemplateId, COsinfoDlg::kReinstallId, 90000))
            << "the system check did not end";
        PostMessageW(GetDlgItem(main_, CVevoreDlg::kNavUsbId), BM_CLICK, 0, 0);
        ASSERT_TRUE(wizard_->WaitShown(kUsb, 10000));
        ASSERT_TRUE(wizard_->WaitEnabled(kUsb, CUsbMaker::kMakeId, 10000)) << "no stick listed";
    }

    // The first box of the program other than its main window.
    HWND WaitForBox(DWORD timeoutMs) {
        HWND box = nullptr;
        WaitUntil([&] {
            for (HWND dialog : guitest::DialogsOfProcess(program_->Id()))
                if (dialog != main_ && IsWindowVisible(dialog)) box = dialog;
            return box != nullptr;
        }, timeoutMs);
        return box;
    }
    void Answer(HWND box, bool first) {
        PostMessageW(box, WM_COMMAND, first ? CMyMessageBox::kFirstButtonId : CMyMessageBox::kSecondButtonId, 0);
        WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
    }

    // The stick list's line `line` (the list is read again after each job).
    void ChooseStick(int line) {
        SendMessageW(wizard_->Control(kUsb, CUsbMaker::kStickListId), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    }

    // Mode, make, Yes, the system page's choice; then the end box, answered.
    JobEnd Make(Mode mode, System system, const std::wstring& shot, bool questionShot = false) {
        wizard_->Click(kUsb, CUsbMaker::kModeAutoId + static_cast<int>(mode));
        wizard_->Click(kUsb, CUsbMaker::kMakeId);
        return Confirmed(shot, questionShot, [&] {
            EXPECT_TRUE(wizard_->WaitShown(kUsb, 1000));
            EXPECT_TRUE(wizard_->WaitEnabled(kUsb, CUsbMaker::kWithoutSystemId, 10000)) << "no system page";
            if (system == System::kFirstOffered) {
                HWND list = wizard_->Control(kUsb, CUsbMaker::kFirstListId);
                SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(120, 10));
                wizard_->Click(kUsb, CUsbMaker::kWithSystemId);
            } else {
                wizard_->Click(kUsb, CUsbMaker::kWithoutSystemId);
            }
        });
    }
    JobEnd Refresh(const std::wstring& shot) {
        wizard_->Click(kUsb, CUsbMaker::kRefreshId);
        return Confirmed(shot, false, [] {});
    }
    template <typename AfterYes>
    JobEnd Confirmed(const std::wstring& shot, bool questionShot, AfterYes afterYes) {
        HWND question = WaitForBox(10000);
        EXPECT_NE(nullptr, question) << "no question before the job";
        if (!question) return {};
        if (questionShot) guitest::SaveScreenshot(question, L"replay_stick_" + shot + L"_question");
        Answer(question, true);
        afterYes();
        // Components and the system image come from the local server; every
        // tool runs under Wine.
        HWND end = WaitForBox(300000);
        JobEnd result{end ? guitest::WindowText(end) : L"(no end box)",
                      wizard_->Text(kUsb, CUsbMaker::kStatus1Id)};
        guitest::SaveScreenshot(main_, L"replay_stick_" + shot);
        if (end) Answer(end, true);
        EXPECT_TRUE(wizard_->WaitEnabled(kUsb, CUsbMaker::kMakeId, 30000)) << "not back on the stick page";
        return result;
    }

    // Where the logs stand before a job: the job's part is what follows.
    struct Marks {
        size_t tools = 0, bcd = 0;
    };
    Marks Mark() const { return {replay::FileBytes(ToolLog()), replay::FileBytes(BcdLog())}; }
    std::wstring ToolLog() const { return machine_->Folder() + L"\\" + GetText(lit::kSimToolLog); }
    std::wstring BcdLog() const { return machine_->Folder() + L"\\bcd.log"; }
    std::string ToolLogSince(const Marks& marks) const { return replay::ReadFrom(ToolLog(), marks.tools); }
    std::string BcdLogSince(const Marks& marks) const { return replay::ReadFrom(BcdLog(), marks.bcd); }

    // The job's results against the golden files of `name`.
    void CompareWithGolden(const wchar_t* name, const Marks& marks) {
        EXPECT_TRUE(MatchesGolden(name, L"tools.txt", replay::WithWorkPlaceholder(ToolLogSince(marks))));
        EXPECT_TRUE(MatchesGolden(name, L"stores.txt", BcdLogSince(marks)));
        const std::wstring description = replay::RunningMachineFile();
        EXPECT_TRUE(MatchesGolden(name, L"machine.txt", replay::DiskBlock(replay::ReadBytes(description), kStickDisk, "0x00C0FFEE")));
        EXPECT_TRUE(MatchesGolden(name, L"files.txt", replay::StickListing(description, kStickDisk)));
    }

    // Closes the program as a user does (Yes to the question).
    void Close() {
        PostMessageW(GetDlgItem(main_, CVevoreDlg::kCloseId), BM_CLICK, 0, 0);
        HWND question = WaitForBox(10000);
        ASSERT_NE(nullptr, question);
        Answer(question, true);
        EXPECT_TRUE(program_->Ended(30000));
    }

    std::unique_ptr<replay::StagedMachine> machine_;
    std::unique_ptr<guitest::Program> program_;
    std::unique_ptr<replay::Wizard> wizard_;
    HWND main_ = nullptr;
};

// Lines of `log` from the plan's point of view equal the plan's.
void ExpectPlan(const std::vector<std::string>& plan, const std::vector<std::string>& logged, const char* what) {
    EXPECT_EQ(plan, logged) << what << ": the job ran other commands than stick-plan prints";
}

// Two partitions with the offered system image copied onto the stick, then
// the refresh of that stick in the same program.
TEST_F(StickReplay, TwoPartitionsWithASystemThenRefresh) {
    const std::wstring start = guitest::FromUnixPath(VEVORE_REPLAY_MACHINES) + L"\\stick.machine";
    const replay::Plan two = replay::StickPlan(start, kStickDisk, L"two-partition");
    ASSERT_EQ("result\tsuccess", two.result);
    Start(L"stick-two");
    if (HasFatalFailure()) return;

    Marks marks = Mark();
    JobEnd end = Make(Mode::kTwoPartition, System::kFirstOffered, L"two_partition");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-two-partition", marks);
    ExpectPlan(two.tools, replay::CommandsOfToolLog(ToolLogSince(marks)), "two-partition tools");
    ExpectPlan(two.stores, replay::CommandsOfBcdLog(BcdLogSince(marks)), "two-partition stores");
    // The refresh starts from the machine this job left.
    const std::wstring after = guitest::MakeTempFolder(L"stick-after-two") + L"\\after.machine";
    ASSERT_TRUE(CopyFileW(replay::RunningMachineFile().c_str(), after.c_str(), FALSE));

    marks = Mark();
    end = Refresh(L"refresh");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-refresh", marks);
    const std::string refreshTools = ToolLogSince(marks), refreshStores = BcdLogSince(marks);
    Close();

    // The plan of the refresh, on the machine the two-partition job left
    // (its area answered from the description, as the area tool would).
    const replay::Plan refresh = replay::StickPlan(after, kStickDisk, L"refresh");
    EXPECT_EQ("result\tsuccess", refresh.result);
    ExpectPlan(refresh.tools, replay::CommandsOfToolLog(refreshTools), "refresh tools");
    ExpectPlan(refresh.stores, replay::CommandsOfBcdLog(refreshStores), "refresh stores");
}

// Automatic mode whose two-partition layout fails at the partition table
// (scripted): the single-partition layout makes the stick. Then the
// single-partition mode on its own, over the stick automatic made.
TEST_F(StickReplay, AutomaticFallsBackToOnePartitionThenOnePartition) {
    const std::wstring start = guitest::FromUnixPath(VEVORE_REPLAY_MACHINES) + L"\\stick.machine";
    const replay::Plan two = replay::StickPlan(start, kStickDisk, L"two-partition");
    const replay::Plan one = replay::StickPlan(start, kStickDisk, L"one-partition");
    ASSERT_EQ("result\tsuccess", one.result);
    Start(L"stick-auto");
    if (HasFatalFailure()) return;

    // The partition-table tool's first run ends with 7.
    const std::wstring exits = ParentFolder(replay::RunningMachineFile()) + L"\\tool-exits.txt";
    std::ofstream(exits.c_str(), std::ios::binary) << "vtable\t7\n";
    Marks marks = Mark();
    JobEnd end = Make(Mode::kAuto, System::kNone, L"automatic");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-automatic", marks);
    // Two partitions up to the failed table run, then the plan of one.
    std::vector<std::string> expected;
    for (const std::string& line : two.tools) {
        expected.push_back(line);
        if (line.rfind("vtable\t", 0) == 0) break;
    }
    expected.insert(expected.end(), one.tools.begin(), one.tools.end());
    ExpectPlan(expected, replay::CommandsOfToolLog(ToolLogSince(marks)), "automatic tools");
    std::vector<std::string> stores = two.stores;
    stores.insert(stores.end(), one.stores.begin(), one.stores.end());
    ExpectPlan(stores, replay::CommandsOfBcdLog(BcdLogSince(marks)), "automatic stores");

    marks = Mark();
    end = Make(Mode::kOnePartition, System::kNone, L"one_partition");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-one-partition", marks);
    ExpectPlan(one.tools, replay::CommandsOfToolLog(ToolLogSince(marks)), "one-partition tools");
    ExpectPlan(one.stores, replay::CommandsOfBcdLog(BcdLogSince(marks)), "one-partition stores");
    Close();
}

// A host that mounts only the first partition of removable media, started
// from the boot partition on another USB stick (line 0, disk 1), with a 32 GB
// stick (line 1, disk 2). The boot stick is listed as protected and cannot
// be chosen; the 32 GB stick is made in one partition with the offered
// system (the rest of the stick becomes the data partition that gets the
// system image), then in two partitions; both end with the data partition
// as the stick's mounted volume.
TEST_F(StickReplay, FirstPartitionOnlyHostProtectsItsBootStickAndMakesBothLayouts) {
    const std::wstring start = guitest::FromUnixPath(VEVORE_REPLAY_MACHINES) + L"\\stick-first-only.machine";
    const replay::Plan one = replay::StickPlan(start, kStickDisk, L"one-partition");
    ASSERT_EQ("result\tsuccess", one.result);
    Start(L"stick-first-only", L"stick-first-only.machine");
    if (HasFatalFailure()) return;

    // The boot stick is listed with its reason (reviewed on the screenshot)
    // and cannot be chosen: the 32 GB stick stays chosen.
    HWND list = wizard_->Control(kUsb, CUsbMaker::kStickListId);
    // The page may still be reading the list again after the sticks arrived.
    EXPECT_TRUE(WaitUntil([&] { return SendMessageW(list, LB_GETCURSEL, 0, 0) == 1; }, 10000));
    ChooseStick(0);
    EXPECT_EQ(1, SendMessageW(list, LB_GETCURSEL, 0, 0)) << "the boot stick was chosen";
    guitest::SaveScreenshot(main_, L"replay_stick_boot_stick_listed");

    ChooseStick(1);
    Marks marks = Mark();
    JobEnd end = Make(Mode::kOnePartition, System::kFirstOffered, L"first_only_one_partition");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-first-only-one-partition", marks);
    ExpectPlan(one.tools, replay::CommandsOfToolLog(ToolLogSince(marks)), "one-partition tools");
    ExpectPlan(one.stores, replay::CommandsOfBcdLog(BcdLogSince(marks)), "one-partition stores");

    ChooseStick(1);
    marks = Mark();
    end = Make(Mode::kTwoPartition, System::kNone, L"first_only_two_partition");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
    CompareWithGolden(L"stick-first-only-two-partition", marks);
    Close();
}

// A 32-bit Windows 7 host: its boot-file command knows no /f, and its UEFI
// boot manager is an IA32 loader. The question before the make says where
// the stick will boot (its screenshot is reviewed), and the program's own
// copy names the loader bootia32.efi, the name 32-bit UEFI firmware starts.
TEST_F(StickReplay, ThirtyTwoBitWindows7HostWarnsAndNamesTheLoaderForIa32) {
    const std::wstring script = guitest::MakeTempFolder(L"stick-host32") + L"\\bcdboot.script";
    std::ofstream(script.c_str(), std::ios::binary) << "/f => 1\n";
    SetEnvironmentVariableW(L"VEVORE_BCDBOOT_SCRIPT", script.c_str());
    Start(L"stick-host32", L"stick.machine", "host32 = 1\n");
    if (!HasFatalFailure()) {
        Marks marks = Mark();
        JobEnd end = Make(Mode::kOnePartition, System::kNone, L"host32_one_partition", true);
        EXPECT_EQ(GetText(lit::kBoxTitleInformation), end.title) << ToUtf8(end.status);
        CompareWithGolden(L"stick-host32-one-partition", marks);
        Close();
    }
    SetEnvironmentVariableW(L"VEVORE_BCDBOOT_SCRIPT", nullptr);
}

}  // namespace
