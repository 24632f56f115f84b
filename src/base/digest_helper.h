// MD5 of a text or a file as hex text. Each user owns an instance; another
// thread may read fileSize, bytesDone and working to show progress.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

class DigestHelper {
public:
    enum Format { kLowerHex = 1, kLowerPairs = 2, kUpperHex = 3, kUpperPairs = 4 };
    enum Mode { kTextMode = 1, kFileMode = 2 };
    static constexpr int kMd5 = 5;

    std::wstring Compute();

    std::wstring text;
    int32_t algorithm = kMd5;
    std::wstring filePath;
    int32_t outputFormat = kUpperHex;
    int32_t mode = kFileMode;
    std::wstring resultWork;
    uint8_t digest[16] = {};
    std::wstring result;
    std::atomic<uint64_t> fileSize{0};
    std::atomic<uint64_t> bytesDone{0};
    std::atomic<bool> working{false};

private:
    bool DigestText(uint8_t out[16]);
    // 1 digested, 0 nothing to digest (empty file), -1 cannot open.
    int DigestFile(uint8_t out[16]);
    std::wstring Format(const uint8_t raw[16]) const;
};
