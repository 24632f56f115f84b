/*
 * Checks on catalogue text values. ParseCategoryValue splits an ORDER-SHOW value at its single
 * dash, trims both halves with TrimBlanks and accepts them only if the order and flag predicates
 * pass. The digest helpers search a list for one given digest, or for any run of 32 hex digits.
 */
#include "core/catalog_text.h"

namespace core {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

wchar_t AsciiUpperChar(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

bool IsOrder(const std::wstring& order) {
    // Exactly four characters with each of z, g, p and m found means each letter appears once and
    // nothing else appears: "zgpm" passes, "zgpz" fails because m is missing.
    if (order.size() != 4) return false;
    for (wchar_t letter : {L'z', L'g', L'p', L'm'})
        if (order.find(letter) == std::wstring::npos) return false;
    return true;
}

bool IsShowFlags(const std::wstring& show) {
    if (show.size() != 4) return false;
    bool any = false;
    for (wchar_t c : show) {
        if (c != L'0' && c != L'1') return false;
        any = any || c == L'1';
    }
    // "0000" is rejected because no flag is set; "0100" is accepted.
    return any;
}

}  // namespace

bool ParseCategoryValue(const std::wstring& value, std::wstring& order, std::wstring& show) {
    size_t dash = value.find(L'-');
    // A second dash anywhere rejects the value, as in "zgpm-01-1", so the split is unambiguous.
    if (dash == std::wstring::npos || value.find(L'-', dash + 1) != std::wstring::npos) return false;
    std::wstring first = TrimBlanks(value.substr(0, dash));
    std::wstring second = TrimBlanks(value.substr(dash + 1));
    if (!IsOrder(first) || !IsShowFlags(second)) return false;
    // Both outputs are assigned only after both checks pass, so a rejected value leaves the
    // caller's strings untouched.
    order = first;
    show = second;
    return true;
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

bool ListContainsDigest(const std::wstring& list, const std::wstring& digest) {
    // An empty digest would be found at position 0 of any list, so it is refused first. The search
    // is a case-sensitive substring match.
    return !digest.empty() && list.find(digest) != std::wstring::npos;
}

bool ListHasDigest(const std::wstring& list) {
    constexpr size_t kMd5Digits = 32;
    size_t run = 0;
    for (wchar_t c : list) {
        const bool hex = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
        // Any non-hex character resets the count, so the 32 digits must be contiguous; a longer
        // hex run matches as soon as it reaches 32.
        run = hex ? run + 1 : 0;
        if (run == kMd5Digits) return true;
    }
    return false;
}

std::wstring AsciiUpper(std::wstring text) {
    for (wchar_t& c : text) c = AsciiUpperChar(c);
    return text;
}

}  // namespace core
