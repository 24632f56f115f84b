// Stored catalogue addresses: a list of decimal numbers separated by ",",
// each an XXTEA-enciphered 32-bit word whose low 16 bits are one UTF-16
// character of the address.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/xxtea.h"

namespace core {

// Reads the numbers of a stored list. Fields are trimmed; the list ends at
// the first empty field. False for a field that is not a plain decimal
// number, for 0 and 0xFFFFFFFF (read errors of the original encoder), and
// for fewer than two words (XXTEA needs two).
bool ParseAddressWords(const std::wstring& list, std::vector<uint32_t>& words);

// The address of a stored list, or empty when the list is malformed. The
// text ends at the first NUL character (padding of very short addresses).
std::wstring DecodeAddress(const std::wstring& list, const XxteaKey& key);

// The stored list of an address; never produces a 0 or 0xFFFFFFFF word.
std::wstring EncodeAddress(const std::wstring& address, const XxteaKey& key);

// The key of the stored addresses: MD5 of the passphrase's ANSI bytes.
XxteaKey AddressKeyFromPassphrase(const std::string& ansiBytes);

}  // namespace core
