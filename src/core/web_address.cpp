/*
 * Decides whether a text is an http or https address that may be opened. The whole text first
 * passes a length cap and a per-character ban. Then the scheme prefix is measured, and the
 * authority runs from there to the first '/', '?' or '#'. It must be a host name or a bracketed
 * IPv6 literal, with an optional port. Past the authority, only the character ban applies. The
 * helpers are pure functions and share no state.
 */
#include "core/web_address.h"

namespace core {

namespace {

// Longer texts fail before any other check, which bounds every per-character scan below.
constexpr size_t kMaxAddressLength = 2048;

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsHexDigit(wchar_t c) { return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// Characters no address we open may hold anywhere: they end an argument, a
// line or a quoted text, or make Windows read the text as a path.
bool IsForbidden(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == L' ' || c == L'\\' || c == L'"' || c == L'<' ||
           c == L'>' || c == 0x2028 || c == 0x2029;
}

// Length of "http://" or "https://" at the start, any case; 0 otherwise.
size_t SchemeLength(const std::wstring& address) {
    size_t letters = 0;
    while (letters < address.size() && IsAsciiLetter(address[letters])) ++letters;
    std::wstring scheme = address.substr(0, letters);
    // Only ASCII is lowercased, which is all the scheme can hold, so "HTTPS" and "Http" both
    // match.
    for (wchar_t& c : scheme) c = (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    if (scheme != L"http" && scheme != L"https") return 0;
    return address.compare(letters, 3, L"://") == 0 ? letters + 3 : 0;
}

bool IsHostName(const std::wstring& host) {
    if (host.empty()) return false;
    for (wchar_t c : host) {
        const bool allowed = IsAsciiLetter(c) || IsDigit(c) || c == L'-' || c == L'.' || c == L'_' || c >= 0xA0;
        if (!allowed) return false;
    }
    return true;
}

bool IsBracketedIpv6(const std::wstring& host) {
    // The smallest accepted literal is "[::]". Inside the brackets only hex digits, ':' and '.'
    // are checked; the grouping itself is not.
    if (host.size() < 4 || host.front() != L'[' || host.back() != L']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
        const wchar_t c = host[i];
        if (!IsHexDigit(c) && c != L':' && c != L'.') return false;
    }
    return true;
}

bool IsPort(const std::wstring& port) {
    // At most five digits keeps the value under 100000, so it cannot overflow. "00080" is port 80,
    // and 0 is refused.
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (wchar_t c : port) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    return value >= 1 && value <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool IsAuthority(const std::wstring& authority) {
    size_t hostEnd = authority.size();
    if (!authority.empty() && authority.front() == L'[') {
        // For "[::1]:8080", close is 4 and hostEnd is 5, so the brackets stay part of the host.
        const size_t close = authority.find(L']');
        if (close == std::wstring::npos) return false;
        hostEnd = close + 1;
        if (!IsBracketedIpv6(authority.substr(0, hostEnd))) return false;
    } else {
        // The first colon splits the text: "a:1:2" gives host "a" and port "1:2", which IsPort
        // refuses.
        const size_t colon = authority.find(L':');
        if (colon != std::wstring::npos) hostEnd = colon;
        if (!IsHostName(authority.substr(0, hostEnd))) return false;
    }
    // Whatever follows the host must be ':' plus a valid port, so "[::1]x" and "host:" both fail.
    if (hostEnd == authority.size()) return true;
    return authority[hostEnd] == L':' && IsPort(authority.substr(hostEnd + 1));
}

}  // namespace

bool IsWebAddress(const std::wstring& address) {
    if (address.size() > kMaxAddressLength) return false;
    for (wchar_t c : address)
        if (IsForbidden(c)) return false;
    const size_t start = SchemeLength(address);
    if (start == 0) return false;
    const size_t end = address.find_first_of(L"/?#", start);
    return IsAuthority(address.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
}

}  // namespace core
