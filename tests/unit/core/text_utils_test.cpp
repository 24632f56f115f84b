/*
 * Checks text helpers: numeric comparison of dotted versions, detection of a byte buffer's
 * encoding, two ways of splitting wide strings, drive-letter matching and scaling byte counts into
 * 1024-based units.
 */
#include "core/text_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(CompareVersionNumbers, ReadsUpToFourNumbers) {
    // Missing parts count as 0 and parts compare as numbers, so 1.10 beats 1.9; reading stops at
    // the first non-digit, so "1.2x.5" equals "1.2" and "abc" reads as zero.
    const struct { const wchar_t* a; const wchar_t* b; int expected; } cases[] = {
        {L"1.2.3.4", L"1.2.3.4", 0},
        {L"1.2.3", L"1.2.3.0", 0},
        {L"1.2.3", L"1.2.3.1", -1},
        {L"2.0", L"1.9.9.9", 1},
        {L"1.10", L"1.9", 1},
        {L"abc", L"0.0.0.0", 0},
        {L"1.2x.5", L"1.2", 0},
        {L" 3.1", L"3.1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, core::CompareVersionNumbers(c.a, c.b)) << c.a << " vs " << c.b;
}

int Classify(const std::string& bytes) {
    return core::ClassifyTextBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ClassifyTextBytes, MarksAndUtf8Validity) {
    // These literals pass through const char*, so each std::string ends at its first NUL and holds
    // little beyond the byte-order mark, which alone decides.
    EXPECT_EQ(core::kEncodingUtf16Le, Classify("\xFF\xFE" "a\0"));
    EXPECT_EQ(core::kEncodingUtf16Be, Classify("\xFE\xFF\0a"));
    EXPECT_EQ(core::kEncodingUtf8Bom, Classify("\xEF\xBB\xBF" "abc"));
    // A valid multibyte UTF-8 sequence without a mark gives kEncodingUtf8; plain ASCII, GBK bytes
    // and a cut-off sequence fall back to kEncodingAnsi.
    EXPECT_EQ(core::kEncodingUtf8, Classify("[\xE4\xB8\xAD]"));
    EXPECT_EQ(core::kEncodingAnsi, Classify("plain ascii"));
    EXPECT_EQ(core::kEncodingAnsi, Classify("\xD6\xD0\xCE\xC4"));  // GBK
    EXPECT_EQ(core::kEncodingAnsi, Classify("ok \xE4\xB8"));        // cut off at the end
    EXPECT_EQ(core::kEncodingAnsi, Classify("\xFF\x41"));           // FF without FE
    EXPECT_EQ(core::kEncodingAnsi, Classify(""));
}

TEST(Split, DelimiterSetsSkipEmptyTokens) {
    std::vector<std::wstring> out{L"stale"};
    core::SplitByDelimiters(L"\r\nfirst\r\n\r\nsecond|third", L"\r\n|", out);
    EXPECT_EQ((std::vector<std::wstring>{L"first", L"second", L"third"}), out);
}

TEST(Split, SingleCharacterKeepsLeadingEmptyField) {
    std::vector<std::wstring> out{L"stale"};
    // Empty fields before and between delimiters stay but the trailing delimiter adds none, and
    // out is replaced rather than appended to.
    core::SplitByChar(L"|a||b|", L'|', out);
    EXPECT_EQ((std::vector<std::wstring>{L"", L"a", L"", L"b"}), out);
    core::SplitByChar(L"", L'|', out);
    EXPECT_TRUE(out.empty());
}

TEST(SameDriveLetter, LetterAndColonWithoutCase) {
    const struct { const wchar_t* a; const wchar_t* b; bool same; } cases[] = {
        {L"C:", L"C:", true},
        {L"c:", L"C:", true},
        {L"c:\\Windows", L"C:", true},
        {L"z:", L"Z:\\", true},
        {L"C:", L"D:", false},
        {L"", L"", false},
        {L"<none>", L"<none>", false},
        {L"1:", L"1:", false},
        {L"C", L"C:", false},
    };
    // Both sides need a letter and a colon, compared without case; digits, empty text and a bare
    // letter do not match.
    for (const auto& c : cases) EXPECT_EQ(c.same, core::SameDriveLetter(c.a, c.b)) << c.a << L" " << c.b;
}

TEST(ScaleByteCount, UnitBoundaries) {
    int unit = -1;
    EXPECT_DOUBLE_EQ(1023.0, core::ScaleByteCount(1023, unit));
    EXPECT_EQ(0, unit);
    EXPECT_DOUBLE_EQ(1.0, core::ScaleByteCount(1024, unit));
    EXPECT_EQ(1, unit);
    // 1536 << 30 is 1.5 × 2^40, four divisions by 1024, hence unit 4.
    EXPECT_DOUBLE_EQ(1.5, core::ScaleByteCount(1536ull << 30, unit));
    EXPECT_EQ(4, unit);
}

}  // namespace
