// Where the image readers take their bytes from: a file, a block of memory
// or a file inside another image. Reads are by absolute offset, so a reader
// never depends on a file position and any source can be read in place.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace core {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `length` bytes at `offset`; false when they are not all
    // there (past the end, or the medium failed).
    virtual bool Read(uint64_t offset, void* buffer, size_t length) = 0;
};

// True when [offset, offset + length) lies inside a source of `size` bytes.
inline bool RangeInside(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

// Reads `length` bytes into a vector (emptied on failure).
bool ReadBytes(ByteSource& source, uint64_t offset, size_t length, std::vector<uint8_t>& out);

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t length) override;

private:
    const uint8_t* data_;
    size_t size_;
};

// A file opened for reading. Unbuffered: the readers ask for whole sectors
// or large blocks, which go straight to the file.
class FileByteSource : public ByteSource {
public:
    FileByteSource() = default;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;
    ~FileByteSource() override { Close(); }
    bool Open(const std::filesystem::path& path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t length) override;

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;  // where the next read starts without a seek
};

}  // namespace core
