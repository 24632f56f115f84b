// MD5 of a text or a file as hex text. Each user owns an instance; another
// thread may read fileSize, bytesDone and working to show progress.
// A file that cannot be opened or read to its end, or whose digest was
// cancelled, gives an empty result (never a digest of part of the file);
// `outcome` tells which.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <string>

class DigestHelper {
public:
    enum Format { kLowerHex = 1, kLowerPairs = 2, kUpperHex = 3, kUpperPairs = 4 };
    enum Mode { kTextMode = 1, kFileMode = 2 };
    static constexpr int kMd5 = 5;
    enum Outcome { kDigested, kEmptyFile, kCannotRead, kCancelled };

    virtual ~DigestHelper() = default;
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
    // Checked before every block of a file: set, the digest ends promptly.
    const std::atomic<bool>* cancel = nullptr;
    Outcome outcome = kDigested;

protected:
    // Reads the next block; fewer bytes than asked mean the file could not
    // be read to its end. Tests replace it to fail where they choose.
    virtual size_t ReadBlock(FILE* file, uint8_t* into, size_t want) { return fread(into, 1, want, file); }

private:
    bool DigestText(uint8_t out[16]);
    Outcome DigestFile(uint8_t out[16]);
    Outcome DigestOpenFile(FILE* file, uint8_t out[16]);
    std::wstring Format(const uint8_t raw[16]) const;
};
