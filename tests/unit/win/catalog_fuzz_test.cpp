// Broken catalogues: random mutations of a complete one, read plain and
// enciphered. The reader must not crash, and what it lists must be usable.
#include <gtest/gtest.h>

#include <random>

#include "core/catalog_text.h"
#include "safe_file_name.h"
#include "online/catalog_reader.h"
#include "test_folder.h"

namespace {

const char kSeed[] =
    "; vevore-catalog\r\n"
    "[os_win10]\r\ndisplayName=Windows 10\r\nlabel=x64\r\nverify=1\r\nrank=3\r\nfileName=win10.iso\r\n"
    "usb=1\r\nusbTitle=T\r\ncategories=z,g,p,m\r\ngroup=pack\r\nlinks=a|b\r\nurl_a=\r\nurl_b=http://h/w.iso\r\n"
    "kind_b=2\r\nmd5=0123456789abcdef0123456789abcdef\r\n"
    "[os_win7]\r\ndisplayName=Windows 7\r\nlinkSection=mirror\r\ngroup=PACK\r\nlinkCount=3\r\nurl_3=http://h/7\r\n"
    "[pack]\r\nverify=2\r\nurl=http://h/pack\r\n"
    "[mirror]\r\nurl=http://h/mirror\r\nmd5=ff\r\n"
    "[boot_10pe]\r\nverify=1\r\nurl=http://h/10pe.wim\r\n"
    "[extra1]\r\nfileName=e1.bin\r\nurl=http://h/e1\r\n"
    "[global]\r\nosCategories=gzmp-1010\r\nusbCategories=mpgz-0001\r\nstallPolls=30\r\nhelpLink=hide\r\n";

const char* const kTokens[] = {"[", "]", "=", "\r\n", ";", "\"", "..\\", "C:", "CON", "os_", "group=",
                               "linkSection=", "linkCount=2147483647", "links=|||", "fileName=", "displayName=",
                               "url=", "-", "\xEF\xBB\xBF", "\xFF\xFE", "\xE7\xB3\xBB", "\x80\x81"};

// Starts from the seed and applies 1 to 12 edits (random() % 12 gives 0 to 11, plus one), each at
// a random offset inside the current text. Edits stop early once the text is empty, since a zero
// size would make the modulo at the next offset undefined.
std::string Mutate(std::mt19937& random) {
    std::string text = kSeed;
    int edits = 1 + static_cast<int>(random() % 12);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        size_t at = random() % text.size();
        // Five edit kinds: overwrite one byte, insert a token, erase up to 39 bytes, insert up to
        // 2999 copies of one lowercase letter, or cut the text off at the offset.
        switch (random() % 5) {
        case 0: text[at] = static_cast<char>(random()); break;
        case 1: text.insert(at, kTokens[random() % (sizeof(kTokens) / sizeof(kTokens[0]))]); break;
        case 2: text.erase(at, random() % 40); break;
        case 3: text.insert(at, std::string(random() % 3000, static_cast<char>('a' + random() % 26))); break;
        default: text.resize(at); break;
        }
    }
    return text;
}

TEST(CatalogFuzz, MutatedCataloguesNeverBreakTheReader) {
    TestFolder folder;
    // A fixed seed makes every run see the same 1500 catalogues, so a failure can be repeated.
    std::mt19937 random(6);
    size_t entries = 0;
    for (int round = 0; round < 1500; ++round) {
        OnlineCatalog catalog;
        CatalogSettings settings;
        catalog.m_prebootList = MakePrebootRecords(folder.Path());
        CatalogReader reader(catalog, settings, L"D:\\images", folder.Path());
        std::wstring path = folder / L"fuzz.ini";
        TestFolder::Write(path, Mutate(random));
        // Rounds 0, 3, 6 and so on pass true, the rest false; the reader is expected to return 1
        // however broken the text is.
        ASSERT_EQ(1, reader.ParseCatalog(path, round % 3 == 0));
        entries += catalog.m_entryList.size();
        const int links = static_cast<int>(catalog.m_linkList.size());
        for (const COnlinefileinfo& e : catalog.m_entryList) {
            ASSERT_FALSE(e.displayName.empty());
            ASSERT_TRUE(filenames::IsSafeLocalFileName(e.fileName));
            ASSERT_TRUE(e.groupIndex >= -1 && e.groupIndex < static_cast<int>(catalog.m_groupList.size()));
            ASSERT_TRUE(e.linkIndex >= -1 && e.linkIndex < links);
            // An entry keeps one link exactly when it has a link index, so a link count from the
            // text never survives.
            ASSERT_EQ(e.linkIndex >= 0 ? 1 : 0, e.linkCount);
        }
        for (const COnlinefileinfo& g : catalog.m_groupList) ASSERT_TRUE(g.linkIndex >= -1 && g.linkIndex < links);
        for (const COnlinefileinfo& r : catalog.m_catalogRecords)
            ASSERT_TRUE(r.sectionName.empty() || filenames::IsSafeLocalFileName(r.fileName));
        // Whatever the global section was turned into, the poll limit stays positive and the
        // category order keeps four places.
        ASSERT_GT(settings.m_maxPollFailures, 0);
        ASSERT_EQ(4u, settings.m_osCategoryOrder.size());
    }
    // Summed over all rounds, so the checks above must have run on real entries.
    EXPECT_GT(entries, 500u);  // most mutations still leave entries to check
}

}  // namespace
