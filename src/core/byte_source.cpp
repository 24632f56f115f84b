/*
 * Implements the byte sources. ReadBytes sizes a vector and fills it from any source.
 * MemoryByteSource copies out of a block it does not own. FileByteSource reads an unbuffered stdio
 * file, seeking to each offset. The file source remembers where the stream stands after each read,
 * so back-to-back reads skip the seek; after a short read it marks that position unknown.
 */
#include "core/byte_source.h"

#include <cstring>

namespace core {

namespace {

bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    // _fseeki64 and fseeko take wide offsets where plain fseek takes a long.
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool SeekToEnd(std::FILE* file, uint64_t& size) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return false;
    const long long end = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
#endif
    if (end < 0) return false;
    size = static_cast<uint64_t>(end);
    return true;
}

}  // namespace

bool ReadBytes(ByteSource& source, uint64_t offset, size_t length, std::vector<uint8_t>& out) {
    out.resize(length);
    // A zero-length read succeeds without touching the source, even at an offset past the end.
    if (length == 0 || source.Read(offset, out.data(), length)) return true;
    out.clear();
    return false;
}

bool MemoryByteSource::Read(uint64_t offset, void* buffer, size_t length) {
    if (!RangeInside(offset, length, size_)) return false;
    if (length) std::memcpy(buffer, data_ + offset, length);
    return true;
}

bool FileByteSource::Open(const std::filesystem::path& path) {
    Close();
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"rb");
#else
    file_ = std::fopen(path.c_str(), "rb");
#endif
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (!SeekToEnd(file_, size_)) {
        Close();
        return false;
    }
    // Measuring the size left the stream at the end, so the cached position records that and the
    // first read seeks.
    position_ = size_;
    return true;
}

void FileByteSource::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
    position_ = 0;
}

bool FileByteSource::Read(uint64_t offset, void* buffer, size_t length) {
    if (!file_ || !RangeInside(offset, length, size_)) return false;
    // A read at the cached position skips the seek, so reading sequentially costs no seeks.
    if (offset != position_ && !SeekTo(file_, offset)) return false;
    const size_t got = std::fread(buffer, 1, length, file_);
    position_ = offset + got;
    if (got == length) return true;
    // The short read left an error or end-of-file flag, which is cleared so the next read can
    // still go through.
    std::clearerr(file_);
    position_ = ~uint64_t{0};  // unknown: seek next time
    return false;
}

}  // namespace core
