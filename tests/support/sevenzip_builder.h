// Builds small 7z archives byte by byte (and reads them back from memory), for the decoder's tests and the
// fuzz seeds: a header over any packed bytes, either as it is or packed
// with the Copy method as an encoded header, so that a hostile header
// reaches the parser behind a valid encoded-header layer and valid CRCs.
#pragma once
#include "archive.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace sevenzip_test {

// An archive held in a string, read the way the library reads its stream.
class StringSource : public sevenzip::ByteSource {
public:
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
        if (size) std::memcpy(out, bytes_.data() + offset, size);
        return true;
    }

private:
    std::string bytes_;
};

// The variable-length number of the 7z header.
inline std::string Number(uint64_t value) {
    int extra = 0;
    while (extra < 8 && value >= (uint64_t{1} << (7 * (extra + 1)))) ++extra;
    std::string out;
    const uint8_t marks = static_cast<uint8_t>(0xFF00u >> extra);
    if (extra == 8) {
        out.push_back(static_cast<char>(0xFF));
    } else {
        out.push_back(static_cast<char>(marks | (value >> (8 * extra))));
    }
    for (int i = 0; i < extra; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline std::string Le(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline uint32_t Crc(const std::string& bytes) {
    return sevenzip::Crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Signature header, the packed bytes, then `header` as the next header.
inline std::string PlainArchive(const std::string& header, const std::string& packed = {}) {
    const std::string start = Le(packed.size(), 8) + Le(header.size(), 8) + Le(Crc(header), 4);
    return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + Le(Crc(start), 4) + start + packed + header;
}

// Streams info of one folder with one Copy coder over one packed stream.
inline std::string CopyStreamsInfo(uint64_t packPos, uint64_t size) {
    return std::string("\x06", 1) + Number(packPos) + Number(1) + "\x09" + Number(size) + std::string("\x00", 1) +
           "\x07\x0B" + Number(1) + std::string("\x00\x01\x01\x00", 4) + "\x0C" + Number(size) +
           std::string("\x00\x00", 2);
}

// `inner` (a header starting with its own id) stored with the Copy method
// behind an encoded header, after the packed bytes of the files.
inline std::string EncodedHeaderArchive(const std::string& inner, const std::string& packed = {}) {
    const std::string outer = std::string("\x17", 1) + CopyStreamsInfo(packed.size(), inner.size());
    return PlainArchive(outer, packed + inner);
}

// A whole header of one file "a.txt" whose bytes are stored with Copy.
inline std::string OneFileHeader(const std::string& content) {
    std::string name;
    for (char c : std::string("a.txt")) name += std::string(1, c) + std::string("\x00", 1);
    name += std::string("\x00\x00", 2);
    const std::string names = std::string("\x00", 1) + name;
    return std::string("\x01\x04", 2) + CopyStreamsInfo(0, content.size()) + "\x05" + Number(1) + "\x11" +
           Number(names.size()) + names + std::string("\x00\x00", 2);
}

}  // namespace sevenzip_test
