/*
 * Loads a catalogue file's bytes and turns them into wide text, using the encoding that
 * DetectTextEncoding reports for the same path. ReadBytes reads the raw bytes in blocks.
 * ReadCatalogText then either decodes them through a code page (UTF-8, with its three-byte mark
 * cut off, or the system ANSI page) or pairs them by hand as UTF-16 after skipping the two-byte
 * mark.
 */
#include "online/catalog_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "core/text_utils.h"
#include "base/file_utils.h"
#include "base/text_store.h"

namespace {

constexpr size_t kMaxBytes = 32u << 20;

std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    FILE* file = _wfopen(path.c_str(), GetText(lit::kReadBinaryMode));
    if (!file) return bytes;
    char block[8192];
    size_t got = 0;
    while (bytes.size() < kMaxBytes && (got = fread(block, 1, sizeof(block), file)) > 0) bytes.append(block, got);
    fclose(file);
    return bytes;
}

std::wstring Decode(const std::string& bytes, UINT codePage) {
    if (bytes.empty()) return {};
    // The first call only measures the wide length; a failed count of 0 gives empty text instead
    // of a negative size.
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    return text;
}

std::wstring DecodeUtf16(const std::string& bytes, bool bigEndian) {
    std::wstring text;
    // Starting at 2 skips the byte-order mark, and an odd last byte is dropped: 7 bytes give the
    // characters from bytes 2-3 and 4-5 only.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(bytes[i]);
        unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
}

}  // namespace

std::wstring ReadCatalogText(const std::wstring& path) {
    std::string bytes = ReadBytes(path);
    switch (DetectTextEncoding(path)) {
    case core::kEncodingUtf16Le:
        return DecodeUtf16(bytes, false);
    case core::kEncodingUtf16Be:
        return DecodeUtf16(bytes, true);
    case core::kEncodingUtf8Bom:
        // A file shorter than the three-byte mark decodes as empty text.
        return Decode(bytes.substr(bytes.size() >= 3 ? 3 : bytes.size()), CP_UTF8);
    case core::kEncodingUtf8:
        return Decode(bytes, CP_UTF8);
    default:
        // Any other reported encoding is read with the system ANSI code page.
        return Decode(bytes, CP_ACP);
    }
}
