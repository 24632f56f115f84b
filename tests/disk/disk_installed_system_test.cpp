// The Windows version found on a volume, from its session manager's
// product version.
#include "disk/disk_scanner.h"
#include "machine_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(InstalledSystem, NamedByTheSessionManagersProductVersion) {
    SimulatedMachine machine(L"mbr-basic.machine");
    ASSERT_TRUE(machine.Ready());
    DiskScanner scanner(&machine.Storage());
    const std::wstring systemFile = L"D:\\Windows\\System32\\smss.exe";
    struct Case {
        const wchar_t* library;  // copied to the systemFile's place; nullptr: none there
        const wchar_t* name;     // nullptr: the none value
    };
    const Case cases[] = {
        {L"fake_os_file_6_1.dll", L"Windows 7"},
        {L"fake_os_file_10_0.dll", L"Windows 10/11"},
        {L"fake_os_file_5_0.dll", L"Windows"},  // a version the table does not know
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.library ? "library" : "no systemFile"));
        DeleteFileForced(systemFile.c_str());
        if (c.library) {
            ASSERT_GT(CopyFileTo(ProgramFolder() + L"\\" + c.library, systemFile, false), 0);
        }
        EXPECT_EQ(c.name ? std::wstring(c.name) : None(), scanner.DetectInstalledSystem(L"D:"));
    }
    // A folder where the systemFile should be is no system either.
    ASSERT_TRUE(CreateFolderTree(systemFile));
    EXPECT_EQ(None(), scanner.DetectInstalledSystem(L"D:"));
    RemoveDirectoryW(systemFile.c_str());

    // Refresh fills it in for every lettered partition.
    CopyFileTo(ProgramFolder() + L"\\fake_os_file_10_0.dll", systemFile, false);
    scanner.Refresh();
    EXPECT_EQ(L"Windows 10/11", scanner.totalPartitions[1].installedSystem);
}

}  // namespace
