#include "usb/raw_image_writer.h"

#include "core/md5.h"

#include <algorithm>
#include <cstring>

namespace {

const uint32_t kSector = 512;

DWORD Padded(DWORD bytes) { return (bytes + kSector - 1) / kSector * kSector; }

}  // namespace

RawImageWriter::RawImageWriter(platform::StorageWriter& writer) : writer_(writer), buffer_(kChunk) {}

RawWriteResult RawImageWriter::Write(HANDLE target, uint64_t offset, HANDLE source, uint64_t size,
                                     const uint8_t* knownMd5, const Progress& progress, uint8_t (&md5)[16]) {
    core::Md5 sourceMd5;
    for (uint64_t done = 0; done < size;) {
        DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, size - done)), got = 0;
        if (!ReadFile(source, buffer_.data(), want, &got, nullptr) || got != want) return RawWriteResult::kSourceRead;
        if (knownMd5 == nullptr) sourceMd5.Update(buffer_.data(), got);
        std::memset(buffer_.data() + got, 0, Padded(got) - got);
        if (!writer_.WriteSectors(target, offset + done, buffer_.data(), Padded(got))) return RawWriteResult::kWrite;
        done += got;
        if (progress) progress(done, size);
    }
    uint8_t expected[16];
    if (knownMd5 != nullptr) {
        std::memcpy(expected, knownMd5, 16);
    } else {
        sourceMd5.Final(expected);
    }
    core::Md5 back;
    for (uint64_t done = 0; done < size;) {
        DWORD want = static_cast<DWORD>(std::min<uint64_t>(kChunk, size - done));
        if (!writer_.ReadSectors(target, offset + done, buffer_.data(), Padded(want))) return RawWriteResult::kReadBack;
        back.Update(buffer_.data(), want);
        done += want;
    }
    back.Final(md5);
    return std::memcmp(md5, expected, 16) == 0 ? RawWriteResult::kOk : RawWriteResult::kMismatch;
}
