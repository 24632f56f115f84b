// Deciphers an enciphered tool archive and extracts it through the archive
// library, the way the start-up does, and prints the times in ms.
// Usage (bench/archive_bench.sh prepares everything):
//   archive_bench ENCIPHERED KEYTEXT LIBRARY DEST
#include "resources/resource_loader.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::wstring Wide(const char* text) {
    std::wstring out(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), static_cast<int>(out.size()));
    out.resize(out.size() ? out.size() - 1 : 0);
    return out;
}

// User plus kernel time of this process so far, in ms: the host is shared,
// so CPU time is compared besides wall time.
double CpuMilliseconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ticks = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: archive_bench ENCIPHERED KEYTEXT LIBRARY DEST\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return 1;
    auto* block = static_cast<uint8_t*>(std::malloc(bytes.size() + 16));
    std::copy(bytes.begin(), bytes.end(), block);

    LARGE_INTEGER start, deciphered, extracted;
    const double cpuStart = CpuMilliseconds();
    QueryPerformanceCounter(&start);
    uint8_t key[16];
    ResourceKeyFromPassphrase(Wide(argv[2]), key);
    CResourceDecrypt scratch;
    scratch.Attach(block, static_cast<int32_t>(bytes.size()), 0);
    if (!scratch.Decrypt(scratch.data, scratch.size, key)) return 1;
    CResourceP7z tools(Wide(argv[3]));
    const int32_t size = scratch.size;
    tools.Attach(scratch.GetBuffer(), size, 0);
    QueryPerformanceCounter(&deciphered);
    const int result = tools.ExtractTo(Wide(argv[4]));
    QueryPerformanceCounter(&extracted);
    std::printf("decipher_ms=%.0f extract_ms=%.0f total_ms=%.0f cpu_ms=%.0f result=%d\n",
                Milliseconds(start, deciphered), Milliseconds(deciphered, extracted), Milliseconds(start, extracted),
                CpuMilliseconds() - cpuStart, result);
    return result == 0 ? 0 : 1;
}
