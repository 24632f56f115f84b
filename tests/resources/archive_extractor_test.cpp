/*
 * Tests the 7z extraction path. CResourceP7z holds an archive's bytes and extracts them through
 * ArchiveExtractor, which loads the archive library and drives ArchiveExtractCallBack to write
 * items under a destination. The tests cover the memory stream's seek and read rules, extraction
 * of four fixtures over existing files, and removal of a damaged item. They also cover the
 * library's load outcomes, the attempt count, refusal of items whose paths leave the destination,
 * and the containment check on its own.
 */
#include "resource_test_support.h"
#include "resources/archive_extractor.h"
#include "resources/resource_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const std::wstring kLibrary = HostPath(VEVORE_ARCHIVE_LIBRARY);

// A P7z container over a fixture's bytes.
void LoadFixture(CResourceP7z& container, const wchar_t* name) {
    // An empty fixture stops this helper at ASSERT_FALSE. In a void helper that returns only from
    // the helper, so the caller goes on with nothing attached.
    const std::string bytes = TestFolder::Read(FixturePath(name));
    ASSERT_FALSE(bytes.empty());
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    container.Attach(block, static_cast<int32_t>(bytes.size()), 0);
}

// Walks only the expected tree, so extra files in actual, such as stranger.txt, are allowed. Every
// expected entry must exist there and every regular file must match byte for byte.
void ExpectSameTree(const std::wstring& expected, const std::wstring& actual) {
    namespace fs = std::filesystem;
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(expected))) {
        const fs::path relative = fs::relative(entry.path(), fs::path(expected));
        const fs::path other = fs::path(actual) / relative;
        ASSERT_TRUE(fs::exists(other)) << relative.string();
        if (entry.is_regular_file()) {
            EXPECT_TRUE(TestFolder::Read(entry.path().wstring()) == TestFolder::Read(other.wstring())) << relative.string();
            ++compared;
        }
    }
    // At least four files must have been compared, so a nearly empty expected tree cannot pass.
    EXPECT_GE(compared, 4);
}

TEST(InFileStream, MemoryModeReadsAndSeeksWithinTheBlock) {
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The stream is driven directly in memory mode over a ten-byte block, with one reference taken
    // here and released at the end.
    auto* stream = new InFileStream;
    stream->AddRef();
    stream->memoryMode = 1;
    stream->memoryBase = bytes;
    stream->size = 10;
    UINT64 at = 99;
    // at starts at 99, so the check sees Seek really write the new position.
    EXPECT_EQ(S_OK, stream->Seek(0, FILE_END, &at));
    EXPECT_EQ(10u, at) << "zero from the end is the size";
    // This puts the position at 6, four bytes before the end of ten.
    EXPECT_EQ(S_OK, stream->Seek(-4, FILE_END, &at));
    uint8_t out[8] = {};
    UINT32 done = 99;
    // Asking for 5 of the 4 remaining bytes fails whole: nothing is copied and the position stays
    // at 6.
    EXPECT_EQ(E_FAIL, stream->Read(out, 5, &done)) << "more than remains";
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(S_OK, stream->Seek(0, FILE_CURRENT, &at));
    EXPECT_EQ(6u, at) << "a failed read moves nothing";
    // Reading the last four bytes, 6 to 9, puts 9 in out[3].
    EXPECT_EQ(S_OK, stream->Read(out, 4, &done));
    EXPECT_EQ(4u, done);
    EXPECT_EQ(9, out[3]);
    // Each seek starts where the one before left the position. -10 from the end goes to 0, 10 from
    // there reaches 10, and 1 more fails. Origin 4 is none of the three valid origins.
    const struct { INT64 offset; UINT32 origin; HRESULT expected; } seeks[] = {
        {11, FILE_BEGIN, E_FAIL}, {-1, FILE_BEGIN, E_FAIL}, {1, FILE_END, E_FAIL}, {-11, FILE_END, E_FAIL},
        {-10, FILE_END, S_OK},   {10, FILE_CURRENT, S_OK}, {1, FILE_CURRENT, E_FAIL}, {0, 4, STG_E_INVALIDFUNCTION},
    };
    for (const auto& s : seeks) EXPECT_EQ(s.expected, stream->Seek(s.offset, s.origin, nullptr)) << s.offset;
    UINT64 size = 0;
    IStreamGetSize* sizer = nullptr;
    // The size is also reachable through IStreamGetSize. The query adds a reference, released
    // below.
    ASSERT_EQ(S_OK, stream->QueryInterface(IID_IStreamGetSize, reinterpret_cast<void**>(&sizer)));
    EXPECT_EQ(S_OK, sizer->GetSize(&size));
    EXPECT_EQ(10u, size);
    sizer->Release();
    stream->memoryMode = 2;
    EXPECT_EQ(E_ABORT, stream->Read(out, 1, &done));
    stream->Release();
}

TEST(CResourceP7z, ExtractsThroughOurLibraryOverExistingReadOnlyFiles) {
    TestFolder dest;
    // An older read-only file of the same name is replaced; a stranger stays.
    TestFolder::Write(dest / L"readonly.txt", "old");
    SetFileAttributesW((dest / L"readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    TestFolder::Write(dest / L"stranger.txt", "mine");
    // All four fixtures extract into the same destination, and the result must still equal the
    // fixture tree.
    for (const wchar_t* fixture : {L"lzma2_bcj.7z", L"lzma.7z", L"copy.7z", L"lzma2_nonsolid.7z"}) {
        CResourceP7z container(kLibrary);
        LoadFixture(container, fixture);
        // No trailing separator: one is appended.
        EXPECT_EQ(0, container.ExtractTo(dest.Path())) << std::string(fixture, fixture + wcslen(fixture));
        // A successful extraction takes exactly one attempt.
        EXPECT_EQ(1, container.attemptsMade);
    }
    ExpectSameTree(HostPath(VEVORE_7Z_FIXTURES "/tree"), dest.Path());
    EXPECT_EQ("mine", TestFolder::Read(dest / L"stranger.txt"));
    const DWORD readOnly = GetFileAttributesW((dest / L"readonly.txt").c_str());
    // The replaced file stays read-only because the archive's item carries that attribute.
    EXPECT_TRUE(readOnly & FILE_ATTRIBUTE_READONLY) << "attributes come from the archive";
    const DWORD folder = GetFileAttributesW((dest / L"emptydir").c_str());
    EXPECT_TRUE(folder != INVALID_FILE_ATTRIBUTES && (folder & FILE_ATTRIBUTE_DIRECTORY));
    // The read-only attribute is cleared so the file can be deleted along with the temporary
    // folder.
    SetFileAttributesW((dest / L"readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A byte of the stored data changed: the item that fails its check is not
// left behind, what passes is whole, and the extraction does not count as
// done (the program must not go on as if the tools were there).
TEST(CResourceP7z, ADamagedItemIsRemovedAndTheExtractionFails) {
    std::string bytes = TestFolder::Read(FixturePath(L"copy.7z"));
    // The file must be long enough for byte 32 to exist.
    ASSERT_GT(bytes.size(), 40u);
    bytes[32] = static_cast<char>(bytes[32] ^ 0x5A);  // the first byte after the start header
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    CResourceP7z container(kLibrary);
    container.Attach(block, static_cast<int32_t>(bytes.size()), 0);
    TestFolder dest;
    EXPECT_EQ(ArchiveExtractCallBack::kItemDamaged, container.ExtractTo(dest.Path()));

    namespace fs = std::filesystem;
    const fs::path expected(HostPath(VEVORE_7Z_FIXTURES "/tree"));
    int missing = 0;
    // Every expected file must be either missing, having failed its check, or identical. At least
    // one must be missing.
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        if (!entry.is_regular_file()) continue;
        const fs::path other = fs::path(dest.Path()) / fs::relative(entry.path(), expected);
        if (!fs::exists(other)) ++missing;
        else EXPECT_TRUE(TestFolder::Read(entry.path().wstring()) == TestFolder::Read(other.wstring()))
            << other.string() << " was left damaged";
    }
    EXPECT_GE(missing, 1);
}

TEST(ArchiveExtractor, LoadTellsWhatIsWrongWithTheLibrary) {
    // Three outcomes: a path that does not load, a system library without the archive entry point,
    // and the built library.
    ArchiveExtractor missing, foreign, ours;
    EXPECT_EQ(ArchiveExtractor::kLibraryNotLoaded, missing.Load(L"Z:\\no\\such\\library.dll"));
    EXPECT_EQ(ArchiveExtractor::kNoCreateObject, foreign.Load(L"version.dll"));
    ASSERT_EQ(ArchiveExtractor::kReady, ours.Load(kLibrary));
    EXPECT_NE(nullptr, ours.archive);
    EXPECT_NE(nullptr, ours.streamRef);
    // Loading again replaces the objects and keeps one usable library.
    ASSERT_EQ(ArchiveExtractor::kReady, ours.Load(kLibrary));
    // Unload clears both the module and the archive object.
    ours.Unload();
    EXPECT_EQ(nullptr, ours.module);
    EXPECT_EQ(nullptr, ours.archive);
}

TEST(CResourceP7z, GivesUpAfterFiveAttempts) {
    TestFolder dest;
    CResourceP7z missing(dest / L"no-such-library.dll");
    LoadFixture(missing, L"lzma2_bcj.7z");
    // A library that never loads is tried five times before its load error is returned.
    EXPECT_EQ(ArchiveExtractor::kLibraryNotLoaded, missing.ExtractTo(dest.Path()));
    EXPECT_EQ(5, missing.attemptsMade);

    // A method the library does not decode is refused at open, every time.
    CResourceP7z unsupported(kLibrary);
    // The unsupported method fails on every attempt, so five are made and its file never appears.
    LoadFixture(unsupported, L"ppmd.7z");
    EXPECT_NE(0, unsupported.ExtractTo(dest.Path()));
    EXPECT_EQ(5, unsupported.attemptsMade);
    EXPECT_FALSE(FileExists(dest / L"numbers.txt"));

    // A container with nothing attached fails without making any attempt.
    CResourceP7z empty(kLibrary);
    EXPECT_NE(0, empty.ExtractTo(dest.Path()));
    EXPECT_EQ(0, empty.attemptsMade) << "nothing held, nothing tried";
}

TEST(ArchiveExtractCallBack, ItemsWithoutPathOrOutsideTheDestination) {
    TestFolder dest;
    CreateFolderTree(dest / L"inner");
    // Eight items: one unnamed, five whose paths climb out of the destination or are absolute, one
    // nested file and one hidden folder.
    FakeArchive fake({
        {L"", "no name"},
        {L"..\\escaped.txt", "evil"},
        {L"C:\\escaped.txt", "evil"},
        {L"\\escaped.txt", "evil"},
        {L"sub\\..\\..\\escaped.txt", "evil"},
        {L"sub/../../escaped.txt", "evil"},
        {L"sub\\deeper\\kept.txt", "good"},
        {L"folder\\made", "", true, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
    });
    ArchiveExtractor extractor;
    extractor.archive = &fake;
    // The callback is set up by hand, with one reference held through extractCallbackRef.
    extractor.extractCallback = new ArchiveExtractCallBack;
    extractor.extractCallbackRef = extractor.extractCallback;
    extractor.extractCallbackRef->AddRef();
    // Extraction goes on past the five refused items but reports kUnsafePathRefused overall.
    EXPECT_EQ(ArchiveExtractCallBack::kUnsafePathRefused, extractor.ExtractAll(dest / L"inner"));
    EXPECT_EQ(5, extractor.extractCallback->refusedItems);
    // The unnamed item is written as [Content] rather than refused.
    EXPECT_EQ("no name", TestFolder::Read(dest / L"inner\\[Content]"));
    EXPECT_EQ("good", TestFolder::Read(dest / L"inner\\sub\\deeper\\kept.txt"));
    EXPECT_TRUE(IsFolder(dest / L"inner\\folder\\made"));
    const DWORD folderAttributes = GetFileAttributesW((dest / L"inner\\folder\\made").c_str());
    EXPECT_TRUE(folderAttributes != INVALID_FILE_ATTRIBUTES && (folderAttributes & FILE_ATTRIBUTE_HIDDEN))
        << "a folder item gets its attributes after extraction";
    EXPECT_FALSE(FileExists(dest / L"escaped.txt"));
    extractor.archive = nullptr;  // the fake is not ours to release
}

TEST(ArchiveExtractCallBack, PathContainment) {
    // A path is not contained if it has any "..", a component with trailing dots or spaces, a
    // drive or stream colon, a leading slash, an empty component, a reserved device name or a
    // wildcard. An empty path is not contained either. Dots inside a name, as in a..b, are
    // allowed.
    const struct { const wchar_t* path; bool contained; } cases[] = {
        {L"a.txt", true},        {L"a\\b\\c.txt", true},   {L"a..b\\..c", true},  {L"..", false},
        {L"a\\..", false},       {L"/etc/x", false},       {L"D:x", false},       {L"a\\b:stream", false},
        {L"a/../../b", false},   {L"", false},             {L"a\\.. \\x", false}, {L"a\\...\\x", false},
        {L"a\\\\b", false},      {L"a\\CON", false},       {L"nul.txt", false},   {L"a\\b?", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.contained, IsContainedItemPath(c.path)) << std::string(c.path, c.path + wcslen(c.path));
    }
}

}  // namespace
