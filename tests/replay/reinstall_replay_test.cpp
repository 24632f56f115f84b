// The online reinstall replayed whole: VevoreSim on a simulated machine,
// the demo catalogue from the local server, the wizard driven by its own
// controls from the system page to the restart. What the pre-boot side
// would find afterwards is compared with reviewed golden files: the boot
// tool's log, the boot stores and their copies, the task file and hidden
// settings deciphered, every file of every volume with its digest, the
// snapshot's own machine description (and that it opens as a machine), the
// marker, and the journal's reboot line.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "app/vevore_app.h"
#include "pages/backup/restart_page.h"
#include "pages/backup/data_notice_page.h"
#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "gui_support.h"
#include "pages/online/download_page.h"
#include "pages/online/selection_page.h"
#include "pages/online/system_info_page.h"
#include "program_runner.h"
#include "replay_harness.h"
#include "snapshot_views.h"

namespace {

using guitest::WaitUntil;
using replay::MatchesGolden;

const wchar_t kInstallMarker[] = L"C:\\VevoreInstall.tag";
const wchar_t kImagingMarker[] = L"C:\\VevoreImaging.tag";

// The markers live on Wine's own C:, which every replay shares.
void RemoveMarkers() {
    DeleteFileW(kInstallMarker);
    DeleteFileW(kImagingMarker);
}

struct Road {
    const wchar_t* name;
    const wchar_t* machine;  // none: the demo's own
    int preBootChoice;  // the default the system page must pick
    size_t row;         // the row clicked in the first category
};

class ReinstallReplay : public ::testing::Test {
protected:
    void SetUp() override { RemoveMarkers(); }
    void TearDown() override { RemoveMarkers(); }

    // From the start to the restart page, as a user clicks through it.
    void DriveToRestart(replay::Wizard& wizard, const Road& road, guitest::Program& program) {
        ASSERT_TRUE(wizard.WaitEnabled(COsinfoDlg::kTemplateId, COsinfoDlg::kReinstallId, 90000))
            << "the system check did not end";
        HWND choice = wizard.Control(COsinfoDlg::kTemplateId, COsinfoDlg::kChoice0Id + road.preBootChoice);
        EXPECT_TRUE(WaitUntil([&] { return SendMessageW(choice, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
            << "pre-boot choice " << road.preBootChoice << " is not the default";
        wizard.Click(COsinfoDlg::kTemplateId, COsinfoDlg::kReinstallId);
        // The image folder lies on the data partition: the data notice first.
        ASSERT_TRUE(wizard.WaitShown(CbackupDlg::kTemplateId, 10000));
        // Nothing of the test prefix's own user folders goes into the replay.
        ASSERT_TRUE(wizard.WaitEnabled(CbackupDlg::kTemplateId, CbackupDlg::kNextId, 10000));
        wizard.Click(CbackupDlg::kTemplateId, CbackupDlg::kSelectAllId);
        ASSERT_TRUE(WaitUntil([&] {
            return SendMessageW(wizard.Control(CbackupDlg::kTemplateId, CbackupDlg::kDocumentsId), BM_GETCHECK, 0,
                                0) == BST_UNCHECKED;
        }));
        wizard.Click(CbackupDlg::kTemplateId, CbackupDlg::kNextId);
        ASSERT_TRUE(wizard.WaitShown(COsSelectDlg::kTemplateId, 30000));
        std::vector<HWND> rows;
        ASSERT_TRUE(WaitUntil([&] {
            rows = wizard.Rows(COsSelectDlg::kTemplateId, COsSelectDlg::kListId);
            return rows.size() > road.row;
        }));
        PostMessageW(rows[road.row], BM_CLICK, 0, 0);
        ASSERT_TRUE(wizard.WaitShown(COsDownloadDlg::kTemplateId, 10000));
        // The automatic install (on by default) asks by itself once every
        // file is there; without it the user presses install.
        HWND question = nullptr;
        HWND install = wizard.Control(COsDownloadDlg::kTemplateId, COsDownloadDlg::kInstallId);
        ASSERT_TRUE(WaitUntil([&] {
            question = guitest::FindProcessDialog(program.Id(), L"询问", 0);
            return question != nullptr || (IsWindowVisible(install) && IsWindowEnabled(install));
        }, 180000)) << ToUtf8(wizard.Text(COsDownloadDlg::kTemplateId, COsDownloadDlg::kStatusId));
        const bool automatic = SendMessageW(wizard.Control(COsDownloadDlg::kTemplateId, COsDownloadDlg::kAutoInstallId),
                                            BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (question == nullptr && !automatic) wizard.Click(COsDownloadDlg::kTemplateId, COsDownloadDlg::kInstallId);
        if (question == nullptr) question = guitest::FindProcessDialog(program.Id(), L"询问", 10000);
        ASSERT_NE(nullptr, question);
        guitest::SaveScreenshot(GetParent(wizard.Page(COsDownloadDlg::kTemplateId)),
                                std::wstring(L"replay_") + road.name + L"_question");
        PostMessageW(question, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        ASSERT_TRUE(wizard.WaitShown(CRebootDlg::kTemplateId, 10000));
    }

    void CompareWithGolden(const Road& road, const replay::StagedMachine& machine) {
        const std::wstring snapshot = machine.Snapshot();
        ASSERT_TRUE(FileExists(snapshot + L"\\files.txt"));
        EXPECT_TRUE(MatchesGolden(road.name, L"journal.txt",
                                  replay::ReadBytes(machine.Folder() + L"\\VevoreSim.journal")));
        EXPECT_TRUE(MatchesGolden(road.name, L"bcd-log.txt", replay::ReadBytes(machine.Folder() + L"\\bcd.log")));
        EXPECT_TRUE(MatchesGolden(road.name, L"files.txt", replay::Listing(snapshot)));
        EXPECT_TRUE(MatchesGolden(road.name, L"machine.txt", replay::ReadBytes(snapshot + L"\\VevoreSim.machine")));
        EXPECT_TRUE(replay::OpensAsMachine(snapshot));
        EXPECT_TRUE(MatchesGolden(road.name, L"stores.txt", replay::Stores(snapshot)));
        const std::wstring task = replay::FindInSnapshot(snapshot, GetText(lit::kTaskIniName));
        const std::wstring settings = replay::FindInSnapshot(snapshot, GetText(lit::kHiddenIniName));
        EXPECT_TRUE(MatchesGolden(road.name, L"task.ini", replay::DecipheredIni(task, GetText(lit::kTaskKey))));
        EXPECT_TRUE(MatchesGolden(road.name, L"settings.ini",
                                  replay::DecipheredIni(settings, GetText(lit::kSettingsKey))));
        EXPECT_TRUE(MatchesGolden(road.name, L"marker.txt",
                                  FileExists(kInstallMarker) ? "present\n" + replay::ReadBytes(kInstallMarker)
                                                             : std::string("absent\n")));
        EXPECT_FALSE(FileExists(kImagingMarker));
    }

    void Replay(const Road& road) {
        replay::StagedMachine machine(road.name, road.machine);
        guitest::Program program(machine.Exe());
        ASSERT_TRUE(program.Started());
        HWND main = program.MainWindow();
        ASSERT_NE(nullptr, main);
        replay::Wizard wizard(main);
        DriveToRestart(wizard, road, program);
        if (HasFatalFailure()) {
            guitest::SaveScreenshot(main, std::wstring(L"replay_") + road.name + L"_stopped");
            return;
        }
        guitest::SaveScreenshot(main, std::wstring(L"replay_") + road.name + L"_restart");
        ASSERT_TRUE(program.Ended(60000)) << "no restart was asked for";
        EXPECT_EQ(0u, program.ExitCode());
        CompareWithGolden(road, machine);
    }
};

TEST_F(ReinstallReplay, MbrMachineWithALetterlessSystemReservedPartition) {
    Replay({L"mbr-reserved", L"mbr-reserved.machine", 0, 0});
}

// The README's demo as a new user walks it: its own machine description
// (an active System Reserved partition holding the boot store, C: beside
// it) must reach the restart, so the demo cannot end in a refusal unseen.
TEST_F(ReinstallReplay, TheDemoMachineReachesTheRestart) { Replay({L"demo", nullptr, 2, 0}); }

// On a GPT disk only the entries marked for GPT are listed (Windows 11).
TEST_F(ReinstallReplay, GptUefiMachine) { Replay({L"gpt-uefi", L"gpt-uefi.machine", 2, 0}); }

// The boot tool fails on the only store: no task, no marker, no restart, a
// message, and the program stays open on the restart page. When the entry
// was already made (the one-time start failed), it is deleted again.
class RefusedReplay : public ReinstallReplay, public ::testing::WithParamInterface<std::pair<const wchar_t*, const char*>> {};

INSTANTIATE_TEST_SUITE_P(BootTool, RefusedReplay,
                         ::testing::Values(std::make_pair(L"no-entry", "/create {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} => 1\n"),
                                           std::make_pair(L"no-next-start", "/bootsequence => 1\n")));

TEST_P(RefusedReplay, NothingIsLeftArmedAndNoRestart) {
    const Road road{GetParam().first, L"mbr-reserved.machine", 0, 0};
    replay::StagedMachine machine(road.name, road.machine);
    machine.Script(GetParam().second);
    guitest::Program program(machine.Exe());
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(nullptr, main);
    replay::Wizard wizard(main);
    DriveToRestart(wizard, road, program);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitUntil([&] {
        return wizard.Text(CRebootDlg::kTemplateId, CRebootDlg::kStatusId) == GetText(lit::kRestartFailedStatus);
    }, 60000));
    std::vector<HWND> boxes;
    ASSERT_TRUE(WaitUntil([&] {
        boxes = guitest::DialogsOfProcess(program.Id());
        boxes.erase(std::remove(boxes.begin(), boxes.end(), main), boxes.end());
        return !boxes.empty();
    }));
    guitest::SaveScreenshot(main, std::wstring(L"replay_") + road.name);
    EXPECT_FALSE(program.Ended(2000)) << "the program must stay open";
    EXPECT_FALSE(FileExists(kInstallMarker));
    EXPECT_FALSE(FileExists(machine.Snapshot() + L"\\files.txt"));
    EXPECT_EQ("", replay::ReadBytes(machine.Folder() + L"\\VevoreSim.journal"));
    EXPECT_TRUE(MatchesGolden(road.name, L"bcd-log.txt", replay::ReadBytes(machine.Folder() + L"\\bcd.log")));
    EXPECT_FALSE(FileExists(std::wstring(L"D:\\VevoreImages\\") + GetText(lit::kTaskIniName)));
    PostMessageW(boxes[0], WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    EXPECT_TRUE(wizard.WaitEnabled(CRebootDlg::kTemplateId, CRebootDlg::kBackId, 10000));
    // Closing as a user does puts the machine's volumes back.
    PostMessageW(GetDlgItem(main, 10101), BM_CLICK, 0, 0);
    HWND question = guitest::FindProcessDialog(program.Id(), L"询问", 10000);
    ASSERT_NE(nullptr, question);
    PostMessageW(question, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    EXPECT_TRUE(program.Ended(20000));
}

}  // namespace
