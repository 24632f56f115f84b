// Writes small ZIP archives in memory for tests: stored or deflated entries
// under any raw name, so hostile names and damaged archives are easy to make.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Collects each entry's local header and data in bytes_ and its central-directory record in
// central_ as Add is called. Finish joins them and appends the end record, so entries keep their
// Add order. No ZIP64 records are written: sizes and offsets are cast to 32 bits, and the entry
// count is 16 bits.
class ZipBuilder {
public:
    struct Options {
        bool deflate = true;
        // The low byte holds DOS attribute bits, which is how they are read because madeBy has a
        // high byte of 0, marking a FAT host.
        uint32_t externalAttributes = 0x20;
        uint16_t madeBy = 0x0014;  // FAT
        uint16_t dosTime = 0x6000, dosDate = 0x5A21;  // 2025-01-01 12:00:00
    };

    void Add(const std::string& name, const std::string& content) { Add(name, content, Options{}); }

    void Add(const std::string& name, const std::string& content, const Options& options) {
        // The CRC and the uncompressed size always describe content; only the stored bytes and the
        // compressed size follow packed.
        std::string packed = options.deflate ? Deflate(content) : content;
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
        uint16_t method = options.deflate ? 8 : 0;
        std::string central;
        Put32(central, 0x02014B50);
        Put16(central, options.madeBy);
        AppendCommon(central, method, options, crc, packed.size(), content.size(), name.size());
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, options.externalAttributes);
        // This is the offset of this entry's local header. It must be taken before the local
        // header is appended to bytes_ below.
        Put32(central, static_cast<uint32_t>(bytes_.size()));
        central += name;
        central_ += central;
        Put32(bytes_, 0x04034B50);
        AppendCommon(bytes_, method, options, crc, packed.size(), content.size(), name.size());
        bytes_ += name;
        bytes_ += packed;
        ++count_;
    }

    // The end record holds both disk numbers as 0, the entry count twice, the central directory's
    // size, and its offset. That offset equals bytes_.size() because the directory directly
    // follows the local data. Being const, Finish can be called again after more Add calls.
    std::string Finish() const {
        std::string out = bytes_ + central_;
        Put32(out, 0x06054B50);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, count_);
        Put16(out, count_);
        Put32(out, static_cast<uint32_t>(central_.size()));
        Put32(out, static_cast<uint32_t>(bytes_.size()));
        Put16(out, 0);
        return out;
    }

    static std::string Deflate(const std::string& content) {
        z_stream s{};
        // Negative window bits give raw deflate with no zlib header or checksum, as ZIP method 8
        // needs. The buffer is sized past deflateBound so that a single Z_FINISH call fits the
        // whole output.
        deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&s, static_cast<uLong>(content.size())) + 16, '\0');
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        s.avail_in = static_cast<uInt>(content.size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        deflate(&s, Z_FINISH);
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    }

private:
    // Writes the low two bytes little-endian, so 0x1234 becomes 34 12; Put32 writes the low half,
    // then the high half.
    static void Put16(std::string& s, uint32_t v) {
        s.push_back(static_cast<char>(v));
        s.push_back(static_cast<char>(v >> 8));
    }
    static void Put32(std::string& s, uint32_t v) {
        Put16(s, v & 0xFFFF);
        Put16(s, v >> 16);
    }
    static void AppendCommon(std::string& s, uint16_t method, const Options& o, uint32_t crc, size_t packed,
                             size_t size, size_t nameLength) {
        Put16(s, 20);  // version needed
        Put16(s, 0);   // flags
        Put16(s, method);
        Put16(s, o.dosTime);
        Put16(s, o.dosDate);
        Put32(s, crc);
        Put32(s, static_cast<uint32_t>(packed));
        Put32(s, static_cast<uint32_t>(size));
        Put16(s, static_cast<uint32_t>(nameLength));
        Put16(s, 0);  // extra
    }

    std::string bytes_, central_;
    uint16_t count_ = 0;
};

}  // namespace testsupport
