/*
 * Decodes LZMA and LZMA2 data into an output buffer the caller sized to the exact unpacked length,
 * and lists the methods the decoder recognises. Both decoders build an LzmaDecoder over that
 * output buffer. LZMA decodes in one call. LZMA2 walks chunk headers: stored chunks are copied
 * raw, and compressed chunks first apply any dictionary, properties or state reset. Either one
 * succeeds only when the output is filled exactly.
 */
#include "coders.h"

#include "lzma_decoder.h"

#include <memory>
#include <new>

namespace sevenzip {

bool IsSupportedMethod(uint64_t id) {
    return id == kMethodCopy || id == kMethodLzma || id == kMethodLzma2 || id == kMethodBcjX86;
}

Status DecodeLzma(const std::vector<uint8_t>& props, const uint8_t* input, size_t inputSize, uint8_t* output,
                  size_t outputSize) {
    LzmaProperties properties;
    // At least five property bytes are required, but only props[0] is parsed here; the decoder
    // works over the output buffer itself.
    if (props.size() < 5 || !properties.FromByte(props[0])) return Status::kUnsupported;
    std::unique_ptr<LzmaDecoder> decoder(new (std::nothrow) LzmaDecoder(output, outputSize));
    if (!decoder) return Status::kOutOfMemory;
    decoder->SetProperties(properties);
    size_t consumed = 0;
    Status status = decoder->Decode(input, inputSize, outputSize, true, consumed);
    if (status != Status::kOk) return status;
    // A stream that ends before filling the output is a data error, not a success.
    return decoder->Position() == outputSize ? Status::kOk : Status::kDataError;
}

namespace {

// One LZMA2 chunk header: what to reset and how many bytes follow.
struct Lzma2Chunk {
    bool compressed = false;
    bool resetDictionary = false, resetState = false, newProperties = false;
    size_t unpackedSize = 0, packedSize = 0;
    size_t headerSize = 0;
};

// Returns false for a control byte outside the format; `end` for 0.
bool ReadChunkHeader(const uint8_t* p, size_t left, Lzma2Chunk& chunk, bool& end) {
    end = false;
    if (left < 1) return false;
    const uint8_t control = p[0];
    if (control == 0) {
        end = true;
        return true;
    }
    if (control == 1 || control == 2) {
        if (left < 3) return false;
        chunk.compressed = false;
        chunk.resetDictionary = control == 1;
        // Example: p[1]=0x12, p[2]=0x34 give 0x1235 stored bytes; packed and unpacked sizes are
        // equal for stored chunks.
        chunk.unpackedSize = ((size_t{p[1]} << 8) | p[2]) + 1;
        chunk.packedSize = chunk.unpackedSize;
        chunk.headerSize = 3;
        return true;
    }
    if (control < 0x80) return false;
    // Bits 5 and 6 give the reset level: 0 none, 1 state, 2 state and new properties, 3 all of
    // them plus the dictionary.
    const unsigned reset = (control >> 5) & 3;
    chunk.compressed = true;
    chunk.resetState = reset >= 1;
    chunk.newProperties = reset >= 2;
    chunk.resetDictionary = reset == 3;
    chunk.headerSize = chunk.newProperties ? 6 : 5;
    if (left < chunk.headerSize) return false;
    // Example: control 0x81, p[1]=0x00, p[2]=0xFF give (0x10000 | 0xFF) + 1 = 65792 unpacked
    // bytes; p[3]=0x01, p[4]=0x00 give 257 packed bytes.
    chunk.unpackedSize = ((size_t{control & 0x1Fu} << 16) | (size_t{p[1]} << 8) | p[2]) + 1;
    chunk.packedSize = ((size_t{p[3]} << 8) | p[4]) + 1;
    return true;
}

}  // namespace

Status DecodeLzma2(const std::vector<uint8_t>& props, const uint8_t* input, size_t inputSize, uint8_t* output,
                   size_t outputSize) {
    // Only this first byte is range-checked; the decoder is still built over the whole output, not
    // sized from it.
    if (props.size() < 1 || props[0] > 40) return Status::kUnsupported;
    std::unique_ptr<LzmaDecoder> decoder(new (std::nothrow) LzmaDecoder(output, outputSize));
    if (!decoder) return Status::kOutOfMemory;
    bool needDictionary = true, needProperties = true, needState = true;
    size_t at = 0;
    for (;;) {
        Lzma2Chunk chunk;
        bool end = false;
        // Input that runs out without an end byte leaves zero bytes, so ReadChunkHeader fails and
        // the result is kDataError.
        if (!ReadChunkHeader(input + at, inputSize - at, chunk, end)) return Status::kDataError;
        if (end) break;
        // The first chunk must reset the dictionary, and each later one may.
        if (needDictionary && !chunk.resetDictionary) return Status::kDataError;
        if (chunk.resetDictionary) {
            decoder->ResetDictionary();
            needDictionary = false;
        }
        at += chunk.headerSize;
        // A chunk whose declared data runs past the input gives kReadError rather than kDataError.
        if (chunk.packedSize > inputSize - at) return Status::kReadError;
        if (!chunk.compressed) {
            if (!decoder->AppendRaw(input + at, chunk.packedSize)) return Status::kDataError;
            at += chunk.packedSize;
            continue;
        }
        if (chunk.newProperties) {
            LzmaProperties properties;
            // With new properties the header is six bytes, so after advancing `at` the properties
            // byte is the one just before it.
            if (!properties.FromByte(input[at - 1])) return Status::kDataError;
            decoder->SetProperties(properties);
            needProperties = false;
        }
        if (needProperties) return Status::kDataError;
        if (chunk.resetState) {
            decoder->ResetState();
            needState = false;
        }
        if (needState) return Status::kDataError;
        // Each chunk decodes to an absolute output position, and that position must stay within
        // the buffer.
        const size_t target = decoder->Position() + chunk.unpackedSize;
        if (target > outputSize) return Status::kDataError;
        size_t consumed = 0;
        Status status = decoder->Decode(input + at, chunk.packedSize, target, false, consumed);
        if (status != Status::kOk) return status;
        // A compressed chunk must yield exactly its declared unpacked size.
        if (decoder->Position() != target) return Status::kDataError;
        at += chunk.packedSize;
    }
    return decoder->Position() == outputSize ? Status::kOk : Status::kDataError;
}

}  // namespace sevenzip
