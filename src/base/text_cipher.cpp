/*
 * Turns text into hex cipher text and back. EncryptToHex converts to the ANSI code page, runs
 * ProviderRc4 in a padded buffer and appends upper-case hex of the result to the kCipherInitial
 * text. DecryptFromHex turns hex into bytes with core::BytesFromHex, decrypts them and converts
 * back from ANSI. On any provider failure both return the kCipherInitial text alone.
 */
#include "base/text_cipher.h"

#include "core/text_cipher.h"
#include "base/system_log.h"
#include "base/text_store.h"

#include <wincrypt.h>

#include <vector>

namespace {

// Runs RC4 over the buffer in place through CryptoAPI; false on any failure,
// each failure logged with the step that failed.
bool ProviderRc4(const std::string& password, std::vector<BYTE>& buffer, DWORD& length, bool encrypt) {
    // Handles start at zero so the cleanup releases only what was actually acquired.
    HCRYPTPROV provider = 0;
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    bool ok = false;
    const wchar_t* place = GetText(lit::kCipherPlace);
    // A verify-only context needs no stored key container.
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        LogSystemError(place, GetText(lit::kCipherStepAcquire), GetLastError());
    } else if (!CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
        LogSystemError(place, GetText(lit::kCipherStepHash), GetLastError());
    } else if (!CryptHashData(hash, reinterpret_cast<const BYTE*>(password.data()),
                              static_cast<DWORD>(password.size()), 0)) {
        LogSystemError(place, GetText(lit::kCipherStepHashData), GetLastError());
    } else if (!CryptDeriveKey(provider, CALG_RC4, hash, CRYPT_EXPORTABLE, &key)) {
        LogSystemError(place, GetText(lit::kCipherStepDerive), GetLastError());
    } else if (encrypt ? !CryptEncrypt(key, 0, TRUE, 0, buffer.data(), &length, static_cast<DWORD>(buffer.size()))
                       : !CryptDecrypt(key, 0, TRUE, 0, buffer.data(), &length)) {
        LogSystemError(place, GetText(encrypt ? lit::kCipherStepEncrypt : lit::kCipherStepDecrypt), GetLastError());
    } else {
        ok = true;
    }
    // Released in the reverse order of creation, on success and failure alike.
    if (key) CryptDestroyKey(key);
    if (hash) CryptDestroyHash(hash);
    if (provider) CryptReleaseContext(provider, 0);
    return ok;
}

}  // namespace

std::wstring EncryptToHex(const std::wstring& plain, const std::wstring& password) {
    std::string bytes = ToAnsi(plain);
    // The spare 4096 bytes give the provider room beyond the plaintext.
    std::vector<BYTE> buffer(bytes.size() + 4096, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    DWORD length = static_cast<DWORD>(bytes.size());
    std::wstring result = GetText(lit::kCipherInitial);
    if (!ProviderRc4(ToAnsi(password), buffer, length, true)) return result;
    // Only the first length bytes are encoded, so 3 cipher bytes give 6 hex characters.
    std::string hex = core::HexUpper(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length));
    return result + std::wstring(hex.begin(), hex.end());
}

std::wstring DecryptFromHex(const std::wstring& hex, const std::wstring& password) {
    std::vector<uint8_t> bytes = core::BytesFromHex(hex);
    std::vector<BYTE> buffer(bytes.size() + 4096, 0);
    std::copy(bytes.begin(), bytes.end(), buffer.begin());
    DWORD length = static_cast<DWORD>(bytes.size());
    if (!ProviderRc4(ToAnsi(password), buffer, length, false)) return GetText(lit::kCipherInitial);
    // Only the decrypted length is kept before the ANSI conversion.
    return FromAnsi(std::string(buffer.begin(), buffer.begin() + length));
}
