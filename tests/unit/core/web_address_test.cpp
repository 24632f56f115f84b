/*
 * Checks core::IsWebAddress against two lists: http and https pages that must pass, and other
 * schemes, local paths, malformed authorities and pages with unsafe characters that must fail.
 * Each entry gets its own expectation.
 */
#include "core/web_address.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The accepted list shows that the scheme matches in any case, hosts may be bracketed IPv6 or
// non-ASCII, ports go up to 65535, underscores are allowed, and a query or fragment may follow the
// host with no path.
TEST(IsWebAddress, OnlyPlainWebPagesPass) {
    const wchar_t* accepted[] = {
        L"http://127.0.0.1:8741/help.html",
        L"https://www.example.com/",
        L"HTTPS://WWW.EXAMPLE.COM",
        L"https://例子.测试/目录?a=1&b=2#c",
        L"http://[::1]:8741/update.html",
        L"http://host.example.org:65535/?q",
        L"http://under_score.example.com#top",
    };
    for (const wchar_t* address : accepted) EXPECT_TRUE(core::IsWebAddress(address)) << address;
}

// Entries are std::wstring so that an embedded NUL and a 2100-character path can be built. The
// failure message prints only the size, because entries hold control characters. Refused
// authorities include user information, ports 0, 65536, empty or non-numeric, unclosed or invalid
// brackets, and a backslash after the host.
TEST(IsWebAddress, HostileAddressesAreRefused) {
    const std::wstring hostile[] = {
        L"",
        L"\\\\server\\share\\setup.exe",                // UNC path
        L"file:///C:/Windows/System32/calc.exe",        // local file
        L"C:\\Windows\\System32\\calc.exe",             // a program path
        L"calc.exe",                                    // a program name
        L"ms-settings:network",                         // a registered URI scheme
        L"search-ms:query=x&crumb=location:\\\\host\\s",
        L"javascript:alert(1)",
        L"mailto:a@example.com",
        L"http:",
        L"http://",
        L"http:///path",
        L"http:\\\\host\\x",
        L"http:/host/x",
        L"httpx://host/",
        L" http://host/",
        L"http://user@host.example.com/",               // user information hides the real host
        L"http://www.example.com@evil.example.net/",
        L"http://host:0/",
        L"http://host:65536/",
        L"http://host:/",
        L"http://host:80x/",
        L"http://[::1/",
        L"http://[zz]/",
        L"http://host/a b",
        L"http://host/\"&calc.exe&\"",
        L"http://host/<script>",
        L"http://host/\r\ncalc",
        L"http://host/\ttab",
        L"http://host/\x7F",
        L"http://host/\x85",
        L"http://host/" + std::wstring(1, L'\0') + L"x",
        L"http://host\\@evil.example.net/",
        L"http://host/" + std::wstring(2100, L'a'),
    };
    for (const std::wstring& address : hostile) EXPECT_FALSE(core::IsWebAddress(address)) << address.size();
}

}  // namespace
