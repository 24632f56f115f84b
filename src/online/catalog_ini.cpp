/*
 * Wraps the decoded catalogue text in a lookup object with an optional RC4 layer. In enciphered
 * mode the constructor hashes the ANSI key text with MD5 to make the RC4 key and has the text
 * decipher its names. Each later lookup goes through Raw in the current section, and Read
 * deciphers the value from a fresh copy of the shared cipher state.
 */
#include "online/catalog_ini.h"

#include "core/md5.h"
#include "core/text_cipher.h"
#include "online/catalog_file.h"
#include "base/text_cipher.h"

CatalogIni::CatalogIni(const std::wstring& path, bool enciphered, const std::wstring& key)
    : text_(std::make_shared<core::CatalogIniText>(ReadCatalogText(path))) {
    if (!enciphered) return;
    // The key schedule is made once; each deciphering starts from a copy.
    std::string password = ToAnsi(key);
    core::Md5 md5;
    md5.Update(password.data(), password.size());
    uint8_t digest[16];
    md5.Final(digest);
    cipher_ = std::make_shared<const core::Rc4>(digest, sizeof(digest));
    // cipher_ must be set before this call, because Decipher returns the hex unchanged while
    // cipher_ is null.
    text_->DecodeNames([this](const std::wstring& name) { return Decipher(name); });
}

std::wstring CatalogIni::Decipher(const std::wstring& hex) const {
    if (!cipher_) return hex;
    std::vector<uint8_t> bytes = core::BytesFromHex(hex);
    // RC4's state moves on as it is applied; working on a copy makes every value decipher from the
    // key's start.
    core::Rc4 rc4 = *cipher_;
    rc4.Apply(bytes.data(), bytes.size());
    return FromAnsi(std::string(bytes.begin(), bytes.end()));
}

const std::wstring* CatalogIni::Raw(const std::wstring& key) const { return text_->Find(section_, key); }

// True with the value when the key is there (and, enciphered, not empty).
bool CatalogIni::Read(const std::wstring& key, std::wstring& value) const {
    const std::wstring* raw = Raw(key);
    if (!raw) return false;
    if (!cipher_) {
        value = *raw;
        return true;
    }
    // Enciphered, an empty stored value counts as missing; in plain mode an empty value is
    // returned as found.
    if (raw->empty()) return false;
    value = Decipher(*raw);
    return !value.empty();
}

std::wstring CatalogIni::GetString(const std::wstring& key, const std::wstring& defaultValue) const {
    std::wstring value;
    return Read(key, value) ? value : defaultValue;
}

int CatalogIni::GetInt(const std::wstring& key, int defaultValue) const {
    std::wstring value;
    return Read(key, value) ? core::LeadingInt(value) : defaultValue;
}

void CatalogIni::GetSectionNames(std::vector<std::wstring>& names) const {
    // The names are appended to whatever the caller's vector already holds.
    names.insert(names.end(), text_->SectionNames().begin(), text_->SectionNames().end());
}
