// The USB maker's image-writer mode replayed whole: VevoreSim on a machine
// with one USB stick, the demo catalogue from the local server, the maker
// page driven as a user drives it (the stick, mode 3, make, Yes) to the
// message at the end. What the stick went through is compared with reviewed
// golden files: every run of our tools with the writer's selections and
// clicks (the tool log, with the temporary folders named), the stores the
// image was given (the boot tool's log), the stick's entry in the machine
// description afterwards (the written image's table), and the files the
// written image holds, read back from the stick's sectors.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/file_utils.h"
#include "base/system_command.h"
#include "base/text_encoding.h"
#include "base/text_store.h"
#include "controls/my_message_box.h"
#include "core/tool_grammar.h"
#include "core/writer_contract.h"
#include "fat_listing.h"
#include "gui_support.h"
#include "program_runner.h"
#include "replay_harness.h"
#include "shell/vevore_dlg.h"
#include "pages/usb/usb_maker_page.h"

namespace {

using guitest::WaitUntil;
using replay::MatchesGolden;

constexpr int kPage = CUsbMaker::kTemplateId;
// The RAM-disk support file the stick's files take from the running
// Windows; Wine's own Windows folder has none.
const wchar_t kSupportFolder[] = L"C:\\windows\\Boot\\DVD\\PCAT";
const wchar_t kSupportFile[] = L"C:\\windows\\Boot\\DVD\\PCAT\\boot.sdi";

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = temp;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// The simulated machine as the program and its tools keep it while it runs.
std::wstring SandboxFolder() { return TempFolder() + L"\\" + GetText(lit::kSimMachineSandbox); }

// Temporary folders named: the program's work folder (a random name in the
// temporary folder) becomes <work>, the temporary folder <temp>.
std::string Named(const std::string& text) {
    const std::string temp = ToUtf8(TempFolder()) + "\\";
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t found = text.find(temp, at);
        if (found == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, found - at);
        size_t end = text.find('\\', found + temp.size());
        const std::string name = text.substr(found + temp.size(), end == std::string::npos ? std::string::npos : end - found - temp.size());
        out += name == ToUtf8(GetText(lit::kSimMachineSandbox)) ? "<sandbox>" : "<work>";
        at = end == std::string::npos ? text.size() : end;
    }
    return out;
}

// The [disk] section of the USB stick with its partitions and area, as the
// description stands. The disk signature is the written image's, which the
// image builder draws from the clock: it is named, not compared.
std::string StickSection(const std::string& machine) {
    size_t start = machine.find("bus = usb");
    if (start == std::string::npos) return "(no USB disk)\n";
    start = machine.rfind("[disk]", start);
    std::istringstream lines(machine.substr(start));
    std::string section, line;
    std::getline(lines, line);
    section += line + "\n";
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[' && line != "[partition]" && line != "[area]" && line != "[areafile]") break;
        if (line.rfind("signature = ", 0) == 0) line = "signature = <the image's>";
        section += line + "\n";
    }
    return section;
}

HWND FindEndBox(DWORD processId, DWORD timeoutMs) {
    HWND box = nullptr;
    WaitUntil([&] {
        for (const char* title : {lit::kBoxTitleInformation, lit::kBoxTitleError}) {
            box = guitest::FindProcessDialog(processId, GetText(title), 0);
            if (box) return true;
        }
        return false;
    }, timeoutMs);
    return box;
}

class StickWriterReplay : public ::testing::Test {
protected:
    void SetUp() override {
        supportMade_ = !FileExists(kSupportFile);
        if (supportMade_) {
            ASSERT_TRUE(CreateFolderTree(kSupportFolder));
            std::ofstream(kSupportFile, std::ios::binary) << "ram disk support";
        }
    }
    void TearDown() override {
        if (supportMade_) DeleteFileW(kSupportFile);
    }

    // From the navigation button to the end message, as a user clicks:
    // boot mode `mode`, make, Yes (and, where systems are offered, on
    // without one).
    HWND Make(HWND main, guitest::Program& program, const std::wstring& name, int mode) {
        replay::Wizard wizard(main);
        HWND nav = GetDlgItem(main, CVevoreDlg::kNavUsbId);
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(nav) != FALSE; }, 90000)) << "the USB maker never enabled";
        PostMessageW(nav, BM_CLICK, 0, 0);
        EXPECT_TRUE(wizard.WaitShown(kPage, 10000));
        EXPECT_TRUE(wizard.WaitEnabled(kPage, CUsbMaker::kMakeId, 30000)) << "no stick was listed";
        PlaceEarlierComponents();
        if (mode == 3) {
            wizard.Click(kPage, CUsbMaker::kModeAutoId + 3);
            EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard.Control(kPage, CUsbMaker::kImagePathId)) != FALSE; }));
            guitest::SaveScreenshot(main, L"replay_" + name + L"_page");
        }
        wizard.Click(kPage, CUsbMaker::kMakeId);
        HWND question = guitest::FindProcessDialog(program.Id(), GetText(lit::kBoxTitleWarning), 10000);
        EXPECT_NE(nullptr, question) << "no question before the stick is written";
        if (question == nullptr) return nullptr;
        PostMessageW(question, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        if (mode != 3) {
            EXPECT_TRUE(wizard.WaitEnabled(kPage, CUsbMaker::kWithoutSystemId, 10000)) << "no system choice";
            wizard.Click(kPage, CUsbMaker::kWithoutSystemId);
        }
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(wizard.Control(kPage, CUsbMaker::kStatus1Id)) != FALSE; }));
        guitest::SaveScreenshot(main, L"replay_" + name + L"_progress");
        return FindEndBox(program.Id(), 300000);
    }

    // The fetch brings components 0, C and E; the others are in the
    // download folder from an earlier fetch, as the demo serves them.
    static void PlaceEarlierComponents() {
        const std::wstring components = L"D:\\VevoreImages\\VevoreUsb";
        ASSERT_TRUE(CreateFolderTree(components));
        for (const wchar_t* file : {L"efi.wim", L"bios.wim", L"area.wim", L"pe.wim"})
            ASSERT_TRUE(CopyFileW((guitest::FromUnixPath(VEVORE_DEMO_FILES) + L"\\" + file).c_str(),
                                  (components + L"\\" + file).c_str(), FALSE))
                << "no demo file " << ToUtf8(file) << " (scripts/demo-data makes them)";
    }

    // The end message goes, then the program: closing asks first, and the
    // program then takes its volumes home.
    static void Close(HWND main, HWND end, guitest::Program& program) {
        PostMessageW(end, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(end); }));
        PostMessageW(GetDlgItem(main, CVevoreDlg::kCloseId), BM_CLICK, 0, 0);
        HWND exit = guitest::FindProcessDialog(program.Id(), GetText(lit::kBoxTitleQuestion), 10000);
        ASSERT_NE(nullptr, exit) << "no question before the program closes";
        PostMessageW(exit, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        EXPECT_TRUE(program.Ended(30000));
    }

    bool supportMade_ = false;
};

TEST_F(StickWriterReplay, ImageWriterModeWritesTheBuiltImage) {
    const std::wstring name = L"stick-writer";
    replay::StagedMachine machine(name.c_str(), L"stick-writer.machine");
    guitest::Program program(machine.Exe());
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(nullptr, main);
    HWND end = Make(main, program, name, 3);
    ASSERT_NE(nullptr, end) << "no message at the end";
    guitest::SaveScreenshot(end, L"replay_" + name + L"_end");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), guitest::WindowText(end)) << "the job failed";
    const std::string description = replay::ReadBytes(SandboxFolder() + L"\\" + GetText(lit::kSimMachineFile));
    const std::string log = replay::ReadBytes(machine.Folder() + L"\\" + GetText(lit::kSimToolLog));
    EXPECT_TRUE(MatchesGolden(name, L"tools.txt", Named(log)));
    EXPECT_TRUE(MatchesGolden(name, L"stick.txt", Named(StickSection(description))));
    EXPECT_TRUE(MatchesGolden(name, L"stores.txt", Named(replay::ReadBytes(machine.Folder() + L"\\bcd.log"))));
    EXPECT_TRUE(MatchesGolden(name, L"image.txt",
                              replay::FatImageListing(replay::ReadBytes(SandboxFolder() + L"\\sectors\\disk1.bin"))));
    // The image was built for this stick only: it does not stay behind.
    const size_t writer = log.find("vwriter\t");
    ASSERT_NE(std::string::npos, writer);
    const std::string line = log.substr(writer + 8, log.find('\t', writer + 8) - writer - 8);
    core::writer::WriterCommand command;
    std::wstring error;
    ASSERT_TRUE(core::writer::ParseWriterCommand(core::tools::SplitArguments(FromUtf8(line)), command, error)) << line;
    EXPECT_FALSE(FileExists(command.image)) << ToUtf8(command.image);
    Close(main, end, program);
}

// The automatic mode: both layouts fail (the partitioner refuses to delete
// the old partitions, scripted), and the image writer makes the stick.
TEST_F(StickWriterReplay, AutomaticModeFallsThroughToTheWriter) {
    const std::wstring name = L"stick-writer-auto";
    // The layouts' preflight asks for Windows' boot-file command; Wine has
    // none, and it is never run here.
    const std::wstring bootFiles = SystemCommandPath(GetText(lit::kStickBootFileCommand));
    const bool bootFilesMade = !FileExists(bootFiles);
    if (bootFilesMade) std::ofstream(bootFiles.c_str(), std::ios::binary) << "boot file command stand-in";
    replay::StagedMachine machine(name.c_str(), L"stick-writer.machine");
    guitest::Program program(machine.Exe());
    ASSERT_TRUE(program.Started());
    HWND main = program.MainWindow();
    ASSERT_NE(nullptr, main);
    // Beside the description the tools work on: the next four runs of the
    // partitioner end with "layout" (5), two for each layout's deletion.
    std::ofstream((SandboxFolder() + L"\\tool-exits.txt").c_str(), std::ios::binary) << "vpart\t5\nvpart\t5\nvpart\t5\nvpart\t5\n";
    HWND end = Make(main, program, name, 0);
    if (bootFilesMade) DeleteFileW(bootFiles.c_str());
    ASSERT_NE(nullptr, end) << "no message at the end";
    guitest::SaveScreenshot(end, L"replay_" + name + L"_end");
    EXPECT_EQ(GetText(lit::kBoxTitleInformation), guitest::WindowText(end)) << "the job failed";
    const std::string description = replay::ReadBytes(SandboxFolder() + L"\\" + GetText(lit::kSimMachineFile));
    EXPECT_TRUE(MatchesGolden(name, L"tools.txt",
                              Named(replay::ReadBytes(machine.Folder() + L"\\" + GetText(lit::kSimToolLog)))));
    EXPECT_TRUE(MatchesGolden(name, L"stick.txt", Named(StickSection(description))));
    Close(main, end, program);
}

}  // namespace
