// The one-key backup and restore run without its page: the pre-boot file
// checked and downloaded through the shared runner against the scripted
// engine, then the boot armed on a simulated GPT machine through our
// forwarder and the stand-in boot tool, the task written and the restart
// asked for; or, when something fails, a message and no task and no
// restart.
#include "backup/imaging_run.h"
#include "boot_harness.h"
#include "online/download_queue.h"
#include "online/download_texts.h"
#include "online/image_store.h"
#include "base/process_runner.h"
#include "base/text_cipher.h"
#include "../unit/win/scripted_engine.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Collects what the run reports from its worker thread; each callback takes lock_ because the test
// thread reads the same vectors. A call to OnEnded also sets the manual-reset event, so WaitForEnd
// returns at once for every later caller.
class RecordingSink : public ImagingSink {
public:
    void OnStatus(const std::wstring& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        statuses.push_back(text);
    }
    void OnEnded(const ImagingEnd& end) override {
        std::lock_guard<std::mutex> guard(lock_);
        ends.push_back(end);
        // Set after the end is pushed, so a test woken by WaitForEnd finds it in ends.
        SetEvent(ended_);
    }
    void OnRestart() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++restarts;
    }
    // True only when an end was reported within 60 seconds; a false return leaves ends empty.
    bool WaitForEnd() { return WaitForSingleObject(ended_, 60000) == WAIT_OBJECT_0; }
    // Substring match against every status so far, so a progress text such as a percentage can be
    // found among many.
    bool Said(const std::wstring& part) {
        std::lock_guard<std::mutex> guard(lock_);
        return std::any_of(statuses.begin(), statuses.end(),
                           [&](const std::wstring& s) { return s.find(part) != std::wstring::npos; });
    }

    // Read directly by the tests once the run has ended and been released.
    std::vector<std::wstring> statuses;
    std::vector<ImagingEnd> ends;
    int restarts = 0;

private:
    std::mutex lock_;
    HANDLE ended_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// A catalog record for vpe.wim whose links start at index 0 of the catalog's link list and number
// linkCount; `required` goes into int19, with 1 for the required case and 0 in the optional-file
// test.
COnlinefileinfo PreBootRecord(int linkCount, int required) {
    COnlinefileinfo record;
    record.sectionName = L"10pe";
    record.displayName = L"Win10PE 启动环境";
    record.fileName = L"vpe.wim";
    record.verifyMode = 0;  // any file of the right size is accepted
    record.linkIndex = 0;
    record.linkCount = linkCount;
    record.int19 = required;
    return record;
}

// Each test gets a scanned GPT/UEFI machine, a system drive folder and an image folder with a
// non-ASCII name, and a catalog holding one pre-boot record with two links.
class ImagingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every later step reads partitions from this machine, so a scan that failed stops the
        // test here.
        ASSERT_TRUE(machine.Ready());
        systemDrive = harness.folder / L"system";
        imageFolder = harness.folder / L"镜像_文件夹";
        CreateFolderTree(systemDrive);
        CreateFolderTree(imageFolder);
        harness.WindowsSupportFiles();
        ConfigureImageStore(imageFolder, L"");
        // Both links share link index 0's record; the first is what most scripts answer, the
        // second is the fallback.
        catalog.m_linkList = {{0, L"http://127.0.0.1/first/vpe.wim"}, {0, L"http://127.0.0.1/second/vpe.wim"}};
        catalog.m_prebootList = {PreBootRecord(2, 1)};
    }
    void TearDown() override {
        // Stops a run a test left going, closes any file handle a record still holds, and clears
        // the image store setting.
        run.Cancel();
        for (COnlinefileinfo& record : catalog.m_prebootList) record.fileHandle.Close();
        ConfigureImageStore(L"", L"");
    }

    // Builds one full job: the download half (queue, engine, poll settings, pre-boot record) and
    // the finish half (disk scanner, boot inputs, clock, task request).
    ImagingJob Job(TaskRequest::Variant variant, DownloadEngine* engine) {
        ImagingJob job;
        job.queue = PrebootQueue(catalog, 0);
        job.engine = engine;
        job.settings.folder = imageFolder;
        job.settings.maxPollFailures = 20;
        // Only counts polls instead of waiting, so poll loops run at full speed and a test can
        // watch their number.
        job.settings.pollWait = [this](unsigned) { ++polls; };
        job.preBoot = &catalog.m_prebootList[0];
        RestartJob& finish = job.finish;
        finish.disks = &machine.scanner;
        BootTaskInputs& in = finish.boot;
        in.systemDrive = systemDrive;
        // The system partition is taken from the scanned machine by the letter C:.
        in.systemPartitionIndex = machine.scanner.PartitionIndexOfLetter(L"C:");
        in.uefiFirmware = true;
        in.workDir = harness.workDir;
        in.windowsDir = harness.folder.Path();
        in.imageDir = imageFolder;
        in.imageFolderStage = 1;
        // The same key TaskKeys decrypts the written values with.
        in.taskKey = L"task key";
        in.taskIniName = L"VevoreTask.ini";
        finish.system = &harness.clock;
        finish.recordChoice = [this] { ++choicesRecorded; };
        finish.task.variant = variant;
        // The task file stores this path without its drive letter: "D:\备份\WIN10_X64.GHO" is
        // expected back as "\备份\WIN10_X64.GHO".
        finish.task.imagePath = variant == TaskRequest::kBackup ? L"D:\\备份\\WIN10_X64.GHO" : L"E:\\镜像\\old.wim";
        finish.task.firstAfterChoice = variant == TaskRequest::kBackup;
        return job;
    }
    // Start, wait for the reported end, then Release; the returned end is a default one when
    // nothing was reported, so a hung run fails the expectation instead of reading an empty
    // vector.
    ImagingEnd RunToEnd(ImagingJob job) {
        EXPECT_TRUE(run.Start(std::move(job)));
        EXPECT_TRUE(sink.WaitForEnd()) << "the run never ended";
        // An armed run asks for the restart right after it reported its end.
        run.Release();
        EXPECT_FALSE(run.Running());
        return sink.ends.empty() ? ImagingEnd{} : sink.ends.back();
    }
    std::wstring TaskFile() const { return imageFolder + L"\\VevoreTask.ini"; }
    // Reads the [VevoreImaging] section as null-separated key=value strings and decrypts each
    // value with the task key, keeping file order so expected lists compare order too.
    Pairs TaskKeys() const {
        Pairs pairs;
        std::vector<wchar_t> lines(8192);
        DWORD got = GetPrivateProfileSectionW(L"VevoreImaging", lines.data(), 8192, TaskFile().c_str());
        // Stops at the byte count returned or at the empty string that ends the section.
        for (const wchar_t* line = lines.data(); line < lines.data() + got && *line; line += wcslen(line) + 1) {
            std::wstring text = line;
            size_t equals = text.find(L'=');
            pairs.push_back({text.substr(0, equals), DecryptFromHex(text.substr(equals + 1), L"task key")});
        }
        return pairs;
    }
    // Fills the pre-boot file with `bytes` copies of 'p'; with verifyMode 0 the tests show a
    // 100-byte file is accepted as present.
    void PutPreBootFile(uint64_t bytes) { TestFolder::Write(imageFolder + L"\\vpe.wim", std::string(bytes, 'p')); }
    // Counts the engine calls that begin with `prefix`, such as "delete".
    int Calls(const std::wstring& prefix) const {
        std::vector<std::wstring> calls = engine.Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::wstring& call) {
            return call.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    // The EFI partition's store holds none of our objects and no next start.
    void ExpectStoreDisarmed() {
        // The boot store is a journal of commands; Replay rebuilds its state from those lines. The
        // two objects checked differ only in their last digit.
        const std::wstring store = machine.Storage().HomeFolder(0, 1) + L"\\EFI\\Microsoft\\Boot\\BCD";
        BootStoreState state = BootStoreState::Replay(ReadLines(store));
        EXPECT_FALSE(state.Has(L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}"));
        EXPECT_FALSE(state.Has(L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}"));
        EXPECT_EQ(L"", state.bootSequence);
        EXPECT_TRUE(state.displayOrder.empty());
    }
    // Nothing armed means no restart asked for, no task file and no tag file on the system drive.
    void ExpectNothingArmed() {
        EXPECT_EQ(0, sink.restarts);
        EXPECT_FALSE(FileExists(TaskFile()));
        EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreImaging.tag"));
    }

    BootHarness harness;
    ScannedMachine machine{L"gpt-uefi.machine"};
    std::wstring systemDrive, imageFolder;
    OnlineCatalog catalog;
    ScriptedEngine engine;
    RecordingSink sink;
    std::atomic<int> polls{0};
    int choicesRecorded = 0;
    ImagingRun run{sink};
};

// The pre-boot file already exists, so no engine is given and none is called; the run goes
// straight to the finish.
TEST_F(ImagingRunTest, PreBootFilePresentFinishesAtOnceWithTheBackupTask) {
    PutPreBootFile(100);
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kBackup, nullptr));  // no engine needed
    EXPECT_EQ(ImagingOutcome::kArmed, end.outcome);
    EXPECT_EQ(1, sink.restarts);
    EXPECT_EQ(1, choicesRecorded);
    EXPECT_TRUE(engine.Calls().empty());
    const Pairs expected = {{L"Backup", L"1"}, {L"AfterTask", L"Reboot"}, {L"ImagePath", L"\\备份\\WIN10_X64.GHO"},
                            {L"End", L"1"}};
    EXPECT_EQ(expected, TaskKeys());
    EXPECT_TRUE(FileExists(systemDrive + L"\\VevoreImaging.tag"));
    // The entry's device and its system device name the image the run checked.
    EXPECT_EQ(2, CountContaining(harness.Log(), L"vpe.wim"));
    EXPECT_TRUE(sink.Said(GetText(lit::kImagingWritingTask)));
    EXPECT_EQ(GetText(lit::kRestartReady), sink.statuses.back());
}

TEST_F(ImagingRunTest, RestoreDownloadsTheMissingPreBootFileThenWritesTheRestoreTask) {
    // Two running polls then finished; the status shows 50% before the finish.
    engine.scripts[L"http://127.0.0.1/first/vpe.wim"].polls = {{kDownRunning}, {kDownRunning}, {kDownFinished}};
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kRestore, &engine));
    EXPECT_EQ(ImagingOutcome::kArmed, end.outcome);
    EXPECT_EQ(1, sink.restarts);
    EXPECT_EQ(kFileDownloaded, catalog.m_prebootList[0].state);
    EXPECT_TRUE(sink.Said(L"正在下载：Win10PE 启动环境（50%）"));
    // A restore writes RestoreMode and AfterTask Shutdown, where a backup writes AfterTask Reboot.
    const Pairs expected = {{L"Restore", L"1"}, {L"RestoreMode", L"Image"}, {L"AfterTask", L"Shutdown"},
                            {L"ImagePath", L"\\镜像\\old.wim"}, {L"End", L"1"}};
    EXPECT_EQ(expected, TaskKeys());
    EXPECT_EQ(0u, engine.LiveTasks());
}

// A failed link gives way to the next only after its task was stopped and
// deleted; engine code 1 (the folder cannot be written) tries no other link.
TEST_F(ImagingRunTest, AFailedFirstLinkGivesWayToTheSecondUnlessItsCodeIsOne) {
    // Code 404 lets the second link run and arm the boot (two creates); code 1 stops after the
    // first create with a download failure.
    const struct {
        int code;
        ImagingOutcome outcome;
        int creates;
    } cases[] = {{404, ImagingOutcome::kArmed, 2}, {1, ImagingOutcome::kDownloadFailed, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptedEngine links;
        links.scripts[L"http://127.0.0.1/first/vpe.wim"].polls = {{kDownRunning}, {kDownFailed, c.code, 0}};
        links.scripts[L"http://127.0.0.1/second/vpe.wim"].polls = {{kDownFinished}};
        // The catalog is shared by both cases, so each case resets the record's state and the file
        // the last case accepted.
        catalog.m_prebootList[0].state = kFileNotChecked;
        catalog.m_prebootList[0].fileHandle.Close();  // the last case's accepted file
        ASSERT_TRUE(!FileExists(imageFolder + L"\\vpe.wim") || DeleteFileW((imageFolder + L"\\vpe.wim").c_str()));
        RecordingSink caseSink;
        ImagingRun caseRun(caseSink);
        ASSERT_TRUE(caseRun.Start(Job(TaskRequest::kBackup, &links)));
        ASSERT_TRUE(caseSink.WaitForEnd());
        caseRun.Release();
        EXPECT_EQ(c.outcome, caseSink.ends.back().outcome);
        const std::vector<std::wstring> calls = links.Calls();
        EXPECT_EQ(c.creates, static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::wstring& call) {
                      return call.rfind(L"create", 0) == 0;
                  })));
        // Position of a call in the engine's call list, used to check that stop precedes delete
        // and delete precedes the second create.
        const auto at = [&](const std::wstring& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
        EXPECT_LT(at(L"stop 1"), at(L"delete 1"));
        if (c.creates == 2) {
            EXPECT_LT(at(L"delete 1"), at(L"create http://127.0.0.1/second/vpe.wim"));
        }
        EXPECT_EQ(c.outcome == ImagingOutcome::kArmed ? 1 : 0, caseSink.restarts);
        if (c.outcome != ImagingOutcome::kArmed) {
            EXPECT_EQ(L"Win10PE 启动环境", caseSink.ends.back().itemName);
            EXPECT_NE(std::wstring::npos, ImagingEndText(caseSink.ends.back()).find(L"Win10PE 启动环境"));
        }
        EXPECT_EQ(0u, links.LiveTasks());
        // Removes the task the armed case wrote so the next case starts without one.
        DeleteFileW(TaskFile().c_str());
    }
}

// Twenty polls without progress fail a link with 64, and so do twenty
// polls the engine does not answer at all: no poll loop runs forever.
TEST_F(ImagingRunTest, StalledOrUnansweredPollsFailTheLinkWith64) {
    // Stalled polls answer with no progress; the unanswered poll carries false as its answered
    // flag. Both repeat until the link fails.
    const ScriptedPoll stalled{kDownRunning, 0, 0};
    const ScriptedPoll unanswered{kDownRunning, 0, 1000, false};
    for (const ScriptedPoll& poll : {stalled, unanswered}) {
        SCOPED_TRACE(poll.answered);
        ScriptedEngine stuck;
        stuck.scripts[L"http://127.0.0.1/first/vpe.wim"].polls = {poll};
        // One link only, so the first link's failure ends the download.
        catalog.m_prebootList[0].linkCount = 1;
        catalog.m_prebootList[0].state = kFileNotChecked;
        RecordingSink caseSink;
        ImagingRun caseRun(caseSink);
        ASSERT_TRUE(caseRun.Start(Job(TaskRequest::kBackup, &stuck)));
        ASSERT_TRUE(caseSink.WaitForEnd());
        caseRun.Release();
        EXPECT_EQ(ImagingOutcome::kDownloadFailed, caseSink.ends.back().outcome);
        EXPECT_EQ(kFailStalled, caseSink.ends.back().code);
        // With maxPollFailures at 20, the engine sees 21 queries before the link fails with
        // kFailStalled.
        EXPECT_EQ(21, stuck.Queries());
        EXPECT_EQ(0, caseSink.restarts);
        EXPECT_EQ(0u, stuck.LiveTasks());
    }
    ExpectNothingArmed();
}

// 4u << 20 is 4,194,304 bytes; that download is deleted and reported as kFailBadFile.
TEST_F(ImagingRunTest, AFourMebibyteDownloadIsDeletedAndFailsTheRun) {
    catalog.m_prebootList[0].linkCount = 1;
    engine.scripts[L"http://127.0.0.1/first/vpe.wim"].fileBytes = 4u << 20;
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kBackup, &engine));
    EXPECT_EQ(ImagingOutcome::kDownloadFailed, end.outcome);
    EXPECT_EQ(kFailBadFile, end.code);
    EXPECT_FALSE(FileExists(imageFolder + L"\\vpe.wim"));
    ExpectNothingArmed();
}

// No engine and no pre-boot file; the empty log shows the boot tool never ran.
TEST_F(ImagingRunTest, AnEngineThatCannotLoadEndsTheRunWithItsMessage) {
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kBackup, nullptr));
    EXPECT_EQ(ImagingOutcome::kEngineMissing, end.outcome);
    EXPECT_EQ(DownloadFailureText(kFailEngineMissing), ImagingEndText(end));
    ExpectNothingArmed();
    EXPECT_TRUE(harness.Log().empty());
}

// An optional pre-boot record whose links all fail is skipped by the
// runner; the finish then finds no pre-boot file and arms nothing.
TEST_F(ImagingRunTest, AnOptionalPreBootFileThatFailedArmsNothing) {
    // The same record with one link and 0 for `required`.
    catalog.m_prebootList[0] = PreBootRecord(1, 0);
    engine.scripts[L"http://127.0.0.1/first/vpe.wim"].polls = {{kDownFailed, 404, 0}};
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kBackup, &engine));
    EXPECT_EQ(ImagingOutcome::kNoPreBootFile, end.outcome);
    ExpectNothingArmed();
    EXPECT_TRUE(harness.Log().empty());
}

// An earlier task is removed before anything is armed, so a run that arms
// nothing leaves none behind either.
TEST_F(ImagingRunTest, NoBootEntryArmedMeansNoTaskAndNoRestart) {
    // A stale task and tag are put in place first, and the boot tool is scripted to fail creating
    // the first entry with exit code 1.
    PutPreBootFile(100);
    TestFolder::Write(TaskFile(), "[VevoreImaging]\r\nRestore=stale\r\n");
    TestFolder::Write(systemDrive + L"\\VevoreImaging.tag", "");
    harness.Script(L"/create {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} => 1\n");
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kRestore, nullptr));
    EXPECT_EQ(ImagingOutcome::kNoBootEntry, end.outcome);
    EXPECT_EQ(GetText(lit::kImagingNoBootEntry), ImagingEndText(end));
    ExpectNothingArmed();
}

// The task cannot take its place (a folder holds its name): the entries just
// made are deleted again and the run says why.
TEST_F(ImagingRunTest, ATaskFileThatCannotBeWrittenDisarmsTheEntries) {
    PutPreBootFile(100);
    // A folder holding the task file's name makes writing the task fail after the entries were
    // made.
    CreateFolderTree(TaskFile());
    const ImagingEnd end = RunToEnd(Job(TaskRequest::kBackup, nullptr));
    EXPECT_EQ(ImagingOutcome::kNotArmed, end.outcome);
    EXPECT_EQ(RestartOutcome::kTaskNotWritten, end.finish);
    EXPECT_EQ(GetText(lit::kRestartTaskNotWritten), ImagingEndText(end));
    EXPECT_EQ(0, sink.restarts);
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreImaging.tag"));
    ExpectStoreDisarmed();
}

// Closing during the finish waits for the boot tool's command in hand, then
// takes back everything the run armed; no end and no restart are reported.
TEST_F(ImagingRunTest, AStopDuringTheFinishLeavesNothingArmed) {
    // The eighth boot tool command blocks until `release`, so Cancel is requested while a command
    // is in hand.
    PutPreBootFile(100);
    ImagingJob job = Job(TaskRequest::kRestore, nullptr);
    HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> commands{0};
    job.finish.runner = [&](const std::wstring& program, const std::wstring& arguments) {
        if (++commands == 8) {
            SetEvent(reached);
            WaitForSingleObject(release, 60000);
        }
        return RunAndWait(program, arguments);
    };
    ASSERT_TRUE(run.Start(std::move(job)));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(reached, 60000));
    std::thread stop([this] { run.Cancel(); });
    // Waits up to ten seconds for the run to see the stop request before letting the blocked
    // command finish.
    for (int i = 0; i < 1000 && !run.StopAsked(); ++i) Sleep(10);
    SetEvent(release);
    stop.join();
    CloseHandle(reached);
    CloseHandle(release);
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(sink.ends.empty());
    ExpectNothingArmed();
    ExpectStoreDisarmed();
    // The command in hand ended; the deletions followed, nothing else.
    EXPECT_EQ(0, CountContaining(harness.Log(), L"/bootsequence"));
}

// One running poll is scripted; the test waits until the pollWait hook has counted three polls,
// with the partial .vdpart file present.
TEST_F(ImagingRunTest, CancelMidDownloadDeletesTheTaskAndReportsNothing) {
    engine.scripts[L"http://127.0.0.1/first/vpe.wim"].polls = {{kDownRunning}};
    ASSERT_TRUE(run.Start(Job(TaskRequest::kRestore, &engine)));
    for (int i = 0; i < 1000 && polls.load() < 3; ++i) Sleep(10);
    ASSERT_GE(polls.load(), 3);
    EXPECT_TRUE(run.Downloading());
    EXPECT_TRUE(FileExists(imageFolder + L"\\vpe.wim.vdpart"));
    run.Cancel();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(1, Calls(L"delete"));
    EXPECT_EQ(0u, engine.LiveTasks());
    EXPECT_FALSE(FileExists(imageFolder + L"\\vpe.wim.vdpart"));
    EXPECT_TRUE(sink.ends.empty());
    ExpectNothingArmed();
    EXPECT_TRUE(harness.Log().empty());
}

// Mode 1 is backup and 2 restore; a path on the system drive is refused whatever its letter case,
// and with preBootCount 3 choices -1 and 3 are refused while 0 and 2 are accepted.
TEST(CheckImagingRequest, RefusesWhatCannotRunBeforeAnythingStarts) {
    const struct {
        int mode;
        const wchar_t* backup;
        const wchar_t* restore;
        int choice;
        ImagingRefusal expected;
    } cases[] = {
        {1, L"D:\\b\\sys.GHO", L"", 2, ImagingRefusal::kNone},
        {2, L"", L"E:\\old.wim", 0, ImagingRefusal::kNone},
        {1, L"", L"E:\\old.wim", 2, ImagingRefusal::kNoBackupPath},
        {2, L"D:\\b\\sys.GHO", L"", 2, ImagingRefusal::kNoRestorePath},
        {1, L"c:\\b\\sys.GHO", L"", 2, ImagingRefusal::kBackupOnSystemDrive},
        {2, L"", L"C:\\old.wim", 2, ImagingRefusal::kRestoreOnSystemDrive},
        {1, L"D:\\b\\sys.GHO", L"", -1, ImagingRefusal::kNoPreBootChoice},
        {2, L"", L"E:\\old.wim", 3, ImagingRefusal::kNoPreBootChoice},
    };
    for (const auto& c : cases) {
        ImagingRequest request;
        request.runMode = c.mode;
        request.backupImagePath = c.backup;
        request.restoreImagePath = c.restore;
        request.preBootChoice = c.choice;
        request.preBootCount = 3;
        request.systemDrive = L"C:";
        EXPECT_EQ(c.expected, CheckImagingRequest(request)) << c.mode << " " << c.backup << c.restore << c.choice;
        // A refusal text is empty exactly when nothing was refused.
        EXPECT_EQ(c.expected == ImagingRefusal::kNone, ImagingRefusalText(c.expected).empty());
    }
}

}  // namespace
