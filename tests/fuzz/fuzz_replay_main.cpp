// A short fuzz run without libFuzzer, for the ordinary native build (gcc,
// sanitizers): each seed as it is, then a fixed number of mutations of it
// from a fixed random sequence, so a failure repeats. Mutations land near
// the seed's non-zero bytes (the records), not in the padding around them.
// Usage: TARGET_run COUNT SEED...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

uint64_t Next(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void Mutate(std::vector<uint8_t>& bytes, const std::vector<size_t>& live, uint64_t& state) {
    static const uint32_t kValues[] = {0, 1, 0x7F, 0xFF, 0x800, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
    const int changes = 1 + static_cast<int>(Next(state) % 4);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        size_t at = live.empty() ? Next(state) % bytes.size() : live[Next(state) % live.size()];
        at = (at + Next(state) % 16) % bytes.size();
        switch (Next(state) % 4) {
            case 0: bytes[at] ^= static_cast<uint8_t>(1u << (Next(state) % 8)); break;
            case 1: bytes[at] = static_cast<uint8_t>(Next(state)); break;
            case 2: {
                const uint32_t v = kValues[Next(state) % 8];
                for (size_t b = 0; b < 4 && at + b < bytes.size(); ++b) bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
                break;
            }
            default: if (Next(state) % 8 == 0) bytes.resize(at); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s COUNT SEED...\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int s = 2; s < argc; ++s) {
        std::ifstream in(argv[s], std::ios::binary);
        const std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (seed.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[s]);
            return 2;
        }
        std::vector<size_t> live;
        for (size_t i = 0; i < seed.size(); ++i)
            if (seed[i]) live.push_back(i);
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        for (long i = 0; i < count; ++i) {
            std::vector<uint8_t> bytes = seed;
            Mutate(bytes, live, state);
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        }
        std::printf("%s: %ld mutations\n", argv[s], count);
    }
    return 0;
}
