// The USB maker's work without its page: the component fetch on the shared
// runner against the scripted engine, handing its steps back on the test's
// thread as the page does on its own, and the make job with recorded
// procedures and a folder standing in for the stick.
#include "usb/stick_work.h"

#include "base/file_utils.h"
#include "base/text_store.h"
#include "online/download_texts.h"
#include "online/image_store.h"
#include "scripted_engine.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

using Procedure = StickMode;

// Steps queue up and the test's thread hands them back, as the page's
// thread does with its posted messages.
class QueueSink : public StickWorkSink {
public:
    // Stores each status as "line:text" so that one string comparison checks both parts. The lock
    // is there because the work may call in from a thread other than the test's.
    void OnStatus(int line, const std::wstring& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        statuses.push_back(std::to_wstring(line) + L":" + text);
    }
    // Steps are only queued here, never handled. OnFetchStep therefore runs on the test's thread
    // inside Drain, and the event wakes the serving loop early.
    void OnStep(DownloadStep step, int code) override {
        std::lock_guard<std::mutex> guard(lock_);
        steps_.push_back({step, code});
        SetEvent(wake_);
    }
    // Every end is kept, not just the last, so that ServeUntilEnded can tell one end from a
    // duplicate.
    void OnEnded(const StickWorkEnd& end) override {
        std::lock_guard<std::mutex> guard(lock_);
        ends.push_back(end);
        SetEvent(wake_);
    }
    // Serves the steps until the work has ended; false after a minute or
    // when it ended more than once.
    bool ServeUntilEnded(StickWork& work) {
        // 600 rounds of waits of up to 100 ms give the one-minute limit. The loop stops once an
        // end has arrived and every queued step has been handed back.
        for (int round = 0; round < 600 && !Ended(); ++round) {
            Drain(work);
            WaitForSingleObject(wake_, 100);
        }
        // Reached after a timeout as well, so the work is released on every path out of this
        // method.
        work.Release();
        // Steps the runner posted before it ended reach the work as late
        // messages reach a page.
        Drain(work);
        // Exactly one end counts as success. None means the minute ran out, and two means the work
        // ended twice.
        std::lock_guard<std::mutex> guard(lock_);
        return ends.size() == 1;
    }
    StickWorkEnd Last() {
        std::lock_guard<std::mutex> guard(lock_);
        // Gives an empty end when none arrived, so callers can read its fields without a check.
        return ends.empty() ? StickWorkEnd{} : ends.back();
    }
    // Used between runs within one test. Queued steps are not touched.
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        ends.clear();
        statuses.clear();
    }
    // Tests read these directly once serving has finished.
    std::vector<std::wstring> statuses;
    std::vector<StickWorkEnd> ends;

private:
    bool Ended() {
        std::lock_guard<std::mutex> guard(lock_);
        // True only when an end is recorded and no step is still waiting to be handed back.
        return !ends.empty() && steps_.empty();
    }
    // Takes one step at a time under the lock and calls the work outside it. Without that,
    // OnFetchStep posting a new step through OnStep would try to take lock_ a second time.
    void Drain(StickWork& work) {
        for (;;) {
            std::pair<DownloadStep, int> step;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (steps_.empty()) return;
                step = steps_.front();
                steps_.pop_front();
            }
            work.OnFetchStep(step.first, step.second);
        }
    }

    std::mutex lock_;
    // Steps posted by the runner, handed back first in, first out.
    std::deque<std::pair<DownloadStep, int>> steps_;
    // An auto-reset event, so each SetEvent wakes one wait in ServeUntilEnded, which then drains
    // everything queued.
    HANDLE wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

// Connects a StickWork to the queue sink, a ScriptedEngine for downloads, a recorder for procedure
// calls, and a temporary folder that holds the image store, the download folder and the stick.
class StickWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the image store at the temporary folder. TearDown clears the setting again so
        // that later tests do not see it.
        ConfigureImageStore(images.Path(), L"");
        CreateFolderTree(folder);
        CreateFolderTree(stick);
        // The link list is used by index: 0 and 1 are the two component mirrors, 2 the system
        // image and 3 the extra disc. Tests may append more entries, such as index 4.
        links = {{0, L"http://127.0.0.1/a/0.wim"}, {0, L"http://127.0.0.1/b/0.wim"}, {0, L"http://127.0.0.1/os.gho"},
                 {0, L"http://127.0.0.1/extra.iso"}};
        // The catalogue's five components; C is the pre-boot image.
        for (int i = 0; i < 5; ++i) {
            // The components are files 0.wim to 4.wim. Each has mirrors 0 and 1, so a missing
            // component is tried from links[0] first, then from links[1].
            StickRecord component;
            component.record.displayName = L"U盘组件 " + std::to_wstring(i);
            component.record.fileName = std::to_wstring(i) + L".wim";
            component.record.verifyMode = 0;  // any file of the right size is accepted
            component.mirrors = {0, 1};
            settings.components.push_back(component);
        }
        // componentC is an index into components, so 4 names 4.wim, which the boot-entry test
        // expects to find.
        settings.componentC = 4;
        system.displayName = L"Windows 10 专业版";
        system.fileName = L"os.gho";
        system.verifyMode = 0;
        // linkIndex 2 with linkCount 1 points the system image at links[2] alone.
        system.linkIndex = 2;
        system.linkCount = 1;
    }
    void TearDown() override {
        work.Cancel();
        ConfigureImageStore(L"", L"");
    }
    // Writes every component into the download folder, so a job starts without creating any
    // download.
    void PutComponents() {
        for (const StickRecord& component : settings.components)
            TestFolder::Write(folder + L"\\" + component.record.fileName, "component");
    }
    // Builds a make order in the given mode. Each procedure call is recorded and answers with its
    // scripted outcome, or with a default StickResult when none is set, which these tests expect
    // to count as success.
    StickWorkOrder Order(StickMode mode = StickMode::kTwoPartition) {
        StickWorkOrder order;
        order.kind = StickJobKind::kMake;
        order.mode = mode;
        order.stickFolderName = L"系统镜像";
        order.fetch.settings = &settings;
        order.fetch.links = &links;
        order.fetch.downloadFolder = folder;
        order.fetch.engine = &engine;
        // A 5 ms poll keeps the scripted downloads short.
        order.fetch.download.pollMilliseconds = 5;
        order.fetch.download.maxPollFailures = 3;
        // These lambdas capture this, so a test can still steer stick presence and the stick
        // folder through fixture members after the order is built.
        order.checkStick = [this] { return stickPresent; };
        order.stickLetter = [this] { return stick; };
        // Takes the same lock as Called(), which reads the list on the test's thread.
        order.calls.make = [this](Procedure procedure) {
            std::lock_guard<std::mutex> guard(lock);
            called.push_back(procedure);
            auto scripted = outcomes.find(procedure);
            return scripted == outcomes.end() ? StickResult{} : scripted->second;
        };
        return order;
    }
    // The make job with the system image copied onto the stick.
    StickWorkOrder OrderWithSystem() {
        StickWorkOrder order = Order();
        order.fetch.withSystemImage = true;
        order.fetch.systemImage = &system;
        return order;
    }
    // Returns a copy taken under the lock, so the test compares a list that cannot change
    // underneath it.
    std::vector<Procedure> Called() {
        std::lock_guard<std::mutex> guard(lock);
        return called;
    }
    int Creates() const {
        const std::vector<std::wstring> calls = engine.Calls();
        // Counts engine calls whose text starts with create, one for each download task opened.
        // rfind(prefix, 0) == 0 is a starts-with test.
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [](const std::wstring& c) { return c.rfind(L"create", 0) == 0; }));
    }

    // Members are initialised in declaration order: folder and stick are built from images, and
    // work from sink, so each of these must come first.
    TestFolder images;
    std::wstring folder = images / L"VevoreUsb";
    std::wstring stick = images / L"stick";
    StickSettings settings;
    std::vector<CFileLinkInfo> links;
    COnlinefileinfo system;
    ScriptedEngine engine;
    bool stickPresent = true;
    std::mutex lock;
    std::vector<Procedure> called;
    // A procedure absent from this map succeeds.
    std::map<Procedure, StickResult> outcomes;
    QueueSink sink;
    StickWork work{sink};
};

TEST_F(StickWorkTest, EverythingPresentStartsTheJobAtOnce) {
    // With every component on disk, no download is created and the two-partition mode runs its
    // single procedure.
    PutComponents();
    ASSERT_TRUE(work.Start(Order()));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(0, Creates());
    EXPECT_EQ(std::vector<Procedure>{StickMode::kTwoPartition}, Called());
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind);
    EXPECT_EQ(GetText(lit::kUsbMakeDone), sink.Last().text);
    EXPECT_FALSE(sink.Last().selfClosing);
    // Busy is false once the end has been served.
    EXPECT_FALSE(work.Busy());
}

TEST_F(StickWorkTest, RequiredComponentFailingOnEveryMirrorRunsNothing) {
    PutComponents();
    DeleteFileW((folder + L"\\" + settings.components[0].record.fileName).c_str());
    settings.components[0].record.displayName = L"启动组件";
    // Component 0 is removed so that it must be fetched, and both of its mirrors are scripted to
    // fail, with 404 and then 503.
    engine.scripts[links[0].url].polls = {{kDownFailed, 404}};
    engine.scripts[links[1].url].polls = {{kDownFailed, 503}};
    ASSERT_TRUE(work.Start(Order()));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(2, Creates());  // both mirrors were tried
    // No procedure runs when a required component cannot be had. The end names the component by
    // its display name.
    EXPECT_TRUE(Called().empty());
    const StickWorkEnd end = sink.Last();
    EXPECT_EQ(StickWorkEnd::kFailed, end.kind);
    EXPECT_NE(std::wstring::npos, end.text.find(L"启动组件"));
    EXPECT_FALSE(end.refresh);
    // No download task is left alive after the failure.
    EXPECT_EQ(0u, engine.LiveTasks());
}

TEST_F(StickWorkTest, MirrorOutsideTheLinkListIsSkipped) {
    PutComponents();
    DeleteFileW((folder + L"\\" + settings.components[0].record.fileName).c_str());
    // Mirrors 99 and -1 lie outside the four links and are passed over without a create, so only
    // links[1] is tried. With a default script it succeeds.
    settings.components[0].mirrors = {99, -1, 1};
    engine.scripts[links[1].url] = LinkScript{};
    ASSERT_TRUE(work.Start(Order()));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(1, Creates());
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind);
    EXPECT_TRUE(FileExists(folder + L"\\" + settings.components[0].record.fileName));
}

// The stick is made while the image downloads; when the download fails the
// waiting job ends with a message, and the next job works.
TEST_F(StickWorkTest, SystemImageFailingWhileTheJobWaits) {
    PutComponents();
    // Every component is present, so the procedure runs while the image download runs once and
    // then fails with 404.
    engine.scripts[links[2].url].polls = {{kDownRunning, 0, 1000}, {kDownFailed, 404}};
    StickWorkOrder order = OrderWithSystem();
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(std::vector<Procedure>{StickMode::kTwoPartition}, Called());
    EXPECT_EQ(StickWorkEnd::kFailed, sink.Last().kind);
    EXPECT_EQ(GetText(lit::kUsbImageMissing), sink.Last().text);
    EXPECT_FALSE(work.Busy());

    // Clears ends and statuses, then starts the same order again with the image link scripted to
    // succeed.
    sink.Clear();
    engine.scripts[links[2].url] = LinkScript{};
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind) << sink.Last().text;
    // 6u << 20 is 6 × 1048576 = 6291456 bytes, the size expected of the image once it is copied
    // into the stick's named folder.
    EXPECT_EQ(6u << 20, GetFileSize64(stick + L"\\系统镜像\\os.gho"));
}

// A split system image: both parts are waited for before anything is
// copied, so a part 2 that cannot be fetched leaves no useless part 1 on
// the stick, and the end says which part is missing. With both parts there
// both are copied.
TEST_F(StickWorkTest, SplitImageIsCopiedOnlyWithBothParts) {
    PutComponents();
    // The second part gets link index 4, after the four fixture links, and is marked as required.
    links.push_back({0, L"http://127.0.0.1/os.part2"});
    settings.secondPart.record.displayName = L"系统镜像第二部分";
    settings.secondPart.record.fileName = L"os.part2";
    settings.secondPart.record.verifyMode = 0;
    settings.secondPart.mirrors = {4};
    settings.secondPart.required = true;
    engine.scripts[links[2].url] = LinkScript{};
    // Part 1 downloads normally, while part 2 runs once and then fails.
    engine.scripts[links[4].url].polls = {{kDownRunning, 0, 1000}, {kDownFailed, 404}};
    StickWorkOrder order = OrderWithSystem();
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(std::vector<Procedure>{StickMode::kTwoPartition}, Called());
    EXPECT_EQ(StickWorkEnd::kFailed, sink.Last().kind);
    EXPECT_EQ(GetText(lit::kUsbImagePart2Missing), sink.Last().text);
    EXPECT_FALSE(FileExists(stick + L"\\系统镜像\\os.gho")) << "part 1 alone was copied";

    sink.Clear();
    engine.scripts[links[4].url] = LinkScript{};
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind) << sink.Last().text;
    // With both parts fetched, both reach the stick at full size.
    EXPECT_EQ(6u << 20, GetFileSize64(stick + L"\\系统镜像\\os.gho"));
    EXPECT_EQ(6u << 20, GetFileSize64(stick + L"\\系统镜像\\os.part2"));
}

TEST_F(StickWorkTest, OptionalExtraThatFailedIsNamedInTheEnd) {
    PutComponents();
    settings.extra.record.displayName = L"工具光盘";
    settings.extra.record.fileName = L"extra.iso";
    settings.extra.record.verifyMode = 0;
    settings.extra.required = false;
    settings.extra.mirrors = {3};
    // The extra is optional, so its failed download still lets the job end as done. Its name then
    // appears in the notes of the end text.
    engine.scripts[links[3].url].polls = {{kDownFailed, 404}};
    ASSERT_TRUE(work.Start(Order()));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    const StickWorkEnd end = sink.Last();
    EXPECT_EQ(StickWorkEnd::kDone, end.kind);
    EXPECT_NE(std::wstring::npos, end.text.find(GetText(lit::kUsbDoneWithNotes)));
    EXPECT_NE(std::wstring::npos, end.text.find(L"工具光盘"));
}

// Building the image needs the components a stick needs: a machine that
// never made a stick fetches them first (never the system image), and the
// build starts once they are there.
TEST_F(StickWorkTest, BuildingTheImageFetchesTheComponentsFirst) {
    // No components are on disk and links[0] is scripted to succeed. Each of the five is fetched
    // from its first mirror, giving five creates.
    engine.scripts[links[0].url] = LinkScript{};
    StickWorkOrder order = OrderWithSystem();
    order.kind = StickJobKind::kBuildImage;
    order.imagePath = images / L"Vevore.img";
    std::vector<bool> presentAtBuild;
    // Records, per component, whether its file already exists when the build starts. This shows
    // that every fetch finished first.
    order.calls.buildImage = [&](const std::wstring&) {
        for (const StickRecord& component : settings.components)
            presentAtBuild.push_back(FileExists(folder + L"\\" + component.record.fileName));
        return StickResult{};
    };
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind) << sink.Last().text;
    EXPECT_EQ(5, Creates());
    EXPECT_EQ(std::vector<bool>(5, true), presentAtBuild);
    EXPECT_FALSE(FileExists(folder + L"\\os.gho")) << "the system image was fetched for an image";
}

// The local boot entry starts component C: the toggle fetches it with B.
TEST_F(StickWorkTest, TheBootEntryFetchesTheComponentItInstalls) {
    engine.scripts[links[0].url] = LinkScript{};
    // With componentB at index 1, the boot entry needs 1.wim and 4.wim. Neither is on disk, so
    // both are fetched from links[0], giving two creates.
    settings.componentB = 1;
    StickWorkOrder order = Order();
    order.kind = StickJobKind::kBootEntry;
    bool presentAtInstall = false;
    order.calls.bootEntry = [&](bool install) {
        // True only when the callback is asked to install and both files are already there.
        presentAtInstall = install && FileExists(folder + L"\\4.wim") && FileExists(folder + L"\\1.wim");
        return true;
    };
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(StickWorkEnd::kDone, sink.Last().kind) << sink.Last().text;
    EXPECT_EQ(2, Creates());
    EXPECT_TRUE(presentAtInstall);
}

TEST_F(StickWorkTest, BootModesAndTheirFallThrough) {
    PutComponents();
    // Each case gives the mode, which procedures fail, the procedures expected to run in order,
    // and the end kind. Auto tries two-partition, then one-partition, then the image writer, and
    // stops at the first success. An explicit mode runs only its own procedure.
    const Procedure two = StickMode::kTwoPartition, one = StickMode::kOnePartition, writer = StickMode::kImageWriter;
    struct Case {
        StickMode mode;
        bool twoFails, oneFails, writerFails;
        std::vector<Procedure> called;
        StickWorkEnd::Kind kind;
    } cases[] = {
        {StickMode::kAuto, false, false, false, {two}, StickWorkEnd::kDone},
        {StickMode::kAuto, true, false, false, {two, one}, StickWorkEnd::kDone},
        {StickMode::kAuto, true, true, false, {two, one, writer}, StickWorkEnd::kDone},
        {StickMode::kAuto, true, true, true, {two, one, writer}, StickWorkEnd::kFailed},
        {StickMode::kTwoPartition, true, false, false, {two}, StickWorkEnd::kFailed},
        {StickMode::kOnePartition, true, false, false, {one}, StickWorkEnd::kDone},
        {StickMode::kImageWriter, true, true, false, {writer}, StickWorkEnd::kDone},
        {StickMode::kImageWriter, false, false, true, {writer}, StickWorkEnd::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The same work object runs every case, so calls, outcomes and the sink are reset for each
        // one.
        called.clear();
        outcomes.clear();
        sink.Clear();
        if (c.twoFails) outcomes[two] = StickResult::Failure(L"两分区失败");
        if (c.oneFails) outcomes[one] = StickResult::Failure(L"单分区失败");
        if (c.writerFails) outcomes[writer] = StickResult::Failure(L"写入镜像失败");
        ASSERT_TRUE(work.Start(Order(c.mode)));
        ASSERT_TRUE(sink.ServeUntilEnded(work));
        EXPECT_EQ(c.called, Called());
        EXPECT_EQ(c.kind, sink.Last().kind);
        // Every procedure that ran and failed says why.
        const std::wstring& text = sink.Last().text;
        // A reason must appear in the end text exactly when its procedure ran and the job failed.
        // A done job leaves out the failures of earlier tries in the auto chain.
        for (const auto& [procedure, outcome] : outcomes) {
            const bool ran = std::find(c.called.begin(), c.called.end(), procedure) != c.called.end();
            const bool said = text.find(outcome.reason) != std::wstring::npos;
            EXPECT_EQ(ran && c.kind == StickWorkEnd::kFailed, said) << "procedure " << static_cast<int>(procedure);
        }
    }
}

TEST_F(StickWorkTest, SwappedStickStopsBeforeAnyProcedure) {
    PutComponents();
    // With the stick reported absent, the job stops before any procedure, and its end is marked as
    // self-closing.
    stickPresent = false;
    ASSERT_TRUE(work.Start(Order()));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_TRUE(Called().empty());
    EXPECT_EQ(GetText(lit::kUsbNoStick), sink.Last().text);
    EXPECT_TRUE(sink.Last().selfClosing) << "the ten-second box";
}

TEST_F(StickWorkTest, RefreshRunsOnlyTheRefresh) {
    PutComponents();
    StickWorkOrder order = Order(StickMode::kAuto);
    // updateMode makes the job run only the refresh procedure, not the auto chain that kAuto would
    // otherwise start.
    order.updateMode = true;
    ASSERT_TRUE(work.Start(order));
    ASSERT_TRUE(sink.ServeUntilEnded(work));
    EXPECT_EQ(std::vector<Procedure>{StickMode::kRefresh}, Called());
    EXPECT_EQ(GetText(lit::kUsbRefreshDone), sink.Last().text);
}

}  // namespace
