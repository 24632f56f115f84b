// Local image files: where they live, the checks before and after a
// download, and the enciphered registries.
#include <gtest/gtest.h>

#include "online/image_store.h"
#include "base/file_utils.h"
#include "base/ini_file.h"
#include "base/text_cipher.h"
#include "failing_digest.h"
#include "md5_text.h"
#include "test_folder.h"

#include <vector>

namespace {

// Each test gets a fresh folder whose "img" subfolder is the image folder, with no second folder,
// and a record named "os_test" that is checked in verifyMode 1.
class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateFolderTree(images_ / L"img");
        ConfigureImageStore(Images(), L"");
        record_.sectionName = L"os_test";
        record_.fileName = L"test.iso";
        record_.verifyMode = 1;
    }
    void TearDown() override {
        // The handle is closed first because an open image stays locked against deletion, as the
        // ownership test shows; configuration is then emptied so the next test starts with none.
        record_.fileHandle.Close();
        ConfigureImageStore(L"", L"");
    }
    std::wstring Images() const { return images_ / L"img"; }
    std::wstring InImages(const std::wstring& name) const { return Images() + L"\\" + name; }
    // Reads a key from the store's registry section of the given ini and deciphers it with the
    // store's registry key, giving the digest as plain text.
    std::wstring RegistryValue(const std::wstring& iniPath, const std::wstring& key) const {
        CIni ini(iniPath);
        ini.SetSection(CurrentImageStore().registrySection);
        return DecryptFromHex(ini.GetString(key, L""), CurrentImageStore().registryKey);
    }

    TestFolder images_;
    COnlinefileinfo record_;
    DigestHelper progress_;
    // 70000 bytes, more than the 30000-byte offset at which FailingReadDigest stops reading, so
    // that digester always fails partway through this file.
    const std::string good_ = std::string(70000, 'g');
};

// altFolder wins when set; otherwise the image folder is used; with no image folder configured,
// the path is the bare file name.
TEST_F(ImageStoreTest, LocalPathPrefersAltFolderThenImageFolder) {
    EXPECT_EQ(InImages(L"test.iso"), LocalPath(record_));
    record_.altFolder = L"C:\\work\\ud";
    EXPECT_EQ(L"C:\\work\\ud\\test.iso", LocalPath(record_));
    record_.altFolder.clear();
    ConfigureImageStore(L"", L"");
    EXPECT_EQ(L"test.iso", LocalPath(record_));
}

// expectedHash is free text: the right digest surrounded by other words still matches.
// CheckLocalFile returns false when no download is needed. It then records the state, path, open
// handle and size, and the progress counters cover the whole file.
TEST_F(ImageStoreTest, CheckLocalFileAcceptsByCatalogueDigestAndOpensTheFile) {
    TestFolder::Write(InImages(L"test.iso"), good_);
    record_.expectedHash = L"OTHER " + Md5Upper(good_) + L" MORE";
    EXPECT_FALSE(CheckLocalFile(record_, progress_));
    EXPECT_EQ(kFilePresent, record_.state);
    EXPECT_EQ(InImages(L"test.iso"), record_.verifiedPath);
    EXPECT_TRUE(record_.fileHandle.IsOpen());
    EXPECT_EQ(good_.size(), record_.fileSize);
    EXPECT_EQ(good_.size(), progress_.fileSize.load());
    EXPECT_EQ(good_.size(), progress_.bytesDone.load());
}

// The open image has one owner: a copy of the record (a list copied for a
// page or a thread) neither shares nor keeps it, moving hands it on, and
// once the owner is reset the image is no longer locked.
TEST_F(ImageStoreTest, TheOpenImageHasOneOwner) {
    TestFolder::Write(InImages(L"test.iso"), good_);
    OpenForRead(record_);
    ASSERT_TRUE(record_.fileHandle.IsOpen());
    HANDLE opened = record_.fileHandle.Get();
    {
        std::vector<COnlinefileinfo> copies(3, record_);
        for (const COnlinefileinfo& copy : copies) EXPECT_FALSE(copy.fileHandle.IsOpen());
        copies[0] = record_;
        EXPECT_FALSE(copies[0].fileHandle.IsOpen());
    }
    DWORD flags = 0;
    EXPECT_TRUE(GetHandleInformation(opened, &flags)) << "the copies going must not close the original's handle";

    COnlinefileinfo moved = std::move(record_);
    EXPECT_EQ(opened, moved.fileHandle.Get());
    EXPECT_FALSE(record_.fileHandle.IsOpen());
    EXPECT_FALSE(DeleteFileW(InImages(L"test.iso").c_str())) << "locked while open";
    moved.Reset();
    EXPECT_FALSE(moved.fileHandle.IsOpen());
    EXPECT_TRUE(DeleteFileW(InImages(L"test.iso").c_str())) << "Reset releases the image";
}

// A true return means a download is needed: the rejected file is deleted and no handle is kept.
TEST_F(ImageStoreTest, CheckLocalFileDeletesARejectedFile) {
    TestFolder::Write(InImages(L"test.iso"), "corrupted");
    record_.expectedHash = Md5Upper(good_);
    EXPECT_TRUE(CheckLocalFile(record_, progress_));
    EXPECT_EQ(kFileToDownload, record_.state);
    EXPECT_FALSE(FileExists(InImages(L"test.iso")));
    EXPECT_FALSE(record_.fileHandle.IsOpen());

    // An empty file has no digest to match.
    TestFolder::Write(InImages(L"test.iso"), "");
    EXPECT_TRUE(CheckLocalFile(record_, progress_));
    EXPECT_FALSE(FileExists(InImages(L"test.iso")));
}

// A read failure at 30000 bytes means no digest. Both checks then report the file as unaccepted,
// but neither deletes it, since its content was never shown to be wrong.
TEST_F(ImageStoreTest, AGoodFileThatCannotBeReadIsKeptByEveryCheck) {
    TestFolder::Write(InImages(L"test.iso"), good_);
    record_.expectedHash = Md5Upper(good_);
    FailingReadDigest unreadable(30000);
    EXPECT_TRUE(CheckLocalFile(record_, unreadable));
    EXPECT_TRUE(FileExists(InImages(L"test.iso")));
    // Closing the handle and resetting the state makes VerifyDownloaded treat the file as a fresh
    // download rather than one already accepted.
    record_.fileHandle.Close();
    record_.state = kFileToDownload;
    EXPECT_FALSE(VerifyDownloaded(record_, unreadable));
    EXPECT_TRUE(FileExists(InImages(L"test.iso")));
    // Readable again, the same file passes.
    EXPECT_FALSE(CheckLocalFile(record_, progress_));
}

// verifyMode 0 accepts content that does not match the expected hash, and bytesDone staying 0
// shows that nothing was read.
TEST_F(ImageStoreTest, VerifyModeZeroAcceptsWithoutReading) {
    TestFolder::Write(InImages(L"test.iso"), "anything");
    record_.verifyMode = 0;
    record_.expectedHash = Md5Upper(good_);
    EXPECT_FALSE(CheckLocalFile(record_, progress_));
    EXPECT_EQ(kFilePresent, record_.state);
    EXPECT_EQ(0u, progress_.bytesDone.load());
}

// The registry entry under the section holds "AAAA" plus the right digest, while the catalogue
// hash matches nothing. In verifyMode 2 the registry is ignored, so the file is deleted; in mode 1
// the digest is found inside the registry text, which is copied into knownDigests.
TEST_F(ImageStoreTest, RegistryDigestsCountOnlyInModeOne) {
    ImageStore store = CurrentImageStore();
    CIni ini(store.registryPath);
    ini.SetSection(store.registrySection);
    ini.WriteString(L"os_test", EncryptToHex(L"AAAA" + Md5Upper(good_), store.registryKey));
    TestFolder::Write(InImages(L"test.iso"), good_);
    record_.expectedHash = L"NOTHING";
    record_.verifyMode = 2;
    EXPECT_TRUE(CheckLocalFile(record_, progress_));
    EXPECT_FALSE(FileExists(InImages(L"test.iso")));
    // Written again because the mode-2 check deleted it.
    TestFolder::Write(InImages(L"test.iso"), good_);
    record_.verifyMode = 1;
    EXPECT_FALSE(CheckLocalFile(record_, progress_));
    EXPECT_EQ(L"AAAA" + Md5Upper(good_), record_.knownDigests);
}

// With nothing registered, the digest is not known, yet knownDigests still gets a text containing
// the section name. A digest registered in the second folder's registry counts only while that
// folder is configured, or when it is the record's altFolder. An empty digest is not known.
TEST_F(ImageStoreTest, KnownDigestsComeFromEveryRegistryWithAFallbackText) {
    EXPECT_FALSE(IsKnownDigest(record_, Md5Upper(good_)));
    EXPECT_NE(std::wstring::npos, record_.knownDigests.find(L"os_test"));

    CreateFolderTree(images_ / L"second");
    ConfigureImageStore(Images(), images_ / L"second");
    TestFolder::Write(images_ / L"elsewhere.iso", good_);
    COnlinefileinfo elsewhere = record_;
    elsewhere.altFolder = images_.Path();
    elsewhere.fileName = L"elsewhere.iso";
    // Digests the file at this record's local path (altFolder plus "elsewhere.iso") and writes the
    // result into the second folder's registry.
    RecordVerified(elsewhere, images_ / L"second\\" + CurrentImageStore().registryName);
    EXPECT_TRUE(IsKnownDigest(record_, Md5Upper(good_)));

    ConfigureImageStore(Images(), L"");
    EXPECT_FALSE(IsKnownDigest(record_, Md5Upper(good_)));
    record_.altFolder = images_ / L"second";
    EXPECT_TRUE(IsKnownDigest(record_, Md5Upper(good_)));
    EXPECT_FALSE(IsKnownDigest(record_, L""));
}

// A matching copy in altFolder is copied into the image folder at startup, and both the state and
// verifiedPath point at that copy, whose digest goes into the store's registry.
TEST_F(ImageStoreTest, GoodCopyInAltFolderIsCopiedAndRegisteredAtStartup) {
    CreateFolderTree(images_ / L"alt");
    TestFolder::Write(images_ / L"alt\\test.iso", good_);
    record_.altFolder = images_ / L"alt";
    record_.expectedHash = Md5Upper(good_);
    CheckAtStartup(record_);
    EXPECT_EQ(kFilePresent, record_.state);
    EXPECT_EQ(good_, TestFolder::Read(InImages(L"test.iso")));
    EXPECT_EQ(InImages(L"test.iso"), record_.verifiedPath);
    EXPECT_EQ(Md5Upper(good_), RegistryValue(CurrentImageStore().registryPath, L"os_test"));
}

// Both copies are bad: the one in the image folder is deleted, but the one in the second folder is
// left in place.
TEST_F(ImageStoreTest, StartupCheckLeavesRejectedFilesOutsideTheImageFolder) {
    CreateFolderTree(images_ / L"second");
    ConfigureImageStore(Images(), images_ / L"second");
    TestFolder::Write(InImages(L"test.iso"), "bad");
    TestFolder::Write(images_ / L"second\\test.iso", "also bad");
    record_.expectedHash = Md5Upper(good_);
    CheckAtStartup(record_);
    EXPECT_EQ(kFileToDownload, record_.state);
    EXPECT_FALSE(FileExists(InImages(L"test.iso")));
    EXPECT_TRUE(FileExists(images_ / L"second\\test.iso"));
}

// A failed verification deletes the file and keeps kFileToDownload. A good file becomes
// kFileDownloaded, stays open and has its digest registered.
TEST_F(ImageStoreTest, VerifyDownloadedChecksEveryDigestedDownload) {
    record_.state = kFileToDownload;
    record_.linkCount = 1;
    record_.linkCursor = 1;  // the only link was used
    record_.expectedHash = Md5Upper(good_);
    TestFolder::Write(InImages(L"test.iso"), "truncated");
    EXPECT_FALSE(VerifyDownloaded(record_, progress_));
    EXPECT_FALSE(FileExists(InImages(L"test.iso")));
    EXPECT_EQ(kFileToDownload, record_.state);

    TestFolder::Write(InImages(L"test.iso"), good_);
    EXPECT_TRUE(VerifyDownloaded(record_, progress_));
    EXPECT_EQ(kFileDownloaded, record_.state);
    EXPECT_TRUE(record_.fileHandle.IsOpen());
    EXPECT_EQ(Md5Upper(good_), RegistryValue(CurrentImageStore().registryPath, L"os_test"));
    // Already done: nothing is read again.
    progress_.bytesDone = 0;
    EXPECT_TRUE(VerifyDownloaded(record_, progress_));
    EXPECT_EQ(0u, progress_.bytesDone.load());
}

// The file is held before it is digested and stays held: while a writer
// has it open nothing is verified, and a verified file can be neither
// written, renamed nor deleted until the record lets it go.
TEST_F(ImageStoreTest, WhatIsVerifiedIsHeldAgainstWritesFromTheStart) {
    // With another writer holding the file, VerifyDownloaded refuses it and CheckLocalFile asks
    // for a download, but the file is kept. After verification, the record's handle blocks
    // writing, renaming and deleting until it is closed.
    record_.expectedHash = Md5Upper(good_);
    const std::wstring path = InImages(L"test.iso");
    TestFolder::Write(path, good_);
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    record_.state = kFileToDownload;
    EXPECT_FALSE(VerifyDownloaded(record_, progress_));
    EXPECT_TRUE(CheckLocalFile(record_, progress_));
    EXPECT_NE(kFilePresent, record_.state);
    EXPECT_TRUE(FileExists(path));  // a good file is not deleted for it
    CloseHandle(writer);

    record_.state = kFileToDownload;
    ASSERT_TRUE(VerifyDownloaded(record_, progress_));
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(MoveFileW(path.c_str(), InImages(L"moved.iso").c_str()));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    record_.fileHandle.Close();
    EXPECT_TRUE(MoveFileW(path.c_str(), InImages(L"moved.iso").c_str()));
}

// verifyMode 0 accepts any content without reading a byte.
TEST_F(ImageStoreTest, VerifyDownloadedWithoutCheckAcceptsAnyFile) {
    record_.state = kFileToDownload;
    record_.verifyMode = 0;
    TestFolder::Write(InImages(L"test.iso"), "whatever");
    EXPECT_TRUE(VerifyDownloaded(record_, progress_));
    EXPECT_EQ(kFileDownloaded, record_.state);
    EXPECT_EQ(0u, progress_.bytesDone.load());
}

// The ini value deciphers to the digest, while the raw value does not contain the digest as plain
// text.
TEST_F(ImageStoreTest, RecordVerifiedWritesTheEncipheredDigest) {
    TestFolder::Write(InImages(L"test.iso"), good_);
    std::wstring ini = images_ / L"stick.ini";
    RecordVerified(record_, ini);
    EXPECT_EQ(Md5Upper(good_), RegistryValue(ini, L"os_test"));
    CIni raw(ini);
    raw.SetSection(CurrentImageStore().registrySection);
    EXPECT_EQ(std::wstring::npos, raw.GetString(L"os_test", L"").find(Md5Upper(good_)));
}

}  // namespace
