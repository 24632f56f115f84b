// The caller's IInStream as random access for the decoder. Reads ask for
// exactly the bytes that exist, as the program's memory stream requires.
#pragma once
#include "archive.h"
#include "archive_interfaces.h"

class StreamSource : public sevenzip::ByteSource {
public:
    explicit StreamSource(IInStream* stream) : stream_(stream) {
        UINT64 end = 0;
        if (stream_->Seek(0, STREAM_SEEK_END, &end) == S_OK) size_ = end;
    }
    uint64_t Size() override { return size_; }
    bool ReadAt(uint64_t offset, void* out, size_t size) override {
        if (offset > size_ || size > size_ - offset) return false;
        if (stream_->Seek(static_cast<INT64>(offset), STREAM_SEEK_SET, nullptr) != S_OK) return false;
        auto* at = static_cast<uint8_t*>(out);
        while (size > 0) {
            const UINT32 part = size > (1u << 24) ? (1u << 24) : static_cast<UINT32>(size);
            UINT32 done = 0;
            if (stream_->Read(at, part, &done) != S_OK || done == 0 || done > part) return false;
            at += done;
            size -= done;
        }
        return true;
    }

private:
    IInStream* stream_;
    uint64_t size_ = 0;
};

