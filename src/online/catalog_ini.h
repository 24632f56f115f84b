// The catalogue file as the reader sees it: read once into memory, then
// looked up section by section like an INI file. In enciphered mode every
// section name, key name and value is stored as the settings cipher's hex
// text under the catalogue key; lookups take plain names. Copies share the
// file's contents and keep their own current section.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/catalog_ini.h"
#include "core/rc4.h"

class CatalogIni {
public:
    // An unreadable file reads as an empty catalogue.
    CatalogIni(const std::wstring& path, bool enciphered, const std::wstring& key);

    void SetSection(const std::wstring& section) { section_ = section; }
    const std::wstring& Section() const { return section_; }
    // The value, or the default when the key is missing (or, enciphered,
    // when it is empty or deciphers to nothing).
    std::wstring GetString(const std::wstring& key, const std::wstring& defaultValue) const;
    // The value's leading decimal number, 0 when it has none; the default
    // when the key is missing.
    int GetInt(const std::wstring& key, int defaultValue) const;
    // Section names as written in the file (enciphered ones stay hex).
    void GetSectionNames(std::vector<std::wstring>& names) const;
    // The plain text of a hex cipher text (the same bytes the settings
    // cipher gives); in plain mode the text itself.
    std::wstring Decipher(const std::wstring& hex) const;

private:
    const std::wstring* Raw(const std::wstring& key) const;
    bool Read(const std::wstring& key, std::wstring& value) const;

    std::shared_ptr<core::CatalogIniText> text_;
    std::shared_ptr<const core::Rc4> cipher_;  // null in plain mode
    std::wstring section_;
};
