// Writes seed inputs for sevenzip_fuzz into a folder: hostile headers behind
// a Copy-packed encoded header (so mutations reach the header parser past a
// valid outer layer), and an honest one beside them. Each seed starts with
// the fuzz target's mode byte 0 (whole archive).
#include "../support/sevenzip_builder.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace sevenzip_test;

std::string Zeros(size_t n) { return std::string(n, '\0'); }
// This fixed prefix opens several of the hostile headers below, and each seed appends its own
// bytes after it.
const std::string kStreamsHead("\x01\x04\x06\x00\x01\x09\x01\x00", 8);
// This is the header start followed by the builder's single Copy folder, and the item seeds extend
// it.
const std::string kOneCopyFolder = std::string("\x01\x04", 2) + CopyStreamsInfo(0, 1);

// The stream count goes in through Number, but only sizesGiven zero bytes follow it before tail.
// So SplitFolder(800, 100, "") declares 800 streams and supplies 100 bytes.
std::string SplitFolder(uint64_t streams, size_t sizesGiven, const std::string& tail) {
    return kStreamsHead + "\x07\x0B" + Number(1) + std::string("\x00\x01\x01\x00", 4) + "\x0C" + Number(1) +
           std::string("\x00", 1) + "\x08\x0D" + Number(streams) + "\x09" + Zeros(sizesGiven) + tail;
}

// The leading zero byte is the fuzz target's mode byte, so the rest goes to the whole-archive
// path. The stream is tested after both writes, so a failure to open or to write gives false.
bool Write(const std::string& folder, const std::string& name, const std::string& archive) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << std::string(1, '\0') << archive;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage error, which keeps it apart from the write failure's 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: sevenzip_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The capped seeds declare counts of 1 << 20 or 1 << 24 with only 64 bytes behind them. The
    // honest seed and encoded-twice also pass "hello" as content.
    const std::pair<const char*, std::string> seeds[] = {
        {"encoded-honest", EncodedHeaderArchive(OneFileHeader("hello"), "hello")},
        {"encoded-twice", EncodedHeaderArchive(std::string("\x17", 1) + CopyStreamsInfo(5, 0) + Zeros(4), "hello")},
        {"encoded-folders-overdrawn", EncodedHeaderArchive(kStreamsHead + "\x07\x0B" + Number(300) + Zeros(300))},
        {"encoded-folders-capped", EncodedHeaderArchive(kStreamsHead + "\x07\x0B" + Number(1u << 20) + Zeros(64))},
        {"encoded-packs-capped", EncodedHeaderArchive(std::string("\x01\x04\x06\x00", 4) + Number(1u << 20) + Zeros(64))},
        {"encoded-items-overdrawn", EncodedHeaderArchive(kOneCopyFolder + "\x05" + Number(800) + Zeros(100))},
        {"encoded-items-capped", EncodedHeaderArchive(kOneCopyFolder + "\x05" + Number(1u << 24) + Zeros(64))},
        {"encoded-streams-unsized", EncodedHeaderArchive(SplitFolder(800, 100, ""))},
        {"encoded-digests-short", EncodedHeaderArchive(SplitFolder(40, 39, std::string("\x0A\x00\xFF", 3)))},
        {"encoded-names-short", EncodedHeaderArchive(kOneCopyFolder + "\x05" + Number(3) + "\x11" + Number(200) +
                                                     std::string("\x00\x61\x00", 3))},
        {"encoded-times-all-defined", EncodedHeaderArchive(kOneCopyFolder + "\x05" + Number(4) + "\x14" + Number(3) +
                                                           std::string("\x01\x00\x00", 3))},
    };
    // The loop stops at the first file it cannot write and exits with 1, leaving the earlier seeds
    // on disk.
    for (const auto& [name, archive] : seeds) {
        if (!Write(folder, name, archive)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name);
            return 1;
        }
    }
    return 0;
}
