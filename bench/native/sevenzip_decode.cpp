// Decodes every folder of a 7z archive with the archive library's decoder
// and checks the items' CRCs, the way the library does before it writes
// them, and prints the time of each pass. A native build of the pure decoder,
// so profilers (callgrind, perf) see it without Wine in between.
// Usage: sevenzip_decode ARCHIVE [PASSES]   (bench/sevenzip_native_bench.sh)
#include "archive.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class MemorySource : public sevenzip::ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        if (size) std::memcpy(out, bytes_.data() + offset, size);
        return true;
    }

private:
    std::string bytes_;
};

// One pass: open, decode each folder, check each item. Returns the bytes
// decoded, or 0 after printing what failed.
uint64_t DecodeAll(MemorySource& source) {
    const sevenzip::Limits limits;
    sevenzip::Archive archive;
    sevenzip::Status status = sevenzip::OpenArchive(source, limits, archive);
    if (status != sevenzip::Status::kOk) {
        std::fprintf(stderr, "open: %s\n", sevenzip::StatusText(status));
        return 0;
    }
    uint64_t total = 0;
    for (size_t i = 0; i < archive.folders.size(); ++i) {
        sevenzip::Buffer folder;
        status = sevenzip::DecodeFolder(source, archive, i, limits, folder);
        if (status != sevenzip::Status::kOk) {
            std::fprintf(stderr, "folder %zu: %s\n", i, sevenzip::StatusText(status));
            return 0;
        }
        for (const sevenzip::Item& item : archive.items) {
            if (item.folder != static_cast<int32_t>(i) || !item.crcDefined) continue;
            if (item.offsetInFolder + item.size > folder.size() ||
                sevenzip::Crc32(folder.data() + item.offsetInFolder, static_cast<size_t>(item.size)) != item.crc) {
                std::fprintf(stderr, "folder %zu: an item fails its CRC\n", i);
                return 0;
            }
        }
        total += folder.size();
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sevenzip_decode ARCHIVE [PASSES]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    MemorySource source(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const int passes = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t total = DecodeAll(source);
        const auto end = std::chrono::steady_clock::now();
        if (total == 0) return 1;
        std::printf("decode_ms=%.0f bytes=%llu\n", std::chrono::duration<double, std::milli>(end - start).count(),
                    static_cast<unsigned long long>(total));
    }
    return 0;
}
