// A digest whose reads fail from a given offset of the file on, as they do
// on a damaged disk or a stick pulled out while it is read.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/digest_helper.h"

class FailingReadDigest : public DigestHelper {
public:
    explicit FailingReadDigest(int64_t failFrom) : failFrom_(failFrom) {}

protected:
    size_t ReadBlock(FILE* file, uint8_t* into, size_t want) override {
        if (_ftelli64(file) >= failFrom_) return 0;
        return DigestHelper::ReadBlock(file, into, want);
    }

private:
    int64_t failFrom_;
};
