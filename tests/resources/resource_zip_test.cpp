/*
 * Tests of CResourceZip and name lookup over it, using ZIP images built in memory by ZipBuilder
 * and attached as malloc'd blocks. Lookups go through LoadAssetFrom, or through FindEntry with a
 * chosen match mode, pattern and starting index. Attach opens the archive at once, so zipHandle
 * shows whether the bytes were accepted. A wrong skin key still deciphers, but the result does not
 * open.
 */
#include "../support/zip_builder.h"
#include "resource_test_support.h"
#include "resources/resource_loader.h"
#include "base/text_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using testsupport::ZipBuilder;

// Unlike the file test's helper, there is no slack: the block is exactly the archive, and the size
// is narrowed to int32_t for Attach.
void AttachZip(CResourceZip& zip, const std::string& bytes) {
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    zip.Attach(block, static_cast<int32_t>(bytes.size()), 0);
}

// The asset's bytes as text, "<null>" when LoadAsset refuses it.
std::string Asset(CResourceZip& zip, const wchar_t* name, int32_t& size) {
    // On success, LoadAssetFrom returns a malloc'd block the caller frees and writes its length to
    // size.
    uint8_t* bytes = LoadAssetFrom(zip, name, &size);
    if (!bytes) return "<null>";
    std::string s(reinterpret_cast<char*>(bytes), size);
    std::free(bytes);
    return s;
}

TEST(LoadAsset, FirstSuffixMatchInArchiveOrderWinsAndFoldersAreRefused) {
    ZipBuilder builder;
    builder.Add("skin/main/btn_ok.png", "first");
    builder.Add("skin/other/BTN_OK.PNG", "second");
    ZipBuilder::Options folder;
    // External attribute 0x10 is the DOS directory bit, making this entry a folder.
    folder.externalAttributes = 0x10;
    builder.Add("skin/icons.png/", "", folder);
    // The name's backslashes and ".." are cleaned up, so the suffix "x.png" finds this entry.
    builder.Add("a\\..\\x.png", "cleaned");
    CResourceZip zip;
    AttachZip(zip, builder.Finish());
    ASSERT_NE(nullptr, zip.zipHandle);

    // The sentinel -7 shows whether a call wrote size.
    int32_t size = -7;
    EXPECT_EQ("first", Asset(zip, L"btn_ok.png", size));
    EXPECT_EQ(5, size);
    EXPECT_EQ("first", Asset(zip, L"Btn_Ok.PNG", size)) << "case is ignored";
    // Only the second entry ends in "other/btn_ok.png", so a longer suffix selects it over the
    // first.
    EXPECT_EQ("second", Asset(zip, L"other/btn_ok.png", size));
    EXPECT_EQ("cleaned", Asset(zip, L"x.png", size));

    size = -7;
    // The folder is the only entry with this suffix, and folders are refused, so nothing is found.
    EXPECT_EQ(nullptr, LoadAssetFrom(zip, L"icons.png/", &size)) << "only a folder matches";
    EXPECT_EQ(nullptr, LoadAssetFrom(zip, L"missing.png", &size));
    EXPECT_EQ(nullptr, LoadAssetFrom(zip, nullptr, &size));
    EXPECT_EQ(-7, size) << "sizeOut is left alone on failure";
}

TEST(CResourceZip, FindEntryHonoursEveryMatchMode) {
    ZipBuilder builder;
    builder.Add("skin/a.png", "A");
    builder.Add("skin/b.bmp", "B");
    CResourceZip zip;
    AttachZip(zip, builder.Finish());
    ZipEntryInfo entry;
    // Matching ignores case, so "SKIN/B" is a prefix of entry 1. A pattern longer than every name
    // cannot be a suffix, and "n/a" lies inside "skin/a.png" at index 0. The empty pattern is
    // contained in every name, so the first entry wins.
    const struct { int mode; const wchar_t* pattern; int found; int32_t index; } cases[] = {
        {CResourceZip::kMatchPrefix, L"SKIN/B", 1, 1},
        {CResourceZip::kMatchSuffix, L".BMP", 1, 1},
        {CResourceZip::kMatchSuffix, L"longer-than-any-name/skin/a.png", 0, 0},
        {CResourceZip::kMatchContains, L"n/a", 1, 0},
        {CResourceZip::kMatchContains, L"", 1, 0},
        {CResourceZip::kMatchContains, L"zzz", 0, 0},
    };
    for (const auto& c : cases) {
        zip.matchMode = c.mode;
        // FindEntry searches from currentIndex and leaves it at the hit, so each case starts again
        // from 0.
        zip.currentIndex = 0;
        std::wcscpy(zip.namePattern, c.pattern);
        EXPECT_EQ(c.found, zip.FindEntry(entry)) << c.mode << " " << std::string(c.pattern, c.pattern + wcslen(c.pattern));
        if (c.found) {
            EXPECT_EQ(c.index, zip.currentIndex);
        }
    }
    // The archive holds two entries, so index 2 is past the last one.
    zip.currentIndex = 2;
    EXPECT_EQ(0, zip.FindEntry(entry)) << "start beyond the last entry";
}

TEST(CResourceZip, RefusedBytesLeaveTheContainerClosed) {
    CResourceZip zip;
    // Bytes that are not a ZIP leave zipHandle null and loaded at 0, and lookups then fail.
    AttachZip(zip, "this is not a zip archive");
    EXPECT_EQ(nullptr, zip.zipHandle);
    EXPECT_EQ(0, zip.loaded);
    int32_t size = 0;
    EXPECT_EQ(nullptr, LoadAssetFrom(zip, L"a.png", &size));
}

TEST(ResourceLoaders, SkinArchiveFromTheWrongKeyDoesNotOpen) {
    CResourceZip zip;
    EXPECT_EQ(1, LoadSkinArchiveResource(zip, L"not the skin key")) << "deciphering itself always works";
    EXPECT_EQ(nullptr, zip.zipHandle);
    int32_t size = 0;
    EXPECT_EQ(nullptr, LoadAssetFrom(zip, L".png", &size));
}

}  // namespace
