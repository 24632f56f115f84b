// The in-memory INI reading of catalogues, and a fuzz run over it.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "core/catalog_ini.h"

namespace {

// Gives a copy of the value Find points to, or the text "<missing>" when Find returns null. This
// keeps an empty value ("") apart from a key that is absent.
std::wstring ValueOf(const core::CatalogIniText& ini, const wchar_t* section, const wchar_t* key) {
    const std::wstring* value = ini.Find(section, key);
    return value ? *value : L"<missing>";
}

// One text exercises the reader's rules together: lines before any section, comment lines, padded
// and commented headers, quoting, duplicate keys and sections, and a header with no closing
// bracket.
TEST(CatalogIni, ReadsLikeTheProfileFunctions) {
    core::CatalogIniText ini(
        L"stray=outside\r\n"
        L"; [commented]\r\n"
        L"  [ Main ]  ; trailing\r\n"
        L"  Name  =  spaced value  \r\n"
        L"quoted=\"in quotes\"\n"
        L"single='x'\n"
        L"half=\"open\n"
        L"name=second wins not\n"
        L"novalue\n"
        L"empty=\n"
        L"eq=a=b\n"
        L"[main]\n"
        L"other=from the second main\n"
        L"[unclosed\n"
        L"k=v\n");
    // The repeated "[main]" header still adds its own entry to SectionNames, so the count is 3,
    // with "Main" first and "unclosed" last.
    ASSERT_EQ(3u, ini.SectionNames().size());
    EXPECT_EQ(L"Main", ini.SectionNames()[0]);
    EXPECT_EQ(L"unclosed", ini.SectionNames()[2]);
    // Section and key names match without regard to case, and the spaces around the key and the
    // value are trimmed. The first "name" line wins over the later "name=second wins not".
    EXPECT_EQ(L"spaced value", ValueOf(ini, L"MAIN", L"name"));
    EXPECT_EQ(L"in quotes", ValueOf(ini, L"main", L"quoted"));
    EXPECT_EQ(L"x", ValueOf(ini, L"main", L"single"));
    // A quote is stripped only when the same quote also closes the value; a lone opening quote
    // stays part of it.
    EXPECT_EQ(L"\"open", ValueOf(ini, L"main", L"half"));
    // A line with no '=' still records its key, with an empty value.
    EXPECT_EQ(L"", ValueOf(ini, L"main", L"novalue"));
    EXPECT_EQ(L"", ValueOf(ini, L"main", L"empty"));
    // Only the first '=' splits key from value, so the rest of the line, "a=b", is the value.
    EXPECT_EQ(L"a=b", ValueOf(ini, L"main", L"eq"));
    // Lookups reach only the first section whose name matches, so keys under the second "[main]"
    // are not found through "main".
    EXPECT_EQ(L"<missing>", ValueOf(ini, L"main", L"other"));
    EXPECT_EQ(L"<missing>", ValueOf(ini, L"main", L"stray"));
    EXPECT_EQ(L"<missing>", ValueOf(ini, L"commented", L"k"));
    // A header without ']' still opens a section named by the text after '['.
    EXPECT_EQ(L"v", ValueOf(ini, L"unclosed", L"k"));
    EXPECT_EQ(L"<missing>", ValueOf(ini, L"none", L"k"));
}

TEST(CatalogIni, LongValuesAreCutAndNamesCanBeDecoded) {
    // A 5000-character value is cut to 1023 characters when it is read.
    core::CatalogIniText ini(L"[s]\nlong=" + std::wstring(5000, L'x') + L"\n[AB]\nCD=v\n");
    EXPECT_EQ(1023u, ValueOf(ini, L"s", L"long").size());
    // DecodeNames passes each section and key name through the callback. The new names still match
    // without case: "PLAIN_ab" finds "plain_AB".
    ini.DecodeNames([](const std::wstring& name) { return L"plain_" + name; });
    EXPECT_EQ(L"v", ValueOf(ini, L"PLAIN_ab", L"plain_cd"));
    // After decoding, the old names no longer find anything, while SectionNames still lists the
    // text as first read.
    EXPECT_EQ(L"<missing>", ValueOf(ini, L"AB", L"CD"));
    EXPECT_EQ(L"AB", ini.SectionNames()[1]);
}

// LeadingInt skips leading whitespace and takes one sign, then digits up to the first non-digit. A
// space after the sign gives 0, and overflow clamps to INT_MAX or INT_MIN.
TEST(CatalogIni, LeadingIntReadsLikeWtoi) {
    struct Case {
        const wchar_t* text;
        int value;
    } cases[] = {{L"42", 42},          {L"  -7", -7},         {L"+8x", 8},       {L"12abc", 12},
                 {L"abc", 0},          {L"", 0},              {L"- 3", 0},       {L"99999999999", INT_MAX},
                 {L"-99999999999", INT_MIN}, {L"2147483647", INT_MAX}, {L"-2147483648", INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(c.value, core::LeadingInt(c.text)) << c.text;
}

// Random texts built from the characters that matter to the reader, and
// random lookups into them: the reader must neither crash nor misbehave
// (run with the address and undefined-behaviour sanitizers natively).
TEST(CatalogIni, FuzzedTextsNeverBreakTheReader) {
    // The alphabet mixes the characters the reader treats specially (brackets, '=', ';', both
    // quotes, blanks and line ends) with ordinary ones and a few code units outside plain text.
    const wchar_t alphabet[] = L"[]=;\"' \t\r\nabcOS_Z09-|,.:\\/\x7CFB\xD800\xDFFF\x0001";
    // A fixed seed makes every run build the same texts, so a failure can be repeated.
    std::mt19937 random(20261216);
    size_t sections = 0;
    for (int round = 0; round < 4000; ++round) {
        std::wstring text;
        size_t length = random() % 400;
        for (size_t i = 0; i < length; ++i) {
            // One piece in 50 is a run of up to 1999 'v's, longer than the 1023 cap. One in 7 of
            // the others is a whole "[os_a]" header, so the texts really have sections.
            if (random() % 50 == 0) text += std::wstring(random() % 2000, L'v');
            else if (random() % 7 == 0) text += L"\n[os_a]\n";
            else text += alphabet[random() % (sizeof(alphabet) / sizeof(wchar_t) - 1)];
        }
        core::CatalogIniText ini(text);
        sections += ini.SectionNames().size();
        for (const std::wstring& name : ini.SectionNames()) {
            for (const wchar_t* key : {L"a", L"", L"os_a", L"b"}) {
                const std::wstring* value = ini.Find(name, key);
                if (value) {
                    // Every value found, whatever the text, stays within the 1023-character cap.
                    EXPECT_LE(value->size(), 1023u);
                }
            }
        }
        // A callback that keeps only the second half of each name also yields empty and colliding
        // names, which the reader must survive.
        ini.DecodeNames([](const std::wstring& name) { return name.substr(name.size() / 2); });
        ini.Find(L"a", L"a");
        core::LeadingInt(text);
    }
    // More than one section per round on average shows that the lookup loop above actually ran.
    EXPECT_GT(sections, 4000u);
}

}  // namespace
