// The task file and its markers, deciphered key by key as the pre-boot side
// reads them, including what an earlier run left behind.
#include "backup/boot_task.h"
#include "boot_harness.h"
#include "base/text_cipher.h"

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

class TaskFile : public ::testing::Test {
protected:
    // The task file is read from imageDir, and markers are checked on systemDrive. Both folders
    // are made up front.
    TaskFile() {
        in.systemDrive = harness.folder / L"sys";
        in.imageDir = harness.folder / L"images";
        in.taskKey = L"task key";
        in.taskIniName = L"VevoreTask.ini";
        CreateFolderTree(in.systemDrive);
        CreateFolderTree(in.imageDir);
    }

    // Sections in file order, each with its keys in order, deciphered.
    std::vector<std::pair<std::wstring, Pairs>> Read() const {
        std::vector<std::pair<std::wstring, Pairs>> sections;
        std::wstring path = in.imageDir + L"\\VevoreTask.ini";
        // The names come back as a run of null-terminated strings. `n` counts the characters
        // written, and an empty name also ends the run.
        std::vector<wchar_t> names(8192), lines(8192);
        DWORD n = GetPrivateProfileSectionNamesW(names.data(), 8192, path.c_str());
        for (const wchar_t* name = names.data(); name < names.data() + n && *name; name += wcslen(name) + 1) {
            Pairs pairs;
            // Each section's entries come as "key=value" strings in file order.
            DWORD got = GetPrivateProfileSectionW(name, lines.data(), 8192, path.c_str());
            for (const wchar_t* line = lines.data(); line < lines.data() + got && *line; line += wcslen(line) + 1) {
                std::wstring text = line;
                size_t equals = text.find(L'=');
                // The value after '=' is hex text deciphered with the task key. The key name stays
                // plain.
                pairs.push_back({text.substr(0, equals), DecryptFromHex(text.substr(equals + 1), in.taskKey)});
            }
            sections.push_back({name, pairs});
        }
        return sections;
    }
    // The name carries its own leading backslash, as in "\VevoreInstall.tag".
    bool Marker(const wchar_t* name) const { return FileExists(in.systemDrive + name); }

    BootHarness harness;
    DiskScanner scanner;  // the task file needs no disk
    BootTaskInputs in;
};

// FormatSystem comes from flags[0] and KeepDrivers from flags[2]. The keys between them and
// ImageFile depend on kind and flags; the last two cases differ only in flags[3] and flags[5]. End
// comes before ImageNumber.
TEST_F(TaskFile, ReinstallVariantsKeyByKey) {
    const struct {
        int kind;
        int flags[6];
        Pairs mode;
    } cases[] = {
        {1, {1, 1, 0, 1, 1, 2}, {{L"Mode", L"Normal"}, {L"AfterInstall", L"Reboot"}}},
        {4, {0, 1, 1, 1, 1, 2}, {{L"Repartition", L"1"}, {L"PartitionLayout", L"2"}}},
        {4, {0, 1, 1, 0, 1, 1}, {{L"PlainInstall", L"1"}}},
    };
    for (const auto& c : cases) {
        // Each case uses a new BootTask on the same path. The one-section check shows that each
        // write replaces the earlier file.
        BootTask task(scanner, in);
        TaskRequest request;
        request.variant = TaskRequest::kInstall;
        std::copy(std::begin(c.flags), std::end(c.flags), request.optionFlags);
        request.selectionKind = c.kind;
        request.imageFileName = L"Win10_22H2 专业版.iso";
        request.imageNumber = 6;
        task.WriteTaskFile(request);
        Pairs expected = {{L"Install", L"1"}, {L"FormatSystem", c.flags[0] ? L"1" : L"0"},
                          {L"KeepDrivers", c.flags[2] ? L"1" : L"0"}};
        expected.insert(expected.end(), c.mode.begin(), c.mode.end());
        expected.insert(expected.end(), {{L"ImageFile", L"Win10_22H2 专业版.iso"}, {L"End", L"1"}, {L"ImageNumber", L"6"}});
        auto sections = Read();
        ASSERT_EQ(1u, sections.size()) << c.kind;
        EXPECT_EQ(L"VevoreInstall", sections[0].first);
        EXPECT_EQ(expected, sections[0].second) << c.kind;
        EXPECT_TRUE(Marker(L"\\VevoreInstall.tag"));
        EXPECT_FALSE(Marker(L"\\VevoreImaging.tag"));
        // The task file is left hidden.
        EXPECT_NE(0u, GetFileAttributesW(task.TaskFilePath().c_str()) & FILE_ATTRIBUTE_HIDDEN);
    }
}

TEST_F(TaskFile, BackupOverAStaleRestoreLeavesNoStaleKey) {
    // An earlier run armed a restore, with its own marker and a key the
    // backup variant never writes.
    BootTask task(scanner, in);
    TaskRequest restore;
    restore.variant = TaskRequest::kRestore;
    restore.imagePath = L"D:\\images\\old.img";
    task.WriteTaskFile(restore);
    // The stale key is written as plain text straight into the restore's file, under the section
    // an install uses.
    WritePrivateProfileStringW(L"VevoreInstall", L"Install", L"stale", task.TaskFilePath().c_str());
    TestFolder::Write(in.systemDrive + L"\\VevoreInstall.tag", "");

    const std::wstring image = harness.folder / L"备份\\sys.img";
    CreateFolderTree(harness.folder / L"备份");
    TaskRequest backup;
    backup.variant = TaskRequest::kBackup;
    backup.imagePath = image;
    backup.firstAfterChoice = false;
    task.WriteTaskFile(backup);
    auto sections = Read();
    ASSERT_EQ(1u, sections.size());
    EXPECT_EQ(L"VevoreImaging", sections[0].first);
    // ImagePath drops the drive: image.substr(2) cuts the first two characters, as
    // "D:\images\sys.img" becomes "\images\sys.img" below. With firstAfterChoice false, AfterTask
    // is Shutdown.
    EXPECT_EQ((Pairs{{L"Backup", L"1"}, {L"AfterTask", L"Shutdown"}, {L"ImagePath", image.substr(2)}, {L"End", L"1"}}),
              sections[0].second);
    EXPECT_TRUE(Marker(L"\\VevoreImaging.tag"));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
    // The backup write also leaves a ".vevore-backup" file beside where sys.img goes.
    EXPECT_TRUE(FileExists(harness.folder / L"备份\\sys.vevore-backup"));
}

TEST_F(TaskFile, RestoreVariantAndItsImagePath) {
    BootTask task(scanner, in);
    TaskRequest restore;
    restore.variant = TaskRequest::kRestore;
    restore.imagePath = L"D:\\images\\sys.img";
    task.WriteTaskFile(restore);
    auto sections = Read();
    ASSERT_EQ(1u, sections.size());
    EXPECT_EQ((Pairs{{L"Restore", L"1"}, {L"RestoreMode", L"Image"}, {L"AfterTask", L"Reboot"},
                     {L"ImagePath", L"\\images\\sys.img"}, {L"End", L"1"}}),
              sections[0].second);
    EXPECT_TRUE(Marker(L"\\VevoreImaging.tag"));
}

TEST_F(TaskFile, RemoveTaskFileClearsFileAndEveryMarker) {
    BootTask task(scanner, in);
    // The imaging marker is planted by hand, so removal is seen to clear a marker the write did
    // not leave.
    task.WriteTaskFile(TaskRequest{});
    TestFolder::Write(in.systemDrive + L"\\VevoreImaging.tag", "");
    task.RemoveTaskFile();
    EXPECT_FALSE(FileExists(task.TaskFilePath()));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
    EXPECT_FALSE(Marker(L"\\VevoreImaging.tag"));
}

// The task is written beside its place and renamed only once it reads back
// whole: when it cannot take its place, no task, temporary file or marker is
// left, and what held the name is untouched.
TEST_F(TaskFile, ATaskThatCannotTakeItsPlaceLeavesNothing) {
    BootTask task(scanner, in);
    // A folder at the task file's path keeps the renamed file from taking its place.
    CreateFolderTree(task.TaskFilePath());
    TaskRequest request;
    request.imageFileName = L"win10.iso";
    EXPECT_FALSE(task.WriteTaskFile(request));
    EXPECT_TRUE(IsFolder(task.TaskFilePath()));
    EXPECT_FALSE(FileExists(task.TaskFilePath() + L".new"));
    EXPECT_FALSE(Marker(L"\\VevoreInstall.tag"));
    // Once the place is free the same task goes in.
    RemoveDirectoryW(task.TaskFilePath().c_str());
    EXPECT_TRUE(task.WriteTaskFile(request));
    EXPECT_EQ(1u, Read().size());
    EXPECT_FALSE(FileExists(task.TaskFilePath() + L".new"));
}

}  // namespace
