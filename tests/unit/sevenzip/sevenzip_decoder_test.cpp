// The archive library's decoder against archives that 7zz made from a known
// tree at build time (make_fixtures.sh): every method we decode must give
// back the tree's bytes; everything else must be refused with a status.
#include "archive.h"
#include "coders.h"
#include "../../support/sevenzip_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sevenzip;

const std::string kFixtures = VEVORE_7Z_FIXTURES;

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using MemorySource = sevenzip_test::StringSource;

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Every file of the archive as name -> bytes, folders as name -> "<dir>".
Status ExtractAll(const std::string& bytes, std::map<std::string, std::string>& files, const Limits& limits = {}) {
    MemorySource source(bytes);
    Archive archive;
    Status status = OpenArchive(source, limits, archive);
    if (status != Status::kOk) return status;
    std::vector<Buffer> folders(archive.folders.size());
    for (size_t i = 0; i < archive.folders.size(); ++i) {
        status = DecodeFolder(source, archive, i, limits, folders[i]);
        if (status != Status::kOk) return status;
    }
    for (const Item& item : archive.items) {
        if (item.isDir) {
            files[Narrow(item.name)] = "<dir>";
            continue;
        }
        std::string data;
        if (item.hasStream) {
            const Buffer& folder = folders[item.folder];
            if (item.offsetInFolder + item.size > folder.size()) return Status::kCorruptHeader;
            data.assign(reinterpret_cast<const char*>(folder.data()) + item.offsetInFolder, item.size);
            if (item.crcDefined && Crc32(folder.data() + item.offsetInFolder, item.size) != item.crc) {
                return Status::kCrcError;
            }
        }
        files[Narrow(item.name)] = data;
    }
    return Status::kOk;
}

TEST(SevenZipDecoder, EveryMethodWeWriteGivesBackTheTree) {
    for (const char* name : {"lzma2_bcj.7z", "lzma2_bcj_plain_header.7z", "lzma.7z", "copy.7z", "lzma2_nonsolid.7z"}) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> files;
        ASSERT_EQ(Status::kOk, ExtractAll(ReadWhole(kFixtures + "/" + name), files));
        EXPECT_EQ("<dir>", files["emptydir"]);
        EXPECT_EQ("<dir>", files["sub/deeper"]);
        EXPECT_EQ("", files["empty.bin"]);
        for (const char* file : {"numbers.txt", "readonly.txt", "sub/deeper/noise.txt", "sub/version.dll"}) {
            std::string expected = ReadWhole(kFixtures + "/tree/" + file);
            ASSERT_FALSE(expected.empty()) << file;
            EXPECT_TRUE(files[file] == expected) << file;
        }
    }
}

TEST(SevenZipDecoder, ItemsCarryAttributesTimesAndFolders) {
    MemorySource source(ReadWhole(kFixtures + "/lzma2_bcj.7z"));
    Archive archive;
    ASSERT_EQ(Status::kOk, OpenArchive(source, Limits{}, archive));
    int readOnly = 0, folders = 0;
    for (const Item& item : archive.items) {
        EXPECT_TRUE(item.mtimeDefined);
        EXPECT_TRUE(item.attribDefined);
        if (item.isDir) {
            ++folders;
            EXPECT_EQ(0x10u, item.attrib & 0x10);
        }
        if (Narrow(item.name) == "readonly.txt") readOnly = item.attrib & 1;
    }
    EXPECT_EQ(3, folders);
    EXPECT_EQ(1, readOnly);
    ASSERT_EQ(1u, archive.folders.size());
    EXPECT_EQ(2u, archive.folders[0].coders.size());
}

TEST(SevenZipDecoder, MethodsWeDoNotDecodeAreRefused) {
    for (const char* name : {"ppmd.7z", "bzip2.7z"}) {
        std::map<std::string, std::string> files;
        EXPECT_EQ(Status::kUnsupported, ExtractAll(ReadWhole(kFixtures + "/" + name), files)) << name;
    }
    std::map<std::string, std::string> files;
    EXPECT_EQ(Status::kNotArchive, ExtractAll("PK\x03\x04 not a 7z archive at all", files));
}

TEST(SevenZipDecoder, DamagedArchivesGiveStatusesNotCrashes) {
    const std::string good = ReadWhole(kFixtures + "/lzma2_bcj.7z");
    std::map<std::string, std::string> files;
    // Truncated anywhere: the header or the packed data is missing.
    for (size_t cut : {size_t{0}, size_t{20}, size_t{32}, good.size() / 2, good.size() - 1}) {
        EXPECT_NE(Status::kOk, ExtractAll(good.substr(0, cut), files)) << cut;
    }
    // Flipped bytes inside the packed data: decoding or the CRC must notice.
    for (size_t at : {size_t{40}, size_t{5000}, good.size() / 3, good.size() - 400}) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x21);
        EXPECT_NE(Status::kOk, ExtractAll(bad, files)) << at;
    }
    // A folder bigger than the memory limit is refused before allocation.
    Limits small;
    small.maxFolderSize = 1000;
    EXPECT_EQ(Status::kTooLarge, ExtractAll(good, files, small));
}

// The packed stream and coder of an archive's only folder, for the methods
// on their own.
struct RawStream {
    std::string packed;
    Coder coder;
    size_t unpackedSize = 0;
};

RawStream OnlyFolderStream(const std::string& bytes) {
    MemorySource source(bytes);
    Archive archive;
    RawStream raw;
    if (OpenArchive(source, Limits{}, archive) != Status::kOk || archive.folders.size() != 1) return raw;
    raw.packed = bytes.substr(archive.packOffsets[0], archive.packSizes[0]);
    raw.coder = archive.folders[0].coders[0];
    raw.unpackedSize = archive.folders[0].UnpackSize();
    return raw;
}

// Decodes the first `inputSize` packed bytes, held in a block of exactly
// that size so that the sanitizer build sees any read past them.
Status DecodeRaw(const RawStream& raw, size_t inputSize, std::string& output) {
    output.assign(raw.unpackedSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(output.data());
    const std::vector<uint8_t> in(raw.packed.begin(), raw.packed.begin() + static_cast<std::ptrdiff_t>(inputSize));
    if (raw.coder.method == kMethodLzma) return DecodeLzma(raw.coder.props, in.data(), in.size(), out, output.size());
    return DecodeLzma2(raw.coder.props, in.data(), in.size(), out, output.size());
}

TEST(SevenZipDecoder, MatchesOfEveryShapeCopyRight) {
    // Runs, short periods, literals, far repeats and a match that ends at
    // the very end of the output (the sanitizer build catches a copy that
    // writes past it).
    const std::string expected = ReadWhole(kFixtures + "/patterns/patterns.bin");
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"patterns_lzma.7z", "patterns_lzma2.7z", "patterns_lzma_eos.7z"}) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> files;
        ASSERT_EQ(Status::kOk, ExtractAll(ReadWhole(kFixtures + "/" + name), files));
        EXPECT_TRUE(files["patterns.bin"] == expected);
    }
}

TEST(SevenZipDecoder, StreamsCutShortNeverPassForWhole) {
    // Near its end the decoder switches to checked input reads: a stream
    // cut anywhere there (or much earlier) must not decode to a success
    // with wrong bytes, nor read past what it was given.
    const std::string expected = ReadWhole(kFixtures + "/patterns/patterns.bin");
    for (const char* name : {"patterns_lzma.7z", "patterns_lzma2.7z"}) {
        SCOPED_TRACE(name);
        const RawStream raw = OnlyFolderStream(ReadWhole(kFixtures + "/" + name));
        ASSERT_EQ(expected.size(), raw.unpackedSize);
        std::string output;
        ASSERT_EQ(Status::kOk, DecodeRaw(raw, raw.packed.size(), output));
        EXPECT_TRUE(output == expected);
        std::vector<size_t> cuts = {0, 4, 5, 6, 70, raw.packed.size() / 2};
        for (size_t back = 1; back <= 100; ++back) cuts.push_back(raw.packed.size() - back);
        for (size_t cut : cuts) {
            const Status status = DecodeRaw(raw, cut, output);
            EXPECT_TRUE(status != Status::kOk || output == expected) << cut;
        }
        EXPECT_NE(Status::kOk, DecodeRaw(raw, raw.packed.size() / 2, output));
    }
}

TEST(SevenZipDecoder, EndMarkerBeforeTheDeclaredSizeIsADataError) {
    RawStream raw = OnlyFolderStream(ReadWhole(kFixtures + "/patterns_lzma_eos.7z"));
    ASSERT_FALSE(raw.packed.empty());
    std::string output;
    ASSERT_EQ(Status::kOk, DecodeRaw(raw, raw.packed.size(), output));
    raw.unpackedSize += 100;
    EXPECT_EQ(Status::kDataError, DecodeRaw(raw, raw.packed.size(), output));
}

TEST(BcjX86, TurnsAbsoluteCallTargetsBackIntoRelativeOnes) {
    // A CALL at offset 16 to absolute 0x1000 was stored as 0x1000; decoding
    // subtracts the end of the instruction (16 + 5).
    uint8_t code[32] = {};
    code[16] = 0xE8;
    code[17] = 0x00;
    code[18] = 0x10;
    uint32_t state = 0;
    BcjX86Decode(code, sizeof code, 0, state);
    uint32_t relative = code[17] | (code[18] << 8) | (code[19] << 16) | (uint32_t{code[20]} << 24);
    EXPECT_EQ(0x1000u - 21u, relative);
    // An operand whose top byte is neither 00 nor FF is left alone.
    uint8_t other[16] = {0xE9, 1, 2, 3, 0x40};
    BcjX86Decode(other, sizeof other, 0, state);
    EXPECT_EQ(0x40, other[4]);
    EXPECT_EQ(1, other[1]);
}

TEST(BcjX86, FindsACallAtEveryPositionOfTheBuffer) {
    // The scan goes by 16 and by 4 bytes before single ones: a CALL must be
    // found wherever it sits, and left alone where its operand would run
    // past the end.
    constexpr size_t kSize = 48;
    for (size_t at = 0; at < kSize; ++at) {
        SCOPED_TRACE(at);
        uint8_t code[kSize];
        std::memset(code, 0x90, kSize);
        code[at] = 0xE8;
        const uint8_t operand[4] = {0x00, 0x01, 0x00, 0x00};
        for (size_t k = 0; k < 4 && at + 1 + k < kSize; ++k) code[at + 1 + k] = operand[k];
        uint8_t before[kSize];
        std::memcpy(before, code, kSize);
        uint32_t state = 0;
        const size_t done = BcjX86Decode(code, kSize, 0, state);
        const bool fits = at + 5 <= kSize;  // the operand is inside the buffer
        if (fits) {
            const uint32_t relative = code[at + 1] | (code[at + 2] << 8) | (code[at + 3] << 16) |
                                      (uint32_t{code[at + 4]} << 24);
            EXPECT_EQ(0x100u - static_cast<uint32_t>(at + 5), relative);
            EXPECT_EQ(std::max(at + 5, kSize - 4), done);
        } else {
            EXPECT_EQ(0, std::memcmp(before, code, kSize));
            EXPECT_EQ(kSize - 4, done);
        }
    }
}

}  // namespace
