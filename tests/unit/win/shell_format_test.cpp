#include "base/text_format.h"
#include "base/open_address.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSize, UnitsAndVariants) {
    EXPECT_EQ(L"1023.0 bytes", FormatSize(1023));
    EXPECT_EQ(L"1.0 KB", FormatSize(1024));
    EXPECT_EQ(L"1.5 GB", FormatSize(1536ull << 20));
    EXPECT_EQ(L"2.00 TB", FormatSize(2ull << 40));
    EXPECT_EQ(L"2.0 TB", FormatSizeFixed(2ull << 40));
}

TEST(FormatDuration, WrapsAtOneDay) {
    EXPECT_EQ(L"00:00:59", FormatDuration(59));
    EXPECT_EQ(L"01:01:01", FormatDuration(3661));
    EXPECT_EQ(L"00:00:05", FormatDuration(86405));
}

TEST(BrowserCommandFor, AddressIsOneQuotedArgument) {
    std::wstring command;
    ASSERT_TRUE(BrowserCommandFor(L"\"C:\\b\\browser.exe\" -- \"%1\"", L"https://example.test/a?b=c&d", command));
    EXPECT_EQ(L"\"C:\\b\\browser.exe\" -- \"https://example.test/a?b=c&d\"", command);
    ASSERT_TRUE(BrowserCommandFor(L"C:\\b\\old.exe %1", L"http://x.test/", command));
    EXPECT_EQ(L"C:\\b\\old.exe \"http://x.test/\"", command);
    ASSERT_TRUE(BrowserCommandFor(L"C:\\b\\plain.exe", L"http://x.test/", command));
    EXPECT_EQ(L"C:\\b\\plain.exe \"http://x.test/\"", command);
    for (const wchar_t* hostile : {L"http://x.test/\" & calc.exe & \"", L"http://x.test/\r\ncalc", L""})
        EXPECT_FALSE(BrowserCommandFor(L"C:\\b\\plain.exe %1", hostile, command)) << hostile;
}

}  // namespace
