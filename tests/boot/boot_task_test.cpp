// The boot preparation on simulated machines, through our forwarder and the
// stand-in: which partitions get entries, what each store's journal holds,
// where the gate stops, and how the image path is split.
#include "backup/boot_task.h"
#include "boot_harness.h"

namespace {

const std::wstring kEntry = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}";
const std::wstring kCopyEntry = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a43}";

int IndexOfLetter(const DiskScanner& scanner, const std::wstring& letter) {
    for (size_t i = 0; i < scanner.totalPartitions.size(); ++i)
        if (scanner.totalPartitions[i].letter == letter) return static_cast<int>(i);
    return -1;
}

class BootPreparation : public ::testing::Test {
protected:
    explicit BootPreparation(const wchar_t* fixture = L"gpt-uefi.machine") : machine(fixture) {}

    void SetUp() override {
        ASSERT_TRUE(machine.Ready());
        windowsDir = harness.folder / L"windows";
        CreateFolderTree(windowsDir + L"\\Boot\\DVD\\EFI");
        CreateFolderTree(windowsDir + L"\\Boot\\DVD\\PCAT");
        TestFolder::Write(windowsDir + L"\\Boot\\DVD\\EFI\\boot.sdi", "efi sdi");
        TestFolder::Write(windowsDir + L"\\Boot\\DVD\\PCAT\\boot.sdi", "pcat sdi");
        systemDrive = harness.folder / L"system";
        CreateFolderTree(systemDrive);
        imageFolder = harness.folder / L"images";
        CreateFolderTree(imageFolder + L"\\PE");
        TestFolder::Write(imageFolder + L"\\PE\\vpe.wim", "image");
    }

    BootTaskInputs Inputs() {
        BootTaskInputs in;
        // The system drive stands in a folder of the test, so markers and
        // copies land where the test can see them.
        in.systemDrive = systemDrive;
        in.systemPartitionIndex = IndexOfLetter(machine.scanner, L"C:");
        in.uefiFirmware = true;
        in.workDir = harness.workDir;
        in.windowsDir = windowsDir;
        in.imageDir = imageFolder;
        in.imageFolderStage = 1;
        in.taskKey = L"task key";
        in.taskIniName = L"VevoreTask.ini";
        return in;
    }

    BootTask Task(const BootTaskInputs& in) {
        BootTask task(machine.scanner, in, nullptr, &harness.clock);
        task.SplitImagePath(imageFolder + L"\\PE\\vpe.wim");
        return task;
    }

    std::wstring LetterOf(const wchar_t* typeName) const {
        for (const auto& record : machine.scanner.totalPartitions)
            if (record.typeName == typeName) return record.mountedLetter;
        return L"";
    }

    BootHarness harness;
    ScannedMachine machine;
    std::wstring windowsDir, systemDrive, imageFolder;
};

TEST_F(BootPreparation, GptMachineGetsOneArmedEntryOnItsEfiPartition) {
    BootTask task = Task(Inputs());
    EXPECT_EQ(1, task.PrepareVevOreBoot());
    // Letterless partitions got temporary letters, the reserved one none.
    const std::wstring esp = LetterOf(L"EFI System");
    EXPECT_NE(None(), esp);
    EXPECT_EQ(None(), LetterOf(L"Microsoft Reserved"));
    EXPECT_NE(None(), machine.scanner.totalPartitions[3].mountedLetter);

    const std::wstring store = esp + L"\\EFI\\Microsoft\\Boot\\BCD";
    std::vector<std::wstring> journal = ReadLines(store);
    ASSERT_EQ(17u, journal.size());  // the first line, then every command
    EXPECT_EQ(L"/store \"" + store + L"\" /create " + kEntry + L" /d \"Vevore 一键装机 PE\" /application osloader",
              journal[6]);
    const std::wstring ramdisk = L"ramdisk=[" + task.imageDrive + L"]\\" + task.imageDir + L"\\vpe.wim,";
    EXPECT_EQ(1, CountContaining(journal, L" device " + ramdisk));
    EXPECT_EQ(1, CountContaining(journal, L"winload.efi"));
    EXPECT_EQ(L"/store \"" + store + L"\" /bootsequence " + kEntry, journal.back());
    // The backup holds the store as it was; the finished copy all but the
    // next-start command.
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_EQ(16u, ReadLines(store + L".vevore").size());
    // The RAM-disk support file came from the running Windows.
    EXPECT_EQ("efi sdi", TestFolder::Read(imageFolder + L"\\PE\\boot.sdi"));

    // A second run in the same minute keeps the first backup.
    EXPECT_EQ(1, task.PrepareVevOreBoot());
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_EQ(33u, ReadLines(store).size());
}

// Neither the work folder nor Windows has the RAM-disk support file: an
// entry would start nothing, so no store is touched and nothing is armed.
TEST_F(BootPreparation, NoSupportFileNoEntry) {
    DeleteFolderTree((windowsDir + L"\\Boot").c_str());
    BootTask task = Task(Inputs());
    EXPECT_EQ(0, task.PrepareVevOreBoot());
    EXPECT_TRUE(harness.Log().empty());
    EXPECT_FALSE(FileExists(imageFolder + L"\\PE\\boot.sdi"));
    // One left there by an earlier preparation serves.
    TestFolder::Write(imageFolder + L"\\PE\\boot.sdi", "kept sdi");
    EXPECT_EQ(1, task.PrepareVevOreBoot());
    EXPECT_EQ("kept sdi", TestFolder::Read(imageFolder + L"\\PE\\boot.sdi"));
}

TEST_F(BootPreparation, SplitImagePathTable) {
    BootTaskInputs in = Inputs();
    in.imageDir = L"D:\\VevoreImages";
    BootTask task(machine.scanner, in, [](const std::wstring&, const std::wstring&) { return 0; }, &harness.clock);
    const struct {
        const wchar_t* path;
        const wchar_t* drive;
        const wchar_t* dir;
        const wchar_t* name;
    } cases[] = {
        {L"E:\\PE\\vpe.wim", L"E:", L"PE", L"vpe.wim"},
        {L"E:/PE/sub/vpe.iso", L"E:", L"PE/sub", L"vpe.iso"},
        {L"E:\\a b\\\\vpe.iso", L"E:", L"a b", L"vpe.iso"},
        {L"vpe.wim", L"D:", L"VevoreImages", L"vpe.wim"},
        {L"PE\\中文.wim", L"D:", L"VevoreImages\\PE", L"中文.wim"},
        {L"F:\\root.wim", L"F:", L"", L"root.wim"},
    };
    for (const auto& c : cases) {
        task.SplitImagePath(c.path);
        EXPECT_EQ(c.drive, task.imageDrive) << c.path;
        EXPECT_EQ(c.dir, task.imageDir) << c.path;
        EXPECT_EQ(c.name, task.imageName) << c.path;
    }
}

class TwoBootDisks : public BootPreparation {
protected:
    TwoBootDisks() : BootPreparation(L"two-boot-disks.machine") {}

    std::wstring Store(const wchar_t* typeName, const wchar_t* path) const { return LetterOf(typeName) + path; }
};

TEST_F(TwoBootDisks, EntryOnBothDisksSystemCopyOnlyOnTheSystemDisk) {
    BootTaskInputs in = Inputs();
    in.uefiFirmware = false;
    in.imageFolderStage = 2;
    // The permanent copy is already on the system partition.
    CreateFolderTree(systemDrive + L"\\VevoreBoot");
    TestFolder::Write(systemDrive + L"\\VevoreBoot\\vpe.wim", "kept copy");
    BootTask task = Task(in);
    EXPECT_EQ(2, task.PrepareVevOreBoot());

    std::vector<std::wstring> mbr = ReadLines(Store(L"NTFS", L"\\Boot\\BCD"));
    std::vector<std::wstring> gpt = ReadLines(Store(L"EFI System", L"\\EFI\\Microsoft\\Boot\\BCD"));
    EXPECT_EQ(1, CountContaining(mbr, L"/bootsequence " + kEntry));
    EXPECT_EQ(1, CountContaining(gpt, L"/bootsequence " + kEntry));
    EXPECT_EQ(2, CountContaining(mbr, L"winload.exe"));  // the entry and the copy's entry
    EXPECT_EQ(0, CountContaining(gpt, kCopyEntry));
    // The copy's entry names the system partition's folder and is the one
    // started next on the system disk.
    EXPECT_EQ(1, CountContaining(mbr, L" device ramdisk=[" + systemDrive + L"]\\VevoreBoot\\vpe.wim,"));
    EXPECT_EQ(L"/bootsequence " + kCopyEntry, mbr.back().substr(mbr.back().find(L"/bootsequence")));
    // Stage 2 copies the image to the system drive first.
    EXPECT_EQ("image", TestFolder::Read(systemDrive + L"\\VevorePE\\vpe.wim"));
}

TEST_F(TwoBootDisks, FailedCreationStopsThatStoreAndIsNotCounted) {
    harness.Script(L"\\EFI\\Microsoft\\Boot\\BCD\" /create " + kEntry + L" => 5\n");
    BootTask task = Task(Inputs());
    EXPECT_EQ(1, task.PrepareVevOreBoot());
    const std::wstring gptStore = Store(L"EFI System", L"\\EFI\\Microsoft\\Boot\\BCD");
    std::vector<std::wstring> log = harness.Log();
    // Commands on the EFI store end with the failed creation.
    std::vector<std::wstring> onGpt;
    for (const auto& line : log)
        if (line.find(gptStore) != std::wstring::npos) onGpt.push_back(line);
    ASSERT_EQ(6u, onGpt.size());
    EXPECT_EQ(0u, onGpt.back().find(L"5\t"));
    EXPECT_FALSE(FileExists(gptStore + L".vevore"));
    EXPECT_TRUE(FileExists(Store(L"NTFS", L"\\Boot\\BCD.vevore")));
}

}  // namespace
