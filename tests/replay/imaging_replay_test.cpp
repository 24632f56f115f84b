// One-key backup and restore replayed whole: VevoreSim on a replay machine,
// the demo catalogue from the local server, the imaging page driven by its
// own controls from the navigation button to the restart. The backup takes
// the default image path; the restore picks an image through the open
// dialog and is asked about first. What the pre-boot side would find is
// compared with reviewed golden files: the boot tool's log, the boot
// stores, every file of every volume, the snapshot's own machine
// description (and that it opens as a machine), the task file and hidden
// settings deciphered, the marker and the journal's reboot line.
#include <windows.h>

#include <gtest/gtest.h>

#include "pages/backup/imaging_page.h"
#include "base/file_utils.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "gui_support.h"
#include "program_runner.h"
#include "replay_harness.h"
#include "snapshot_views.h"

namespace {

using guitest::WaitUntil;
using replay::MatchesGolden;

const wchar_t kInstallMarker[] = L"C:\\VevoreInstall.tag";
const wchar_t kImagingMarker[] = L"C:\\VevoreImaging.tag";
constexpr int kNavImaging = 10106;
constexpr int kPage = CGhostDlg::kTemplateId;

// An edit's text as its own process holds it (GetWindowText does not ask
// another process's edit).
std::wstring EditText(const replay::Wizard& wizard, int id) {
    wchar_t text[MAX_PATH] = {};
    DWORD_PTR got = 0;
    SendMessageTimeoutW(wizard.Control(kPage, id), WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text), SMTO_BLOCK,
                        5000, &got);
    return text;
}

class ImagingReplay : public ::testing::Test {
protected:
    void SetUp() override { RemoveMarkers(); }
    void TearDown() override { RemoveMarkers(); }
    // The markers live on Wine's own C:, which every replay shares.
    static void RemoveMarkers() {
        DeleteFileW(kInstallMarker);
        DeleteFileW(kImagingMarker);
    }

    // Waits for the system check to enable the imaging page, then opens it.
    static void OpenImagingPage(HWND main, replay::Wizard& wizard) {
        HWND nav = GetDlgItem(main, kNavImaging);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(nav) != FALSE; }, 90000)) << "imaging never enabled";
        PostMessageW(nav, BM_CLICK, 0, 0);
        ASSERT_TRUE(wizard.WaitShown(kPage, 10000));
    }

    void CompareWithGolden(const std::wstring& name, const replay::StagedMachine& machine) {
        const std::wstring snapshot = machine.Snapshot();
        ASSERT_TRUE(FileExists(snapshot + L"\\files.txt"));
        EXPECT_TRUE(MatchesGolden(name, L"journal.txt", replay::ReadBytes(machine.Folder() + L"\\VevoreSim.journal")));
        EXPECT_TRUE(MatchesGolden(name, L"bcd-log.txt", replay::ReadBytes(machine.Folder() + L"\\bcd.log")));
        EXPECT_TRUE(MatchesGolden(name, L"files.txt", replay::Listing(snapshot)));
        EXPECT_TRUE(MatchesGolden(name, L"machine.txt", replay::ReadBytes(snapshot + L"\\VevoreSim.machine")));
        EXPECT_TRUE(replay::OpensAsMachine(snapshot));
        EXPECT_TRUE(MatchesGolden(name, L"stores.txt", replay::Stores(snapshot)));
        const std::wstring task = replay::FindInSnapshot(snapshot, GetText(lit::kTaskIniName));
        const std::wstring settings = replay::FindInSnapshot(snapshot, GetText(lit::kHiddenIniName));
        EXPECT_TRUE(MatchesGolden(name, L"task.ini", replay::DecipheredIni(task, GetText(lit::kTaskKey))));
        EXPECT_TRUE(MatchesGolden(name, L"settings.ini", replay::DecipheredIni(settings, GetText(lit::kSettingsKey))));
        EXPECT_TRUE(MatchesGolden(name, L"marker.txt",
                                  FileExists(kImagingMarker) ? "present\n" + replay::ReadBytes(kImagingMarker)
                                                             : std::string("absent\n")));
        EXPECT_FALSE(FileExists(kInstallMarker));
    }

    // The restart follows by itself once the pre-boot file is there.
    void ExpectRestart(HWND main, const std::wstring& name, guitest::Program& program) {
        replay::Wizard wizard(main);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(wizard.Control(kPage, CGhostDlg::kBackupId)); }, 10000));
        guitest::SaveScreenshot(main, L"replay_" + name + L"_running");
        ASSERT_TRUE(program.Ended(180000))
            << "no restart was asked for: " << ToUtf8(wizard.Text(kPage, CGhostDlg::kStatusId));
        EXPECT_EQ(0u, program.ExitCode());
    }
};

TEST_F(ImagingReplay, BackupOnTheMbrMachineWithTheDefaultPath) {
    const std::wstring name = L"backup-mbr";
    replay::StagedMachine machine(name.c_str(), L"mbr-reserved.machine");
    guitest::Program program(machine.Exe());
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(nullptr, main);
    replay::Wizard wizard(main);
    OpenImagingPage(main, wizard);
    ASSERT_TRUE(WaitUntil([&] { return EditText(wizard, CGhostDlg::kBackupEditId).rfind(L"D:\\", 0) == 0; }))
        << "no default backup path: " << ToUtf8(EditText(wizard, CGhostDlg::kBackupEditId));
    guitest::SaveScreenshot(main, L"replay_" + name + L"_page");
    wizard.Click(kPage, CGhostDlg::kBackupId);
    ExpectRestart(main, name, program);
    CompareWithGolden(name, machine);
}

TEST_F(ImagingReplay, RestoreOnTheGptMachineAsksFirst) {
    const std::wstring name = L"restore-gpt";
    replay::StagedMachine machine(name.c_str(), L"gpt-uefi.machine");
    guitest::Program program(machine.Exe());
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(nullptr, main);
    replay::Wizard wizard(main);
    OpenImagingPage(main, wizard);
    // An earlier backup on the data partition, chosen in the open dialog.
    const std::wstring image = L"D:\\系统备份\\OLD_WIN11.GHO";
    ASSERT_TRUE(CreateFolderTree(L"D:\\系统备份"));
    HANDLE file = CreateFileW(image.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "ghost image", 11, &written, nullptr);
    CloseHandle(file);
    wizard.Click(kPage, CGhostDlg::kChooseRestoreId);
    HWND open = guitest::FindProcessDialog(program.Id(), GetText(lit::kImagingOpenTitle), 20000);
    ASSERT_NE(nullptr, open) << "no open dialog";
    for (int id : {1148, 1152}) SetDlgItemTextW(open, id, image.c_str());  // the name box, combo or edit
    guitest::SaveScreenshot(open, L"replay_" + name + L"_open");
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return EditText(wizard, CGhostDlg::kRestoreEditId) == image; }))
        << ToUtf8(EditText(wizard, CGhostDlg::kRestoreEditId));
    wizard.Click(kPage, CGhostDlg::kRestoreId);
    HWND question = guitest::FindProcessDialog(program.Id(), GetText(lit::kBoxTitleWarning), 10000);
    ASSERT_NE(nullptr, question) << "no question before the restore";
    guitest::SaveScreenshot(question, L"replay_" + name + L"_question");
    EXPECT_TRUE(IsWindowVisible(wizard.Control(kPage, CGhostDlg::kRestoreId))) << "the run began before the answer";
    PostMessageW(question, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
    ExpectRestart(main, name, program);
    CompareWithGolden(name, machine);
}

}  // namespace
