// The application object without windows: its machine facts, the work
// folder, the hidden settings, the program copy and the restart request.
#include "online/down_wrapper.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>

#include "base/thread.h"
#include "platform/platform.h"
#include "platform/simulated/simulated_system.h"
#include "app/reboot_windows.h"
#include "base/text_cipher.h"
#include "app/vevore_app.h"
#include "app/work_folder.h"
#include "test_folder.h"

namespace {

bool IsFolderName(const std::wstring& name) {
    if (name.size() != 10) return false;
    for (wchar_t c : name)
        if (c > 127 || !std::isalnum(static_cast<int>(c))) return false;
    return true;
}

std::wstring ReadHidden(const std::wstring& file, const wchar_t* key) {
    wchar_t value[1024] = {};
    GetPrivateProfileStringW(L"Vevore", key, L"", value, 1024, file.c_str());
    return DecryptFromHex(value, theApp.m_cipherKey);
}

}  // namespace

TEST(AppObject, ConstructionCollectsTheMachineFacts) {
    EXPECT_EQ(theApp.m_moduleDir + L"\\" + theApp.m_moduleName, theApp.m_modulePath);
    EXPECT_EQ(theApp.m_moduleName, L"vevore_win_tests.exe");
    EXPECT_NE(theApp.m_moduleDir.back(), L'\\');
    ASSERT_GE(theApp.m_windowsDir.size(), 2u);
    EXPECT_EQ(theApp.m_systemDrive, theApp.m_windowsDir.substr(0, 2));
    EXPECT_EQ(theApp.m_systemDir.substr(0, theApp.m_windowsDir.size()), theApp.m_windowsDir);
    EXPECT_EQ(theApp.m_imageChoice, 2);
    EXPECT_EQ(theApp.m_systemPartitionIndex, -1);
    EXPECT_EQ(theApp.m_boxColors[1], 0xEFA916u);
    EXPECT_EQ(theApp.m_boxColors[7], 0xD77800u);
    EXPECT_FALSE(theApp.m_currentVersion.empty());
}

TEST(AppObject, WorkFolderNamesAreTenLettersOrDigits) {
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(IsFolderName(MakeRandomFolderName()));
    // Reseeded from the clock each call: the same second gives the same name.
    std::wstring a, b;
    time_t before, after;
    do {
        before = time(nullptr);
        a = MakeRandomFolderName();
        b = MakeRandomFolderName();
        after = time(nullptr);
    } while (before != after);
    EXPECT_EQ(a, b);
}

TEST(AppObject, WorkFolderFallsBackBesideTheProgram) {
    TestFolder temp, module;
    std::wstring inTemp = CreateWorkFolder(temp.Path() + L"\\", true, module.Path());
    EXPECT_TRUE(IsFolder(inTemp));
    EXPECT_EQ(ParentFolder(inTemp), temp.Path());
    EXPECT_TRUE(IsFolderName(FileNamePart(inTemp)));

    // A temporary folder that is a file cannot hold the work folder.
    TestFolder::Write(temp / L"not-a-folder", "x");
    std::wstring beside = CreateWorkFolder(temp / L"not-a-folder\\", true, module.Path());
    EXPECT_TRUE(IsFolder(beside));
    EXPECT_EQ(ParentFolder(beside), module.Path());
    std::wstring unusable = CreateWorkFolder(L"", false, module.Path());
    EXPECT_EQ(ParentFolder(unusable), module.Path());
}

TEST(AppObject, ExitRemovesTheWorkFolderAndNothingWhenItIsEmpty) {
    TestFolder parent;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = parent / L"AbCdE12345";
    CreateFolderTree(theApp.m_workDir + L"\\tools");
    TestFolder::Write(theApp.m_workDir + L"\\tools\\gdisk.exe", "tool");
    SetFileAttributesW((theApp.m_workDir + L"\\tools\\gdisk.exe").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_FALSE(FileExists(parent / L"AbCdE12345"));
    theApp.m_workDir = L"";
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_TRUE(IsFolder(parent.Path()));
    theApp.m_workDir = saved;
}

TEST(AppObject, HiddenSettingsAreEncipheredAndHidden) {
    TestFolder images;
    std::wstring saved = theApp.m_imageDir;
    theApp.m_imageDir = images.Path();
    theApp.WriteHiddenSettings();
    std::vector<COnlinefileinfo> savedList = theApp.m_prebootList;
    theApp.m_prebootList.assign(3, COnlinefileinfo());
    theApp.m_prebootList[2].fileName = L"Win10PE_x64.iso";
    // A choice outside the list is refused, whichever side it falls off.
    for (int outside : {3, -1, 1000}) {
        theApp.m_imageChoice = outside;
        EXPECT_FALSE(theApp.WriteSelectedImageKey()) << outside;
    }
    EXPECT_EQ(ReadHidden(images / theApp.m_hiddenIniName, L"PEImage"), L"");
    theApp.m_imageChoice = 2;
    EXPECT_TRUE(theApp.WriteSelectedImageKey());
    theApp.m_prebootList = savedList;
    std::wstring file = images / theApp.m_hiddenIniName;
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(ReadHidden(file, L"Task"), theApp.m_taskKey);
    EXPECT_EQ(ReadHidden(file, L"Title"), L"Vevore 一键装机 PE");
    EXPECT_EQ(ReadHidden(file, L"Product"), L"Vevore");
    EXPECT_EQ(ReadHidden(file, L"PEImage"), L"Win10PE_x64.iso");
    // Nothing is stored in the clear.
    EXPECT_EQ(TestFolder::Read(file).find("Win10PE"), std::string::npos);

    theApp.InstallProgramCopy();
    EXPECT_EQ(GetFileSize64(images / L"Vevore\\vevore_win_tests.exe"), GetFileSize64(theApp.m_modulePath));
    theApp.m_imageDir = saved;
}

TEST(AppObject, DownloadEngineComesFromTheWorkFolderAndGoesAtExit) {
    TestFolder work;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = work.Path();
    EXPECT_FALSE(theApp.EnsureDownloadEngine());
    EXPECT_EQ(theApp.m_downloadEngine, nullptr);

    ASSERT_NE(0, CopyFileTo(ProgramFolder() + L"\\VevoreDown.dll", work / L"VevoreDown.dll", false));
    ASSERT_TRUE(theApp.EnsureDownloadEngine());
    DownWrapper* engine = theApp.m_downloadEngine.get();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(theApp.EnsureDownloadEngine());
    EXPECT_EQ(engine, theApp.m_downloadEngine.get()) << "made once";

    theApp.m_workDir = L"";
    theApp.ExitInstance();
    EXPECT_EQ(theApp.m_downloadEngine, nullptr);
    theApp.m_workDir = saved;
}

TEST(AppObject, RebootWaitsTwoSecondsThenAsksOnlyThroughThePlatform) {
    platform::Platform saved = platform::Current();
    platform::Platform none = saved;
    none.system = nullptr;
    platform::Install(none);
    EXPECT_FALSE(RebootWindows());  // no platform: nothing happens, nothing crashes

    platform::SimulatedSystem system;
    platform::Platform simulated = saved;
    simulated.system = &system;
    platform::Install(simulated);
    EXPECT_TRUE(RebootWindows());
    EXPECT_EQ(system.Sleeps(), std::vector<DWORD>{2000});
    EXPECT_EQ(system.RebootRequests(), 1);
    // A refused request is reported to the caller, which tells the user.
    system.SetRebootRefused(true);
    EXPECT_FALSE(RebootWindows());
    EXPECT_EQ(system.RebootRequests(), 2);
    platform::Install(saved);
}

TEST(Framework, WorkerThreadsStartThroughTheRuntime) {
    struct Job {
        static unsigned __stdcall Run(void* argument) {
            *static_cast<DWORD*>(argument) = GetCurrentThreadId();
            return 7;
        }
    };
    DWORD ran = 0;
    HANDLE thread = StartThread(Job::Run, &ran);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 7u);
    EXPECT_NE(ran, 0u);
    EXPECT_NE(ran, GetCurrentThreadId());
}
