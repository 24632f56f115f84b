// The settings-file cipher: RC4 keyed with the full 16-byte MD5 of the
// password's bytes, no salt; the same bytes the Windows RSA-full provider
// produces for an MD5-derived RC4 key. Ciphertext travels as upper-case hex.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace core {

std::vector<uint8_t> Rc4WithPassword(const std::string& passwordBytes, std::vector<uint8_t> data);

// Two upper-case hex digits per byte.
std::string HexUpper(const std::vector<uint8_t>& bytes);

// Hex digits in either case pair up high nibble first; any other character
// is skipped and a final unpaired digit is dropped.
std::vector<uint8_t> BytesFromHex(const std::wstring& hex);

}  // namespace core
