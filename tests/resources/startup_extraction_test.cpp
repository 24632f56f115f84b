// The start-up path of the program: the extraction thread unpacks the
// embedded tool archive into the work folder through the embedded archive
// library, and the skin archive serves its pictures by name.
#include "resource_test_support.h"
#include "resources/resource_loader.h"
#include "base/text_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(StartupExtraction, ToolArchiveLandsInTheWorkFolderAndTheLibraryIsGone) {
    TestFolder work;
    // StartToolExtraction returns a thread handle the caller waits on and then closes.
    HANDLE thread = StartToolExtraction(work.Path(), GetText(lit::kResourceKey));
    ASSERT_NE(nullptr, thread);
    // The extraction must finish within 60 seconds.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 60000));
    CloseHandle(thread);

    const fs::path staged(HostPath(VEVORE_RESOURCE_STAGE "/tools"));
    int files = 0;
    // Every staged regular file must reappear under the same relative path in the work folder,
    // with the same bytes.
    for (const auto& entry : fs::recursive_directory_iterator(staged)) {
        if (!entry.is_regular_file()) continue;
        const fs::path extracted = fs::path(work.Path()) / fs::relative(entry.path(), staged);
        EXPECT_TRUE(TestFolder::Read(entry.path().wstring()) == TestFolder::Read(extracted.wstring()))
            << extracted.string();
        ++files;
    }
    EXPECT_GE(files, 1);
    // The archive library file is only there while extracting and is removed once the tools are
    // out.
    EXPECT_FALSE(FileExists(work / GetText(lit::kArchiveLibraryFile))) << "the library is deleted afterwards";
}

TEST(StartupExtraction, WrongKeyOrUnwritableFolderEndsQuietly) {
    TestFolder work;
    // A wrong key gives a nonzero result and still leaves no library file behind.
    EXPECT_NE(0, RunToolExtraction(work.Path(), L"wrong key"));
    EXPECT_FALSE(FileExists(work / GetText(lit::kArchiveLibraryFile)));
    // A work folder that does not exist gives -1.
    EXPECT_EQ(-1, RunToolExtraction(work / L"missing\\folder", GetText(lit::kResourceKey)));
}

TEST(StartupExtraction, SkinPictureLoadsByName) {
    CResourceZip skin;
    ASSERT_EQ(1, LoadSkinArchiveResource(skin, GetText(lit::kSkinKey)));
    ASSERT_NE(nullptr, skin.zipHandle);
    const fs::path staged(HostPath(VEVORE_SKIN_PICTURES));
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(staged)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        // Several folders hold pictures of the same name: ask for the path.
        const std::wstring name = fs::relative(entry.path(), staged).generic_wstring();
        int32_t size = 0;
        uint8_t* bytes = LoadAssetFrom(skin, name.c_str(), &size);
        ASSERT_NE(nullptr, bytes) << entry.path().string();
        const std::string expected = TestFolder::Read(entry.path().wstring());
        EXPECT_TRUE(std::string(reinterpret_cast<char*>(bytes), size) == expected) << entry.path().string();
        std::free(bytes);
        ++pictures;
    }
    EXPECT_GE(pictures, 1);
}

}  // namespace
