// Result of every decoding step of the archive library's decoder.
#pragma once

namespace sevenzip {

enum class Status {
    kOk,
    kNotArchive,         // no 7z signature
    kCorruptHeader,      // the header breaks the format
    kUnsupported,        // a method, filter or feature we do not decode
    kDataError,          // packed data that breaks its method's format
    kCrcError,           // decoded bytes disagree with their stored CRC
    kTooLarge,           // a declared size beyond the memory limit
    kReadError,          // the input ended or could not be read
    kOutOfMemory,
};

const char* StatusText(Status status);

}  // namespace sevenzip
