// The application object without windows: its machine facts, the work
// folder, the hidden settings, the program copy and the restart request.
#include "online/down_wrapper.h"
#include "online/download_job.h"

#include <gtest/gtest.h>


#include <cctype>
#include <set>
#include <vector>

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

// Only Administrators and SYSTEM may write; nothing comes from the parent.
void ExpectOnlyAdministratorsAndSystemWrite(PSECURITY_DESCRIPTOR descriptor) {
    ASSERT_NE(nullptr, descriptor);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl) << "a folder without an access list lets everyone in";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the temporary folder";
    const DWORD writeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                              FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    int writers = 0, readers = 0;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
        EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->Header.AceFlags & 0x0F) << "files inside too";
        PSID sid = &ace->SidStart;
        bool trusted = IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid);
        if (ace->Mask & writeRights) {
            EXPECT_TRUE(trusted) << "ACE " << i << " grants writing to someone else";
            EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), ace->Mask);
            ++writers;
        } else {
            EXPECT_EQ(static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), ace->Mask);
            ++readers;
        }
    }
    EXPECT_EQ(2, writers);
    EXPECT_EQ(1, readers);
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

TEST(AppObject, WorkFolderNamesAreTenRandomLettersOrDigits) {
    std::set<std::wstring> names;
    for (int i = 0; i < 20; ++i) {
        std::wstring name = MakeRandomFolderName();
        EXPECT_TRUE(IsFolderName(name)) << name;
        names.insert(name);
    }
    // From the system's random source, not a clock: no two alike.
    EXPECT_EQ(20u, names.size());
}

// Anything that already has the name (a folder someone prepared, a file)
// is passed over untouched; only a folder this run created is used, and
// only Administrators and SYSTEM may write in it.
TEST(AppObject, WorkFolderIsCreatedNewWithAPrivateAccessList) {
    TestFolder temp, module;
    ASSERT_TRUE(CreateFolderTree(temp / L"Planted0001"));
    TestFolder::Write(temp / L"Planted0001\\vevore7z.dll", "planted");
    TestFolder::Write(temp / L"Planted0002", "file");
    std::vector<std::wstring> names = {L"Planted0001", L"Planted0002", L"Fresh00003"};
    size_t next = 0;
    std::wstring folder = CreateWorkFolderNamed(temp.Path() + L"\\", true, module.Path(),
                                                [&] { return names[next++]; });
    EXPECT_EQ(temp / L"Fresh00003", folder);
    EXPECT_EQ("planted", TestFolder::Read(temp / L"Planted0001\\vevore7z.dll"));
    // Wine keeps no access list of its own for a new folder, so what is
    // checked is the descriptor every work folder is created with.
    PrivateFolderAccess access;
    ExpectOnlyAdministratorsAndSystemWrite(access.Descriptor());

    // Every name taken, in both places: a bounded number of tries, then none.
    TestFolder::Write(module / L"Planted0001", "file");
    int tries = 0;
    std::wstring none = CreateWorkFolderNamed(temp.Path() + L"\\", true, module.Path(), [&] {
        ++tries;
        return std::wstring(L"Planted0001");
    });
    EXPECT_EQ(L"", none);
    EXPECT_EQ(2 * kWorkFolderTries, tries);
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
    EXPECT_EQ(L"", CreateWorkFolder(L"", false, module / L"missing"));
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

namespace {

// A stand-in for the extraction thread: writes its files slowly into the
// folder it is given.
struct SlowWriter {
    std::wstring folder;
    std::wstring libraryCopy;  // copied in last when not empty
    unsigned result = 0;       // the extraction's result
};

unsigned __stdcall WriteSlowly(void* argument) {
    auto* job = static_cast<SlowWriter*>(argument);
    for (int i = 0; i < 10; ++i) {
        Sleep(30);
        TestFolder::Write(job->folder + L"\\tool" + std::to_wstring(i) + L".exe", "tool");
    }
    if (!job->libraryCopy.empty()) CopyFileTo(job->libraryCopy, job->folder + L"\\VevoreDown.dll", false);
    return job->result;
}

unsigned __stdcall WaitForRelease(void* event) {
    WaitForSingleObject(static_cast<HANDLE>(event), 60000);
    return 0;
}

struct QuietSink : DownloadSink {
    void OnStep(DownloadStep, int) override {}
};

}  // namespace

// Closing while the tools are still being unpacked: the work folder goes
// only after the extraction has ended, so nothing is left behind.
TEST(AppObject, AQuickCloseWaitsForTheExtractionAndLeavesNoFiles) {
    TestFolder parent;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = parent / L"QuickClose";
    ASSERT_TRUE(CreateFolderTree(theApp.m_workDir));
    SlowWriter job{theApp.m_workDir, {}};
    theApp.m_extractThread = StartThread(WriteSlowly, &job);
    ASSERT_NE(nullptr, theApp.m_extractThread);
    EXPECT_EQ(theApp.ExitInstance(), 0);
    EXPECT_EQ(nullptr, theApp.m_extractThread);
    EXPECT_FALSE(FileExists(parent / L"QuickClose"));
    theApp.m_workDir = saved;
}

// The engine library is one of the unpacked files: it is loaded once the
// extraction has written it, not missed (or read half written) before.
TEST(AppObject, TheEngineLoadsAfterTheExtractionHasEnded) {
    TestFolder work;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = work.Path();
    SlowWriter job{work.Path(), ProgramFolder() + L"\\VevoreDown.dll"};
    theApp.m_extractThread = StartThread(WriteSlowly, &job);
    ASSERT_NE(nullptr, theApp.m_extractThread);
    EXPECT_TRUE(theApp.EnsureDownloadEngine());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(theApp.m_extractThread, 0)) << "loaded before the end";
    theApp.m_workDir = L"";
    theApp.ExitInstance();
    EXPECT_EQ(nullptr, theApp.m_extractThread);
    EXPECT_FALSE(theApp.EnsureDownloadEngine()) << "no work folder, nothing to load";
    theApp.m_workDir = saved;
}

// A page's engine is loaded by its job's worker: starting a download while
// the tools are still being unpacked returns at once, and a cancel then
// does not wait for the extraction either.
TEST(AppObject, APageNeverWaitsForTheEngineToLoad) {
    TestFolder work;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = work.Path();
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    theApp.m_extractThread = StartThread(WaitForRelease, release);
    ASSERT_NE(nullptr, theApp.m_extractThread);
    std::unique_ptr<DownloadEngine> engine = theApp.MakeDownloadEngine();
    QuietSink sink;
    DownloadJob job(sink);
    COnlinefileinfo record;
    record.fileName = L"os.iso";
    DownloadItem item;
    item.record = &record;
    item.links = {L"http://127.0.0.1:1/os.iso"};
    const ULONGLONG before = GetTickCount64();
    ASSERT_TRUE(job.Start(engine.get(), DownloadSettings{work.Path()}, {item}));
    Sleep(200);
    EXPECT_TRUE(job.IsBusy()) << "the worker waits for the extraction";
    job.Cancel();
    EXPECT_LT(GetTickCount64() - before, 30000u) << "start or cancel waited for the extraction";
    EXPECT_EQ(nullptr, theApp.m_downloadEngine) << "nothing loaded while the tools are unpacked";
    SetEvent(release);
    theApp.m_workDir = L"";
    theApp.ExitInstance();
    CloseHandle(release);
    theApp.m_workDir = saved;
}

// An extraction that ended with an error (an item failed its check) does
// not count: the engine is not loaded although its library is there.
TEST(AppObject, AFailedExtractionLoadsNothing) {
    TestFolder work;
    std::wstring saved = theApp.m_workDir;
    theApp.m_workDir = work.Path();
    SlowWriter job{work.Path(), ProgramFolder() + L"\\VevoreDown.dll", 7};
    theApp.m_extractThread = StartThread(WriteSlowly, &job);
    ASSERT_NE(nullptr, theApp.m_extractThread);
    EXPECT_FALSE(theApp.EnsureDownloadEngine());
    EXPECT_TRUE(FileExists(work / L"VevoreDown.dll"));
    EXPECT_FALSE(theApp.m_toolsExtracted);
    CloseHandle(theApp.m_extractThread);
    theApp.m_extractThread = nullptr;
    theApp.m_toolsExtracted = true;
    theApp.m_workDir = saved;
}

// While the program runs its work folder cannot be renamed or removed
// from under it; files inside are still written and deleted.
TEST(AppObject, TheHeldWorkFolderStaysWhereItIs) {
    TestFolder parent;
    const std::wstring folder = parent / L"Held123456";
    ASSERT_TRUE(CreatePrivateFolder(folder));
    HANDLE hold = HoldFolder(folder);
    ASSERT_NE(INVALID_HANDLE_VALUE, hold);
    TestFolder::Write(folder + L"\\tool.exe", "tool");
    EXPECT_TRUE(DeleteFileW((folder + L"\\tool.exe").c_str()));
    EXPECT_FALSE(MoveFileW(folder.c_str(), (parent / L"Moved").c_str()));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str()));
    EXPECT_TRUE(IsFolder(folder));
    CloseHandle(hold);
    EXPECT_TRUE(MoveFileW(folder.c_str(), (parent / L"Moved").c_str()));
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
