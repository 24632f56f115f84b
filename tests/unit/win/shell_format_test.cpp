/*
 * Checks the text formatting helpers, the builder of the explorer command line, and the filter
 * that decides which addresses may reach the browser launcher. The launcher is replaced through
 * SetBrowserLauncher with a recorder that keeps each address it gets in a global vector, and it is
 * reset to null at the end of the test that set it.
 */
#include "base/text_format.h"
#include "base/open_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Per these expectations, 1023 stays in bytes while 1024 becomes 1.0 KB, and 1536 << 20 bytes is
// 1536 / 1024 = 1.5 GB. At TB, FormatSize shows two decimals and FormatSizeFixed shows one.
TEST(FormatSize, UnitsAndVariants) {
    EXPECT_EQ(L"1023.0 bytes", FormatSize(1023));
    EXPECT_EQ(L"1.0 KB", FormatSize(1024));
    EXPECT_EQ(L"1.5 GB", FormatSize(1536ull << 20));
    EXPECT_EQ(L"2.00 TB", FormatSize(2ull << 40));
    EXPECT_EQ(L"2.0 TB", FormatSizeFixed(2ull << 40));
}

// 86405 seconds is one day plus 5 seconds, and only the remainder is shown, so it reads 00:00:05.
// 3661 = 3600 + 60 + 1 gives 01:01:01.
TEST(FormatDuration, WrapsAtOneDay) {
    EXPECT_EQ(L"00:00:59", FormatDuration(59));
    EXPECT_EQ(L"01:01:01", FormatDuration(3661));
    EXPECT_EQ(L"00:00:05", FormatDuration(86405));
}

// Explorer passes the address to the user's shell: it must stay one
// argument, whatever it holds.
TEST(ExplorerCommandFor, AddressIsOneQuotedArgument) {
    std::wstring command;
    // The program path and the address are each put in double quotes, so the space and the
    // ampersand stay inside the second argument.
    ASSERT_TRUE(ExplorerCommandFor(L"C:\\Windows\\explorer.exe", L"https://example.test/a?b=c&d e", command));
    EXPECT_EQ(L"\"C:\\Windows\\explorer.exe\" \"https://example.test/a?b=c&d e\"", command);
    // An address holding a quote, a line break or nothing at all makes the builder return false
    // instead of producing a command.
    for (const wchar_t* hostile : {L"http://x.test/\" & calc.exe & \"", L"http://x.test/\r\ncalc", L""})
        EXPECT_FALSE(ExplorerCommandFor(L"C:\\Windows\\explorer.exe", hostile, command)) << hostile;
}

std::vector<std::wstring> g_launched;

// Installed as the launcher: it records the address without opening anything and returns 1, which
// the accepted calls below must pass back.
int RecordLaunch(const std::wstring& address) {
    g_launched.push_back(address);
    return 1;
}

TEST(OpenAddress, OnlyWebAddressesReachTheBrowser) {
    // The rejected inputs cover UNC paths, non-web schemes, bare paths and program names, control
    // characters, an embedded NUL and an empty host. The explicit length 15 keeps the \0 and the b
    // after it in the string.
    const std::wstring hostile[] = {
        L"\\\\server\\share\\setup.exe",
        L"file:///C:/Windows/System32/calc.exe",
        L"C:\\Windows\\System32\\calc.exe",
        L"calc.exe",
        L"ms-settings:network",
        L"search-ms:query=x&crumb=location:\\\\host\\s",
        L"javascript:alert(1)",
        L"http://host/\r\ncalc",
        std::wstring(L"http://host/a\0b", 15),
        L"http://host/\x7f",
        L"http://",
        L"",
    };
    // The vector is global, so it is emptied first to keep out what earlier tests recorded.
    g_launched.clear();
    SetBrowserLauncher(RecordLaunch);
    for (const std::wstring& address : hostile) EXPECT_EQ(0, OpenAddress(address)) << address;
    EXPECT_TRUE(g_launched.empty());
    // An https address with a path and query, and an http loopback address with a port, both get
    // through and return the launcher's 1.
    EXPECT_EQ(1, OpenAddress(L"https://www.example.com/help?a=1"));
    EXPECT_EQ(1, OpenAddress(L"http://127.0.0.1:8741/update.html"));
    // The reset keeps the recorder from serving later tests. The list must then hold exactly the
    // two accepted addresses, in call order.
    SetBrowserLauncher(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"https://www.example.com/help?a=1", L"http://127.0.0.1:8741/update.html"}),
              g_launched);
}

}  // namespace
