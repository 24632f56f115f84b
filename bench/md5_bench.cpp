// Digests one 256 MiB file with DigestHelper and with OpenSSL's MD5 and
// prints both throughputs and their ratio. Run: bench/run md5_bench
#include "base/digest_helper.h"

#include <openssl/evp.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A relative name, so the file is made and deleted in the current folder.
const std::wstring kFile = L"md5_bench.bin";
constexpr size_t kSize = 256u << 20;

void MakeFile() {
    FILE* f = _wfopen(kFile.c_str(), L"wb");
    std::vector<unsigned char> block(1 << 20);
    // Fills the block with a varying byte pattern; the file repeats this 1 MiB block 256 times.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    for (size_t done = 0; done < kSize; done += block.size()) fwrite(block.data(), 1, block.size(), f);
    fclose(f);
}

std::string OpenSslDigest() {
    FILE* f = _wfopen(kFile.c_str(), L"rb");
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    std::vector<unsigned char> block(8192);
    size_t got;
    while ((got = fread(block.data(), 1, block.size(), f)) > 0) EVP_DigestUpdate(ctx, block.data(), got);
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    fclose(f);
    char hex[33];
    // %02X gives uppercase hex, 32 characters plus the terminator that hex[33] leaves room for.
    for (int i = 0; i < 16; ++i) sprintf(hex + 2 * i, "%02X", digest[i]);
    return hex;
}

template <typename F>
double BestSeconds(F run) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        run();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < best) best = s;
    }
    return best;
}

}  // namespace

int main() {
    MakeFile();
    std::wstring ours;
    std::string theirs;
    double oursSeconds = BestSeconds([&] {
        DigestHelper helper;
        helper.filePath = kFile;
        ours = helper.Compute();
    });
    double theirSeconds = BestSeconds([&] { theirs = OpenSslDigest(); });
    DeleteFileW(kFile.c_str());
    double mib = kSize / 1048576.0;
    // The ratio theirSeconds / oursSeconds is our throughput over OpenSSL's; for example, 0.6 s
    // against 0.5 s gives 0.833.
    printf("DigestHelper: %.1f MiB/s\nOpenSSL MD5:  %.1f MiB/s\nratio: %.3f (goal >= 0.95)\n", mib / oursSeconds,
           mib / theirSeconds, theirSeconds / oursSeconds);
    // Narrows each wide character to char before a case-sensitive comparison with the OpenSSL hex
    // string.
    bool same = std::string(ours.begin(), ours.end()) == theirs;
    printf("digests %s\n", same ? "agree" : "DIFFER");
    return same ? 0 : 1;
}
