// The boot preparation on simulated machines, through our forwarder and the
// stand-in: which partitions get entries, what each store's journal holds,
// where the gate stops, and how the image path is split.
#include "backup/boot_task.h"
#include "boot_harness.h"
#include "base/process_runner.h"

namespace {

const std::wstring kEntry = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a41}";
const std::wstring kOptions = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a42}";
const std::wstring kCopyEntry = L"{6d3b0f58-2a4e-4c1b-9f7a-5e0c1d2b3a43}";
const std::wstring kGptStore = L"\\EFI\\Microsoft\\Boot\\BCD";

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

    // The preparation while Windows keeps its own store open: a plain copy
    // of a store is refused, every other copy is made. The journal's lines
    // go to `notes`.
    int PrepareWithStoresHeldOpen(std::vector<std::wstring>& notes) {
        BootTask task = Task(Inputs());
        task.SetFileCopier([](const std::wstring& source, const std::wstring& target, bool noOverwrite) {
            if (source.size() > 4 && source.compare(source.size() - 4, 4, L"\\BCD") == 0) return 0;
            return CopyFileTo(source, target, noOverwrite);
        });
        task.SetJournal([&notes](const std::wstring& line) { notes.push_back(line); });
        return task.PrepareVevOreBoot();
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

// A pre-boot file or folder name the boot tool would split or read as more
// than a value gives no entry: no store command runs, the journal says why.
TEST_F(BootPreparation, NameTheToolWouldSplitGivesNoEntry) {
    for (const wchar_t* path : {L"\\PE\\pe x,1.wim", L"\\P E\\vpe.wim", L"\\PE\\pe{bootmgr}.wim"}) {
        SCOPED_TRACE(path);
        BootTask task(machine.scanner, Inputs(), nullptr, &harness.clock);
        task.SplitImagePath(imageFolder + path);
        std::vector<std::wstring> notes;
        task.SetJournal([&notes](const std::wstring& line) { notes.push_back(line); });
        EXPECT_EQ(0, task.PrepareVevOreBoot());
        EXPECT_TRUE(harness.Log().empty());
        EXPECT_LE(1, CountContaining(notes, GetText(lit::kPreJournalUnsafeName)));
    }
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
    // Stage 2 copies the image to the system drive first, and the kept copy
    // the entry starts is the image just verified.
    EXPECT_EQ("image", TestFolder::Read(systemDrive + L"\\VevorePE\\vpe.wim"));
    EXPECT_EQ("image", TestFolder::Read(systemDrive + L"\\VevoreBoot\\vpe.wim"));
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

TEST_F(BootPreparation, StoreHeldOpenIsBackedUpThroughTheToolsExport) {
    std::vector<std::wstring> notes;
    EXPECT_EQ(1, PrepareWithStoresHeldOpen(notes));

    const std::wstring store = LetterOf(L"EFI System") + kGptStore;
    std::vector<std::wstring> log = harness.Log();
    ASSERT_EQ(18u, log.size());
    // The store as it was, exported before the first change; the finished
    // store exported before the next start is named.
    EXPECT_EQ(L"0\t/store \"" + store + L"\" /export \"" + store + L".12161730\"", log.front());
    EXPECT_EQ(L"0\t/store \"" + store + L"\" /export \"" + store + L".vevore\"", log[16]);
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_EQ(16u, ReadLines(store + L".vevore").size());
    EXPECT_EQ(2, CountContaining(notes, GetText(lit::kPreExportNote)));
    EXPECT_EQ(0, CountContaining(notes, GetText(lit::kPreExportFailedNote)));
}

TEST_F(BootPreparation, FailedExportIsLoggedAsNoBackupAndTheEntryIsStillMade) {
    harness.Script(L"/export => 5\n");
    std::vector<std::wstring> notes;
    // The backups are for people; the one-time start returns to Windows by
    // itself, so the entry is made without them.
    EXPECT_EQ(1, PrepareWithStoresHeldOpen(notes));
    const std::wstring store = LetterOf(L"EFI System") + kGptStore;
    EXPECT_FALSE(FileExists(store + L".12161730"));
    EXPECT_FALSE(FileExists(store + L".vevore"));
    EXPECT_EQ(kEntry, BootStoreState::Replay(ReadLines(store)).bootSequence);
    EXPECT_EQ(0, CountContaining(notes, GetText(lit::kPreExportNote)));
    EXPECT_EQ(1, CountContaining(notes, GetText(lit::kPreExportFailedNote) + store + L".12161730"));
    EXPECT_EQ(1, CountContaining(notes, GetText(lit::kPreExportFailedNote) + store + L".vevore"));
}

TEST_F(BootPreparation, LocalEntryIsInstalledThenRemoved) {
    // A copy left by an earlier install is replaced by the image just verified.
    TestFolder::Write(systemDrive + L"\\VevoreBoot\\vpe.wim", "older image");
    BootTask task = Task(Inputs());
    EXPECT_TRUE(task.InstallLocalBootEntry());
    // The store lies in the EFI partition's folder again: its temporary
    // letter is gone.
    const std::wstring espLetter = LetterOf(L"EFI System");
    EXPECT_FALSE(RootVisible(espLetter)) << espLetter;
    const std::wstring store = machine.Storage().HomeFolder(0, 1) + kGptStore;
    EXPECT_EQ("image", TestFolder::Read(systemDrive + L"\\VevoreBoot\\vpe.wim"));
    EXPECT_EQ("efi sdi", TestFolder::Read(systemDrive + L"\\VevoreBoot\\boot.sdi"));
    EXPECT_EQ("2026-12-16 17:30", TestFolder::Read(systemDrive + L"\\VevoreBoot\\installed.txt"));

    BootStoreState state = BootStoreState::Replay(ReadLines(store));
    const std::wstring ramdisk = L"ramdisk=[" + systemDrive + L"]\\VevoreBoot\\vpe.wim," + kOptions;
    EXPECT_EQ(L"Vevore 一键装机 PE", state.Element(kEntry, L"description"));
    EXPECT_EQ(ramdisk, state.Element(kEntry, L"device"));
    EXPECT_EQ(ramdisk, state.Element(kEntry, L"osdevice"));
    EXPECT_EQ(L"\\windows\\system32\\boot\\winload.efi", state.Element(kEntry, L"path"));
    EXPECT_EQ(L"yes", state.Element(kEntry, L"winpe"));
    EXPECT_EQ(L"partition=" + systemDrive, state.Element(kOptions, L"ramdisksdidevice"));
    EXPECT_EQ(L"\\VevoreBoot\\boot.sdi", state.Element(kOptions, L"ramdisksdipath"));
    EXPECT_EQ(std::vector<std::wstring>{kEntry}, state.displayOrder);
    EXPECT_EQ(L"5", state.timeout);
    // A permanent entry in the menu, not the next start.
    EXPECT_EQ(L"", state.bootSequence);
    EXPECT_FALSE(state.Has(kCopyEntry));
    // The store as it was is kept; no finished copy is made of this entry.
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_FALSE(FileExists(store + L".vevore"));

    harness.clock.SetLocalTime({2026, 12, 3, 16, 17, 45, 0, 0});
    task.RemoveLocalBootEntry();
    EXPECT_FALSE(RootVisible(LetterOf(L"EFI System")));
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreBoot\\vpe.wim"));
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreBoot\\installed.txt"));
    state = BootStoreState::Replay(ReadLines(store));
    EXPECT_FALSE(state.Has(kEntry));
    EXPECT_FALSE(state.Has(kOptions));
    EXPECT_TRUE(state.displayOrder.empty());
    // Removal changes no backup and makes none.
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_FALSE(FileExists(store + L".12161745"));
}

// The stamp says an entry starts the image: a store tool that cannot make
// the entry leaves no stamp, no copy, and the install says it failed.
TEST_F(BootPreparation, LocalEntryThatCannotBeMadeLeavesNoStamp) {
    harness.Script(L"/create => 5\n");
    BootTask task = Task(Inputs());
    EXPECT_FALSE(task.InstallLocalBootEntry());
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreBoot\\installed.txt"));
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreBoot\\vpe.wim"));
}

// A copy that is booted is the checked image: one left in the boot folder
// before, with other bytes, is replaced; one that cannot be made right
// gives no permanent entry.
TEST_F(BootPreparation, CopiesForBootingAreTheCheckedImage) {
    CreateFolderTree(systemDrive + L"\\VevoreBoot");
    TestFolder::Write(systemDrive + L"\\VevoreBoot\\vpe.wim", "planted");
    BootTask task = Task(Inputs());
    task.InstallLocalBootEntry();
    EXPECT_EQ("image", TestFolder::Read(systemDrive + L"\\VevoreBoot\\vpe.wim"));
    EXPECT_FALSE(harness.Log().empty());

    std::vector<std::wstring> notes;
    BootTask failing = Task(Inputs());
    failing.SetJournal([&notes](const std::wstring& line) { notes.push_back(line); });
    failing.SetFileCopier([](const std::wstring&, const std::wstring& target, bool) {
        TestFolder::Write(target, "other");
        return 1;
    });
    const size_t commands = harness.Log().size();
    EXPECT_FALSE(failing.InstallLocalBootEntry());
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreBoot\\vpe.wim"));
    EXPECT_EQ(commands, harness.Log().size());
    EXPECT_EQ(1, CountContaining(notes, GetText(lit::kPreJournalCopyDiffers)));
}

// A junction planted at the boot folder, or a folder someone else owns
// there, is never written through: it is put aside with what it holds, and
// a fresh folder of ours takes the copy.
TEST_F(BootPreparation, BootFolderNotOursIsPutAsideAndMadeAgain) {
    using platform::FolderStanding;
    const std::wstring boot = systemDrive + L"\\VevoreBoot";
    int aside = 0;
    for (FolderStanding planted : {FolderStanding::kLink, FolderStanding::kForeign}) {
        SCOPED_TRACE(static_cast<int>(planted));
        ASSERT_TRUE(platform::SimulatedSystem::PlantFolder(boot, planted));
        TestFolder::Write(boot + L"\\vpe.wim", "planted");
        Task(Inputs()).InstallLocalBootEntry();
        EXPECT_EQ(FolderStanding::kOurs, harness.clock.InspectOwnFolder(boot));
        EXPECT_EQ("image", TestFolder::Read(boot + L"\\vpe.wim"));
        const std::wstring old = boot + L".old-" + std::to_wstring(++aside);
        EXPECT_EQ(planted, harness.clock.InspectOwnFolder(old));
        EXPECT_EQ("planted", TestFolder::Read(old + L"\\vpe.wim"));
    }
}

// UEFI firmware starting an MBR disk reads the store on the partition of
// type 0xEF; a BIOS would start the active partition, and there is none.
class UefiOnMbr : public BootPreparation {
protected:
    UefiOnMbr() : BootPreparation(L"uefi-mbr.machine") {}
};

TEST_F(UefiOnMbr, EfiTypePartitionTakesTheEntryOnlyUnderUefi) {
    const std::wstring espType = DiskScanner::MbrTypeName(0xEF);
    BootTaskInputs in = Inputs();
    in.uefiFirmware = false;
    EXPECT_EQ(0, Task(in).PrepareVevOreBoot());
    EXPECT_TRUE(harness.Log().empty());

    in.uefiFirmware = true;
    BootTask task = Task(in);
    std::vector<BootPartition> found = task.FindBootPartitions();
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(espType, machine.scanner.totalPartitions[found[0].index].typeName);
    EXPECT_EQ(core::BootStyle::kGpt, found[0].style);
    const std::wstring store = LetterOf(espType.c_str()) + kGptStore;
    EXPECT_EQ(store, found[0].store);

    EXPECT_EQ(1, task.PrepareVevOreBoot());
    BootStoreState state = BootStoreState::Replay(ReadLines(store));
    EXPECT_EQ(L"\\windows\\system32\\boot\\winload.efi", state.Element(kEntry, L"path"));
    EXPECT_EQ(L"ramdisk=[" + task.imageDrive + L"]\\" + task.imageDir + L"\\vpe.wim," + kOptions,
              state.Element(kEntry, L"device"));
    EXPECT_EQ(kEntry, state.bootSequence);
    // Backed up as a GPT store is, and the support file is the EFI one.
    EXPECT_EQ(1u, ReadLines(store + L".12161730").size());
    EXPECT_EQ(16u, ReadLines(store + L".vevore").size());
    EXPECT_EQ("efi sdi", TestFolder::Read(imageFolder + L"\\PE\\boot.sdi"));
}

}  // namespace

// Every command from the entry's creation on counts: when the settings, the
// menu place or the next start cannot be set, the entry and its options are
// deleted again and the store is not counted as armed.
TEST_F(BootPreparation, AFailedCommandAfterTheCreationTakesTheEntryBack) {
    const std::wstring store = machine.Storage().HomeFolder(0, 1) + kGptStore;
    for (const wchar_t* command : {L"/bootsequence", L"/displayorder", L"winpe yes"}) {
        harness.Script(std::wstring(command) + L" => 1\n");
        BootTask task = Task(Inputs());
        EXPECT_EQ(0, task.PrepareVevOreBoot()) << command;
        BootStoreState state = BootStoreState::Replay(ReadLines(store));
        EXPECT_FALSE(state.Has(kEntry)) << command;
        EXPECT_FALSE(state.Has(kOptions)) << command;
        EXPECT_EQ(L"", state.bootSequence) << command;
        EXPECT_TRUE(state.displayOrder.empty()) << command;
        task.Disarm();
    }
}

// A stop waits for the command in hand, runs no further one and takes back
// what was made; so does every other end that is not a restart.
TEST_F(BootPreparation, AStopDuringTheCommandsTakesBackWhatWasMade) {
    int commands = 0;
    BootTask task(machine.scanner, Inputs(), [&commands](const std::wstring& program, const std::wstring& arguments) {
        ++commands;
        return RunAndWait(program, arguments);
    }, &harness.clock);
    task.SplitImagePath(imageFolder + L"\\PE\\vpe.wim");
    task.SetCancel([&commands] { return commands >= 9; });
    EXPECT_EQ(0, task.PrepareVevOreBoot());
    const int stoppedAt = commands;
    task.Disarm();
    const std::wstring store = machine.Storage().HomeFolder(0, 1) + kGptStore;
    BootStoreState state = BootStoreState::Replay(ReadLines(store));
    EXPECT_FALSE(state.Has(kEntry));
    EXPECT_FALSE(state.Has(kOptions));
    EXPECT_EQ(L"", state.bootSequence);
    // Nine commands of the plan, then the deletion of the entry and its options.
    EXPECT_EQ(9 + 2, stoppedAt);
    EXPECT_EQ(0, CountContaining(harness.Log(), L"/bootsequence"));
    EXPECT_FALSE(RootVisible(LetterOf(L"EFI System")));
}

// What a run armed is taken back whole: both stores lose our entries and
// the one-time start, the task and its marker go, and so do the temporary
// letters.
TEST_F(TwoBootDisks, DisarmTakesBackEverythingTheRunArmed) {
    BootTaskInputs in = Inputs();
    in.uefiFirmware = false;
    in.imageFolderStage = 2;
    CreateFolderTree(systemDrive + L"\\VevoreBoot");
    TestFolder::Write(systemDrive + L"\\VevoreBoot\\vpe.wim", "kept copy");
    BootTask task = Task(in);
    ASSERT_EQ(2, task.PrepareVevOreBoot());
    TaskRequest request;
    request.imageFileName = L"win10.iso";
    ASSERT_TRUE(task.WriteTaskFile(request));
    const std::wstring espLetter = LetterOf(L"EFI System");
    ASSERT_TRUE(RootVisible(espLetter));
    ASSERT_TRUE(FileExists(systemDrive + L"\\VevorePE\\vpe.wim"));

    task.Disarm();
    for (const std::wstring& store :
         {machine.Storage().HomeFolder(0, 1) + L"\\Boot\\BCD", machine.Storage().HomeFolder(1, 1) + kGptStore}) {
        BootStoreState state = BootStoreState::Replay(ReadLines(store));
        EXPECT_FALSE(state.Has(kEntry)) << ToUtf8(store);
        EXPECT_FALSE(state.Has(kCopyEntry)) << ToUtf8(store);
        EXPECT_EQ(L"", state.bootSequence) << ToUtf8(store);
        EXPECT_TRUE(state.displayOrder.empty()) << ToUtf8(store);
    }
    EXPECT_FALSE(FileExists(task.TaskFilePath()));
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevoreInstall.tag"));
    EXPECT_FALSE(RootVisible(espLetter));
    // The run's copy of the image goes; the kept copy of the local entry stays.
    EXPECT_FALSE(FileExists(systemDrive + L"\\VevorePE\\vpe.wim"));
    EXPECT_TRUE(FileExists(systemDrive + L"\\VevoreBoot\\vpe.wim"));
}
