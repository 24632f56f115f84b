// What a Windows image file (.wim, .esd, or a part of a split .swm set)
// says about itself: its header and the XML description of its images.
// The description is stored uncompressed in every form, so no decompressor
// is needed. Malformed files give a result code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_source.h"

namespace core {

enum class WimResult {
    kOk,
    kNotAWim,      // no WIM header
    kCorrupt,      // the header or the description fails its checks
    kUnsupported,  // a valid form this reader does not read (compressed description)
    kTooLarge,     // a description larger than the limit
    kReadFailure,
};
const char* WimResultText(WimResult result);

struct WimHeader {
    uint32_t version = 0;
    uint32_t flags = 0;
    uint32_t chunkBytes = 0;
    uint16_t part = 0;        // 1-based; a split set has several
    uint16_t totalParts = 0;
    uint32_t imageCount = 0;
    uint32_t bootIndex = 0;
    uint64_t xmlOffset = 0;
    uint64_t xmlBytes = 0;
};

// The compression the header names: "none", "xpress", "lzx" or "lzms".
const char* WimCompressionText(const WimHeader& header);
// True for the solid form (.esd and --solid exports).
bool WimIsSolid(const WimHeader& header);

struct WimImage {
    uint32_t index = 0;
    std::u16string name;
    std::u16string editionId;  // "Professional", "Core", ...; empty when not a Windows image
    int architecture = -1;     // the PROCESSOR_ARCHITECTURE number; -1 when absent
    uint64_t totalBytes = 0;
};

// "x86", "arm", "ia64", "x64", "arm64"; empty for an unknown number.
const char* WimArchitectureText(int architecture);

struct WimInfo {
    WimHeader header;
    std::vector<WimImage> images;  // in index order, 1 to imageCount

    // The image with that index, or null.
    const WimImage* Image(uint32_t index) const;
};

constexpr uint64_t kWimMaxXmlBytes = 32u << 20;

WimResult ReadWimInfo(ByteSource& source, WimInfo& info);

// True when the first bytes are a WIM header's magic.
bool LooksLikeWim(ByteSource& source);

}  // namespace core
