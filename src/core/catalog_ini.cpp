/*
 * Parses the INI text once into sections of key/value pairs kept in file order. It then builds
 * hash indexes from ASCII-folded names to the first section and the first pair of each name, and
 * Find folds the names it is asked for before looking them up. For an enciphered file DecodeNames
 * must run before Find, since it rebuilds the indexes from decoded names; the stored names and
 * pairs stay as written. LeadingInt is a separate helper that reads a leading number.
 */
#include "core/catalog_ini.h"

#include <climits>

namespace core {

namespace {

constexpr size_t kMaxValue = 1023;

// Newline is not a blank here because lines are already split on it; a \r left at the end of a
// line is trimmed as a blank.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f'; }

std::wstring Trimmed(const std::wstring& text, size_t begin, size_t end) {
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::wstring Folded(std::wstring name) {
    for (wchar_t& c : name)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return name;
}

std::wstring Unquoted(std::wstring value) {
    // One pair of matching quotes, single or double, is removed; ends that do not match stay as
    // written.
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // The cut comes after unquoting, so the limit counts only the inner text.
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    return value;
}

}  // namespace

CatalogIniText::CatalogIniText(const std::wstring& text) {
    Section* current = nullptr;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = Trimmed(text, start, end);
        start = end + 1;
        if (line.empty() || line[0] == L';') continue;
        if (line[0] == L'[') {
            size_t close = line.find(L']');
            // A missing ']' makes the rest of the line the name, so "[abc" opens a section named
            // abc.
            names_.push_back(Trimmed(line, 1, close == std::wstring::npos ? line.size() : close));
            sections_.emplace_back();
            current = &sections_.back();
            continue;
        }
        if (!current) continue;  // keys before the first section belong to none
        size_t equals = line.find(L'=');
        std::wstring key = Trimmed(line, 0, equals == std::wstring::npos ? line.size() : equals);
        // A line without '=' becomes a key with an empty value.
        std::wstring value = equals == std::wstring::npos ? std::wstring() : Trimmed(line, equals + 1, line.size());
        current->pairs.emplace_back(key, Unquoted(value));
    }
    // The constructor indexes names as written, through an identity decoder.
    Reindex([](const std::wstring& name) { return name; });
}

void CatalogIniText::DecodeNames(const std::function<std::wstring(const std::wstring&)>& decode) {
    Reindex(decode);
}

void CatalogIniText::Reindex(const std::function<std::wstring(const std::wstring&)>& decode) {
    sectionIndex_.clear();
    for (size_t s = 0; s < sections_.size(); ++s) {
        // emplace keeps an existing entry, so among duplicate names the first section and the
        // first key keep the index.
        sectionIndex_.emplace(Folded(decode(names_[s])), s);
        Section& section = sections_[s];
        section.index.clear();
        for (size_t k = 0; k < section.pairs.size(); ++k) section.index.emplace(Folded(decode(section.pairs[k].first)), k);
    }
}

const std::wstring* CatalogIniText::Find(const std::wstring& sectionName, const std::wstring& key) const {
    auto s = sectionIndex_.find(Folded(sectionName));
    if (s == sectionIndex_.end()) return nullptr;
    const Section& section = sections_[s->second];
    auto k = section.index.find(Folded(key));
    return k == section.index.end() ? nullptr : &section.pairs[k->second].second;
}

int LeadingInt(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == L'\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping at INT_MAX + 1 keeps long long from overflowing on long digit runs, and still
        // lets "-2147483648" come out as exactly INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    // "2147483648" and anything larger come out as INT_MAX.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace core
