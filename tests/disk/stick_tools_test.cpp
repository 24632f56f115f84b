// The stick procedures with the simulated builds of our disk tools on a copy
// of the USB fixture machine (stick E: F: is disk 2): what reaches the tool
// log when the gate trips, and a tool failing once then passing, with the
// letters read back from the machine the tools changed.
#include "machine_fixture.h"
#include "usb/stick_machine.h"
#include "usb/stick_procedures.h"
#include "usb/stick_runners.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const wchar_t kStick[] =
    L"\\\\?\\usbstor#disk&ven_sandisk&prod_cruzer_blade&rev_1.00#4c530001230714116293&0#{53f56307-b6bf-11d0-94f2-"
    L"00a0c91efb8b}";

std::wstring HostPath(const char* unixPath) {
    std::string text = unixPath;
    std::wstring path(text.begin(), text.end());
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    size_t slash = path.find_last_of(L'\\');
    CreateFolderTree(path.substr(0, slash));
    TestFolder::Write(path, bytes);
}

// Our simulated tools run; Windows' boot-file command and the store tool,
// which need Windows, are taken as done.
class ToolsOnlyRunner : public ProcessStickRunner {
public:
    int Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override {
        return OursToRun(program) ? ProcessStickRunner::Run(program, arguments, timeoutMs) : 0;
    }

private:
    static bool OursToRun(const std::wstring& program) {
        size_t slash = program.find_last_of(L'\\');
        std::wstring name = program.substr(slash == std::wstring::npos ? 0 : slash + 1);
        return name.size() > 1 && name[0] == L'v' && name != L"VevoreBcd.exe";
    }
};

// A work folder with the simulated tools, a Windows folder with a RAM-disk
// support file, and the components in a download folder.
class ToolJob {
public:
    explicit ToolJob(bool firstPartitionOnly = false) : machine_(L"usb.machine"), guard_(machine_.Storage(), &machine_.Storage(), Places()) {
        std::wstring tools = HostPath(VEVORE_SIM_TOOLS);
        CreateFolderTree(folder_ / L"work");
        for (const wchar_t* tool : {L"vpart.exe", L"vboot.exe", L"vtable.exe", L"varea.exe", L"vimage.exe"})
            CopyFileW((tools + L"\\" + tool).c_str(), (folder_ / (std::wstring(L"work\\") + tool)).c_str(), FALSE);
        WriteFile(folder_ / L"work\\mbr.bin", std::string(440, '\x90'));
        WriteFile(folder_ / L"work\\VevoreBcd.exe", "never run here");
        WriteFile(folder_ / L"Windows\\Boot\\DVD\\PCAT\\boot.sdi", "support");
        WriteFile(folder_ / L"Windows\\System32\\bcdboot.exe", "never run here");
        settings_ = StickSettings();
        for (const wchar_t* name : {L"ud", L"efi", L"bios", L"area", L"pe"}) {
            StickRecord record;
            record.record.sectionName = record.record.displayName = name;
            record.record.fileName = std::wstring(name) + L".wim";
            WriteFile(folder_ / (L"download\\" + record.record.fileName), std::string(4096, 'x'));
            settings_.components.push_back(record);
        }
        if (firstPartitionOnly) machine_.Edit([](platform::sim::Machine& m) { m.removableFirstOnly = true; });
        SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", machine_.Storage().MachineFile().c_str());
        SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", Log().c_str());
        captured = guard_.Capture(kStick, L"E:F:");
        stick_ = std::make_unique<StorageStickMachine>(machine_.Storage(), machine_.Storage());
        job.diskNumber = 2;
        job.guard = &guard_;
        job.settings = &settings_;
        job.workFolder = folder_ / L"work";
        job.downloadFolder = folder_ / L"download";
        job.windowsFolder = folder_ / L"Windows";
        job.bootFileProgram = folder_ / L"Windows\\System32\\bcdboot.exe";
        job.runner = &runner_;
        job.machine = stick_.get();
        job.settleMs = 0;
        job.toolTimeoutMs = 60000;
    }
    ~ToolJob() {
        SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", nullptr);
        SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", nullptr);
    }
    static ProtectedPlaces Places() {
        ProtectedPlaces places;
        places.windowsFolder = L"C:\\Windows";
        places.systemDrive = L"C:";
        places.programPath = L"C:\\Vevore\\Vevore.exe";
        return places;
    }
    std::wstring Log() const { return folder_ / L"tools.log"; }
    std::vector<std::wstring> LogLines() const { return ReadLines(Log()); }
    // Exit codes the next runs of the tools end with ("tool<TAB>code").
    void ScriptExit(const std::string& lines) {
        std::wstring file = machine_.Storage().MachineFile();
        WriteFile(file.substr(0, file.find_last_of(L'\\')) + L"\\tool-exits.txt", lines);
    }
    SimulatedMachine& Machine() { return machine_; }

    GuardResult captured = GuardResult::kNotFound;
    StickJob job;

private:
    static std::vector<std::wstring> ReadLines(const std::wstring& path) {
        std::istringstream in(TestFolder::Read(path));
        std::vector<std::wstring> lines;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(FromUtf8(line));
        }
        return lines;
    }

    TestFolder folder_;
    SimulatedMachine machine_;
    StickGuard guard_;
    StickSettings settings_;
    std::unique_ptr<StorageStickMachine> stick_;
    ToolsOnlyRunner runner_;
};

TEST(StickTools, AStickChangedAfterTheYesGetsNoToolRun) {
    auto renumber = [](platform::sim::Machine& m) {
        for (platform::sim::MachineDisk& disk : m.disks)
            if (disk.interfacePath == kStick) disk.number = 7;
    };
    ToolJob j;
    ASSERT_TRUE(j.Machine().Ready());
    ASSERT_EQ(GuardResult::kOk, j.captured);
    j.Machine().Edit(renumber);
    StickResult result = StickProcedures(j.job).Run(StickMode::kAuto);
    EXPECT_EQ(StickResult::Kind::kFailure, result.kind);
    EXPECT_NE(std::wstring::npos, result.reason.find(GuardResultName(GuardResult::kRenumbered))) << ToUtf8(result.reason);
    EXPECT_TRUE(j.LogLines().empty()) << ToUtf8(j.LogLines().front());
}

TEST(StickTools, AToolFailingOnceIsRunAgainAndTheNewPartitionIsFound) {
    ToolJob j;
    ASSERT_TRUE(j.Machine().Ready());
    ASSERT_EQ(GuardResult::kOk, j.captured);
    j.ScriptExit("vpart\t5\n");
    // Closed by the user right after the EFI partition was made: the job
    // stops before the boot files.
    int asked = 0;
    j.job.cancelled = [&] { return ++asked > 4; };
    StickResult result = StickProcedures(j.job).MakeTwoPartitionStick();
    EXPECT_EQ(StickResult::Kind::kFailure, result.kind);
    std::vector<std::wstring> expected = {
        L"varea\t/disk=2 /prepare\t0",
        L"vpart\t3 /del /all /y\t5",
        L"vpart\t3 /del /all /y\t0",
        L"vpart\t3 /cre /pri /sz:100 /for /q /v:EFI /END /y\t0",
    };
    EXPECT_EQ(expected, j.LogLines()) << ToUtf8(result.reason);
    // The letter the job found is the one the partitioner gave: the first free.
    UsbDiskScanner scanner(&j.Machine().Storage());
    std::wstring letter;
    EXPECT_TRUE(scanner.FindLetterByKey(UsbDiskScanner::PartitionKey(2, 1), letter, true));
    EXPECT_EQ(L"D:", letter);
}

// A host that mounts only the first partition of removable media (Windows
// before 10 version 1703): both layouts are made whole, and the data
// partition, entry 1, is the stick's mounted volume with the file system
// asked for.
TEST(StickTools, BothLayoutsOnAHostThatMountsOnlyTheFirstPartition) {
    const struct {
        StickMode mode;
        const wchar_t* fileSystem;
        BYTE bootType;
    } cases[] = {{StickMode::kTwoPartition, L"NTFS", 0x0C}, {StickMode::kOnePartition, L"FAT32", 0x0C}};
    for (const auto& c : cases) {
        ToolJob j(true);
        ASSERT_TRUE(j.Machine().Ready());
        ASSERT_EQ(GuardResult::kOk, j.captured);
        StickResult result = StickProcedures(j.job).Run(c.mode);
        std::wstring log;
        for (const std::wstring& line : j.LogLines()) log += line + L"\n";
        EXPECT_TRUE(result.Succeeded()) << ToUtf8(result.reason) << "\n" << ToUtf8(log);
        const platform::sim::Machine after = j.Machine()->GetMachine();
        const platform::sim::MachineDisk* stick = nullptr;
        for (const platform::sim::MachineDisk& disk : after.disks)
            if (disk.number == 2) stick = &disk;
        ASSERT_NE(nullptr, stick);
        ASSERT_LE(2u, stick->partitions.size());
        const platform::sim::MachinePartition& data = stick->partitions[0];
        const platform::sim::MachinePartition& boot = stick->partitions[1];
        EXPECT_EQ(c.fileSystem, data.fileSystem) << ToUtf8(log);
        EXPECT_FALSE(data.letter.empty()) << "the data partition is the mounted one";
        EXPECT_EQ(1u << 20, static_cast<uint64_t>(data.offset)) << "it starts the stick";
        EXPECT_EQ(c.bootType, boot.mbrType);
        EXPECT_TRUE(boot.boot) << "the boot partition is the active one";
        EXPECT_EQ(L"FAT32", boot.fileSystem);
    }
}

}  // namespace
