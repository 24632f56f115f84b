// Hostile headers behind a valid encoded-header layer: a count the header
// cannot hold, or one beyond the caps, is refused before anything is
// allocated for it, and no header reads outside what it holds.
#include "archive.h"
#include "../../support/sevenzip_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// The largest single request to operator new while tracking is on; the
// decoder's own byte blocks (header, folder data) come from malloc and are
// bounded by the limits instead.
size_t g_largestRequest = 0;
bool g_tracking = false;

void* Allocate(size_t size) {
    if (g_tracking && size > g_largestRequest) g_largestRequest = size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (g_tracking && size > g_largestRequest) g_largestRequest = size;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace sevenzip;
using namespace sevenzip_test;

using MemorySource = sevenzip_test::StringSource;

Status Open(const std::string& bytes, Archive& archive, size_t& largest) {
    MemorySource source(bytes);
    g_largestRequest = 0;
    g_tracking = true;
    const Status status = OpenArchive(source, Limits{}, archive);
    g_tracking = false;
    largest = g_largestRequest;
    return status;
}

const std::string kOneCopyFolder = std::string("\x01\x04", 2) + CopyStreamsInfo(0, 1);
std::string Zeros(size_t n) { return std::string(n, '\0'); }
// One folder whose data is split into `streams` streams, each size given.
std::string SplitFolder(uint64_t streams, size_t sizesGiven) {
    return std::string("\x01\x04\x06\x00\x01\x09\x01\x00", 8) + "\x07\x0B" + Number(1) +
           std::string("\x00\x01\x01\x00", 4) + "\x0C" + Number(1) + std::string("\x00", 1) + "\x08\x0D" +
           Number(streams) + "\x09" + Zeros(sizesGiven);
}

TEST(SevenZipHostileHeader, TheBuilderMakesArchivesTheDecoderReads) {
    // The control: the same layers around an honest header open and decode.
    const std::string archiveBytes = EncodedHeaderArchive(OneFileHeader("hello"), "hello");
    Archive archive;
    size_t largest = 0;
    ASSERT_EQ(Status::kOk, Open(archiveBytes, archive, largest));
    ASSERT_EQ(1u, archive.items.size());
    EXPECT_TRUE(archive.items[0].name == u"a.txt");
    MemorySource source(archiveBytes);
    Buffer data;
    ASSERT_EQ(Status::kOk, DecodeFolder(source, archive, 0, Limits{}, data));
    EXPECT_EQ("hello", std::string(reinterpret_cast<const char*>(data.data()), data.size()));
}

TEST(SevenZipHostileHeader, CountsAreChargedAndCappedBeforeAllocating) {
    const uint32_t items = Limits{}.maxItems, folders = Limits{}.maxFolders;
    struct Case {
        const char* what;
        std::string inner;
    } cases[] = {
        {"folders that need more bytes than are left",
         std::string("\x01\x04\x06\x00\x01\x09\x01\x00\x07\x0B", 10) + Number(300000) + Zeros(300000)},
        {"folders beyond the cap", std::string("\x01\x04\x06\x00\x01\x09\x01\x00\x07\x0B", 10) +
                                       Number(folders + 1) + Zeros(3 * (folders + 1))},
        {"packed streams beyond the cap", std::string("\x01\x04\x06\x00", 4) + Number(folders + 1) +
                                              Zeros(folders + 1)},
        {"items that need more bytes than are left", kOneCopyFolder + "\x05" + Number(800000) + Zeros(100000)},
        {"items beyond the cap", kOneCopyFolder + "\x05" + Number(items + 1) + Zeros(items + 1)},
        {"data streams whose sizes are not there", SplitFolder(800000, 100000)},
        {"data streams beyond the items", SplitFolder(items + 1, items)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Archive archive;
        size_t largest = 0;
        EXPECT_NE(Status::kOk, Open(EncodedHeaderArchive(c.inner), archive, largest));
        EXPECT_LE(largest, size_t{64} << 10);
    }
}

TEST(SevenZipHostileHeader, DigestBitsOfMoreStreamsThanTheHeaderHoldsAreNeverRead) {
    // Sixteen million data streams with their (zero) sizes, then a digest
    // list whose defined-bits cannot be there: the list must not be read.
    const uint64_t streams = (uint64_t{1} << 24) + 8;
    const std::string inner = SplitFolder(streams, streams - 1) + std::string("\x0A\x00", 2);
    Archive archive;
    size_t largest = 0;
    EXPECT_NE(Status::kOk, Open(EncodedHeaderArchive(inner), archive, largest));
}

}  // namespace
