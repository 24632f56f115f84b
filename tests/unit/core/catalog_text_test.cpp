// Checks on catalogue values: file names, category values, digest lists.
#include <gtest/gtest.h>

#include "core/catalog_text.h"
#include "safe_file_name.h"

namespace {

// These pass: non-ASCII names, dots inside a name or leading ones followed by other characters,
// and device words that are not a whole stem ("COM10", "lpt", "console", "nul_x", or "con" as an
// extension).
TEST(CatalogText, SafeFileNamesStayInTheirFolder) {
    for (const wchar_t* name : {L"win10.iso", L"7pe.wim", L"系统.iso", L"a..b", L"..a", L"iso.con",
                                L"COM10", L"lpt", L"console", L"nul_x"})
        EXPECT_TRUE(filenames::IsSafeLocalFileName(name)) << name;
    const std::wstring tooLong(256, L'a');
    // These fail: empty names, names of only dots or spaces, separators, colons, and device names
    // with or without extensions or trailing spaces. "con.iso.bak" shows the stem ends at the
    // first dot. Also failing are COM with a superscript digit, CONIN$/CONOUT$, wildcard, quote,
    // angle, pipe and control characters, and a 256-character name.
    for (const std::wstring& name :
         {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"..."), std::wstring(L" "),
          std::wstring(L". ."), std::wstring(L"..\\x"), std::wstring(L"a/b"), std::wstring(L"\\x"),
          std::wstring(L"C:x"), std::wstring(L"x:y"), std::wstring(L"CON"), std::wstring(L"con.txt"), std::wstring(L"con.iso.bak"),
          std::wstring(L"Nul "), std::wstring(L"AUX.iso"), std::wstring(L"prn"), std::wstring(L"COM1"),
          std::wstring(L"lpt9.bin"), std::wstring(L"COM\u00B9"), std::wstring(L"CONIN$"), std::wstring(L"conout$.x"),
          std::wstring(L"a*b"), std::wstring(L"a?b"), std::wstring(L"a\"b"), std::wstring(L"a<b"),
          std::wstring(L"a>b"), std::wstring(L"a|b"), std::wstring(L"a\tb"), std::wstring(L"a\nb"), tooLong})
        EXPECT_FALSE(filenames::IsSafeLocalFileName(name)) << std::string(name.begin(), name.end());
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(filenames::IsSafeLocalFileName(std::wstring(255, L'a')));
}

TEST(CatalogText, SafeRelativePathsStayInTheirFolder) {
    // Both '\\' and '/' separate parts, and each part is judged like a file name, so "a..b" and
    // "[Content]" pass.
    for (const wchar_t* path : {L"a.txt", L"sub\\deeper\\noise.txt", L"sub/deeper/x", L"a..b\\..c", L"[Content]"})
        EXPECT_TRUE(filenames::IsSafeRelativePath(path)) << path;
    // A path fails on any part that is empty, "." or ".." (even with a trailing space), a device
    // name, or holds a colon or wildcard. It also fails when it starts with a separator or ends
    // with one.
    for (const wchar_t* path : {L"", L"..", L"a\\..", L"..\\x", L"a/../../b", L"a\\.. \\x", L"a\\...\\x",
                                L"a\\. \\x", L"\\x", L"/etc/x", L"a\\", L"a\\\\b", L"D:x", L"a\\b:stream",
                                L"a\\CON", L"nul.txt\\x", L"a\\lpt1.dll", L"a\\b*", L"a\\b\tc"})
        EXPECT_FALSE(filenames::IsSafeRelativePath(path)) << path;
}

// A value passes only as four letters using each of z, g, p and m once (in any order), a dash, and
// four 0/1 digits with at least one 1. Blanks around the parts are allowed.
TEST(CatalogText, CategoryValuesNeedAllFourLettersAndAShownFlag) {
    std::wstring order = L"keep";
    std::wstring show = L"keep";
    for (const wchar_t* value : {L"zgpm", L"zgpm-", L"-1111", L"zgpmm-1111", L"zgpq-1111", L"zzgp-1111",
                                 L"ZGPM-1111", L"zgpm-0000", L"zgpm-11111", L"zgpm-1o11", L"zg-pm-1111"}) {
        // A refused value must leave both outputs exactly as they were.
        EXPECT_FALSE(core::ParseCategoryValue(value, order, show)) << value;
        EXPECT_EQ(L"keep", order);
        EXPECT_EQ(L"keep", show);
    }
    // The tab, the spaces around the dash and the trailing space are all skipped: order gets
    // "mpgz" and show gets "0100".
    EXPECT_TRUE(core::ParseCategoryValue(L"\tmpgz -  0100 ", order, show));
    EXPECT_EQ(L"mpgz", order);
    EXPECT_EQ(L"0100", show);
}

TEST(CatalogText, DigestListsAreSearchedExactly) {
    // A digest matches only a whole token between '|' or ';' separators, with the same letter
    // case.
    EXPECT_TRUE(core::ListContainsDigest(L"AA|0123ABCD;FF", L"0123ABCD"));
    EXPECT_FALSE(core::ListContainsDigest(L"AA|0123abcd", L"0123ABCD"));
    // An empty digest never matches, even though it occurs in every string.
    EXPECT_FALSE(core::ListContainsDigest(L"anything", L""));
    // ListHasDigest needs a token of 32 hex characters, in any case. A token of 31 characters, or
    // short hex tokens, do not count.
    EXPECT_TRUE(core::ListHasDigest(L"AA|0123456789ABCDEF0123456789abcdef;FF"));
    for (const wchar_t* none : {L"", L"NO-DIGEST:SYSTEM_WIN10", L"0123456789ABCDEF0123456789ABCDE", L"0123ABCD|0123ABCD"})
        EXPECT_FALSE(core::ListHasDigest(none)) << none;
    // Only a-z are raised; digits and non-ASCII characters are kept.
    EXPECT_EQ(L"ABCDEF0123XYZ系统", core::AsciiUpper(L"abcdef0123xyz系统"));
}

}  // namespace
