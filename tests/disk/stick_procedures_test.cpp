// The stick procedures on the USB fixture machine (system disk C: 0, USB
// hard disk G: 1, stick E: F: 2) with a recording runner: which commands a
// job runs, where it stops, and what it reports, for the gate, the cancel
// check, the preflight, retries, time-outs and the result rules.
#include "machine_fixture.h"
#include "usb/stick_machine.h"
#include "usb/stick_procedures.h"
#include "usb/stick_runners.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using platform::sim::Machine;
using platform::sim::MachineDisk;

// Interface path of the stick on the fixture machine. The guard captures the disk by this path and
// the gate compares against it, so the gate test makes the job fail before any command by editing
// this path on the machine.
const wchar_t kStick[] =
    L"\\\\?\\usbstor#disk&ven_sandisk&prod_cruzer_blade&rev_1.00#4c530001230714116293&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";
// Interface path of the USB hard disk, which is disk 1 on the fixture. The refresh test captures
// this disk to show that a refresh on a disk that is not the stick fails without running anything.
const wchar_t kUsbHardDisk[] =
    L"\\\\?\\usbstor#disk&ven_wd&prod_elements_25a2&rev_1021#575833314536373132333435&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";
// Component and partition sizes in these tests are given in MiB, so 10 * kMiB is 10485760 bytes.
constexpr uint64_t kMiB = 1ull << 20;

// The folders and drive the guard must keep off limits: the Windows folder, the system drive, the
// program, the image folder and the work folder, all on C:. The stick, disk 2, holds none of them.
ProtectedPlaces Places() {
    ProtectedPlaces places;
    places.windowsFolder = L"C:\\Windows";
    places.systemDrive = L"C:";
    places.programPath = L"C:\\Vevore\\Vevore.exe";
    places.imageFolder = L"C:\\VevoreImages";
    places.workFolder = L"C:\\Vevore\\work";
    return places;
}

// Builds five components, each 10 MiB, in the order ud, efi, bios, area, pe. Index 0 is the
// default image the menu starts and index 4 is the main image. The preflight test shows that
// dropping one component refuses the two-partition job.
StickSettings FiveComponents() {
    StickSettings settings;
    const wchar_t* names[] = {L"ud", L"efi", L"bios", L"area", L"pe"};
    for (const wchar_t* name : names) {
        StickRecord record;
        record.record.sectionName = name;
        record.record.displayName = name;
        record.record.fileName = std::wstring(name) + L".wim";
        record.record.fileSize = 10 * kMiB;
        settings.components.push_back(record);
    }
    return settings;
}

// The planned stick with files that may be missing.
class TestMachine : public PlannedStickMachine {
public:
    using PlannedStickMachine::PlannedStickMachine;
    // A path exists unless a case adds it to missing. This is how the preflight and boot-manager
    // tests take away a tool, an image or a support file.
    bool FileExists(const std::wstring& path) override { return missing.count(path) == 0; }
    bool CopyFileTo(const std::wstring&, const std::wstring& target, bool) override {
        copies.insert(target);
        return true;
    }
    // Paths without a scripted size report 0 bytes. Only the area-write test gives pe.wim a size,
    // which lengthens its write limit.
    uint64_t FileSize(const std::wstring& path) override {
        auto size = sizes.find(path);
        return size == sizes.end() ? 0 : size->second;
    }
    std::set<std::wstring> missing;
    std::map<std::wstring, uint64_t> sizes;
    std::set<std::wstring> copies;
};

// One job on a fresh copy of the fixture.
struct Job {
    // By default the job targets the stick, disk 2. Passing the USB hard disk path and disk 1
    // builds the same job around that disk.
    explicit Job(const wchar_t* device = kStick, int disk = 2)
        : machine(L"usb.machine"), guard(machine.Storage(), &machine.Storage(), Places()) {
        // Captures the device with the letters E:F:. A test that edits the machine after this line
        // sees the gate trip on the next Run.
        captured = guard.Capture(device, L"E:F:");
        // The planned machine is made after the capture because it is sized from guard.Identity().
        // It stays empty if the capture failed.
        planned = std::make_unique<TestMachine>(machine.Storage(), disk, guard.Identity().sizeBytes);
        // Every command the runner records is also passed to the planned machine. This lets the
        // procedures and the tests look up the partitions and letters those commands would have
        // made, such as D: for a new partition.
        runner.SetObserver([this](const std::wstring& n, const std::wstring& a) { planned->Follow(n, a); });
        job.diskNumber = disk;
        job.guard = &guard;
        job.settings = &settings;
        job.workFolder = L"C:\\Vevore\\work";
        job.downloadFolder = L"C:\\VevoreImages\\VevoreUsb";
        job.windowsFolder = L"C:\\Windows";
        job.bootFileProgram = L"C:\\Windows\\System32\\bcdboot.exe";
        job.runner = &runner;
        job.machine = planned.get();
        // A settle time of 0 means the job does not wait between disk steps.
        job.settleMs = 0;
    }
    // Each call builds a new StickProcedures over the same job. Recorded lines therefore
    // accumulate if Run is called twice on one Job.
    StickResult Run(StickMode mode) { return StickProcedures(job).Run(mode); }
    std::wstring Lines() const {
        std::wstring text;
        for (const auto& line : runner.Lines()) text += line.name + L" " + line.arguments + L"\n";
        return text;
    }
    // Counts lines whose name and arguments both match exactly. A retried command counts once for
    // each run, so the retry check expects 2.
    size_t Count(const std::wstring& name, const std::wstring& arguments) const {
        size_t count = 0;
        for (const auto& line : runner.Lines()) count += line.name == name && line.arguments == arguments;
        return count;
    }
    // Returns an empty string if nothing ran; otherwise it returns the last command as "name
    // arguments". Tests compare this to the step where a job stopped.
    std::wstring Last() const {
        if (runner.Lines().empty()) return L"";
        return runner.Lines().back().name + L" " + runner.Lines().back().arguments;
    }

    // Declared first because guard and planned are built from its storage in the constructor.
    SimulatedMachine machine;
    StickGuard guard;
    // Stays kNotFound unless Capture finds the device. Tests assert kOk before relying on the
    // gate.
    GuardResult captured = GuardResult::kNotFound;
    StickSettings settings = FiveComponents();
    // job.machine holds a raw pointer to this machine, so this object must outlive every Run of
    // the job.
    std::unique_ptr<TestMachine> planned;
    RecordingStickRunner runner;
    StickJob job;
};

TEST(StickProcedures, TwoPartitionRunsTheWholeLayout) {
    Job j;
    // Every later expectation assumes the capture succeeded; otherwise the gate would stop the job
    // at once.
    ASSERT_EQ(GuardResult::kOk, j.captured);
    StickResult result = j.Run(StickMode::kTwoPartition);
    EXPECT_EQ(StickResult::Kind::kSuccess, result.kind) << ToUtf8(result.reason);
    // s0 = s2 = s4 = 10 MB, no C or E: EFI 110 MB; area 10 + 80 + 10 = 100
    // MB by the margins, but it must hold pe.wim and two built images of 41
    // MB: 10 + 41 + 41 + 1 = 93 MB formatted, 113 MB in all.
    EXPECT_EQ(1u, j.Count(L"vpart", L"3 /cre /pri /sz:110 /for /q /v:EFI /END /y")) << ToUtf8(j.Lines());
    EXPECT_EQ(1u, j.Count(L"vpart", L"3 /cre /pri /sz:113 /typ:0xDA /END /y"));
    EXPECT_EQ(1u, j.Count(L"varea", L"/disk=2 /format /unit=8 /size=93"));
    EXPECT_EQ(1u, j.Count(L"bcdboot", L"C:\\Windows /s D: /f ALL"));
    // A complete two-partition job ends with the area refresh. The result-rules test uses this
    // same line as the default place where a job stops.
    EXPECT_EQ(L"varea /refresh", j.Last());
}

// Windows before 10 version 1703 mounts only the first partition of a
// removable disk: each partition that is formatted is entry 1 when it is
// made. The single layout gives the rest of the stick to a data partition
// (FAT32 unless the system image or the partition is too large for it) and
// keeps the boot partition, now entry 2, active.
TEST(StickProcedures, TheDataPartitionIsMadeAsEntryOneAndTakesTheRest) {
    // The boot code is installed with /keep_dpt, so the partition table the earlier swaps produced
    // is left as it is.
    const std::wstring bootCode = L"vboot /device=2 /mbr /install /code=C:\\Vevore\\work\\mbr.bin /keep_dpt /quiet";
    // After the last swap the boot partition is entry 2, so activation names partition 2.
    const std::wstring activate = L"vboot /device=2 /partitions /activate /partition=2 /quiet";
    struct Case {
        const char* what;
        StickMode mode;
        uint64_t imageBytes;
        std::vector<std::wstring> fromFirstSwap;
    } cases[] = {
        {"two partitions", StickMode::kTwoPartition, 0,
         {L"vtable /disk=2 /swap=1,3", L"vpart 3 /cre /pri /sz:max /for /fs:NTFS /q /v:VEVORE /y",
          L"vtable /disk=2 /swap=2,3", bootCode, activate}},
        {"one partition, no system image", StickMode::kOnePartition, 0,
         {L"vtable /disk=2 /swap=1,2", L"vpart 3 /cre /pri /sz:max /for /q /v:VEVORE /y", bootCode, activate}},
        {"one partition, a 5 GiB system image", StickMode::kOnePartition, 5ull << 30,
         {L"vtable /disk=2 /swap=1,2", L"vpart 3 /cre /pri /sz:max /for /fs:NTFS /q /v:VEVORE /y", bootCode,
          activate}},
    };
    for (const Case& c : cases) {
        Job j;
        // A value of 0 means there is no system image. A 5 GiB image is over FAT32's 4 GiB file
        // limit, so the single layout adds /fs:NTFS to the data partition, as the third case
        // shows.
        j.job.systemImageBytes = c.imageBytes;
        StickResult result = j.Run(c.mode);
        EXPECT_EQ(StickResult::Kind::kSuccess, result.kind) << c.what << ": " << ToUtf8(result.reason);
        std::vector<std::wstring> lines;
        bool swapped = false;
        // Collects only table, partition and boot commands, and only from the first vtable on.
        // Steps before the first swap and file or store commands do not affect the comparison.
        for (const auto& line : j.runner.Lines()) {
            swapped = swapped || line.name == L"vtable";
            if (swapped && (line.name == L"vtable" || line.name == L"vpart" || line.name == L"vboot"))
                lines.push_back(line.name + L" " + line.arguments);
        }
        EXPECT_EQ(c.fromFirstSwap, lines) << c.what << "\n" << ToUtf8(j.Lines());
        // The data partition (entry 1) got the label; the boot partition is entry 2.
        std::wstring data, boot;
        // Both entries must have a letter and the letters must differ, so the data partition and
        // the boot partition can be told apart.
        EXPECT_TRUE(j.planned->LetterOfPartition(2, 1, false, data)) << c.what;
        EXPECT_TRUE(j.planned->LetterOfPartition(2, 2, false, boot)) << c.what;
        EXPECT_NE(data, boot) << c.what;
    }
}

// The store entries of the boot partition start the EFI image C (else
// component 0): whichever component C is, it is copied there.
TEST(StickProcedures, TheImageTheMenuStartsIsOnTheBootPartition) {
    // -1 means no component C, which selects component 0, ud.wim. The values 2 and 3 select
    // bios.wim and area.wim.
    for (int c : {-1, 2, 3}) {
        Job j;
        j.settings.componentC = c;
        StickResult result = j.Run(StickMode::kTwoPartition);
        EXPECT_TRUE(result.Succeeded()) << c << ": " << ToUtf8(result.reason);
        // Turns the case into the file expected on the boot partition. For example, c = 3 gives
        // components[3], area.wim, which is checked at D:\vevore\area.wim.
        const std::wstring image = j.settings.components[c < 0 ? 0 : static_cast<size_t>(c)].record.fileName;
        EXPECT_EQ(1u, j.planned->copies.count(L"D:\\vevore\\" + image)) << c;
        // Here the ramdisk device names the boot partition by its letter, [D:]. The stores the
        // program makes when the boot-file command fails use [boot] instead.
        EXPECT_EQ(1u, j.Count(L"VevoreBcd", L"/store \"D:\\Boot\\BCD\" /set {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} device "
                                             L"ramdisk=[D:]\\vevore\\" + image +
                                             L",{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}"))
            << c << "\n" << ToUtf8(j.Lines());
    }
}

// Each case scripts exit codes per tool in call order. lastLine is the command the job stopped on;
// an empty lastLine means the job reached its final area refresh, even when it ended with
// warnings.
TEST(StickProcedures, RetriesFailuresTimeoutsAndResultRules) {
    struct Case {
        const char* what;
        StickMode mode;
        std::vector<std::pair<std::wstring, std::vector<int>>> exits;
        StickResult::Kind expected;
        std::wstring lastLine;  // empty: the job ran to its end
    } cases[] = {
        {"deletion fails once, then passes", StickMode::kTwoPartition, {{L"vpart", {5}}}, StickResult::Kind::kSuccess, L""},
        {"deletion fails twice", StickMode::kTwoPartition, {{L"vpart", {5, 4}}}, StickResult::Kind::kFailure,
         L"vpart 3 /del /all /y"},
        {"deletion overruns its limit: no retry", StickMode::kTwoPartition, {{L"vpart", {kRunTimedOut}}},
         StickResult::Kind::kFailure, L"vpart 3 /del /all /y"},
        {"data partition fails", StickMode::kTwoPartition, {{L"vpart", {0, 0, 0, 6}}}, StickResult::Kind::kFailure,
         L"vpart 3 /cre /pri /sz:max /for /fs:NTFS /q /v:VEVORE /y"},
        {"activation fails", StickMode::kTwoPartition, {{L"vboot", {0, 7}}}, StickResult::Kind::kFailure,
         L"vboot /device=2 /partitions /activate /partition=2 /quiet"},
        {"area format fails", StickMode::kTwoPartition, {{L"varea", {0, 6}}}, StickResult::Kind::kFailure,
         L"varea /disk=2 /format /unit=8 /size=93"},
        {"main image write fails", StickMode::kTwoPartition, {{L"varea", {0, 0, 7}}}, StickResult::Kind::kFailure,
         L"varea /disk=2 /write C:\\VevoreImages\\VevoreUsb\\pe.wim"},
        {"boot-file command without /f (Windows 7): stores of our own", StickMode::kTwoPartition,
         {{L"bcdboot", {1}}}, StickResult::Kind::kSuccess, L""},
        {"boot code fails: a warning", StickMode::kTwoPartition, {{L"vboot", {7}}}, StickResult::Kind::kWarnings, L""},
        {"a component image fails: a warning", StickMode::kTwoPartition, {{L"vimage", {1}}},
         StickResult::Kind::kWarnings, L""},
        {"single partition: applying the image fails", StickMode::kOnePartition, {{L"varea", {0, 7}}},
         StickResult::Kind::kFailure, L"varea /apply C:\\VevoreImages\\VevoreUsb\\pe.wim D:"},
        {"automatic mode falls through to one partition", StickMode::kAuto, {{L"vpart", {0, 0, 0, 6}}},
         StickResult::Kind::kSuccess, L""},
    };
    for (const Case& c : cases) {
        Job j;
        // Codes are used in call order for each tool. For example, {0, 0, 0, 6} for vpart lets the
        // first three runs pass and makes the fourth, the data partition, exit 6.
        for (const auto& [name, codes] : c.exits) j.runner.ScriptExits(name, codes);
        StickResult result = j.Run(c.mode);
        EXPECT_EQ(c.expected, result.kind) << c.what << ": " << ToUtf8(result.reason) << "\n" << ToUtf8(j.Lines());
        // An empty lastLine is replaced by the refresh line, so every case checks where the job
        // stopped, including cases that succeed or end with warnings.
        std::wstring last = c.lastLine.empty() ? L"varea /refresh" : c.lastLine;
        EXPECT_EQ(last, j.Last()) << c.what;
    }
    // A single exit code 5 makes the deletion run twice, because an ordinary failure is retried. A
    // time-out stops the job at once.
    Job retried;
    retried.runner.ScriptExits(L"vpart", {5});
    retried.Run(StickMode::kTwoPartition);
    EXPECT_EQ(2u, retried.Count(L"vpart", L"3 /del /all /y"));
    // In automatic mode, the fourth vpart run failing ends the two-partition attempt. The job then
    // makes the single layout, whose EFI partition is 140 MB.
    Job automatic;
    automatic.runner.ScriptExits(L"vpart", {0, 0, 0, 6});
    automatic.Run(StickMode::kAuto);
    EXPECT_EQ(1u, automatic.Count(L"vpart", L"3 /cre /pri /sz:140 /for /q /v:EFI /END /y")) << "single partition: 10 + 10 + 120";
}

TEST(StickProcedures, TheGateAndTheCancelCheckStopBeforeTheDisk) {
    // Finds the stick by its interface path and falls back to the first disk. Each change goes
    // through Edit after the capture.
    auto stickOf = [](Machine& m) -> MachineDisk& {
        for (MachineDisk& disk : m.disks)
            if (disk.interfacePath == kStick) return disk;
        return m.disks.front();
    };
    struct Case {
        const char* what;
        std::function<void(Machine&)> change;
    } cases[] = {
        {"swapped for another stick", [&](Machine& m) { stickOf(m).interfacePath = L"\\\\?\\usbstor#other"; }},
        {"renumbered", [&](Machine& m) { stickOf(m).number = 5; }},
        {"resized", [&](Machine& m) { stickOf(m).cylinders = 3892; }},
    };
    // Each change is made after a successful capture. The gate in Run therefore sees a different
    // disk, and the job must fail with no command recorded.
    for (const Case& c : cases) {
        Job j;
        ASSERT_EQ(GuardResult::kOk, j.captured) << c.what;
        j.machine.Edit(c.change);
        // Automatic mode is used so that a failed gate also shows it gives no fallback to the
        // single layout.
        StickResult result = j.Run(StickMode::kAuto);
        EXPECT_EQ(StickResult::Kind::kFailure, result.kind) << c.what;
        EXPECT_TRUE(j.runner.Lines().empty()) << c.what << ":\n" << ToUtf8(j.Lines());
    }
    // Closing the program during the job: it stops at the next disk step.
    Job j;
    // Counts calls to the cancel check. The first two calls return false and every later call
    // returns true.
    int asked = 0;
    // Two disk steps run, the second being the deletion, and the cancel check stops the job before
    // the third. A total of two lines shows the job did not go on to another layout.
    j.job.cancelled = [&] { return ++asked > 2; };
    StickResult result = j.Run(StickMode::kAuto);
    EXPECT_EQ(StickResult::Kind::kFailure, result.kind);
    EXPECT_EQ(L"vpart 3 /del /all /y", j.Last()) << ToUtf8(j.Lines());
    EXPECT_EQ(2u, j.runner.Lines().size()) << "automatic mode does not go on after a cancel";
}

// Each case changes one thing before Run. A refused case must fail with no command recorded; the
// others must succeed.
TEST(StickProcedures, PreflightRefusesBeforeTheFirstStep) {
    struct Case {
        const char* what;
        StickMode mode;
        std::function<void(Job&)> change;
        bool refused;
    } cases[] = {
        {"four components", StickMode::kTwoPartition, [](Job& j) { j.settings.components.pop_back(); }, true},
        {"main image missing", StickMode::kOnePartition,
         [](Job& j) { j.planned->missing.insert(L"C:\\VevoreImages\\VevoreUsb\\pe.wim"); }, true},
        {"components 1 and 2 missing", StickMode::kTwoPartition,
         [](Job& j) {
             j.planned->missing.insert(L"C:\\VevoreImages\\VevoreUsb\\efi.wim");
             j.planned->missing.insert(L"C:\\VevoreImages\\VevoreUsb\\bios.wim");
         }, true},
        {"component 1 missing, 2 there", StickMode::kTwoPartition,
         [](Job& j) { j.planned->missing.insert(L"C:\\VevoreImages\\VevoreUsb\\efi.wim"); }, false},
        {"a tool missing", StickMode::kRefresh, [](Job& j) { j.planned->missing.insert(L"C:\\Vevore\\work\\varea.exe"); },
         true},
        {"no RAM-disk support file", StickMode::kTwoPartition,
         [](Job& j) { j.planned->missing.insert(L"C:\\Windows\\Boot\\DVD\\PCAT\\boot.sdi"); }, true},
        {"layout larger than the stick", StickMode::kTwoPartition,
         [](Job& j) { j.settings.components[4].record.fileSize = 15000 * kMiB; }, true},
        {"image over 4 GiB: the single layout's data partition is NTFS", StickMode::kOnePartition,
         [](Job& j) { j.job.systemImageBytes = 5ull << 30; }, false},
        {"the same image on the two-partition layout", StickMode::kTwoPartition,
         [](Job& j) { j.job.systemImageBytes = 5ull << 30; }, false},
        {"image larger than the data partition", StickMode::kOnePartition,
         [](Job& j) { j.job.systemImageBytes = 15ull << 30; }, true},
        {"an MBR past 2 TiB", StickMode::kTwoPartition,
         [](Job& j) {
             j.machine.Edit([](Machine& m) {
                 for (MachineDisk& disk : m.disks)
                     if (disk.interfacePath == kStick) disk.cylinders = 300000;  // 2.47 TB
             });
             // The stick is captured again after it grows, so the gate matches. The refusal then
             // comes from the preflight's check of an MBR past 2 TiB, not from the gate.
             j.captured = j.guard.Capture(kStick, L"E:F:");
         }, true},
    };
    for (const Case& c : cases) {
        Job j;
        c.change(j);
        StickResult result = j.Run(c.mode);
        // Only success against failure is compared here. Where the job stopped is checked only for
        // refused cases, which must record nothing.
        EXPECT_EQ(c.refused, !result.Succeeded()) << c.what << ": " << ToUtf8(result.reason);
        if (c.refused) {
            EXPECT_TRUE(j.runner.Lines().empty()) << c.what << ":\n" << ToUtf8(j.Lines());
        }
    }
}

// In the fixture, a refresh writes pe.wim onto F: and never deletes partitions. Each failing case
// below must stop right after the measure of the hidden area.
TEST(StickProcedures, RefreshChecksTheStickBeforeWriting) {
    // The stick's F: (entry 2) has 1200 MB; E: is the data partition.
    Job plain;
    StickResult result = plain.Run(StickMode::kRefresh);
    EXPECT_EQ(StickResult::Kind::kSuccess, result.kind) << ToUtf8(result.reason);
    // F: is the target because the refresh writes to the stick's second partition, not to the data
    // partition E:.
    EXPECT_EQ(1u, plain.Count(L"varea", L"/apply C:\\VevoreImages\\VevoreUsb\\pe.wim F:")) << ToUtf8(plain.Lines());
    EXPECT_EQ(0u, plain.Count(L"vpart", L"3 /del /all /y"));

    struct Case {
        const char* what;
        std::function<void(Job&)> change;
    } cases[] = {
        {"EFI need above the second partition",
         [](Job& j) {
             // Component C becomes area.wim, grown to 1200 MiB. This is more than the second
             // partition holds, so the EFI need does not fit.
             j.settings.componentC = 3;
             j.settings.components[3].record.fileSize = 1200 * kMiB;
         }},
        {"hidden area smaller than needed",
         [](Job& j) {
             // The measure reports the area as 2048 sectors while pe.wim grows to 500 MiB, so the
             // refresh refuses to write.
             j.runner.ScriptOutput(L"varea", L"2048 sectors: pe.wim\r\n");
             j.settings.components[4].record.fileSize = 500 * kMiB;
         }},
        {"the measure overruns its limit", [](Job& j) { j.runner.ScriptExits(L"varea", {0, kRunTimedOut}); }},
        {"a count beyond 64 bits", [](Job& j) { j.runner.ScriptOutput(L"varea", L"99999999999999999999 sectors: x\n"); }},
    };
    for (const Case& c : cases) {
        Job j;
        c.change(j);
        result = j.Run(StickMode::kRefresh);
        EXPECT_EQ(StickResult::Kind::kFailure, result.kind) << c.what;
        EXPECT_EQ(L"varea /disk=2 /measure", j.Last()) << c.what << ": nothing after the measure\n" << ToUtf8(j.Lines());
    }
    // The USB hard disk is captured successfully, yet a refresh on it fails without running any
    // command.
    Job hardDisk(kUsbHardDisk, 1);
    ASSERT_EQ(GuardResult::kOk, hardDisk.captured);
    result = hardDisk.Run(StickMode::kRefresh);
    EXPECT_EQ(StickResult::Kind::kFailure, result.kind);
    EXPECT_TRUE(hardDisk.runner.Lines().empty());
}

// Windows 7's boot-file command knows no /f: the stick gets the running
// Windows' boot managers and stores made new, whose entry boots from the
// device the boot manager started from, in every layout and the refresh.
TEST(StickProcedures, WithoutTheBootFileCommandTheStoresAreOurOwn) {
    for (StickMode mode : {StickMode::kTwoPartition, StickMode::kOnePartition, StickMode::kRefresh}) {
        Job j;
        // Exit 1 from bcdboot stands for a host whose command lacks /f. The program then makes
        // both stores itself on the volume being written: F: for the refresh and D: for the new
        // layouts.
        j.runner.ScriptExits(L"bcdboot", {1});
        StickResult result = j.Run(mode);
        EXPECT_TRUE(result.Succeeded()) << ToUtf8(result.reason) << "\n" << ToUtf8(j.Lines());
        const std::wstring letter = mode == StickMode::kRefresh ? L"F:" : L"D:";
        // The two-partition layout boots ud.wim because no component C is set, while the single
        // layout and the refresh boot pe.wim.
        const std::wstring image = mode == StickMode::kTwoPartition ? L"ud.wim" : L"pe.wim";
        for (const wchar_t* store : {L"\\Boot\\BCD", L"\\EFI\\Microsoft\\Boot\\BCD"}) {
            const std::wstring path = letter + store;
            EXPECT_EQ(1u, j.Count(L"VevoreBcd", L"/createstore \"" + path + L"\"")) << ToUtf8(j.Lines());
            EXPECT_EQ(1u, j.Count(L"VevoreBcd", L"/store \"" + path + L"\" /set {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} "
                                                L"device ramdisk=[boot]\\vevore\\" + image +
                                                L",{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}"));
        }
        // Both boot managers come from the running Windows. A BIOS or x64 UEFI loader missing at
        // its expected path fails the job.
        EXPECT_EQ(1u, j.planned->copies.count(letter + L"\\bootmgr"));
        EXPECT_EQ(1u, j.planned->copies.count(letter + L"\\EFI\\Boot\\bootx64.efi"));
    }
    // With bcdboot failing and the BIOS boot manager missing, the job fails at the copy, so
    // bcdboot is the last command recorded.
    Job missing;
    missing.runner.ScriptExits(L"bcdboot", {1});
    missing.planned->missing.insert(L"C:\\Windows\\Boot\\PCAT\\bootmgr");
    EXPECT_EQ(StickResult::Kind::kFailure, missing.Run(StickMode::kTwoPartition).kind);
    EXPECT_EQ(L"bcdboot C:\\Windows /s D: /f ALL", missing.Last()) << "nothing after the failed copy";
}

// 32-bit Windows has an IA32 UEFI boot manager: where the program copies it
// (a host without /f, and the stick image) it keeps the name 32-bit UEFI
// firmware starts, never the x64 one.
TEST(StickProcedures, On32BitWindowsTheUefiLoaderIsNamedForIa32) {
    // When built is 0, the single layout is made on the stick; when built is 1, the stick image is
    // staged in the work folder. Both must copy bootia32.efi and never bootx64.efi.
    for (int built = 0; built < 2; ++built) {
        Job j;
        j.job.windows32 = true;
        j.runner.ScriptExits(L"bcdboot", {1});
        // BuildStickImage is called on a new StickProcedures over the same job, and so uses the
        // same runner and planned machine.
        StickResult result = built ? StickProcedures(j.job).BuildStickImage(L"C:\\VevoreImages\\Vevore.img")
                                   : j.Run(StickMode::kOnePartition);
        EXPECT_TRUE(result.Succeeded()) << ToUtf8(result.reason) << "\n" << ToUtf8(j.Lines());
        const std::wstring root = built ? L"C:\\Vevore\\work\\stickimage\\Vevore.stage" : L"D:";
        EXPECT_EQ(1u, j.planned->copies.count(root + L"\\EFI\\Boot\\bootia32.efi")) << built;
        EXPECT_EQ(0u, j.planned->copies.count(root + L"\\EFI\\Boot\\bootx64.efi")) << built;
    }
}

// A large pre-boot image on a slow stick is given the time its bytes take
// to write; small files keep the base limit.
TEST(StickProcedures, AreaWritesHaveTheTimeTheirBytesTake) {
    Job j;
    j.job.areaWriteTimeoutMs = 600000;
    // 3 << 29 bytes is 1536 MiB. At the allowance this test shows, 500 ms per MiB, that adds
    // 768000 ms to the 600000 ms base.
    j.planned->sizes[L"C:\\VevoreImages\\VevoreUsb\\pe.wim"] = 3ull << 29;  // 1.5 GiB
    ASSERT_TRUE(j.Run(StickMode::kTwoPartition).Succeeded()) << ToUtf8(j.Lines());
    std::vector<DWORD> limits;
    for (const auto& line : j.runner.Lines())
        if (line.name == L"varea" && line.arguments.find(L"/write") != std::wstring::npos) limits.push_back(line.limitMs);
    // Three area writes are recorded. pe.wim is written first; the next file has size 0 on this
    // machine and keeps the base limit.
    ASSERT_EQ(3u, limits.size()) << ToUtf8(j.Lines());
    EXPECT_EQ(600000u + 768000u, limits[0]) << "pe.wim";
    EXPECT_EQ(600000u, limits[1]);
}

// The image gets what the boot-file command leaves on a volume: Windows' own
// boot managers and two new stores whose entry boots pe.wim from the device
// the boot manager started from; every store command counts.
TEST(StickProcedures, BuildsABootableStickImageWithoutTouchingADisk) {
    Job j;
    StickResult result = StickProcedures(j.job).BuildStickImage(L"C:\\VevoreImages\\Vevore.img");
    EXPECT_EQ(StickResult::Kind::kSuccess, result.kind) << ToUtf8(result.reason);
    const std::wstring stage = L"C:\\Vevore\\work\\stickimage\\Vevore.stage";
    // A complete build ends with the image builder reading the staging folder. It also takes the
    // label and the boot code from the work folder.
    EXPECT_EQ(L"vimage /out=C:\\VevoreImages\\Vevore.img /from=" + stage +
                  L" /label=VEVORE_PE /code=C:\\Vevore\\work\\mbr.bin",
              j.Last());
    // A complete build records 35 commands. The failure table relies on this count, because a
    // failing last step, the image builder, also leaves 35 lines.
    ASSERT_EQ(35u, j.runner.Lines().size()) << ToUtf8(j.Lines());
    for (const wchar_t* store : {L"\\Boot\\BCD", L"\\EFI\\Microsoft\\Boot\\BCD"}) {
        const std::wstring s = L"/store \"" + stage + store + L"\"";
        EXPECT_EQ(1u, j.Count(L"VevoreBcd", L"/createstore \"" + stage + store + L"\"")) << ToUtf8(store);
        EXPECT_EQ(1u, j.Count(L"VevoreBcd", s + L" /set {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41} device "
                                                L"ramdisk=[boot]\\vevore\\pe.wim,{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}"));
        EXPECT_EQ(1u, j.Count(L"VevoreBcd", s + L" /default {6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}"));
    }

    // runs is the number of commands recorded. 0 means the preflight refused, and 1 means the
    // first store command failed and nothing followed it.
    const struct {
        const char* what;
        const wchar_t* missing;  // a file the machine does not have
        const wchar_t* failing;  // a tool whose first run fails
        size_t runs;             // commands run before the job stopped
    } failures[] = {
        {"image builder fails", nullptr, L"vimage", 35},
        {"component 4 missing", L"C:\\VevoreImages\\VevoreUsb\\pe.wim", nullptr, 0},
        {"no BIOS boot manager", L"C:\\Windows\\Boot\\PCAT\\bootmgr", nullptr, 0},
        {"no UEFI boot manager", L"C:\\Windows\\Boot\\EFI\\bootmgfw.efi", nullptr, 0},
        {"store cannot be made", nullptr, L"VevoreBcd", 1},
    };
    for (const auto& c : failures) {
        Job f;
        // A missing file is a component or boot manager the build needs. Each of them stops the
        // build before the first command.
        if (c.missing) f.planned->missing.insert(c.missing);
        if (c.failing) f.runner.ScriptExits(c.failing, {1});
        EXPECT_EQ(StickResult::Kind::kFailure, StickProcedures(f.job).BuildStickImage(L"C:\\x.img").kind) << c.what;
        EXPECT_EQ(c.runs, f.runner.Lines().size()) << c.what << "\n" << ToUtf8(f.Lines());
    }
}

// On a stick every store command from the entry's creation on counts (a
// store that misses its device line boots nothing), and an image name the
// boot tool would split or read otherwise stops the job before the stick
// is touched.
TEST(StickProcedures, StoreCommandsCountAndUnsafeNamesStopFirst) {
    Job failing;
    // Two removals, the options and their two settings, the entry: then
    // the entry's device.
    failing.runner.ScriptExits(L"VevoreBcd", {0, 0, 0, 0, 0, 0, 5});
    StickResult result = failing.Run(StickMode::kTwoPartition);
    EXPECT_EQ(StickResult::Kind::kFailure, result.kind) << ToUtf8(failing.Lines());
    EXPECT_NE(std::wstring::npos, failing.Last().find(L" device ramdisk=[")) << ToUtf8(failing.Last());

    // A comma or braces in the image name would be split or read by the store tool. The stick job
    // and the image build must both refuse such a name before any command runs.
    for (const wchar_t* name : {L"pe x,1.wim", L"pe{bootmgr}.wim"}) {
        Job unsafe;
        // Only the main image, component 4, is renamed, since that is the name the store entries
        // put into the ramdisk device.
        unsafe.settings.components[4].record.fileName = name;
        EXPECT_EQ(StickResult::Kind::kFailure, unsafe.Run(StickMode::kTwoPartition).kind) << ToUtf8(name);
        EXPECT_TRUE(unsafe.runner.Lines().empty()) << ToUtf8(unsafe.Lines());
        Job image;
        image.settings.components[4].record.fileName = name;
        EXPECT_EQ(StickResult::Kind::kFailure, StickProcedures(image.job).BuildStickImage(L"C:\\x.img").kind);
        EXPECT_TRUE(image.runner.Lines().empty()) << ToUtf8(image.Lines());
    }
}

}  // namespace
