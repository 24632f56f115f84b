// The wizard's first two pages on the demo machine, with the demo catalogue
// from the local server: the facts and reports of the system information
// page, the categories and rows of the selection page, and closing while
// the catalogue is still on its way.
#include "core/catalog_address.h"
#include "controls/my_message_box.h"
#include "framework/window.h"
#include "machine_fixture.h"
#include "pages/online/selection_page.h"
#include "pages/online/system_info_page.h"
#include "page_thread.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_wmi.h"
#include "app/vevore_app.h"
#include "test_servers.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using guitest::WaitUntil;

std::wstring Stored(const std::wstring& address) {
    return core::EncodeAddress(address, core::AddressKeyFromPassphrase(ToAnsi(GetText(lit::kAddressKey))));
}

// The demo machine installed as the platform, as VevoreSim does.
class DemoMachine {
public:
    DemoMachine() : machine_(L"..\\..\\..\\assets\\demo\\VevoreSim.machine") {
        saved_ = platform::Current();
        platform::sim::Machine description = machine_.Storage().GetMachine();
        system_.Configure(description.facts);
        wmi_.SetMachine(description);
        platform::Platform current = saved_;
        current.storage = &machine_.Storage();
        current.system = &system_;
        current.wmi = &wmi_;
        platform::Install(current);
        savedApp_ = {theApp.m_catalogUrls, theApp.m_imageDir, theApp.m_workDir};
        theApp.m_workDir = workDir_.Path();
    }
    ~DemoMachine() {
        platform::Install(saved_);
        theApp.m_catalogUrls = savedApp_.urls;
        theApp.m_imageDir = savedApp_.imageDir;
        theApp.m_workDir = savedApp_.workDir;
        theApp.m_entryList.clear();
        theApp.m_catalogLoaded = 0;
    }
    ::testing::AssertionResult Ready() const { return machine_.Ready(); }

private:
    SimulatedMachine machine_;
    TestFolder workDir_;
    platform::SimulatedSystem system_;
    platform::SimulatedWmi wmi_;
    platform::Platform saved_;
    struct {
        std::vector<std::wstring> urls;
        std::wstring imageDir;
        std::wstring workDir;
    } savedApp_;
};

// The protocol messages the page sent its host, in order, as "+n(w,l)".
std::string Sent(const PageHost& host) {
    std::string text;
    for (const HostMessage& m : host.All()) {
        if (m.msg < WM_USER || m.msg > WM_USER + 30) continue;
        text += (text.empty() ? "+" : " +") + std::to_string(m.msg - WM_USER) + "(" +
                std::to_string(static_cast<int>(m.wp)) + "," + std::to_string(static_cast<int>(m.lp)) + ")";
    }
    return text;
}

class WizardPages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestServers::Get().Ready()) << "local test servers are not running";
        ASSERT_TRUE(demo.Ready());
    }
    DemoMachine demo;
};

TEST_F(WizardPages, SystemInformationFromTheDemoMachineThenTheSelectionList) {
    theApp.m_catalogUrls = {Stored(TestServers::Get().Http(L"/demo/catalog.ini"))};
    {
        PageThread<COsinfoDlg> info;
        ASSERT_TRUE(WaitUntil([&] { return !info.Get().IsChecking() && !info.Host().Messages(WM_USER + 6).empty(); },
                              60000));
        const std::wstring expected[kFactCount] = {
            L"Microsoft Windows 10 专业版 10.0.19045 " + std::wstring(theApp.m_isWow64 ? L"64位" : L"32位"),
            L"C: (Harddisk0\\Partition2)",
            L"传统 BIOS + MBR",
            L"B460M-PRO (MS-7C83)",
            L"Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz",
            L"8.0 GB",
            L"NVIDIA GeForce GTX 1650",
            L"Samsung SSD 860 EVO 500GB",
            L"D:\\VevoreImages",
            L"已连接",
        };
        for (int i = 0; i < kFactCount; ++i) EXPECT_EQ(expected[i], info.Text(COsinfoDlg::kValueId + i)) << i;
        EXPECT_EQ(1, theApp.m_imageFolderStage);
        EXPECT_EQ(1, theApp.m_systemPartitionIndex);  // after the System Reserved partition
        EXPECT_EQ(2, theApp.m_imageChoice);  // 8 GiB installed
        EXPECT_EQ(1, theApp.m_catalogLoaded);
        ASSERT_EQ(5u, theApp.m_entryList.size());
        // Catalogue loaded, image folder beside the system partition.
        EXPECT_EQ("+4(2,0) +4(3,0) +4(4,0) +10(-1,2) +4(2,1) +4(3,1) +7(0,0) +8(0,0) +9(0,0) +4(4,1) +12(0,0) +6(0,0)",
                  Sent(info.Host()));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(info.Get().Handle(), COsinfoDlg::kReinstallId)));
        EXPECT_TRUE(info.Visible(COsinfoDlg::kStatusId));
        EXPECT_EQ(L"检测完成，系统镜像将保存到 D:\\VevoreImages", info.Text(COsinfoDlg::kStatusId));
        info.Call([&] { info.Get().SetPreBootChoice(theApp.m_imageChoice); });
        guitest::SaveScreenshot(info.Host().Handle(), L"wizard_system_info");

        // Stage 1: the reinstall goes through the data notice first.
        info.Click(COsinfoDlg::kReinstallId);
        ASSERT_TRUE(WaitUntil([&] { return !info.Host().Messages(WM_USER + 2).empty(); }));
        HostMessage step = info.Host().Messages(WM_USER + 2)[0];
        EXPECT_EQ(130u, step.wp);
        EXPECT_EQ(1, step.lp);
        // A click on another pre-boot image tells the main window.
        info.Click(COsinfoDlg::kChoice0Id + 1);
        ASSERT_TRUE(WaitUntil([&] { return info.Host().Messages(WM_USER + 10).size() == 2; }));
        EXPECT_EQ(130u, info.Host().Messages(WM_USER + 10)[1].wp);
        EXPECT_EQ(1, info.Host().Messages(WM_USER + 10)[1].lp);
    }

    PageThread<COsSelectDlg> select;
    select.Call([&] {
        fw::SetMainWindow(select.Host().Handle());
        select.Get().SetPreBootChoice(2);
        select.Get().FillFromCatalog();
    });
    // The demo's category text shows all four, "装机推荐" first.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(select.Visible(COsSelectDlg::kCategoryZId + i)) << i;
    EXPECT_TRUE(select.Checked(COsSelectDlg::kCategoryZId));
    EXPECT_EQ(1, select.Get().Category());
    const CMyOsListCtrl& list = select.Get().List();
    ASSERT_EQ(2u, list.Model().VisibleCount());  // Windows 10 and 11 (z,g)
    EXPECT_TRUE(list.Button(0).IsVisible());
    EXPECT_EQ(0, list.Button(0).EntryIndex());
    EXPECT_EQ(1, list.Button(1).EntryIndex());
    EXPECT_FALSE(list.Button(2).IsVisible());
    guitest::SaveScreenshot(select.Host().Handle(), L"wizard_selection");

    select.Click(COsSelectDlg::kCategoryZId + 2);
    ASSERT_TRUE(WaitUntil([&] { return select.Get().Category() == 3; }));
    EXPECT_EQ(2u, list.Model().VisibleCount());  // Windows 7 and 8.1
    // The row button carries the entry's index in the catalogue, not its row.
    EXPECT_EQ(2, list.Button(0).EntryIndex());
    EXPECT_EQ(3, list.Button(1).EntryIndex());
    PostMessageW(list.Button(1).Handle(), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !select.Host().Messages(WM_USER + 21).empty(); }));
    EXPECT_EQ(3u, select.Host().Messages(WM_USER + 21)[0].wp);

    // Clearing 521 disables the editions; the stored flags follow.
    select.Click(COsSelectDlg::kAnswerFileId);
    ASSERT_TRUE(WaitUntil([&] { return !select.Checked(COsSelectDlg::kAnswerFileId); }));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(select.Get().Handle(), COsSelectDlg::kEditionSecondId)));
    theApp.m_optionFlags[5] = 2;
    select.Call([&] { select.Get().StoreOptions(); });
    EXPECT_EQ(0, theApp.m_optionFlags[3]);
    EXPECT_EQ(2, theApp.m_optionFlags[5]);
    for (int& flag : theApp.m_optionFlags) flag = 1;

    // A second fill with the same start category shows its rows again.
    select.Call([&] { select.Get().FillFromCatalog(); });
    EXPECT_EQ(1, select.Get().Category());
    EXPECT_EQ(2u, list.Model().VisibleCount());
    select.Call([&] { fw::SetMainWindow(nullptr); });
}

// What the pre-boot side left after the last restart is told once, when
// the first page has found the image folder.
TEST_F(WizardPages, TheLastPrebootResultIsToldOnce) {
    theApp.m_catalogUrls = {Stored(TestServers::Get().Http(L"/demo/catalog.ini"))};
    const std::wstring result = L"D:\\VevoreImages\\VevorePE.result";
    ASSERT_TRUE(CreateFolderTree(L"D:\\VevoreImages"));
    TestFolder::Write(result, "[VevorePE]\nTask=Install\nOutcome=Failed\nStep=Apply\nStarted=2026-12-18 03:10\n"
                              "Ended=2026-12-18 03:24\nLog=VevorePE.log\n");
    for (bool first : {true, false}) {
        PageThread<COsinfoDlg> info;
        ASSERT_TRUE(WaitUntil([&] { return !info.Get().IsChecking(); }, 60000));
        HWND box = info.WaitForBox(first ? 10000 : 2000);
        if (!first) {
            EXPECT_EQ(nullptr, box) << "told a second time";
            break;
        }
        ASSERT_NE(nullptr, box);
        EXPECT_EQ(GetText(lit::kBoxTitleWarning), guitest::WindowText(box));
        guitest::SaveScreenshot(box, L"wizard_preboot_result");
        PostMessageW(box, WM_COMMAND, CMyMessageBox::kFirstButtonId, 0);
        ASSERT_TRUE(WaitUntil([&] { return info.Boxes().empty(); }));
        EXPECT_FALSE(FileExists(result));
        EXPECT_TRUE(FileExists(result + L".shown"));
    }
}

TEST_F(WizardPages, ClosingWhileTheCatalogueIsOnItsWay) {
    theApp.m_catalogUrls = {Stored(TestServers::Get().Http(L"/stall/demo/catalog.ini?after=0&hold=60"))};
    auto started = std::chrono::steady_clock::now();
    {
        PageThread<COsinfoDlg> info;
        ASSERT_TRUE(WaitUntil(
            [&] { return info.Text(COsinfoDlg::kValueId + static_cast<int>(kFactNetwork)) == GetText(lit::kInfoChecking); }, 30000))
            << ToUtf8(info.Text(COsinfoDlg::kValueId + static_cast<int>(kFactNetwork)));
        EXPECT_TRUE(info.Get().IsChecking());
    }  // the page goes while the worker waits for the server
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 30);
    EXPECT_EQ(0, theApp.m_catalogLoaded);
}

}  // namespace
