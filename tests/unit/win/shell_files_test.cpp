#include "base/file_utils.h"
#include "test_folder.h"
#include "test_links.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(CopyFileTo, ResultCodes) {
    TestFolder dir;
    TestFolder::Write(dir / L"a.txt", "alpha");
    CreateFolderTree(dir / L"sub");
    EXPECT_EQ(kSourceMissing, CopyFileTo(dir / L"missing.txt", dir / L"b.txt", false));
    EXPECT_EQ(kSourceIsFolder, CopyFileTo(dir / L"sub", dir / L"b.txt", false));
    EXPECT_NE(0, CopyFileTo(dir / L"a.txt", dir / L"b.txt", false));
    TestFolder::Write(dir / L"b.txt", "kept");
    EXPECT_EQ(kTargetExists, CopyFileTo(dir / L"a.txt", dir / L"b.txt", true));
    EXPECT_EQ("kept", TestFolder::Read(dir / L"b.txt"));
    EXPECT_NE(0, CopyFileTo(dir / L"a.txt", dir / L"b.txt", false));
    EXPECT_EQ("alpha", TestFolder::Read(dir / L"b.txt"));
    // A target whose folder is a file cannot be made.
    EXPECT_EQ(kTargetFolderMissing, CopyFileTo(dir / L"a.txt", dir / L"b.txt\\inner\\c.txt", false));
}

TEST(WriteWholeFile, ReplacesTheWholeFileOrFails) {
    TestFolder dir;
    TestFolder::Write(dir / L"a.txt", "a longer old text");
    EXPECT_TRUE(WriteWholeFile(dir / L"a.txt", std::string("new")));
    EXPECT_EQ("new", TestFolder::Read(dir / L"a.txt"));
    const std::string bytes("x\0y", 3);
    EXPECT_TRUE(WriteWholeFile(dir / L"b.bin", bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, TestFolder::Read(dir / L"b.bin"));
    // Nothing to write: the file is made empty.
    EXPECT_TRUE(WriteWholeFile(dir / L"a.txt", nullptr, 0));
    EXPECT_EQ("", TestFolder::Read(dir / L"a.txt"));
    // No folder for it, or a folder in its place.
    EXPECT_FALSE(WriteWholeFile(dir / L"missing\\c.txt", std::string("c")));
    CreateFolderTree(dir / L"sub");
    EXPECT_FALSE(WriteWholeFile(dir / L"sub", std::string("c")));
}

TEST(CopyFileTo, CreatesMissingFoldersAndCopiesIntoExistingFolders) {
    TestFolder dir;
    TestFolder::Write(dir / L"图片.png", "png");
    EXPECT_NE(0, CopyFileTo(dir / L"图片.png", dir / L"x\\y\\z\\copy.png", false));
    EXPECT_EQ("png", TestFolder::Read(dir / L"x\\y\\z\\copy.png"));
    // Onto a folder path, with or without a trailing backslash: the file goes
    // inside that folder under its own name.
    EXPECT_NE(0, CopyFileTo(dir / L"图片.png", dir / L"x\\", false));
    EXPECT_EQ("png", TestFolder::Read(dir / L"x\\图片.png"));
    EXPECT_NE(0, CopyFileTo(dir / L"图片.png", dir / L"x\\y", false));
    EXPECT_EQ("png", TestFolder::Read(dir / L"x\\y\\图片.png"));
    EXPECT_EQ(kTargetExists, CopyFileTo(dir / L"图片.png", dir / L"x\\y", true));
}

TEST(MoveFileTo, ReplacesAndCreatesFolders) {
    TestFolder dir;
    TestFolder::Write(dir / L"a.txt", "new");
    TestFolder::Write(dir / L"t\\a.txt", "");
    CreateFolderTree(dir / L"t");
    TestFolder::Write(dir / L"t\\a.txt", "old");
    EXPECT_NE(0, MoveFileTo(dir / L"a.txt", dir / L"t\\a.txt"));
    EXPECT_EQ("new", TestFolder::Read(dir / L"t\\a.txt"));
    EXPECT_FALSE(FileExists(dir / L"a.txt"));
    EXPECT_NE(0, MoveFileTo(dir / L"t\\a.txt", dir / L"deep\\er\\b.txt"));
    EXPECT_EQ("new", TestFolder::Read(dir / L"deep\\er\\b.txt"));
    EXPECT_EQ(kSourceMissing, MoveFileTo(dir / L"a.txt", dir / L"c.txt"));
}

TEST(DeleteHelpers, ReadOnlyFilesAndWholeTrees) {
    TestFolder dir;
    TestFolder::Write(dir / L"ro.txt", "x");
    SetFileAttributesW((dir / L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(1, DeleteFileForced((dir / L"ro.txt").c_str()));
    EXPECT_FALSE(FileExists(dir / L"ro.txt"));
    EXPECT_EQ(1, DeleteFileForced((dir / L"never.txt").c_str()));
    EXPECT_EQ(0, DeleteFileForced(nullptr));
    EXPECT_EQ(0, DeleteFileForced(dir.Path().c_str()));

    CreateFolderTree(dir / L"tree\\a\\b");
    TestFolder::Write(dir / L"tree\\a\\b\\f.txt", "x");
    TestFolder::Write(dir / L"tree\\g.txt", "x");
    SetFileAttributesW((dir / L"tree\\a\\b\\f.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(0, DeleteFolderTree((dir / L"tree\\g.txt").c_str()));
    EXPECT_NE(0, DeleteFolderTree((dir / L"tree\\").c_str()));
    EXPECT_FALSE(FileExists(dir / L"tree"));
    EXPECT_EQ(0, DeleteFolderTree(nullptr));
}

TEST(CollectFiles, WalksEveryLevelWithSizes) {
    TestFolder dir;
    CreateFolderTree(dir / L"a\\b");
    TestFolder::Write(dir / L"top.bin", std::string(10, 'x'));
    TestFolder::Write(dir / L"a\\b\\deep.bin", std::string(3000, 'y'));
    std::vector<FilePathInfo> files{{L"kept", 1}};
    CollectFiles(dir.Path(), files);
    ASSERT_EQ(3u, files.size());
    EXPECT_EQ(L"kept", files[0].path);
    auto deep = std::find_if(files.begin(), files.end(),
                             [&](const FilePathInfo& f) { return f.path == dir / L"a\\b\\deep.bin"; });
    ASSERT_NE(files.end(), deep);
    EXPECT_EQ(3000u, deep->sizeBytes);
    CollectFiles(dir / L"missing", files);
    EXPECT_EQ(3u, files.size());
}

// What counts as a link: reparse points that name another place. Other
// reparse points (cloud placeholders, deduplicated files) are the user's
// own files and folders and are walked as usual.
TEST(IsLinkEntry, OnlyNameSurrogatesAreLinks) {
    const DWORD dir = FILE_ATTRIBUTE_DIRECTORY, reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    const struct { DWORD attributes; DWORD tag; bool link; } cases[] = {
        {dir | reparse, IO_REPARSE_TAG_MOUNT_POINT, true},  // junction or mounted volume
        {dir | reparse, IO_REPARSE_TAG_SYMLINK, true},      // folder symbolic link
        {reparse, IO_REPARSE_TAG_SYMLINK, true},            // file symbolic link
        {reparse, 0xA000001D, true},                        // WSL symbolic link (name surrogate)
        {dir | reparse, 0x9000001A, false},                 // cloud-files folder placeholder
        {reparse, IO_REPARSE_TAG_DEDUP, false},             // deduplicated file
        {dir, IO_REPARSE_TAG_MOUNT_POINT, false},           // no reparse point: the tag field means nothing
        {FILE_ATTRIBUTE_NORMAL, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.link, IsLinkEntry(c.attributes, c.tag)) << std::hex << c.tag;
}

// Links inside a tree point outside it (here to a folder holding a file that
// must survive): the walks never enter them, the delete removes the link.
class LinkedTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateFolderTree(outside.Path() + L"\\kept"));
        TestFolder::Write(outside / L"kept\\precious.txt", "precious");
        ASSERT_TRUE(CreateFolderTree(tree / L"sub"));
        TestFolder::Write(tree / L"sub\\own.txt", "own");
    }
    // Adds the three kinds of link to the tree; skips the test when this
    // file system cannot make one.
    void AddLinks() {
        // Wine 8 makes neither kind (it has no reparse points yet); Windows
        // and newer Wine run these tests in full.
        if (!MakeJunction(tree / L"sub\\junction", outside / L"kept"))
            GTEST_SKIP() << "junctions cannot be made here";
        if (!MakeSymbolicLink(tree / L"folder-link", outside / L"kept", true) ||
            !MakeSymbolicLink(tree / L"sub\\file-link.txt", outside / L"kept\\precious.txt", false))
            GTEST_SKIP() << "symbolic links cannot be made here";
    }
    TestFolder outside, tree;
};

TEST_F(LinkedTree, CollectFilesLeavesLinksOut) {
    AddLinks();
    if (IsSkipped()) return;
    std::vector<FilePathInfo> files;
    CollectFiles(tree.Path(), files);
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(tree / L"sub\\own.txt", files[0].path);
}

TEST_F(LinkedTree, DeleteFolderTreeRemovesLinksNotTheirTargets) {
    AddLinks();
    if (IsSkipped()) return;
    EXPECT_TRUE(IsLinkPath(tree / L"sub\\junction"));
    EXPECT_FALSE(IsLinkPath(tree / L"sub"));
    EXPECT_NE(0, DeleteFolderTree(tree.Path().c_str()));
    EXPECT_FALSE(FileExists(tree.Path()));
    EXPECT_EQ("precious", TestFolder::Read(outside / L"kept\\precious.txt"));

    // A tree that is itself a link goes as a link.
    ASSERT_TRUE(MakeJunction(tree.Path(), outside / L"kept"));
    EXPECT_NE(0, DeleteFolderTree(tree.Path().c_str()));
    EXPECT_FALSE(FileExists(tree.Path()));
    EXPECT_EQ("precious", TestFolder::Read(outside / L"kept\\precious.txt"));
}

TEST(FileFacts, SizesVersionsEncodingsAndDigests) {
    TestFolder dir;
    TestFolder::Write(dir / L"abc.txt", "abc");
    EXPECT_EQ(3u, GetFileSize64(dir / L"abc.txt"));
    EXPECT_EQ(0u, GetFileSize64(dir / L"missing"));
    EXPECT_EQ(L"900150983CD24FB0D6963F7D28E17F72", FileMd5Hex(dir / L"abc.txt"));
    TestFolder::Write(dir / L"empty.txt", "");
    EXPECT_EQ(L"", FileMd5Hex(dir / L"empty.txt"));

    // Only the first 500 bytes decide: UTF-8 beyond them is not seen.
    TestFolder::Write(dir / L"late.txt", std::string(500, 'a') + "\xE4\xB8\xAD");
    EXPECT_EQ(1, DetectTextEncoding(dir / L"late.txt"));
    TestFolder::Write(dir / L"short.txt", "\xE4\xB8\xAD");
    EXPECT_EQ(5, DetectTextEncoding(dir / L"short.txt"));
    EXPECT_EQ(-1, DetectTextEncoding(dir / L"missing.txt"));

    EXPECT_EQ(L"0.0.0.0", GetProductVersionText(dir / L"missing.exe"));
    EXPECT_EQ(L"", GetProductVersionText(dir / L"abc.txt"));
    wchar_t kernel[MAX_PATH];
    GetSystemDirectoryW(kernel, MAX_PATH);
    std::wstring version = GetProductVersionText(std::wstring(kernel) + L"\\kernel32.dll");
    EXPECT_EQ(3, std::count(version.begin(), version.end(), L'.')) << version;
    EXPECT_EQ(-2, CompareVersions(nullptr, L"1"));
    EXPECT_EQ(0, CompareVersions(L"6.1.7601", L"6.1.7601.0"));
}

TEST(PathParts, SplitNames) {
    EXPECT_EQ(L"C:\\a\\b", ParentFolder(L"C:\\a\\b\\c.txt"));
    EXPECT_EQ(L"c.txt", FileNamePart(L"C:\\a\\b\\c.txt"));
    EXPECT_EQ(L".txt", ExtensionPart(L"C:\\a.b\\c.txt"));
    EXPECT_EQ(L"", ExtensionPart(L"C:\\a.b\\c"));
}

}  // namespace
