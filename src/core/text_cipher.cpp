/*
 * Encrypts or decrypts settings text with an RC4 key made from the password's MD5, and converts
 * the result to and from hex. Running Rc4WithPassword twice with the same password restores the
 * original bytes.
 */
#include "core/text_cipher.h"

#include "core/md5.h"
#include "core/rc4.h"

namespace core {

std::vector<uint8_t> Rc4WithPassword(const std::string& passwordBytes, std::vector<uint8_t> data) {
    Md5 md5;
    md5.Update(passwordBytes.data(), passwordBytes.size());
    uint8_t key[16];
    md5.Final(key);
    Rc4 rc4(key, sizeof(key));
    rc4.Apply(data.data(), data.size());
    return data;
}

std::string HexUpper(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // The high nibble comes first, so 0xA5 becomes "A5".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::vector<uint8_t> BytesFromHex(const std::wstring& hex) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (wchar_t c : hex) {
        int v;
        if (c >= L'0' && c <= L'9') v = c - L'0';
        else if (c >= L'A' && c <= L'F') v = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f') v = c - L'a' + 10;
        else continue;
        // For example, "a5 0F" gives {0xA5, 0x0F}, and "ABC" gives {0xAB}, dropping the C.
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

}  // namespace core
