// Reading a catalogue file into the lists, records and global settings.
#include <gtest/gtest.h>

#include <algorithm>

#include "online/catalog_reader.h"
#include "base/text_cipher.h"
#include "test_folder.h"

namespace {

class CatalogParserTest : public ::testing::Test {
protected:
    // The reader is given references to catalog_ and settings_, plus the fixed image folder and
    // the temporary folder. This is only safe because those members are declared before reader_
    // and so are built first.
    CatalogParserTest() : reader_(catalog_, settings_, L"D:\\images", folder_.Path()) {
        // The preboot list is filled before any parse. The tests can then check that a catalogue
        // completes existing preboot records: slot 0 is left as made, slot 2 is filled from
        // [boot_10pe], and slot 4 keeps verifyMode 0.
        catalog_.m_prebootList = MakePrebootRecords(folder_.Path());
    }
    // Each call rewrites the same catalog.ini, so a later Parse in one test replaces the earlier
    // catalogue. The tests expect 1 when the file was read and 0 when it is missing.
    int Parse(const std::string& text, bool enciphered = false) {
        std::wstring path = folder_ / L"catalog.ini";
        TestFolder::Write(path, text);
        return reader_.ParseCatalog(path, enciphered);
    }
    // This is an exact, case-sensitive match on the section name, so a refused entry shows up as
    // nullptr. The pointer points into m_entryList, and the next Parse invalidates it.
    const COnlinefileinfo* Entry(const std::wstring& section) const {
        for (const COnlinefileinfo& e : catalog_.m_entryList)
            if (e.sectionName == section) return &e;
        return nullptr;
    }
    // A linkIndex below zero means the record has no link, which gives an empty string. at()
    // throws on an index past m_linkList, so a wrong index fails the test instead of reading stray
    // memory.
    std::wstring LinkOf(const COnlinefileinfo& record) const {
        if (record.linkIndex < 0) return L"";
        return catalog_.m_linkList.at(record.linkIndex).url;
    }

    TestFolder folder_;
    OnlineCatalog catalog_;
    CatalogSettings settings_;
    CatalogReader reader_;
};

TEST_F(CatalogParserTest, MissingFileIsNotParsed) {
    // A file that does not exist yields 0 rather than an empty catalogue.
    EXPECT_EQ(0, reader_.ParseCatalog(folder_ / L"none.ini", false));
}

TEST_F(CatalogParserTest, EntriesNeedThePrefixAndADisplayName) {
    // The catalogue uses CRLF line ends and opens with a comment line. [OS_UPPER] shows that the
    // prefix is matched regardless of case. [os_nameless] has links but no displayName, and
    // [tools] lacks the prefix, so neither becomes an entry.
    ASSERT_EQ(1, Parse("; vevore-catalog\r\n"
                       "[os_win10]\r\nmd5=aa\r\ndisplayName=Windows 10\r\nlabel=x64\r\nurl=http://h/win10.iso\r\n"
                       "[OS_UPPER]\r\nmd5=aa\r\ndisplayName=Upper\r\n"
                       "[os_nameless]\r\nlabel=none\r\nurl=http://h/x.iso\r\n"
                       "[tools]\r\ndisplayName=Not an entry\r\n"));
    // Entries keep the order of their sections in the file.
    ASSERT_EQ(2u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_win10", catalog_.m_entryList[0].sectionName);
    EXPECT_EQ(L"OS_UPPER", catalog_.m_entryList[1].sectionName);
    EXPECT_EQ(nullptr, Entry(L"os_nameless"));
    EXPECT_EQ(nullptr, Entry(L"tools"));
}

TEST_F(CatalogParserTest, EntryFieldsAndTheirDefaults) {
    // rank=12abc checks that only the leading digits count. kind_main sets the kind of the link
    // given by the bare url key. The bare entry sets usbTitle without usb=1, and that title is not
    // kept.
    ASSERT_EQ(1, Parse("[os_full]\ndisplayName=Full\nlabel=v1\nenabled=0\nverify=2\nicon=win10\n"
                       "requirement=gpt\nrank=12abc\ndescription=D\nbootImageId=B\ndetail=T\nfileName=full.iso\n"
                       "usb=1\nusbTitle=UT\nusbDescription=UD\ncategories=z,M,x\nmd5=abcdef0123\n"
                       "url=http://h/full.iso\nkind_main=3\n"
                       "[os_bare]\nmd5=cc\ndisplayName=Bare\nlabel=lbl\nusbTitle=ignored\n"));
    const COnlinefileinfo* full = Entry(L"os_full");
    ASSERT_NE(nullptr, full);
    EXPECT_EQ(L"v1", full->label);
    EXPECT_EQ(0, full->enabled);
    EXPECT_EQ(2, full->verifyMode);
    EXPECT_EQ(L"win10", full->iconKind);
    EXPECT_EQ(L"gpt", full->requirement);
    // The leading digits 12 of "12abc" are kept and the trailing letters are ignored.
    EXPECT_EQ(12, full->number7);
    EXPECT_EQ(L"D", full->description);
    EXPECT_EQ(L"B", full->bootImageId);
    EXPECT_EQ(L"T", full->detailText);
    EXPECT_EQ(L"full.iso", full->fileName);
    EXPECT_EQ(1, full->usbOffer);
    EXPECT_EQ(L"UT", full->usbTitle);
    EXPECT_EQ(L"UD", full->usbDescription);
    // The three category letters together give 0x92. The bare entry, which has no categories key,
    // gets 0x80 alone.
    EXPECT_EQ(0x80 | 0x10 | 0x02, full->categoryFlags);
    // Digests are stored in upper case: abcdef0123 becomes ABCDEF0123.
    EXPECT_EQ(L"ABCDEF0123", full->expectedHash);
    EXPECT_EQ(1, full->linkCount);
    EXPECT_EQ(0, full->linkCursor);
    EXPECT_EQ(L"http://h/full.iso", LinkOf(*full));
    EXPECT_EQ(3, catalog_.m_linkList.at(full->linkIndex).kind);

    const COnlinefileinfo* bare = Entry(L"os_bare");
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(1, bare->enabled);
    EXPECT_EQ(0, bare->verifyMode);
    // Without rank, number7 defaults to 5.
    EXPECT_EQ(5, bare->number7);
    // Without fileName, the name is built as section name, a dash, then the label: os_bare and lbl
    // give os_bare-lbl.
    EXPECT_EQ(L"os_bare-lbl", bare->fileName);
    EXPECT_EQ(0, bare->usbOffer);
    EXPECT_EQ(L"", bare->usbTitle);
    EXPECT_EQ(0x80, bare->categoryFlags);
    EXPECT_EQ(0, bare->linkCount);
    EXPECT_EQ(-1, bare->linkIndex);
    EXPECT_EQ(-1, bare->groupIndex);
    EXPECT_EQ(L"CC", bare->expectedHash);
}

TEST_F(CatalogParserTest, FileNamesThatLeaveTheImageFolderAreRefused) {
    // The cases cover parent and current folder names, both path separators, drive letters with
    // and without a backslash, a stream suffix, reserved device names in any case and with an
    // extension, and wildcard and pipe characters.
    const char* unsafe[] = {"..\\evil.iso", "sub\\x.iso", "a/b.iso", "C:\\win.iso", "c:x.iso", "x.iso:ads",
                            "..", ".", "CON", "nul.txt", "Com1.iso", "lpt9", "a?.iso", "a|b"};
    for (const char* name : unsafe) {
        // A refused name drops the whole entry rather than renaming it, while the following
        // [os_ok] is still read. Each pass replaces the previous catalogue.
        ASSERT_EQ(1, Parse(std::string("[os_a]\nmd5=aa\ndisplayName=A\nfileName=") + name + "\n[os_ok]\nmd5=aa\ndisplayName=OK\n"));
        EXPECT_EQ(nullptr, Entry(L"os_a")) << name;
        EXPECT_NE(nullptr, Entry(L"os_ok")) << name;
    }
    // A default name is built from the section name and the label.
    ASSERT_EQ(1, Parse("[os\\..\\..\\x]\nmd5=aa\ndisplayName=A\nlabel=iso\n[os_b]\nmd5=aa\ndisplayName=B\nlabel=..\\..\\b\n"));
    EXPECT_TRUE(catalog_.m_entryList.empty());
    // A name of 304 characters is refused like an unsafe one.
    ASSERT_EQ(1, Parse("[os_long]\nmd5=aa\ndisplayName=L\nfileName=" + std::string(300, 'a') + ".iso\n"));
    EXPECT_TRUE(catalog_.m_entryList.empty());
}

TEST_F(CatalogParserTest, EntriesOfOneGroupShareItAndEqualLinksAreStoredOnce) {
    // The group key is matched regardless of case (pack and PACK). [pack] has no os_ prefix, so it
    // becomes a group record rather than an entry. The os_a and os_b URLs differ only in letter
    // case.
    ASSERT_EQ(1, Parse("[os_a]\nmd5=aa\ndisplayName=A\ngroup=pack\nurl=http://H/Same.iso\n"
                       "[os_b]\nmd5=aa\ndisplayName=B\ngroup=PACK\nurl=http://h/same.iso\n"
                       "[os_c]\nmd5=aa\ndisplayName=C\nurl=http://h/same.iso\nkind_main=1\n"
                       "[pack]\nverify=1\ndescription=Drivers\nurl=http://h/pack.bin\nmd5=00ff\n"));
    ASSERT_EQ(1u, catalog_.m_groupList.size());
    const COnlinefileinfo& group = catalog_.m_groupList[0];
    EXPECT_EQ(0, Entry(L"os_a")->groupIndex);
    EXPECT_EQ(0, Entry(L"os_b")->groupIndex);
    EXPECT_EQ(L"pack", group.sectionName);
    EXPECT_EQ(1, group.verifyMode);
    EXPECT_EQ(L"Drivers", group.description);
    EXPECT_EQ(L"00FF", group.expectedHash);
    EXPECT_EQ(L"http://h/pack.bin", LinkOf(group));
    // The group gets a file name even though its section gives none.
    EXPECT_FALSE(group.fileName.empty());
    // Links are compared regardless of case, so os_a and os_b share one stored link.
    EXPECT_EQ(Entry(L"os_a")->linkIndex, Entry(L"os_b")->linkIndex);
    // os_c has the same URL but kind_main=1, and a different kind is stored as a separate link.
    // That makes three links in all: the shared one, os_c's, and the group's.
    EXPECT_NE(Entry(L"os_a")->linkIndex, Entry(L"os_c")->linkIndex);
    EXPECT_EQ(3u, catalog_.m_linkList.size());
}

TEST_F(CatalogParserTest, LinkNamesCountsAndRedirectSections) {
    // links=cn|us names the url_ and kind_ suffixes, and an empty url_cn is passed over.
    // linkCount=3 names url_1 to url_3. linkSection takes the link and the digest from [mirror].
    ASSERT_EQ(1, Parse("[os_names]\nmd5=aa\ndisplayName=N\nlinks=cn|us\nurl_cn=\nurl_us=http://h/us.iso\nkind_us=2\n"
                       "[os_count]\nmd5=aa\ndisplayName=C\nlinkCount=3\nurl_1=\nurl_2=\nurl_3=http://h/3.iso\n"
                       "[os_shared]\nmd5=aa\ndisplayName=S\nlinkSection=mirror\n"
                       "[os_huge]\nmd5=aa\ndisplayName=H\nlinkCount=2147483647\n"
                       "[os_file]\nmd5=aa\ndisplayName=F\nlinks=a|b|c\nurl_a=file:///C:/x.iso\nurl_b=\\\\server\\x.iso\n"
                       "url_c=https://h/c.iso\n"
                       "[os_only_file]\nmd5=aa\ndisplayName=O\nurl=file:///C:/x.iso\n"
                       "[mirror]\nmd5=aa11\nurl=http://h/mirror.iso\n"));
    EXPECT_EQ(L"http://h/us.iso", LinkOf(*Entry(L"os_names")));
    EXPECT_EQ(2, catalog_.m_linkList.at(Entry(L"os_names")->linkIndex).kind);
    EXPECT_EQ(L"http://h/3.iso", LinkOf(*Entry(L"os_count")));
    EXPECT_EQ(L"http://h/mirror.iso", LinkOf(*Entry(L"os_shared")));
    EXPECT_EQ(L"AA11", Entry(L"os_shared")->expectedHash);
    // A count of 2147483647 ends with no links at all; no usable link is found for it.
    EXPECT_EQ(0, Entry(L"os_huge")->linkCount);
    // Addresses the engine cannot fetch are passed over, never stored.
    EXPECT_EQ(L"https://h/c.iso", LinkOf(*Entry(L"os_file")));
    EXPECT_EQ(0, Entry(L"os_only_file")->linkCount);
    // Every stored URL starts with http, which also covers https.
    for (const CFileLinkInfo& link : catalog_.m_linkList) EXPECT_EQ(0u, link.url.find(L"http")) << link.url;
}

TEST_F(CatalogParserTest, PrebootAndCatalogueRecordsAreCompleted) {
    ASSERT_EQ(1, Parse("[boot_10pe]\nverify=2\ndescription=Ten\nurl=http://h/10pe.wim\nmd5=bb\n"
                       "[extra2]\nfileName=extra2.bin\nverify=0\nmd5=dd\nurl=http://h/extra2.bin\n"
                       "[extra3]\nfileName=..\\extra3.bin\n"));
    const COnlinefileinfo& seven = catalog_.m_prebootList[0];
    EXPECT_EQ(1, seven.verifyMode);
    EXPECT_NE(std::wstring::npos, seven.displayName.find(L"7pe"));
    EXPECT_EQ(0, seven.linkCount);
    EXPECT_EQ(L"7pe.wim", seven.fileName);
    const COnlinefileinfo& ten = catalog_.m_prebootList[2];
    EXPECT_EQ(2, ten.verifyMode);
    EXPECT_EQ(L"Ten", ten.description);
    // int19 is 1 on the preboot record that the catalogue filled in.
    EXPECT_EQ(1, ten.int19);
    EXPECT_EQ(L"BB", ten.expectedHash);
    EXPECT_EQ(L"http://h/10pe.wim", LinkOf(ten));
    EXPECT_EQ(0, catalog_.m_prebootList[4].verifyMode);

    // Slot 0 is not named by any section and stays empty.
    EXPECT_TRUE(catalog_.m_catalogRecords[0].sectionName.empty());
    const COnlinefileinfo& second = catalog_.m_catalogRecords[1];
    EXPECT_EQ(L"extra2", second.sectionName);
    EXPECT_EQ(L"extra2.bin", second.fileName);
    EXPECT_EQ(0, second.verifyMode);
    // int18 stays 0 on a catalogue record.
    EXPECT_EQ(0, second.int18);
    EXPECT_FALSE(second.displayName.empty());
    EXPECT_EQ(L"http://h/extra2.bin", LinkOf(second));
    EXPECT_TRUE(catalog_.m_catalogRecords[2].sectionName.empty());  // unsafe file name
}

// Whatever is fetched is booted, installed or put on a stick: without a
// digest an entry is not offered and no record gets a link, over http or
// https; each such record leaves one problem line.
TEST_F(CatalogParserTest, WithoutADigestNothingIsOfferedOrFetched) {
    // os_plain, os_secure and os_empty have no usable md5 and are not offered. [pack], [boot_10pe]
    // and [extra2] have no digest either, so they keep their records but get no link.
    ASSERT_EQ(1, Parse("[os_plain]\ndisplayName=P\nurl=http://h/p.iso\n"
                       "[os_secure]\ndisplayName=S\nurl=https://h/s.iso\n"
                       "[os_empty]\ndisplayName=E\nmd5=\nurl=https://h/e.iso\n"
                       "[os_ok]\ndisplayName=K\ngroup=pack\nmd5=aa\nurl=http://h/k.iso\n"
                       "[pack]\nurl=https://h/pack.bin\n"
                       "[boot_10pe]\nverify=2\nurl=https://h/10pe.wim\n"
                       "[extra2]\nfileName=extra2.bin\nurl=http://h/extra2.bin\n"));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_ok", catalog_.m_entryList[0].sectionName);
    // The group record is still made even though its link is refused, and os_ok keeps its place in
    // that group.
    ASSERT_EQ(1u, catalog_.m_groupList.size());
    const COnlinefileinfo* noLink[] = {&catalog_.m_groupList[0], &catalog_.m_prebootList[2],
                                       &catalog_.m_catalogRecords[1]};
    for (const COnlinefileinfo* record : noLink) {
        EXPECT_EQ(0, record->linkCount) << record->sectionName;
        EXPECT_EQ(-1, record->linkIndex) << record->sectionName;
    }
    ASSERT_EQ(1u, catalog_.m_linkList.size());
    EXPECT_EQ(L"http://h/k.iso", catalog_.m_linkList[0].url);
    // There is one problem line per record refused for lacking a digest. Each line starts with the
    // record's name and a colon; the preboot record is named 10pe, not boot_10pe.
    ASSERT_EQ(6u, catalog_.m_problems.size());
    for (const wchar_t* section : {L"os_plain", L"os_secure", L"os_empty", L"pack", L"10pe", L"extra2"}) {
        const auto named = [section](const std::wstring& line) { return line.rfind(std::wstring(section) + L":", 0) == 0; };
        EXPECT_EQ(1, std::count_if(catalog_.m_problems.begin(), catalog_.m_problems.end(), named)) << section;
    }
}

TEST_F(CatalogParserTest, CategoryValuesAreCheckedBeforeUse) {
    struct Case {
        const char* value;
        bool valid;
    } cases[] = {{"gzmp-1010", true},   {" pmgz - 0001 ", true}, {"zgpmz-1111", false}, {"zgpp-1111", false},
                 {"zgpm-1211", false},  {"zgpm-0000", false},   {"zgpm1111", false},   {"zg-pm-1111", false},
                 {"zgpm-111", false},   {"", false}};
    for (const Case& c : cases) {
        CatalogSettings fresh;
        // Settings are reset on each pass so that a value accepted in one case does not carry into
        // the next.
        settings_ = fresh;
        ASSERT_EQ(1, Parse(std::string("[global]\nosCategories=") + c.value + "\n"));
        if (c.valid) {
            // Both valid values differ from the defaults, so a change in order or visibility
            // proves the value was taken. The USB order is copied from the OS order.
            EXPECT_NE(fresh.m_osCategoryOrder + fresh.m_osCategoryShow,
                      settings_.m_osCategoryOrder + settings_.m_osCategoryShow) << c.value;
            EXPECT_EQ(settings_.m_osCategoryOrder, settings_.m_usbCategoryOrder) << c.value;
        } else {
            EXPECT_EQ(fresh.m_osCategoryOrder, settings_.m_osCategoryOrder) << c.value;
            EXPECT_EQ(fresh.m_osCategoryShow, settings_.m_osCategoryShow) << c.value;
        }
    }
    ASSERT_EQ(1, Parse("[global]\nosCategories=gzmp-1010\n"));
    EXPECT_EQ(L"gzmp", settings_.m_osCategoryOrder);
    EXPECT_EQ(L"1010", settings_.m_osCategoryShow);
}

TEST_F(CatalogParserTest, UsbCategoriesOwnKeyOrACopyOfTheFirst) {
    // When usbCategories is valid, usbHideSingleCategory does not follow hideSingleCategory=yes.
    ASSERT_EQ(1, Parse("[global]\nosCategories=gzmp-1010\nusbCategories=mpgz-0110\nhideSingleCategory=yes\n"));
    EXPECT_EQ(L"mpgz", settings_.m_usbCategoryOrder);
    EXPECT_EQ(L"0110", settings_.m_usbCategoryShow);
    EXPECT_EQ(1, settings_.m_hideSingleCategory);
    EXPECT_EQ(0, settings_.m_usbHideSingleCategory);

    // An invalid usbCategories falls back to a copy of the OS values, and then
    // usbHideSingleCategory copies hideSingleCategory.
    ASSERT_EQ(1, Parse("[global]\nosCategories=gzmp-1010\nusbCategories=bad\nhideSingleCategory=yes\n"));
    EXPECT_EQ(L"gzmp", settings_.m_usbCategoryOrder);
    EXPECT_EQ(L"1010", settings_.m_usbCategoryShow);
    EXPECT_EQ(1, settings_.m_usbHideSingleCategory);

    // An explicit usbHideSingleCategory wins over the copy.
    ASSERT_EQ(1, Parse("[global]\nosCategories=gzmp-1010\nhideSingleCategory=yes\nusbHideSingleCategory=no\n"));
    EXPECT_EQ(0, settings_.m_usbHideSingleCategory);
}

TEST_F(CatalogParserTest, GlobalSectionSettings) {
    // helpUrl and helpLink set link 1. forumLink sets link 2's visibility, but with no forumUrl
    // key, link 2's address stays at its default. hide gives 0 and show gives 1.
    ASSERT_EQ(1, Parse("[global]\nhelpUrl=http://h/help\nhelpLink=hide\nforumLink=show\nstallPolls=35\n"
                       "latestVersion=2.0.0.0\nminimumVersion=1.0.0.0\nforcedVersions=1.0.0.1\n"
                       "updateUrl=http://h/up\nupdateNotice=new\n"));
    EXPECT_EQ(L"http://h/help", settings_.m_link1Url);
    EXPECT_EQ(CatalogSettings().m_link2Url, settings_.m_link2Url);
    EXPECT_EQ(0, settings_.m_link1Visible);
    EXPECT_EQ(1, settings_.m_link2Visible);
    EXPECT_EQ(35, settings_.m_maxPollFailures);
    EXPECT_EQ(L"2.0.0.0", settings_.m_latestVersion);
    EXPECT_EQ(L"1.0.0.0", settings_.m_minimumVersion);
    EXPECT_EQ(L"1.0.0.1", settings_.m_forcedVersions);
    EXPECT_EQ(L"http://h/up", settings_.m_updateUrl);
    EXPECT_EQ(L"new", settings_.m_updateNotice);

    // settings_ is not reset here, so the unknown value "maybe" leaves the 0 from the previous
    // parse. A negative poll limit falls back to 20.
    ASSERT_EQ(1, Parse("[global]\nhelpLink=maybe\nstallPolls=-4\n"));
    EXPECT_EQ(0, settings_.m_link1Visible);  // kept
    EXPECT_EQ(20, settings_.m_maxPollFailures);
    // A non-numeric poll limit also falls back to 20.
    ASSERT_EQ(1, Parse("[global]\nstallPolls=many\n"));
    EXPECT_EQ(20, settings_.m_maxPollFailures);
}

TEST_F(CatalogParserTest, AddressesThatAreNotWebPagesAreDropped) {
    // Help links and the update page reach the browser elevated; whatever
    // else the catalogue gives leaves the current address in place.
    const char* hostile[] = {"\\\\server\\share\\setup.exe", "file:///C:/Windows/System32/calc.exe",
                             "C:\\Windows\\System32\\calc.exe", "ms-settings:network", "javascript:alert(1)",
                             "http://user@evil.example.net/", "http://h/\"&calc&\""};
    for (const char* value : hostile) {
        SCOPED_TRACE(value);
        settings_ = CatalogSettings();
        ASSERT_EQ(1, Parse(std::string("[global]\nhelpUrl=") + value + "\nforumUrl=" + value + "\nupdateUrl=" +
                           value + "\n"));
        EXPECT_EQ(CatalogSettings().m_link1Url, settings_.m_link1Url);
        EXPECT_EQ(CatalogSettings().m_link2Url, settings_.m_link2Url);
        EXPECT_EQ(CatalogSettings().m_updateUrl, settings_.m_updateUrl);
    }
    // The scheme is matched regardless of case, and a query string is kept as given.
    ASSERT_EQ(1, Parse("[global]\nforumUrl=HTTPS://forum.example.com/a?b=1\n"));
    EXPECT_EQ(L"HTTPS://forum.example.com/a?b=1", settings_.m_link2Url);
}

TEST_F(CatalogParserTest, ANewCatalogueReplacesTheLists) {
    // The first catalogue fills the entry, group and link lists.
    ASSERT_EQ(1, Parse("[os_a]\nmd5=aa\ndisplayName=A\ngroup=g\nurl=http://h/a\n[g]\nmd5=ee\nurl=http://h/g\n"));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    // The second parse clears all three lists before filling them, so nothing from [os_a] or [g]
    // survives.
    ASSERT_EQ(1, Parse("[os_b]\nmd5=aa\ndisplayName=B\n"));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_b", catalog_.m_entryList[0].sectionName);
    EXPECT_TRUE(catalog_.m_groupList.empty());
    EXPECT_TRUE(catalog_.m_linkList.empty());
}

TEST_F(CatalogParserTest, Utf8CatalogueKeepsChineseTexts) {
    // The first text starts with a UTF-8 byte order mark, and the second text is the same without
    // it. Both must decode to the same wide display name.
    ASSERT_EQ(1, Parse("\xEF\xBB\xBF; vevore-catalog\n[os_cn]\nmd5=aa\ndisplayName=\xE7\xB3\xBB\xE7\xBB\x9F\n"));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"\u7CFB\u7EDF", catalog_.m_entryList[0].displayName);
    ASSERT_EQ(1, Parse("; vevore-catalog\n[os_cn]\nmd5=aa\ndisplayName=\xE7\xB3\xBB\xE7\xBB\x9F\n"));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"\u7CFB\u7EDF", catalog_.m_entryList[0].displayName);
}

TEST_F(CatalogParserTest, EncipheredCatalogueReadsLikeThePlainOne) {
    // The key is taken from the catalogue, so the test enciphers with whatever key the reader
    // uses.
    const std::wstring key = catalog_.m_catalogKey;
    auto enc = [&key](const wchar_t* text) { return ToAnsi(EncryptToHex(text, key)); };
    // The marker comment, each section name, each key and each value are enciphered one by one and
    // written as hex text. The brackets, the equals signs and the leading "; " stay plain.
    std::string text = "; " + enc(catalog_.m_catalogMarker.c_str()) + "\n" + "[" + enc(L"os_secret") + "]\n" +
                       enc(L"displayName") + "=" + enc(L"Secret") + "\n" + enc(L"url") + "=" +
                       enc(L"http://h/s.iso") + "\n" + enc(L"md5") + "=" + enc(L"aa") + "\n" + "[" + enc(L"global") + "]\n" + enc(L"stallPolls") + "=" +
                       enc(L"7") + "\n";
    ASSERT_EQ(1, Parse(text, true));
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_secret", catalog_.m_entryList[0].sectionName);
    EXPECT_EQ(L"Secret", catalog_.m_entryList[0].displayName);
    EXPECT_EQ(L"http://h/s.iso", LinkOf(catalog_.m_entryList[0]));
    EXPECT_EQ(7, settings_.m_maxPollFailures);
    // Read as plain, nothing of it makes sense.
    ASSERT_EQ(1, Parse(text, false));
    EXPECT_TRUE(catalog_.m_entryList.empty());
}

}  // namespace
