// The download runner against the scripted engine: the queue, links, the
// stall count, the 5 MiB floor, pause, resume and cancel. Polls are counted
// through the wait seam, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "online/download_job.h"
#include "online/image_store.h"
#include "online/lazy_download_engine.h"
#include "scripted_engine.h"
#include "md5_text.h"
#include "test_folder.h"

namespace {

using Step = std::pair<int, int>;

// Callbacks arrive on the job's worker thread, so steps are kept under a mutex and handed out as
// copies. On the final step (failed or all done), the sink records whether the job still claimed
// to be busy. The tests expect it not to.
class RecordingSink : public DownloadSink {
public:
    DownloadJob* job = nullptr;
    void OnStep(DownloadStep step, int code) override {
        std::lock_guard<std::mutex> guard(lock_);
        steps_.emplace_back(step, code);
        if (step == kStepFailed || step == kStepAllDone) busyAtEnd_ = job && job->IsBusy();
    }
    void OnProgress(const DownloadProgress&) override { ++progress_; }
    // This tries to pause while the file is being verified and records whether Pause accepted. The
    // verification test expects it to be refused.
    void OnVerifying(int) override {
        if (job) pausedWhileVerifying = job->Pause();
    }
    std::atomic<bool> pausedWhileVerifying{false};
    std::vector<Step> Steps() const {
        std::lock_guard<std::mutex> guard(lock_);
        return steps_;
    }
    bool BusyAtEnd() const { return busyAtEnd_; }
    int ProgressCount() const { return progress_; }

private:
    mutable std::mutex lock_;
    std::vector<Step> steps_;
    std::atomic<bool> busyAtEnd_{false};
    std::atomic<int> progress_{0};
};


class DownloadJobTest : public ::testing::Test {
protected:
    // The image store points at the temporary folder. pollWait replaces real sleeping: each wait
    // records its length, bumps the counter and calls onWait_ with the count, so polls are counted
    // without taking time.
    void SetUp() override {
        ConfigureImageStore(folder_.Path(), L"");
        sink_.job = &job_;
        settings_.folder = folder_.Path();
        // This runs on the worker thread. waits_ is atomic, and waitLengths_ is read only after
        // Join.
        settings_.pollWait = [this](unsigned milliseconds) {
            waitLengths_.push_back(milliseconds);
            ++waits_;
            if (onWait_) onWait_(waits_);
        };
    }
    void TearDown() override {
        // Cancel stops a job a test left running before record file handles are closed and the
        // store is reset.
        job_.Cancel();
        for (COnlinefileinfo& record : records_)
            record.fileHandle.Close();
        ConfigureImageStore(L"", L"");
    }
    // A record saved as NAME, unchecked (verifyMode 0) unless a digest is given.
    DownloadItem Item(const std::wstring& name, std::vector<std::wstring> links, const std::wstring& md5 = L"") {
        // records_ is a deque, so adding a record never moves earlier ones. That keeps valid the
        // record pointers held by earlier items.
        records_.emplace_back();
        COnlinefileinfo& record = records_.back();
        record.sectionName = L"section_" + name;
        record.fileName = name;
        // A digest turns on verifyMode 2; without one the file is not checked by digest.
        record.verifyMode = md5.empty() ? 0 : 2;
        record.expectedHash = md5;
        DownloadItem item;
        item.record = &record;
        item.links = std::move(links);
        return item;
    }
    // Start must accept the queue. Join waits for the worker, after which the job must be idle.
    // The sink is shared across runs in one test, so the steps returned include earlier runs; the
    // tests mostly look at back().
    std::vector<Step> Run(std::vector<DownloadItem> queue, DownloadEngine* engine) {
        EXPECT_TRUE(job_.Start(engine, settings_, std::move(queue)));
        job_.Join();
        EXPECT_FALSE(job_.IsBusy());
        return sink_.Steps();
    }
    std::vector<Step> Run(std::vector<DownloadItem> queue) { return Run(std::move(queue), &engine_); }
    // This returns the position of the first call equal to the text, or the number of calls when
    // it is absent.
    size_t CallIndex(const std::wstring& call) const {
        std::vector<std::wstring> calls = engine_.Calls();
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    }
    // This counts engine calls beginning with the prefix, for example every "create " regardless
    // of URL.
    int Count(const std::wstring& prefix) const {
        std::vector<std::wstring> calls = engine_.Calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::wstring& call) {
            return call.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    TestFolder folder_;
    std::deque<COnlinefileinfo> records_;
    ScriptedEngine engine_;
    RecordingSink sink_;
    DownloadSettings settings_;
    std::atomic<int> waits_{0};
    std::vector<unsigned> waitLengths_;
    std::function<void(int)> onWait_;
    // job_ is declared after sink_, so it is built with a live sink and destroyed before it.
    DownloadJob job_{sink_};
};

TEST_F(DownloadJobTest, FilesAlreadyPresentAndGoodEndTheJobAtOnceWithoutAnEngine) {
    const std::string image(300000, 'i');
    // system.iso matches its digest. pe.wim has no digest and counts as present, because files
    // present before the run skip the 5 MiB floor that finished downloads face.
    TestFolder::Write(folder_ / L"system.iso", image);
    TestFolder::Write(folder_ / L"pe.wim", "any bytes");
    std::vector<DownloadItem> queue{Item(L"system.iso", {L"http://a/system"}, Md5Upper(image)),
                                    Item(L"pe.wim", {L"http://a/pe"})};
    const std::vector<Step> expected{{kStepStarting, 0}, {kStepFileDone, 0}, {kStepStarting, 1},
                                     {kStepFileDone, 1}, {kStepAllDone, 0}};
    // No engine is given, so the test also proves that files already present never need one.
    EXPECT_EQ(expected, Run(std::move(queue), nullptr));
    EXPECT_EQ(kFilePresent, records_[0].state);
    EXPECT_TRUE(FileExists(folder_ / L"system.iso"));

    // An empty queue is over at once too.
    DownloadJob empty(sink_);
    ASSERT_TRUE(empty.Start(nullptr, settings_, {}));
    empty.Join();
    EXPECT_EQ((Step{kStepAllDone, 0}), sink_.Steps().back());
}

TEST_F(DownloadJobTest, FinishedFilesUnderFiveMebibytesWithoutADigestAreRefusedAndDeleted) {
    struct Case {
        uint64_t bytes;
        bool digestGiven;  // a file with its digest is judged by it alone
        Step end;
    };
    // 5242879 is one byte under 5 MiB (5 × 1048576 = 5242880) and is refused without a digest.
    // Exactly 5 MiB passes. 1000 bytes pass with a digest, which is judged alone.
    for (const Case& c : {Case{5242879, false, {kStepFailed, kFailBadFile}}, Case{5242880, false, {kStepAllDone, 0}},
                          Case{1000, true, {kStepAllDone, 0}}}) {
        SCOPED_TRACE(c.bytes);
        const std::wstring name = L"f" + std::to_wstring(c.bytes) + L".iso";
        const std::wstring url = L"http://a/" + name;
        engine_.scripts[url].fileBytes = c.bytes;
        // The scripted engine fills the file with 'x' unless fill says otherwise, so the digest is
        // computed over that content.
        const std::wstring digest = c.digestGiven ? Md5Upper(std::string(c.bytes, 'x')) : L"";
        DownloadJob job(sink_);
        ASSERT_TRUE(job.Start(&engine_, settings_, {Item(name, {url}, digest)}));
        job.Join();
        EXPECT_EQ(c.end, sink_.Steps().back());
        // A refused file is deleted; an accepted one stays.
        EXPECT_EQ(c.end.first == kStepAllDone, FileExists(folder_ / name));
    }
}

TEST_F(DownloadJobTest, NoProgressForTheLimitOfPollsFailsWithCode64) {
    struct Case {
        const char* what;
        ScriptedPoll poll;
    };
    const Case cases[] = {{"speed stays 0", {kDownRunning, 0, 0}},
                          {"waiting to start", {kDownWaiting, 0, 0}},
                          {"the engine does not answer", {kDownRunning, 0, 0, false}}};
    // With a limit of 7, the run makes 1 first query plus 7 polls without progress, which is 8
    // queries and 7 waits.
    settings_.maxPollFailures = 7;
    int queriesBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own URL so its script does not mix with the others. Queries() grows
        // across cases, hence queriesBefore.
        const std::wstring url = L"http://a/" + std::wstring(c.what, c.what + strlen(c.what));
        engine_.scripts[url].polls = {c.poll};
        waits_ = 0;
        const std::vector<Step> steps = Run({Item(L"stall.iso", {url})});
        EXPECT_EQ((Step{kStepFailed, kFailStalled}), steps.back());
        // The first poll plus one for each round without progress.
        EXPECT_EQ(8, engine_.Queries() - queriesBefore);
        EXPECT_EQ(7, waits_);
        // The stalled task is deleted from the engine.
        EXPECT_EQ(0u, engine_.LiveTasks());
        // What arrived so far stays for the next attempt to continue.
        EXPECT_TRUE(FileExists(folder_ / L"stall.iso.vdpart"));
        queriesBefore = engine_.Queries();
    }
}

TEST_F(DownloadJobTest, AFailedLinkGivesWayToTheNextAfterItsTaskIsDeleted) {
    engine_.scripts[L"http://a/missing"].polls = {{kDownRunning}, {kDownFailed, 404}};
    engine_.scripts[L"http://b/good"];
    const std::vector<Step> steps = Run({Item(L"os.iso", {L"http://a/missing", L"http://b/good"})});
    EXPECT_EQ((Step{kStepAllDone, 0}), steps.back());
    // The failed task 1 is deleted before a task for the next link is created.
    EXPECT_LT(CallIndex(L"delete 1"), CallIndex(L"create http://b/good"));
    EXPECT_EQ(0u, engine_.LiveTasks());
    EXPECT_TRUE(FileExists(folder_ / L"os.iso"));
    EXPECT_GT(sink_.ProgressCount(), 0);
}

TEST_F(DownloadJobTest, WhenNoLinkIsLeftTheJobEndsWithTheLastCodeAndIsIdle) {
    engine_.scripts[L"http://a/missing"].polls = {{kDownFailed, 404}};
    // kFailLocalFile means the local file cannot be written, so another link would fail the same
    // way.
    engine_.scripts[L"http://a/readonly"].polls = {{kDownFailed, kFailLocalFile}};
    engine_.scripts[L"http://b/good"];
    struct Case {
        const char* what;
        std::vector<std::wstring> links;
        int code;
        int creates;
    };
    const Case cases[] = {
        {"single link 404", {L"http://a/missing"}, 404, 1},
        {"the folder cannot be written: no other link helps", {L"http://a/readonly", L"http://b/good"}, 1, 1},
        {"no usable link", {L"", L""}, kFailNoLink, 0},
        {"the engine refuses the task", {L"http://unknown/"}, kFailNoLink, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int createsBefore = Count(L"create ");
        const std::vector<Step> steps = Run({Item(L"os.iso", c.links), Item(L"pe.wim", {L"http://b/good"})});
        EXPECT_EQ((Step{kStepFailed, c.code}), steps.back());
        EXPECT_EQ(c.creates, Count(L"create ") - createsBefore);
        EXPECT_FALSE(sink_.BusyAtEnd());
        EXPECT_EQ(0, job_.CurrentIndex());
        // Each pass adds two records. The failed first item is second from last, and the job never
        // moves on to pe.wim.
        EXPECT_EQ(&records_[records_.size() - 2], job_.RecordAt(job_.CurrentIndex()));
    }
}

TEST_F(DownloadJobTest, AnOptionalItemThatFailsIsSkippedAndTheNextFollows) {
    engine_.scripts[L"http://a/missing"].polls = {{kDownFailed, 404}};
    engine_.scripts[L"http://b/good"];
    DownloadItem optional = Item(L"extra.iso", {L"http://a/missing"});
    // A non-required item that fails is reported as skipped at its index and does not end the job.
    optional.required = false;
    const std::vector<Step> expected{{kStepStarting, 0}, {kStepSkipped, 0}, {kStepStarting, 1},
                                     {kStepFileDone, 1}, {kStepAllDone, 0}};
    EXPECT_EQ(expected, Run({optional, Item(L"pe.wim", {L"http://b/good"})}));
}

TEST_F(DownloadJobTest, NoEngineEndsTheJobWhenSomethingMustBeDownloaded) {
    // Without an engine, a file that must be downloaded ends the job as kFailEngineMissing.
    EXPECT_EQ((Step{kStepFailed, kFailEngineMissing}), Run({Item(L"os.iso", {L"http://b/good"})}, nullptr).back());
}

TEST_F(DownloadJobTest, PauseAndResumeWithinOnePollContinueTheSameTaskAndSkipNothing) {
    // The answer of the poll that the pause and resume overlap says
    // "stopped": it belongs to the paused task and must be dropped.
    engine_.scripts[L"http://a/os"].polls = {{kDownRunning}, {kDownStopped}, {kDownRunning}, {kDownFinished}};
    engine_.scripts[L"http://a/pe"].polls = {{kDownRunning}, {kDownFinished}};
    // During the second query, pause and resume happen back to back. That query's "stopped" answer
    // must be ignored.
    engine_.duringQuery = [this](int query) {
        if (query != 2) return;
        EXPECT_TRUE(job_.Pause());
        EXPECT_TRUE(job_.Resume());
    };
    const std::vector<Step> expected{{kStepStarting, 0}, {kStepFileDone, 0}, {kStepStarting, 1},
                                     {kStepFileDone, 1}, {kStepAllDone, 0}};
    EXPECT_EQ(expected, Run({Item(L"os.iso", {L"http://a/os"}), Item(L"pe.wim", {L"http://a/pe"})}));
    // There is one create per file. "start 1" appears twice: the first start and the restart on
    // resume.
    EXPECT_EQ(2, Count(L"create "));
    EXPECT_EQ(2, Count(L"start 1"));
    EXPECT_LT(CallIndex(L"stop 1"), CallIndex(L"create http://a/pe"));
    EXPECT_TRUE(FileExists(folder_ / L"os.iso"));
    EXPECT_TRUE(FileExists(folder_ / L"pe.wim"));
}

TEST_F(DownloadJobTest, CancelWhilePausedDeletesTheTaskAndItsPartialFileAndReportsNothing) {
    engine_.scripts[L"http://a/os"].polls = {{kDownRunning}};
    // A manual-reset event stays set, so the test's wait cannot miss it.
    HANDLE paused = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The pause is made from inside the second wait, on the worker, while the partial .vdpart file
    // exists.
    onWait_ = [&](int wait) {
        if (wait == 2 && job_.Pause()) SetEvent(paused);
    };
    ASSERT_TRUE(job_.Start(&engine_, settings_, {Item(L"os.iso", {L"http://a/os"})}));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(paused, 10000));
    EXPECT_TRUE(FileExists(folder_ / L"os.iso.vdpart"));
    EXPECT_EQ(DownloadState::kPaused, job_.State());
    job_.Cancel();
    CloseHandle(paused);
    EXPECT_EQ(DownloadState::kIdle, job_.State());
    EXPECT_EQ(0u, engine_.LiveTasks());
    // Cancel stops task 1 before deleting it, then removes the partial file. No end step follows
    // the starting step.
    EXPECT_LT(CallIndex(L"stop 1"), CallIndex(L"delete 1"));
    EXPECT_FALSE(FileExists(folder_ / L"os.iso.vdpart"));
    const std::vector<Step> expected{{kStepStarting, 0}};
    EXPECT_EQ(expected, sink_.Steps());
    // After a cancel there is nothing left to resume.
    EXPECT_FALSE(job_.Resume());
}

TEST_F(DownloadJobTest, AVerifiedDownloadIsRegisteredAndABadOneDeleted) {
    engine_.scripts[L"http://a/good"].fill = 'g';
    engine_.scripts[L"http://a/bad"].fill = 'b';
    // The expected digest is over 6 MiB of 'g', so the good script must deliver that content. The
    // bad script fills 'b' and fails the same digest.
    const std::wstring goodDigest = Md5Upper(std::string(6u << 20, 'g'));
    const std::vector<Step> good = Run({Item(L"good.iso", {L"http://a/good"}, goodDigest)});
    EXPECT_EQ((Step{kStepAllDone, 0}), good.back());
    EXPECT_EQ(kFileDownloaded, records_.back().state);
    // Verification runs after the task has finished, so Pause is refused there.
    EXPECT_FALSE(sink_.pausedWhileVerifying) << "a finished task has nothing left to pause";
    const std::vector<Step> bad = Run({Item(L"bad.iso", {L"http://a/bad"}, goodDigest)});
    EXPECT_EQ((Step{kStepFailed, kFailBadFile}), bad.back());
    EXPECT_FALSE(FileExists(folder_ / L"bad.iso"));
}

TEST_F(DownloadJobTest, TheFileMovesToTheRecordsOwnFolder) {
    engine_.scripts[L"http://a/ud"];
    DownloadItem item = Item(L"ud.iso", {L"http://a/ud"});
    CreateFolderTree(folder_ / L"tools");
    // When altFolder is set, the finished file is moved there and does not remain in the image
    // folder.
    item.record->altFolder = folder_ / L"tools";
    EXPECT_EQ((Step{kStepAllDone, 0}), Run({item}).back());
    EXPECT_TRUE(FileExists(folder_ / L"tools\\ud.iso"));
    EXPECT_FALSE(FileExists(folder_ / L"ud.iso"));
}

TEST_F(DownloadJobTest, ATransferAboutToEndIsPolledAgainSoonerButAStallKeepsFullRounds) {
    // Half of 6 MiB left at 10 MiB/s: 300 ms to go.
    engine_.scripts[L"http://a/os"].polls = {{kDownRunning, 0, 10u << 20}, {kDownRunning, 0, 0}, {kDownFinished}};
    EXPECT_EQ((Step{kStepAllDone, 0}), Run({Item(L"os.iso", {L"http://a/os"})}).back());
    // The first wait is 320 ms, 20 ms over the 300 ms estimate. The second poll reports speed 0,
    // so the next wait is the full 1000 ms round. The third poll says finished and needs no wait.
    EXPECT_EQ((std::vector<unsigned>{320, 1000}), waitLengths_);
}

}  // namespace

// An engine made on first need is made by the job's worker, never by the
// thread that starts the job; one that cannot be made ends the job as a
// missing engine, and a cancel during the wait ends it without a report.
TEST_F(DownloadJobTest, AnEngineMadeOnFirstNeedIsMadeOnTheWorker) {
    // Lends the fixture's scripted engine to the wrapper.
    struct Lent : DownloadEngine {
        // This forwards every engine call to the fixture's scripted engine, so call counts and
        // scripts stay shared.
        explicit Lent(DownloadEngine& to) : to(to) {}
        uint32_t CreateTask(const DownTaskParams& params) override { return to.CreateTask(params); }
        bool StartTask(uint32_t task) override { return to.StartTask(task); }
        void StopTask(uint32_t task) override { to.StopTask(task); }
        void DeleteTask(uint32_t task) override { to.DeleteTask(task); }
        bool QueryTask(uint32_t task, DownTaskInfo& info) override { return to.QueryTask(task, info); }
        DownloadEngine& to;
    };
    engine_.scripts[L"http://b/good"];
    std::atomic<DWORD> loadedOn{0};
    // The factory records the thread it runs on, which must differ from the test thread that calls
    // Start.
    LazyDownloadEngine lazy([&](HANDLE) {
        loadedOn = GetCurrentThreadId();
        return std::make_unique<Lent>(engine_);
    });
    EXPECT_EQ(kStepAllDone, Run({Item(L"os.iso", {L"http://b/good"})}, &lazy).back().first);
    EXPECT_NE(0u, loadedOn.load());
    EXPECT_NE(GetCurrentThreadId(), loadedOn.load());

    // A factory that makes no engine ends the job as kFailEngineMissing.
    LazyDownloadEngine none([](HANDLE) { return std::unique_ptr<DownloadEngine>(); });
    EXPECT_EQ((Step{kStepFailed, kFailEngineMissing}), Run({Item(L"pe.wim", {L"http://b/good"})}, &none).back());

    // A load that waits (the library not yet unpacked) gives way to a cancel.
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The factory blocks on the stop handle for up to 60 seconds. Cancel has to set that handle,
    // or it would sit in the wait.
    LazyDownloadEngine waiting([entered](HANDLE stop) {
        SetEvent(entered);
        WaitForSingleObject(stop, 60000);
        return std::unique_ptr<DownloadEngine>();
    });
    const size_t stepsBefore = sink_.Steps().size();
    ASSERT_TRUE(job_.Start(&waiting, settings_, {Item(L"ud.wim", {L"http://b/good"})}));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(entered, 10000));
    const ULONGLONG before = GetTickCount64();
    job_.Cancel();
    EXPECT_LT(GetTickCount64() - before, 30000u) << "the cancel waited for the load";
    EXPECT_FALSE(job_.IsBusy());
    std::vector<Step> steps = sink_.Steps();
    // Only the starting step is added, because a cancelled job reports no end.
    ASSERT_EQ(stepsBefore + 1, steps.size());
    EXPECT_EQ(kStepStarting, steps.back().first) << "a cancelled job reports no end";
    CloseHandle(entered);
}
