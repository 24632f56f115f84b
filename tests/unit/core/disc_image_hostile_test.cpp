// Damaged and hostile images: each gives its result code, never a crash or
// an unbounded walk (the native build runs these under the sanitizers).
#include "core/disc_image.h"

#include "../../support/iso_builder.h"
#include "../../support/udf_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using core::DiscResult;
using testsupport::IsoBuilder;
using testsupport::PutLe32;
using testsupport::UdfBuilder;

// The top two bits of a UDF allocation descriptor's length give the extent's type: 1 marks an
// extent allocated but not recorded, and 3 marks a continuation holding further descriptors.
constexpr uint32_t kUnrecorded = 1u << 30, kContinued = 3u << 30;

// Points at the first byte of a logical block in the built image, placed as
// UdfBuilder::BlockOffset computes.
uint8_t* Block(std::vector<uint8_t>& image, uint32_t block) { return &image[UdfBuilder::BlockOffset(block)]; }

// Builds depth folders d0, d1, ..., each inside the one before. NestedUdf(4) is 4 levels and 4
// entries deep, so it is too deep for depth 2, and NestedUdf(5) has too many entries for a limit
// of 3.
std::vector<uint8_t> NestedUdf(int depth) {
    UdfBuilder b;
    int folder = 0;
    for (int i = 0; i < depth; ++i) {
        std::u16string name = u"d";
        name += char16_t(u'0' + i);
        folder = b.Folder(folder, name);
    }
    return b.Build();
}

// A file whose allocation descriptors go on in a block that names itself as the next one.
std::vector<uint8_t> EndlessAllocationChain() {
    // The holder file's data block, just after its entry, is rewritten as an extent descriptor
    // block: 8 bytes of descriptors, then one continuation descriptor whose block is aed itself.
    // Seal writes its tag (258) and checksum. Chained's first descriptor is then pointed at aed,
    // and Reseal brings that entry's checksum back in line.
    UdfBuilder b;
    const int holder = b.File(0, u"holder", std::string(2048, 'h'));
    const int chained = b.RawFile(0, u"chained", 4096, {{2048 | kContinued, 0}});
    std::vector<uint8_t> image = b.Build();
    const uint32_t aed = b.EntryBlock(holder) + 1;
    uint8_t* d = Block(image, aed);
    PutLe32(d + 20, 8);
    PutLe32(d + 24, 2048 | kContinued);
    PutLe32(d + 28, aed);
    UdfBuilder::Seal(d, 258, aed);
    uint8_t* fe = Block(image, b.EntryBlock(chained));
    PutLe32(fe + 180, aed);
    UdfBuilder::Reseal(fe);
    return image;
}

// Each case builds its own image and names the one result Open must give. limits stays at
// DiscLimits defaults unless the case gives tighter ones.
struct HostileCase {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
    DiscResult expected;
    core::DiscLimits limits = {};
};

std::vector<HostileCase> Cases() {
    // Each set copies the defaults and lowers a single field, so each limit case can trip only
    // that limit.
    core::DiscLimits fewExtents, shallow, fewEntries;
    fewExtents.extentsPerFile = 4;
    shallow.depth = 2;
    fewEntries.entries = 3;
    // The UDF cases damage links, extents, sizes, checksums, descriptor lengths and name lengths,
    // or break one lowered limit. The ISO cases damage links, extents and record lengths, or claim
    // a 2 GiB root.
    return {
        {"nothing", [] { return std::vector<uint8_t>(); }, DiscResult::kNotAnImage},
        {"zeros", [] { return std::vector<uint8_t>(600 * 2048, 0); }, DiscResult::kNotAnImage},
        {"udf folder names its ancestor", [] { UdfBuilder b; b.Link(b.Folder(b.Folder(0, u"a"), u"b"), u"up", 1); return b.Build(); },
         DiscResult::kCorrupt},
        {"udf folder names the root", [] { UdfBuilder b; b.Link(0, u"self", 0); return b.Build(); }, DiscResult::kCorrupt},
        {"udf extent past the end", [] { UdfBuilder b; b.RawFile(0, u"f", 2048, {{2048, 0x7FFFFFF0}}); return b.Build(); },
         DiscResult::kCorrupt},
        {"udf size beyond its extents", [] { UdfBuilder b; b.RawFile(0, u"f", 1ull << 40, {{2048 | kUnrecorded, 0}}); return b.Build(); },
         DiscResult::kCorrupt},
        {"udf more descriptors than the entry holds",
         [] { UdfBuilder b; b.RawFile(0, u"f", 300ull * 2048, std::vector<UdfBuilder::Ad>(300, {2048 | kUnrecorded, 0})); return b.Build(); },
         DiscResult::kCorrupt},
        {"udf more extents than the limit",
         [] { UdfBuilder b; b.RawFile(0, u"f", 10ull * 2048, std::vector<UdfBuilder::Ad>(10, {2048 | kUnrecorded, 0})); return b.Build(); },
         DiscResult::kTooLarge, fewExtents},
        {"udf deeper than the limit", [] { return NestedUdf(4); }, DiscResult::kTooLarge, shallow},
        {"udf more entries than the limit", [] { return NestedUdf(5); }, DiscResult::kTooLarge, fewEntries},
        {"udf endless allocation chain", EndlessAllocationChain, DiscResult::kTooLarge},
        {"udf file set checksum wrong", [] { auto i = NestedUdf(1); Block(i, 0)[4] ^= 1; return i; }, DiscResult::kCorrupt},
        {"udf anchor asks for a million descriptor sectors",
         [] { auto i = NestedUdf(1); PutLe32(&i[256 * 2048 + 16], 2048u * 1000000); UdfBuilder::Reseal(&i[256 * 2048]); return i; },
         DiscResult::kTooLarge},
        {"udf name longer than its folder",
         [] { UdfBuilder b; b.File(0, u"f", "x"); auto i = b.Build(); uint8_t* fid = Block(i, b.EntryBlock(0) + 1) + 40;
              // The identifier's length byte is raised to 255, so the name would run past the end
              // of the folder's data. Reseal keeps the checksum right, so only the length is at
              // fault.
              fid[19] = 255; UdfBuilder::Reseal(fid); return i; },
         DiscResult::kCorrupt},
        {"udf cut after the anchor", [] { auto i = NestedUdf(1); i.resize(257 * 2048); return i; }, DiscResult::kCorrupt},
        {"iso folder names its ancestor", [] { IsoBuilder b; b.Link(b.Folder(0, "A"), "UP", 0); return b.Build(); },
         DiscResult::kCorrupt},
        {"iso extent past the end", [] { IsoBuilder b; b.RawFile(0, "F", 1000000, 10); return b.Build(); }, DiscResult::kCorrupt},
        {"iso last extent missing", [] { IsoBuilder b; b.RawFile(0, "F", 19, 10, true); return b.Build(); }, DiscResult::kCorrupt},
        {"iso record longer than its folder",
         [] { IsoBuilder b; b.File(0, "F", "x"); auto i = b.Build(); i[19 * 2048 + 68] = 250; return i; }, DiscResult::kCorrupt},
        {"iso root of 2 GiB", [] { IsoBuilder b; auto i = b.Build(); PutLe32(&i[16 * 2048 + 156 + 10], 0x7FFFFFFF); return i; },
         DiscResult::kTooLarge},
    };
}

// Each damaged image must give exactly its expected code. It must also leave no partial Entries
// behind and offer no install image.
TEST(DiscImageHostile, EachDamageIsRefusedWithItsResult) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = c.make();
        core::MemoryByteSource source(bytes.data(), bytes.size());
        core::DiscImage image;
        // Cases without their own limits pass default DiscLimits, the same as Open(source) with no
        // limits.
        EXPECT_EQ(image.Open(source, c.limits), c.expected);
        EXPECT_TRUE(image.Entries().empty());
        EXPECT_EQ(core::FindInstallImage(image), nullptr);
    }
}

// Without these controls, a refusal above could come from a broken builder rather than the damage.
TEST(DiscImageHostile, TheCasesAreWellFormedBeforeTheirDamage) {
    // The builders' images open: the refusals above come from the damage.
    EXPECT_EQ([] { auto i = NestedUdf(4); core::MemoryByteSource s(i.data(), i.size()); core::DiscImage d; return d.Open(s); }(),
              DiscResult::kOk);
    IsoBuilder b;
    b.File(0, "F", "x");
    const auto iso = b.Build();
    core::MemoryByteSource s(iso.data(), iso.size());
    core::DiscImage d;
    EXPECT_EQ(d.Open(s), DiscResult::kOk);
    EXPECT_EQ(d.Entries().size(), 1u);
}

}  // namespace
