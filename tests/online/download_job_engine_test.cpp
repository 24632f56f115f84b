// The download runner over the real engine and the local test server.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "online/down_wrapper.h"
#include "online/download_engine.h"
#include "online/download_job.h"
#include "online/image_store.h"
#include "base/file_utils.h"
#include "test_folder.h"
#include "test_servers.h"

namespace {

// Collects the job's callbacks for the test thread. Steps are kept as (step, code) pairs under a
// mutex because the job reports them from its own thread while the test reads Steps() from
// another. Progress is reduced to one signal that fires once any bytes have arrived.
class EventSink : public DownloadSink {
public:
    // The event is manual-reset and starts unsignalled, so once the first bytes set it, it stays
    // set and later WaitForBytes calls return at once.
    EventSink() : progressed_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~EventSink() override { CloseHandle(progressed_); }
    void OnStep(DownloadStep step, int code) override {
        std::lock_guard<std::mutex> guard(lock_);
        steps_.emplace_back(step, code);
    }
    void OnProgress(const DownloadProgress& progress) override {
        if (progress.doneBytes > 0) SetEvent(progressed_);
    }
    // Returns a copy taken under the lock, so the test compares a stable snapshot while the job
    // may still append.
    std::vector<std::pair<int, int>> Steps() {
        std::lock_guard<std::mutex> guard(lock_);
        return steps_;
    }
    // Gives up after 20 seconds and returns false on that timeout or on a failed wait.
    bool WaitForBytes() { return WaitForSingleObject(progressed_, 20000) == WAIT_OBJECT_0; }

private:
    std::mutex lock_;
    std::vector<std::pair<int, int>> steps_;
    HANDLE progressed_;
};

class DownloadJobEngineTest : public ::testing::Test {
protected:
    // The order matters here: the engine wraps the wrapper that EnsureDownloadEngine loads from
    // the program folder, and the image store must point at the test folder before any job writes
    // there.
    void SetUp() override {
        ASSERT_TRUE(TestServers::Get().Ready()) << "local test servers are not running";
        ASSERT_TRUE(EnsureDownloadEngine(wrapper_, ProgramFolder()));
        engine_ = std::make_unique<WrapperDownloadEngine>(*wrapper_);
        ConfigureImageStore(folder_.Path(), L"");
        settings_.folder = folder_.Path();
        settings_.pollMilliseconds = 100;
        record_.sectionName = L"runner_test";
    }
    void TearDown() override {
        // Cancelling first stops any job still running before the record's file handle is closed
        // under it.
        job_.Cancel();
        record_.fileHandle.Close();
        ConfigureImageStore(L"", L"");
    }
    // The item points at the fixture's record, so the job writes the outcome, such as
    // record_.state, back where the test can read it.
    DownloadItem Item(std::vector<std::wstring> links) {
        DownloadItem item;
        item.record = &record_;
        item.links = std::move(links);
        return item;
    }

    TestFolder folder_;
    std::unique_ptr<DownWrapper> wrapper_;
    std::unique_ptr<WrapperDownloadEngine> engine_;
    COnlinefileinfo record_;
    EventSink sink_;
    DownloadSettings settings_;
    // This member must stay declared after sink_ so that the sink exists when the job is built
    // with it.
    DownloadJob job_{sink_};
};

TEST_F(DownloadJobEngineTest, DownloadsFromTheSecondLinkWhenTheFirstIsMissingAndVerifies) {
    const std::string md5 = TestServers::Get().MakeFile(L"runner.iso", (6u << 20) + 4321, 7);
    record_.fileName = L"runner.iso";
    record_.verifyMode = 2;
    record_.expectedHash = std::wstring(md5.begin(), md5.end());
    const TestServers& servers = TestServers::Get();
    ASSERT_TRUE(job_.Start(engine_.get(), settings_,
                           {Item({servers.Http(L"/status/404"), servers.Http(L"/runner.iso")})}));
    job_.Join();
    // The 404 on the first link adds no failure step: only starting, one file done and all done
    // appear, each with code 0.
    const std::vector<std::pair<int, int>> expected{{kStepStarting, 0}, {kStepFileDone, 0}, {kStepAllDone, 0}};
    EXPECT_EQ(expected, sink_.Steps());
    EXPECT_EQ(kFileDownloaded, record_.state);
    EXPECT_EQ(record_.expectedHash, FileMd5Hex(folder_ / L"runner.iso"));
    const std::string log = servers.Log();
    ASSERT_NE(std::string::npos, log.find("\"/status/404\""));
    EXPECT_LT(log.find("\"/status/404\""), log.find("\"/runner.iso\"")) << "the first link was tried first";
}

TEST_F(DownloadJobEngineTest, CancelWhilePausedRemovesThePartialFile) {
    TestServers::Get().MakeFile(L"slow.iso", 6u << 20, 8);
    record_.fileName = L"slow.iso";
    record_.verifyMode = 0;
    // The throttled link keeps the 6 MiB file arriving slowly enough that the pause lands in the
    // middle of the transfer.
    const std::wstring slow = TestServers::Get().Http(L"/throttle/slow.iso?rate=262144");
    ASSERT_TRUE(job_.Start(engine_.get(), settings_, {Item({slow})}));
    // The test waits for real bytes so that the pause hits a running transfer, not one that is
    // still connecting.
    ASSERT_TRUE(sink_.WaitForBytes());
    ASSERT_TRUE(job_.Pause());
    // A paused job still counts as busy until it is cancelled.
    EXPECT_TRUE(job_.IsBusy());
    job_.Cancel();
    EXPECT_FALSE(job_.IsBusy());
    std::vector<FilePathInfo> left;
    CollectFiles(folder_.Path(), left);
    EXPECT_TRUE(left.empty()) << "the partial file stays";
    // Only the starting step is reported, so cancelling sends no further step to the sink.
    EXPECT_EQ(1u, sink_.Steps().size());
}

}  // namespace
