/*
 * Computes an MD5 over either the text member, converted with ToAnsi, or a file read in 8 KiB
 * blocks, and formats it as hex for Compute to return. DigestFile opens the file and resets the
 * progress atomics; DigestOpenFile measures the size first, then reads exactly that many bytes,
 * checking the cancel flag before each block and updating bytesDone after it.
 */
#include "base/digest_helper.h"

#include "core/md5.h"
#include "base/text_cipher.h"
#include "base/text_store.h"

#include <cstdio>
#include <cwctype>
#include <vector>

bool DigestHelper::DigestText(uint8_t out[16]) {
    std::string bytes = ToAnsi(text);
    core::Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    md5.Final(out);
    return true;
}

DigestHelper::Outcome DigestHelper::DigestFile(uint8_t out[16]) {
    fileSize = 0;
    bytesDone = 0;
    working = true;
    FILE* file = _wfopen(filePath.c_str(), GetText(lit::kReadBinaryMode));
    Outcome result = file ? DigestOpenFile(file, out) : kCannotRead;
    if (file) fclose(file);
    working = false;
    return result;
}

DigestHelper::Outcome DigestHelper::DigestOpenFile(FILE* file, uint8_t out[16]) {
    // Blocks stay 8 KiB (the cancel flag is read before each), but the
    // stream fetches a mebibyte at a time: far fewer system calls.
    setvbuf(file, nullptr, _IOFBF, 1 << 20);
    if (_fseeki64(file, 0, SEEK_END) != 0) return kCannotRead;
    const int64_t measured = _ftelli64(file);
    if (measured < 0 || _fseeki64(file, 0, SEEK_SET) != 0) return kCannotRead;
    const uint64_t size = static_cast<uint64_t>(measured);
    fileSize = size;
    // The size measured here is all we digest, even if the file grows; a
    // file that ends early or fails to read has no digest at all.
    std::vector<uint8_t> block(8192);
    core::Md5 md5;
    uint64_t done = 0;
    while (done < size) {
        if (cancel && cancel->load()) return kCancelled;
        // The last block is cut to what remains, e.g. a 20000-byte file reads 8192, 8192, then
        // 3616 bytes.
        size_t want = static_cast<size_t>(size - done < block.size() ? size - done : block.size());
        size_t got = ReadBlock(file, block.data(), want);
        if (got < want) return kCannotRead;
        md5.Update(block.data(), got);
        done += got;
        bytesDone = done;
    }
    md5.Final(out);
    std::copy(out, out + 16, digest);
    // A zero-byte file still leaves the MD5 of no bytes in out, but reports kEmptyFile, so Compute
    // keeps the kNone text as its result.
    return size ? kDigested : kEmptyFile;
}

std::wstring DigestHelper::Format(const uint8_t raw[16]) const {
    static const wchar_t digits[] = L"0123456789abcdef";
    const bool pairs = outputFormat == kLowerPairs || outputFormat == kUpperPairs;
    std::wstring hex;
    for (int i = 0; i < 16; ++i) {
        hex += digits[raw[i] >> 4];
        hex += digits[raw[i] & 15];
        // With pairs the separator text follows every byte, the last one included.
        if (pairs) hex += GetText(lit::kDigestPairSeparator);
    }
    if (outputFormat == kUpperHex || outputFormat == kUpperPairs)
        for (auto& c : hex) c = static_cast<wchar_t>(std::towupper(c));
    return hex;
}

std::wstring DigestHelper::Compute() {
    // The kNone text stays the result for an algorithm other than kMd5, an empty filePath in file
    // mode, or an empty file.
    resultWork = GetText(lit::kNone);
    outcome = kDigested;
    if (algorithm == kMd5) {
        uint8_t raw[16];
        if (mode == kTextMode) {
            DigestText(raw);
            resultWork = Format(raw);
        } else if (!filePath.empty()) {
            outcome = DigestFile(raw);
            if (outcome == kCannotRead || outcome == kCancelled) resultWork.clear();
            else if (outcome == kDigested) resultWork = Format(raw);
        }
    }
    result = resultWork;
    return result;
}
