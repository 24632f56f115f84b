// The system information check without its page, on fixture machines: the
// facts as the page shows them and what the check decides from them.
#include "machine_fixture.h"
#include "online/image_store.h"
#include "online/system_check.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_wmi.h"
#include "base/file_utils.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Check {
    explicit Check(const std::wstring& fixture) : machine(fixture), disks(&machine.Storage()) {
        platform::sim::Machine facts;
        std::wstring error;
        platform::sim::ParseMachine(
            "[wmi]\n"
            "Win32_OperatingSystem.Caption = Microsoft Windows 10 专业版 \n"
            "Win32_OperatingSystem.Version = 10.0.19045\n"
            "Win32_BaseBoard.Product = B460M-PRO\n"
            "Win32_Processor.Name = \"  Intel(R) Core(TM) i5-10400  \"\n",
            facts, error);
        wmi.SetMachine(facts);
        input.isWow64 = true;
        input.systemDrive = L"C:";
        input.moduleDir = L"Z:\\program";
        input.disks = &disks;
        input.wmi = &wmi;
        input.system = &system;
    }
    SystemCheckResult Run() {
        shown.clear();
        return GatherSystemFacts(input, [this](SystemFact fact, const std::wstring& text) { shown[fact] = text; });
    }

    SimulatedMachine machine;
    DiskScanner disks;
    platform::SimulatedWmi wmi;
    platform::SimulatedSystem system;
    SystemCheckInput input;
    std::map<SystemFact, std::wstring> shown;
};

TEST(SystemCheck, FactsOfAnMbrMachineWithADataPartition) {
    Check check(L"mbr-basic.machine");
    ASSERT_TRUE(check.machine.Ready());
    check.system.SetPhysicalMemoryBytes(3000ull << 20);
    SystemCheckResult result = check.Run();
    EXPECT_EQ(L"Microsoft Windows 10 专业版 10.0.19045 64位", result.facts[kFactSystem]);
    EXPECT_EQ(L"C: (Harddisk0\\Partition1)", result.facts[kFactDrive]);
    EXPECT_EQ(L"传统 BIOS + MBR", result.facts[kFactStyle]);
    EXPECT_EQ(L"B460M-PRO", result.facts[kFactBoard]);
    EXPECT_EQ(L"Intel(R) Core(TM) i5-10400", result.facts[kFactCpu]);
    EXPECT_EQ(L"", result.facts[kFactGraphics]);  // not in the description: unknown
    EXPECT_EQ(L"未知", check.shown[kFactGraphics]);
    EXPECT_EQ(L"WDC WD5000AAKX-00ERMA0", result.facts[kFactDisk]);
    EXPECT_EQ(L"D:\\VevoreImages", result.facts[kFactFolder]);
    EXPECT_EQ(1, result.imageFolderStage);
    EXPECT_EQ(L"D:\\VevoreImages", CurrentImageStore().imageFolder);
    EXPECT_EQ(0, result.systemPartitionIndex);
    EXPECT_FALSE(result.gpt);
    EXPECT_EQ(3000ull << 20, result.memoryBytes);
    EXPECT_EQ(0, result.preBootChoice);  // 3,000 MiB on MBR: the small pre-boot image
    for (int fact = kFactSystem; fact < kFactNetwork; ++fact) {
        if (fact == kFactGraphics) continue;
        EXPECT_EQ(result.facts[fact], check.shown[static_cast<SystemFact>(fact)]) << fact;
    }

    check.system.SetInstalledMemoryBytes(3001ull << 20);  // the installed memory counts, not the usable
    EXPECT_EQ(2, check.Run().preBootChoice);
    check.system.SetInstalledMemoryBytes(0);              // the function fails: the total stands in
    EXPECT_EQ(0, check.Run().preBootChoice);
}

TEST(SystemCheck, GptSystemDiskUnderUefi) {
    Check check(L"gpt-uefi.machine");
    ASSERT_TRUE(check.machine.Ready());
    check.system.SetFirmware(platform::Firmware::kUefi);
    check.system.SetPhysicalMemoryBytes(2048ull << 20);
    check.input.systemDrive = L"c:";  // letters compare without case
    SystemCheckResult result = check.Run();
    EXPECT_EQ(L"c: (Harddisk0\\Partition3)", result.facts[kFactDrive]);
    EXPECT_EQ(L"UEFI + GPT", result.facts[kFactStyle]);
    EXPECT_TRUE(result.gpt);
    EXPECT_EQ(2, result.preBootChoice);  // GPT: whatever the memory
    EXPECT_EQ(3, result.imageFolderStage);
    DeleteFolderTree(result.imageDir.c_str());
}

TEST(SystemCheck, UnknownSystemDriveAndNoWmi) {
    Check check(L"mbr-basic.machine");
    ASSERT_TRUE(check.machine.Ready());
    platform::sim::Machine broken;
    std::wstring error;
    ASSERT_TRUE(platform::sim::ParseMachine("[wmi]\nfail = connect\n", broken, error));
    check.wmi.SetMachine(broken);
    check.input.systemDrive = L"X:";
    SystemCheckResult result = check.Run();
    EXPECT_EQ(L"X: (未知分区)", result.facts[kFactDrive]);
    EXPECT_EQ(L"传统 BIOS + 未知", result.facts[kFactStyle]);
    EXPECT_EQ(L"未知", result.facts[kFactDisk]);
    EXPECT_EQ(-1, result.systemPartitionIndex);
    // WMI facts stay empty in the result; the page shows them as unknown, not
    // as still being checked.
    for (SystemFact fact : {kFactSystem, kFactBoard, kFactCpu, kFactGraphics}) {
        EXPECT_TRUE(result.facts[fact].empty()) << fact;
        EXPECT_EQ(L"未知", check.shown[fact]) << fact;
    }
    // No system partition: stage 1 is skipped, the data partition is found in stage 2.
    EXPECT_EQ(2, result.imageFolderStage);
}

}  // namespace
