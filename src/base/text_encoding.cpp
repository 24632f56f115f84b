/*
 * Converts between wide text and a given code page with two calls each: the first measures, the
 * second fills a buffer of that size. Empty input returns empty at once, before either call.
 */
#include "base/text_encoding.h"

std::string ToCodePage(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int length = static_cast<int>(text.size());
    int n = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring FromCodePage(UINT codePage, const std::string& bytes) {
    if (bytes.empty()) return {};
    int length = static_cast<int>(bytes.size());
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), length, out.data(), n);
    return out;
}

bool IsValidUtf8(const std::string& bytes) {
    // The error flag makes the measuring call return 0 on any invalid sequence, so a positive
    // count means valid; empty input also returns false.
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                               nullptr, 0) > 0;
}
