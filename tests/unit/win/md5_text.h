// The MD5 of some bytes as the catalogue writes it: 32 upper-case digits.
#pragma once
#include <cwctype>
#include <string>

#include "core/md5.h"

inline std::wstring Md5Upper(const std::string& bytes) {
    std::string hex = core::Md5::HexOf(bytes.data(), bytes.size());
    std::wstring wide(hex.begin(), hex.end());
    for (wchar_t& c : wide) c = static_cast<wchar_t>(towupper(c));
    return wide;
}
