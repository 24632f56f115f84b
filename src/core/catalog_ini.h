// A catalogue's INI text held in memory and read the way the Windows
// profile functions read such a file, without a file access per key:
// lines starting with ';' are comments; "[name]" opens a section; "key=
// value" lines belong to the last section; blanks around names and values
// are dropped and one pair of enclosing quotes is removed from a value;
// names compare without ASCII case; the first section and the first key of
// a name win. Values are cut to 1023 characters like a 1024-character read.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

class CatalogIniText {
public:
    explicit CatalogIniText(const std::wstring& text);

    // Section names as written, in file order.
    const std::vector<std::wstring>& SectionNames() const { return names_; }
    // For an enciphered file: section and key names are looked up by what
    // the decoder makes of them.
    void DecodeNames(const std::function<std::wstring(const std::wstring&)>& decode);
    // Null when the section or the key is missing.
    const std::wstring* Find(const std::wstring& section, const std::wstring& key) const;

private:
    struct Section {
        std::vector<std::pair<std::wstring, std::wstring>> pairs;  // key as written, value
        std::unordered_map<std::wstring, size_t> index;           // folded key -> first pair
    };
    void Reindex(const std::function<std::wstring(const std::wstring&)>& decode);

    std::vector<std::wstring> names_;
    std::vector<Section> sections_;
    std::unordered_map<std::wstring, size_t> sectionIndex_;  // folded name -> first section
};

// The number at the start of a text the way _wtoi reads it: blanks, an
// optional sign, decimal digits; 0 when there are none; clamped to int.
int LeadingInt(const std::wstring& text);

}  // namespace core
