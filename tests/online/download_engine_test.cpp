// The download engine through DownWrapper, against the local servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "online/down_wrapper.h"
#include "base/file_utils.h"
#include "test_folder.h"
#include "test_servers.h"

namespace {

// The shared local servers and their log, the same for every test.
const TestServers& Servers() { return TestServers::Get(); }

// Large enough for segments, and not a multiple of anything.
constexpr size_t kSegmentedFileBytes = (64u << 20) + 12345;
// Slower per connection than the engine accepts before it adds connections.
const std::wstring kSlowRate = L"rate=12582912";

// The Range headers of the requests for `path`, in order, from the servers'
// log; "" for a request without one.
std::vector<std::string> RangesAsked(const std::string& log, const std::string& path) {
    std::vector<std::string> ranges;
    const std::string key = "\"path\": \"" + path + "\", \"range\": ";
    // Searching again from at + 1 moves past each hit, so every request for the path is found
    // once, in log order.
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        size_t value = at + key.size();
        // An unquoted null stands for a request without a Range header and is kept as "".
        if (log.compare(value, 4, "null") == 0) {
            ranges.emplace_back();
        } else {
            // value points at the opening quote, and the text up to the next quote is the header,
            // for example bytes=1048576-.
            size_t end = log.find('"', value + 1);
            ranges.push_back(log.substr(value + 1, end - value - 1));
        }
    }
    return ranges;
}

// First offset of "bytes=FIRST-[LAST]".
uint64_t RangeStart(const std::string& range) { return std::stoull(range.substr(6)); }

class DownloadEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Servers().Ready()) << "local test servers are not running";
        // The engine is loaded from the program's folder into engine_, and the servers'
        // certificate authority is then given to it as trusted.
        ASSERT_TRUE(EnsureDownloadEngine(engine_, ProgramFolder()));
        ASSERT_EQ(1, engine_->setTrustFile(Servers().CaFile().c_str()));
        // PrepareTaskParams fills the fixed fields each task record needs; SetTaskTexts adds the
        // strings later.
        PrepareTaskParams(params_);
        // The engine's own cleanup on deletion; the program's tasks keep
        // their partial files (a test below asks for that).
        params_.keepPartialOnDelete = 0;
    }
    void TearDown() override {
        // Tests that delete their task themselves set task_ to 0 so it is not deleted here a
        // second time.
        if (engine_ && task_) engine_->DeleteTask(task_);
    }

    // Creates and starts a task saving `name` into the test folder.
    void Start(const std::wstring& url, const std::wstring& name) {
        // SetTaskTexts fails for texts that do not fit the record, and the assert stops the test
        // before a task is made.
        ASSERT_TRUE(SetTaskTexts(params_, url, name, folder_.Path()));
        // CreateTask returns 0 for a task it refuses.
        task_ = engine_->CreateTask(params_);
        ASSERT_NE(0u, task_);
        ASSERT_TRUE(engine_->StartTask(task_));
    }
    DownTaskInfo Query() {
        DownTaskInfo info;
        PrepareTaskInfo(info);
        // A failed query is reported, but the info is still returned as PrepareTaskInfo left it.
        EXPECT_TRUE(engine_->QueryTask(task_, info));
        return info;
    }
    // Polls every 50 ms until the condition holds or the time passed.
    template <typename Condition>
    DownTaskInfo WaitFor(Condition done, int seconds = 10) {
        DownTaskInfo info = Query();
        // seconds * 20 polls of 50 ms each: the default of 10 seconds allows at most 200 polls,
        // and the last info is returned even when the condition never held.
        for (int i = 0; i < seconds * 20 && !done(info); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            info = Query();
        }
        return info;
    }
    DownTaskInfo WaitForEnd(int seconds = 10) {
        // Finished and failed are the two end states; running, waiting and stopped keep the wait
        // going.
        return WaitFor([](const DownTaskInfo& i) { return i.status == kDownFinished || i.status == kDownFailed; },
                       seconds);
    }
    // Waits for the end and notes the most connections seen at once.
    DownTaskInfo WaitForEndCountingConnections(int& most, int seconds = 20) {
        most = 0;
        return WaitFor(
            [&most](const DownTaskInfo& i) {
                // The count is sampled every 50 ms, so a connection that lives only between two
                // polls goes unseen.
                most = std::max(most, static_cast<int>(i.connections));
                return i.status == kDownFinished || i.status == kDownFailed;
            },
            seconds);
    }

    std::unique_ptr<DownWrapper> engine_;
    DownTaskParams params_;
    uint32_t task_ = 0;
    TestFolder folder_;
};

TEST_F(DownloadEngineTest, FinishesFileUnderItsNameWithHonestCounters) {
    // 6 << 20 is 6291456 bytes; MakeFile returns the MD5 in the form Md5Upper gives.
    std::string md5 = Servers().MakeFile(L"whole.bin", 6 << 20, 1);
    Start(Servers().Http(L"/whole.bin"), L"whole.bin");
    DownTaskInfo info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(kDownOk, info.code);
    EXPECT_EQ(std::wstring(L"whole.bin"), info.savedName);
    EXPECT_EQ(6u << 20, info.totalBytes);
    EXPECT_EQ(6u << 20, info.doneBytes);
    EXPECT_FLOAT_EQ(1.0f, info.fraction);
    // Speed reads 0 once the task has finished.
    EXPECT_EQ(0u, info.speed);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"whole.bin")));
    // The .vdpart file holds the download in progress, and none may be left after the end.
    EXPECT_FALSE(FileExists(folder_ / L"whole.bin.vdpart"));
}

TEST_F(DownloadEngineTest, HttpErrorEndsInStatusOneWithTheHttpCode) {
    Start(Servers().Http(L"/missing.bin"), L"missing.bin");
    DownTaskInfo info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    // The HTTP status of the failing answer becomes the code.
    EXPECT_EQ(404, info.code);
    EXPECT_FALSE(FileExists(folder_ / L"missing.bin"));
    // DeleteTask also removes the partial file, since SetUp set keepPartialOnDelete to 0.
    engine_->DeleteTask(task_);
    task_ = 0;
    EXPECT_FALSE(FileExists(folder_ / L"missing.bin.vdpart"));
}

TEST_F(DownloadEngineTest, RefusedConnectionEndsInStatusOneWithTransportCode) {
    Start(L"http://127.0.0.1:1/file.bin", L"file.bin");
    DownTaskInfo info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    // Transport failures are reported as kDownTransportBase plus the transport's own number, here
    // 7.
    EXPECT_EQ(kDownTransportBase + 7, info.code);  // could not connect
}

TEST_F(DownloadEngineTest, HttpsVerifiesTheServerAndFollowsRedirects) {
    std::string md5 = Servers().MakeFile(L"secure.bin", 1 << 20, 2);
    // A plain address that redirects to the HTTPS one is followed, and the file arrives intact.
    Start(Servers().Http(L"/redirect?to=") + Servers().Https(L"/secure.bin"), L"secure.bin");
    DownTaskInfo info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"secure.bin")));

    // Without the test authority the same server is not trusted.
    engine_->DeleteTask(task_);
    // Clearing the trust file applies to the task started next, which must then fail certificate
    // verification.
    ASSERT_EQ(1, engine_->setTrustFile(L""));
    Start(Servers().Https(L"/secure.bin"), L"untrusted.bin");
    info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    EXPECT_EQ(kDownTransportBase + 60, info.code);  // peer certificate not verified
    EXPECT_FALSE(FileExists(folder_ / L"untrusted.bin"));
}

// A small answer comes in one read: header and body records wait in the TLS
// read buffer, where only the engine's loop looks for them.
TEST_F(DownloadEngineTest, SmallHttpsFileArrivesFromTheReadBuffer) {
    // Three rounds with different names and 1000-byte bodies; each task is deleted before the next
    // one starts.
    for (int round = 0; round < 3; ++round) {
        std::wstring name = L"small" + std::to_wstring(round) + L".bin";
        std::string md5 = Servers().MakeFile(name, 1000, 20 + round);
        Start(Servers().Https(L"/" + name), name);
        DownTaskInfo info = WaitForEnd();
        ASSERT_EQ(kDownFinished, info.status) << "code " << info.code;
        EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / name)));
        engine_->DeleteTask(task_);
    }
}

TEST_F(DownloadEngineTest, SecureAddressIsNeverRedirectedToPlainHttp) {
    Servers().MakeFile(L"downgrade.bin", 1 << 20, 14);
    // The count taken before the start separates this test's requests from earlier ones in the
    // shared log.
    size_t asked = RangesAsked(Servers().Log(), "/downgrade.bin").size();
    Start(Servers().Https(L"/redirect?to=") + Servers().Http(L"/downgrade.bin"), L"downgrade.bin");
    DownTaskInfo info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    // The downgrade ends as an unsupported protocol before any request reaches the plain server.
    EXPECT_EQ(kDownTransportBase + 1, info.code);  // unsupported protocol
    EXPECT_FALSE(FileExists(folder_ / L"downgrade.bin"));
    // The plain address was never asked.
    EXPECT_EQ(asked, RangesAsked(Servers().Log(), "/downgrade.bin").size());
}

// A server may answer an open range with less than the rest of a file of
// known length; such an answer is a broken transfer, never a finished file.
TEST_F(DownloadEngineTest, AnswersShortOfTheKnownLengthAreContinued) {
    // (3 << 20) + 100 is 3145828 bytes, and the server caps each answer at 1048576 bytes.
    std::string md5 = Servers().MakeFile(L"capped.bin", (3 << 20) + 100, 13);
    size_t asked = RangesAsked(Servers().Log(), "/cap/capped.bin").size();
    Start(Servers().Http(L"/cap/capped.bin?max=1048576"), L"capped.bin");
    DownTaskInfo info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"capped.bin")));
    // Four answers of at most 1 MiB cover 3145828 bytes: the first request plus 3 reconnects, each
    // asking from where the last one stopped.
    EXPECT_EQ(3, info.reconnectsUsed);
    std::vector<std::string> ranges = RangesAsked(Servers().Log(), "/cap/capped.bin");
    // Requests logged before this test are dropped, leaving only this task's ranges.
    ranges.erase(ranges.begin(), ranges.begin() + static_cast<std::ptrdiff_t>(asked));
    EXPECT_EQ((std::vector<std::string>{"bytes=0-", "bytes=1048576-", "bytes=2097152-", "bytes=3145728-"}), ranges);

    // Without reconnects the short file fails and is not handed out.
    engine_->DeleteTask(task_);
    // With no reconnects the first capped answer ends the task as a partial file, and nothing
    // appears under the final name.
    params_.reconnects = 0;
    Start(Servers().Http(L"/cap/capped.bin?max=1048576"), L"capped-once.bin");
    info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    EXPECT_EQ(kDownTransportBase + 18, info.code);  // partial file
    EXPECT_FALSE(FileExists(folder_ / L"capped-once.bin"));
}

// A body without a length ends only with its last chunk; one broken off
// before it is not a finished file.
TEST_F(DownloadEngineTest, ABodyWithoutLengthFinishesOnlyAtItsCleanEnd) {
    std::string md5 = Servers().MakeFile(L"chunked.bin", (1 << 20) + 7, 17);
    params_.reconnects = 0;
    // after=200000 breaks the body off before its last chunk, and with no reconnects the task
    // fails without producing a file.
    Start(Servers().Http(L"/chunked/chunked.bin?after=200000"), L"chunked-cut.bin");
    DownTaskInfo info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    EXPECT_FALSE(FileExists(folder_ / L"chunked-cut.bin"));

    engine_->DeleteTask(task_);
    // reconnects is still 0 here, and the unbroken chunked body finishes.
    Start(Servers().Http(L"/chunked/chunked.bin"), L"chunked.bin");
    info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"chunked.bin")));
}

TEST_F(DownloadEngineTest, StoppedTaskResumesWithRangeRequest) {
    std::string md5 = Servers().MakeFile(L"resume.bin", 3 << 20, 3);
    // At 1 MiB a second the 3 MiB file takes about three seconds, long enough to stop it midway.
    Start(Servers().Http(L"/throttle/resume.bin?rate=1048576"), L"resume.bin");
    // Waits until at least 512 KiB (524288 bytes) are done.
    DownTaskInfo info = WaitFor([](const DownTaskInfo& i) { return i.doneBytes >= (512u << 10); });
    ASSERT_EQ(kDownRunning, info.status);
    EXPECT_GT(info.speed, 0u);
    EXPECT_EQ(3u << 20, info.totalBytes);
    engine_->StopTask(task_);
    info = Query();
    EXPECT_EQ(kDownStopped, info.status);
    EXPECT_EQ(0u, info.speed);
    // The stopped task keeps its .vdpart file, at least as long as what had been counted done.
    uint64_t kept = GetFileSize64(folder_ / L"resume.bin.vdpart");
    EXPECT_GE(kept, 512u << 10);
    EXPECT_FALSE(FileExists(folder_ / L"resume.bin"));

    // Restarting the same task resumes it: the log must hold a Range request that starts at
    // exactly the kept size.
    ASSERT_TRUE(engine_->StartTask(task_));
    info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"resume.bin")));
    EXPECT_NE(std::string::npos, Servers().Log().find("\"range\": \"bytes=" + std::to_string(kept) + "-\""));
}

TEST_F(DownloadEngineTest, ServerWithoutRangesStartsThePartialFileOver) {
    std::string md5 = Servers().MakeFile(L"norange.bin", 1 << 20, 4);
    // A 5000-byte partial of 'x' is placed first; a server that ignores ranges sends the whole
    // file, and the matching MD5 shows that none of the old bytes were kept.
    TestFolder::Write(folder_ / L"norange.bin.vdpart", std::string(5000, 'x'));
    Start(Servers().Http(L"/norange/norange.bin"), L"norange.bin");
    DownTaskInfo info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"norange.bin")));
}

TEST_F(DownloadEngineTest, BrokenConnectionsAreReopenedWhereTheyStopped) {
    std::string md5 = Servers().MakeFile(L"drop.bin", 3 << 20, 5);
    // The server breaks each connection after 1 MiB, so the 3 MiB file needs at least 2
    // reconnects.
    Start(Servers().Http(L"/drop/drop.bin?after=1048576"), L"drop.bin");
    DownTaskInfo info = WaitForEnd();
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_GE(info.reconnectsUsed, 2);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"drop.bin")));
}

TEST_F(DownloadEngineTest, StalledServerShowsSpeedZeroAndStopsAtOnce) {
    Servers().MakeFile(L"stall.bin", 2 << 20, 6);
    // The server sends 65536 bytes and then holds the connection open for 30 seconds.
    Start(Servers().Http(L"/stall/stall.bin?after=65536&hold=30"), L"stall.bin");
    DownTaskInfo info = WaitFor([](const DownTaskInfo& i) { return i.doneBytes == 65536 && i.speed == 0; });
    EXPECT_EQ(kDownRunning, info.status);
    EXPECT_EQ(65536u, info.doneBytes);
    EXPECT_EQ(0u, info.speed);
    // Stop must return within 5 seconds even while the connection hangs, well short of the
    // 30-second hold.
    auto before = std::chrono::steady_clock::now();
    engine_->StopTask(task_);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_EQ(kDownStopped, Query().status);
}

TEST_F(DownloadEngineTest, SilentServerKeepsTheTaskWaiting) {
    // A server that sends nothing must leave the task waiting after 1.5 seconds, with speed 0.
    Start(Servers().Http(L"/silent?hold=30"), L"silent.bin");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    DownTaskInfo info = Query();
    EXPECT_EQ(kDownWaiting, info.status);
    EXPECT_EQ(0u, info.speed);
}

TEST_F(DownloadEngineTest, UnwritableFolderFailsWithLocalFileCode) {
    // The folder does not exist; the task is still created and started, and it fails with the
    // local file code.
    ASSERT_TRUE(SetTaskTexts(params_, Servers().Http(L"/x.bin"), L"x.bin", folder_ / L"no\\such\\folder"));
    task_ = engine_->CreateTask(params_);
    ASSERT_NE(0u, task_);
    ASSERT_TRUE(engine_->StartTask(task_));
    DownTaskInfo info = WaitForEnd();
    EXPECT_EQ(kDownFailed, info.status);
    EXPECT_EQ(kDownLocalFileError, info.code);
}

TEST_F(DownloadEngineTest, RefusesTasksThatCannotBeRight) {
    struct Case {
        const wchar_t* url;
        const wchar_t* name;
    } cases[] = {{L"", L"a.bin"}, {L"http://127.0.0.1/a", L""}, {L"http://127.0.0.1/a", L"..\\a.bin"},
                 {L"http://127.0.0.1/a", L"c:a.bin"}, {L"http://127.0.0.1/a", L"CON"}};
    // Each case must make CreateTask return 0: an empty address, an empty name, a name climbing
    // out of the folder, a drive-relative name and a device name.
    for (const Case& c : cases) {
        ASSERT_TRUE(SetTaskTexts(params_, c.url, c.name, folder_.Path()));
        EXPECT_EQ(0u, engine_->CreateTask(params_)) << c.name;
    }
    // Id 0 and an id never handed out cannot be started.
    EXPECT_FALSE(engine_->StartTask(0));
    EXPECT_FALSE(engine_->StartTask(123456));
}

TEST_F(DownloadEngineTest, EveryEntryIsCallableAndTasksAreCounted) {
    // The lower-case members call the library entries directly, and the version must read
    // 0x00010000.
    EXPECT_EQ(0x00010000u, engine_->version());
    EXPECT_EQ(1, engine_->isInitialized());
    Servers().MakeFile(L"slow.bin", 1 << 20, 7);
    Start(Servers().Http(L"/throttle/slow.bin?rate=65536"), L"slow.bin");
    EXPECT_EQ(1, engine_->taskCount());
    wchar_t url[300];
    EXPECT_GT(engine_->taskUrl(task_, url, 300), 0);
    EXPECT_EQ(Servers().Http(L"/throttle/slow.bin?rate=65536"), url);
    // In this test each of these entries answers 1 on success.
    EXPECT_EQ(1, engine_->setSpeedLimit(task_, 1000));
    engine_->stopAllTasks();
    EXPECT_EQ(kDownStopped, Query().status);
    EXPECT_EQ(1, engine_->startAllTasks());
    engine_->stopTask(task_);
    char error[100];
    // taskError answers 0 for this stopped task.
    EXPECT_EQ(0, engine_->taskError(task_, error, 100));
    EXPECT_EQ(1, engine_->setUserAgent("VevoreTest/2"));
    // deleteAllTasks removes the task and its partial file; task_ is set to 0 so TearDown does
    // nothing.
    engine_->deleteAllTasks();
    EXPECT_EQ(0, engine_->taskCount());
    EXPECT_FALSE(FileExists(folder_ / L"slow.bin.vdpart"));
    task_ = 0;
}

TEST_F(DownloadEngineTest, SlowConnectionsSplitTheFileIntoSegmentsOfOneFile) {
    std::string md5 = Servers().MakeFile(L"segments.bin", kSegmentedFileBytes, 8);
    // At 12 MiB a second per connection the engine opens more connections, and most records the
    // peak.
    Start(Servers().Http(L"/throttle/segments.bin?" + kSlowRate), L"segments.bin");
    int most = 0;
    DownTaskInfo info = WaitForEndCountingConnections(most);
    ASSERT_EQ(kDownFinished, info.status);
    // 67121209 bytes (64 MiB + 12345) must be both the total and the done count at the end.
    EXPECT_EQ(kSegmentedFileBytes, info.totalBytes);
    EXPECT_EQ(kSegmentedFileBytes, info.doneBytes);
    EXPECT_GE(most, 2);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"segments.bin")));
    EXPECT_FALSE(FileExists(folder_ / L"segments.bin.vdpart"));
    EXPECT_FALSE(FileExists(folder_ / L"segments.bin.vdpart.vdranges"));
    // The first request asks from the start on; the others for parts further on.
    std::vector<std::string> ranges = RangesAsked(Servers().Log(), "/throttle/segments.bin");
    // At least four requests: the first for bytes=0-, and every other one for a range starting
    // beyond 0.
    ASSERT_GE(ranges.size(), 4u);
    EXPECT_EQ("bytes=0-", ranges.front());
    for (size_t i = 1; i < ranges.size(); ++i) EXPECT_GT(RangeStart(ranges[i]), 0u) << ranges[i];
}

TEST_F(DownloadEngineTest, StoppedSegmentedDownloadFetchesOnlyTheMissingParts) {
    std::string md5 = Servers().MakeFile(L"parts.bin", kSegmentedFileBytes, 9);
    const std::wstring url = Servers().Http(L"/throttle/parts.bin?" + kSlowRate);
    Start(url, L"parts.bin");
    DownTaskInfo info = WaitFor(
        [](const DownTaskInfo& i) { return i.connections >= 2 && i.doneBytes >= (24u << 20); }, 20);
    ASSERT_GE(info.connections, 2);
    engine_->StopTask(task_);
    info = Query();
    ASSERT_EQ(kDownStopped, info.status);
    uint64_t kept = info.doneBytes;
    ASSERT_LT(kept, kSegmentedFileBytes);
    // The partial file has its full length; the list beside it says what is missing.
    EXPECT_EQ(kSegmentedFileBytes, GetFileSize64(folder_ / L"parts.bin.vdpart"));
    EXPECT_TRUE(FileExists(folder_ / L"parts.bin.vdpart.vdranges"));
    EXPECT_FALSE(FileExists(folder_ / L"parts.bin"));
    // Requests already logged are counted so that only those after the restart are checked.
    size_t asked = RangesAsked(Servers().Log(), "/throttle/parts.bin").size();

    ASSERT_TRUE(engine_->StartTask(task_));
    // Right after the restart the done count is at least what was kept, not counted from zero.
    EXPECT_GE(Query().doneBytes, kept);
    info = WaitForEnd(20);
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"parts.bin")));
    EXPECT_FALSE(FileExists(folder_ / L"parts.bin.vdpart.vdranges"));
    std::vector<std::string> ranges = RangesAsked(Servers().Log(), "/throttle/parts.bin");
    ASSERT_GT(ranges.size(), asked);
    // No request after the restart asks from offset 0, so parts already kept are not fetched
    // again.
    for (size_t i = asked; i < ranges.size(); ++i) EXPECT_GT(RangeStart(ranges[i]), 0u) << ranges[i];
}

TEST_F(DownloadEngineTest, DeletingASegmentedTaskRemovesItsPartialFiles) {
    Servers().MakeFile(L"dropped.bin", kSegmentedFileBytes, 12);
    Start(Servers().Http(L"/throttle/dropped.bin?" + kSlowRate), L"dropped.bin");
    // Deleting while at least two connections are open must remove both the partial file and its
    // range list.
    DownTaskInfo info = WaitFor([](const DownTaskInfo& i) { return i.connections >= 2; }, 20);
    ASSERT_GE(info.connections, 2);
    engine_->DeleteTask(task_);
    task_ = 0;
    EXPECT_FALSE(FileExists(folder_ / L"dropped.bin.vdpart"));
    EXPECT_FALSE(FileExists(folder_ / L"dropped.bin.vdpart.vdranges"));
}

TEST_F(DownloadEngineTest, ServerRefusingRangesIsReadOverOneConnection) {
    std::string md5 = Servers().MakeFile(L"whole-only.bin", kSegmentedFileBytes, 10);
    // 24 MiB a second on one connection; the norange path refuses ranges, so there is a single
    // request and never more than one connection.
    Start(Servers().Http(L"/norange/whole-only.bin?rate=25165824"), L"whole-only.bin");
    int most = 0;
    DownTaskInfo info = WaitForEndCountingConnections(most);
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(1, most);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"whole-only.bin")));
    EXPECT_EQ(1u, RangesAsked(Servers().Log(), "/norange/whole-only.bin").size());
}

TEST_F(DownloadEngineTest, SegmentedPartialFileStartsOverWhenTheServerNoLongerGivesParts) {
    std::string md5 = Servers().MakeFile(L"changed.bin", kSegmentedFileBytes, 11);
    params_.keepPartialOnDelete = 1;  // a new task for the same file takes the partial file up
    Start(Servers().Http(L"/throttle/changed.bin?" + kSlowRate), L"changed.bin");
    // The first task reaches 20 MiB over two connections and is then stopped and deleted, leaving
    // its .vdpart and range list behind.
    WaitFor([](const DownTaskInfo& i) { return i.connections >= 2 && i.doneBytes >= (20u << 20); }, 20);
    engine_->StopTask(task_);
    ASSERT_TRUE(FileExists(folder_ / L"changed.bin.vdpart.vdranges"));
    engine_->DeleteTask(task_);

    // The same name from a server without ranges reads the whole file again: done equals the full
    // size and the range list is gone.
    Start(Servers().Http(L"/norange/changed.bin"), L"changed.bin");
    DownTaskInfo info = WaitForEnd(20);
    ASSERT_EQ(kDownFinished, info.status);
    EXPECT_EQ(kSegmentedFileBytes, info.doneBytes);
    EXPECT_EQ(md5, TestServers::Md5Upper(TestServers::ReadAll(folder_ / L"changed.bin")));
    EXPECT_FALSE(FileExists(folder_ / L"changed.bin.vdpart.vdranges"));
}

TEST(DownWrapper, MissingLibraryLeavesNoEngine) {
    TestFolder empty;
    std::wstring error;
    // Loading a missing library returns nullptr and fills the error text.
    EXPECT_EQ(nullptr, DownWrapper::Load(empty / L"none.dll", &error));
    EXPECT_FALSE(error.empty());
    std::unique_ptr<DownWrapper> engine;
    // EnsureDownloadEngine fails for a folder without the library and leaves engine null.
    EXPECT_FALSE(EnsureDownloadEngine(engine, empty.Path()));
    EXPECT_EQ(nullptr, engine);
}

TEST(DownWrapper, EnsureKeepsOneReadyEngineWithAllEntries) {
    std::unique_ptr<DownWrapper> engine;
    ASSERT_TRUE(EnsureDownloadEngine(engine, ProgramFolder()));
    DownWrapper* first = engine.get();
    // With an engine already held, the second call returns true with the same object and does not
    // use the folder.
    ASSERT_TRUE(EnsureDownloadEngine(engine, L"C:\\nowhere"));
    EXPECT_EQ(first, engine.get());
    const void* entries[] = {
        reinterpret_cast<void*>(engine->initialize),    reinterpret_cast<void*>(engine->uninitialize),
        reinterpret_cast<void*>(engine->createTask),    reinterpret_cast<void*>(engine->deleteTask),
        reinterpret_cast<void*>(engine->startTask),     reinterpret_cast<void*>(engine->startAllTasks),
        reinterpret_cast<void*>(engine->stopTask),      reinterpret_cast<void*>(engine->stopAllTasks),
        reinterpret_cast<void*>(engine->queryTask),     reinterpret_cast<void*>(engine->taskCount),
        reinterpret_cast<void*>(engine->setSpeedLimit), reinterpret_cast<void*>(engine->version),
        reinterpret_cast<void*>(engine->setTrustFile),  reinterpret_cast<void*>(engine->taskUrl),
        reinterpret_cast<void*>(engine->taskError),     reinterpret_cast<void*>(engine->setUserAgent),
        reinterpret_cast<void*>(engine->deleteAllTasks), reinterpret_cast<void*>(engine->isInitialized)};
    // Every one of the 18 entries must have been resolved.
    for (const void* entry : entries) EXPECT_NE(nullptr, entry);
    // A window's shut-down call must not leave the application's engine
    // unusable, and shutting down twice is harmless.
    engine->Uninitialize();
    engine->Uninitialize();
    // After both shutdowns the library reports not initialized, yet CreateTask below must still
    // hand out a task.
    EXPECT_EQ(0, engine->isInitialized());
    DownTaskParams params;
    PrepareTaskParams(params);
    TestFolder folder;
    ASSERT_TRUE(SetTaskTexts(params, L"http://127.0.0.1:1/a.bin", L"a.bin", folder.Path()));
    uint32_t task = engine->CreateTask(params);
    EXPECT_NE(0u, task);
    engine->DeleteTask(task);
}

TEST(DownWrapper, TaskRecordsHoldTheFixedValuesAtTheirOffsets) {
    // The record is over 18 KB, so it is made on the heap.
    auto params = std::make_unique<DownTaskParams>();
    PrepareTaskParams(*params);
    const auto* bytes = reinterpret_cast<const uint8_t*>(params.get());
    // Reads a 32-bit word at a byte offset of the record.
    auto word = [bytes](size_t offset) { return *reinterpret_cast<const uint32_t*>(bytes + offset); };
    EXPECT_EQ(0u, word(0));
    EXPECT_EQ(0u, word(18096));
    EXPECT_EQ(0u, word(18356));
    EXPECT_EQ(5u, word(18360));
    EXPECT_EQ(1u, word(18364));  // a failed link's bytes stay for the next attempt
    EXPECT_EQ(1u, word(18368));
    ASSERT_TRUE(SetTaskTexts(*params, L"http://a/b", L"b.iso", L"D:\\img"));
    // 22 bytes are the 10 wide characters and the terminator; 12 bytes for "b.iso" and 14 for the
    // folder are counted the same way.
    EXPECT_EQ(0, memcmp(bytes + 4, L"http://a/b", 22));
    EXPECT_EQ(0, memcmp(bytes + 16532, L"b.iso", 12));
    EXPECT_EQ(0, memcmp(bytes + 17572, L"D:\\img", 14));
    // The url field runs from offset 4 to 16532, which is 16528 bytes or 8264 wide characters, so
    // 8264 characters leave no room for the terminator; the name field from 16532 to 17572 holds
    // 520 in the same way.
    EXPECT_FALSE(SetTaskTexts(*params, std::wstring(8264, L'a'), L"b.iso", L"D:\\img"));
    EXPECT_FALSE(SetTaskTexts(*params, L"http://a/b", std::wstring(520, L'a'), L"D:\\img"));
    EXPECT_FALSE(SetTaskTexts(*params, L"http://a/b", L"b.iso", std::wstring(260, L'a')));
    // The refused calls left the url written earlier unchanged.
    EXPECT_EQ(0, memcmp(bytes + 4, L"http://a/b", 22));

    DownTaskInfo info;
    PrepareTaskInfo(info);
    // PrepareTaskInfo starts a record as stopped with code 0.
    EXPECT_EQ(kDownStopped, info.status);
    EXPECT_EQ(0, info.code);
}

}  // namespace
