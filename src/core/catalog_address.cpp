/*
 * Stores an address as enciphered words and reads it back. Encoding widens each UTF-16 unit to a
 * word, pads the block, enciphers it with XXTEA and writes the words as decimal text joined by
 * commas. Decoding parses the list, deciphers it and stops at the first NUL. The key is the MD5
 * digest of the passphrase bytes.
 */
#include "core/catalog_address.h"

#include "core/catalog_text.h"
#include "core/md5.h"

namespace core {

namespace {

// A decimal number that fits 32 bits; false for anything else.
bool ParseWord(const std::wstring& field, uint32_t& value) {
    // At most ten digits keeps the value below 10^10, so the 64-bit sum cannot overflow before the
    // range check.
    if (field.empty() || field.size() > 10) return false;
    uint64_t number = 0;
    for (wchar_t c : field) {
        if (c < L'0' || c > L'9') return false;
        number = number * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (number == 0 || number >= 0xFFFFFFFFull) return false;
    value = static_cast<uint32_t>(number);
    return true;
}

bool HasForbiddenWord(const std::vector<uint32_t>& words) {
    for (uint32_t w : words)
        if (w == 0 || w == 0xFFFFFFFFu) return true;
    return false;
}

}  // namespace

bool ParseAddressWords(const std::wstring& list, std::vector<uint32_t>& words) {
    words.clear();
    size_t start = 0;
    // The <= lets a list that ends in a comma reach an empty last field and stop there rather than
    // fail: "5,7," gives two words.
    while (start <= list.size()) {
        size_t comma = list.find(L',', start);
        if (comma == std::wstring::npos) comma = list.size();
        std::wstring field = TrimBlanks(list.substr(start, comma - start));
        // An empty field ends the list, so "5,,9" yields only 5 and then fails the two-word
        // minimum.
        if (field.empty()) break;
        uint32_t value = 0;
        if (!ParseWord(field, value)) return false;
        words.push_back(value);
        start = comma + 1;
    }
    return words.size() >= 2;
}

std::wstring DecodeAddress(const std::wstring& list, const XxteaKey& key) {
    std::vector<uint32_t> words;
    if (!ParseAddressWords(list, words)) return {};
    XxteaDecrypt(words.data(), words.size(), key);
    std::wstring address;
    for (uint32_t w : words) {
        // Only the low 16 bits carry the character; the high half is dropped.
        wchar_t c = static_cast<wchar_t>(w & 0xFFFFu);
        if (c == L'\0') break;
        address.push_back(c);
    }
    return address;
}

std::wstring EncodeAddress(const std::wstring& address, const XxteaKey& key) {
    std::vector<uint32_t> plain(address.begin(), address.end());
    for (uint32_t& w : plain) w &= 0xFFFFu;
    while (plain.size() < 2) plain.push_back(0);
    std::vector<uint32_t> words;
    // A word of 0 or 0xFFFFFFFF would read back as an error; one more NUL
    // of padding changes every word of the block.
    for (;;) {
        words = plain;
        XxteaEncrypt(words.data(), words.size(), key);
        if (!HasForbiddenWord(words)) break;
        // Each retry adds one more NUL, which decoding drops along with the rest of the padding,
        // so the address reads back the same.
        plain.push_back(0);
    }
    std::wstring list;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i) list += L',';
        list += std::to_wstring(words[i]);
    }
    return list;
}

XxteaKey AddressKeyFromPassphrase(const std::string& ansiBytes) {
    Md5 md5;
    md5.Update(ansiBytes.data(), ansiBytes.size());
    uint8_t digest[16];
    md5.Final(digest);
    return XxteaKeyFromBytes(digest);
}

}  // namespace core
