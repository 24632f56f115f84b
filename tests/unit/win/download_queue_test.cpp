// The queues the pages hand to the download runner, and the links of a
// catalogue record.
#include <gtest/gtest.h>

#include "online/download_queue.h"

namespace {

// Builds a record that takes linkCount consecutive entries of the link list, starting at
// linkIndex; fileName is the section plus ".iso", and each test varies only these fields.
COnlinefileinfo Record(const std::wstring& section, int linkIndex, int linkCount = 1) {
    COnlinefileinfo record;
    record.sectionName = section;
    record.fileName = section + L".iso";
    record.linkIndex = linkIndex;
    record.linkCount = linkCount;
    return record;
}

// Reduces a queue to its section names in queue order, so one vector comparison checks both which
// records were queued and their order.
std::vector<std::wstring> Sections(const std::vector<DownloadItem>& queue) {
    std::vector<std::wstring> sections;
    for (const DownloadItem& item : queue) sections.push_back(item.record->sectionName);
    return sections;
}

class DownloadQueueTest : public ::testing::Test {
protected:
    // Three links: the entry "os" uses link 0, both pre-boot records use link 1 and the group uses
    // link 2, so only indexes 0 to 2 are valid.
    void SetUp() override {
        catalog_.m_linkList = {{0, L"http://a/os"}, {0, L"http://a/pe"}, {0, L"http://a/group"}};
        catalog_.m_entryList = {Record(L"os", 0)};
        catalog_.m_prebootList = {Record(L"pe0", 1), Record(L"pe1", 1)};
        catalog_.m_groupList = {Record(L"group", 2)};
    }
    OnlineCatalog catalog_;
};

// Out-of-range positions still take a slot as an empty string, so the result always has count
// entries. {2,2} runs one past the end, -1 and 3 lie outside, the largest int with count 2 yields
// two empty links, and count 0 yields none.
TEST_F(DownloadQueueTest, LinksOutsideTheLinkListAreUnusableNeverACrash) {
    const std::vector<CFileLinkInfo>& links = catalog_.m_linkList;
    struct Case {
        int index, count;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {0, 1, {L"http://a/os"}},
        {1, 2, {L"http://a/pe", L"http://a/group"}},
        {2, 2, {L"http://a/group", L""}},
        {-1, 1, {L""}},
        {3, 1, {L""}},
        {2147483647, 2, {L"", L""}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.expected, LinksOf(Record(L"r", c.index, c.count), links));
    }
}

// Entry 0 is "os" and prebootChoice 1 is "pe1". The group is appended only when the entry's
// groupIndex names an existing group record (0 here); -1 and 1 name none. With selectionKind 2,
// even a valid index and withGroup set leave it out.
TEST_F(DownloadQueueTest, TheGroupIsQueuedOnlyWhenAskedForAndTheEntryNamesOne) {
    ReinstallChoice choice;
    choice.entry = 0;
    choice.prebootChoice = 1;
    choice.selectionKind = 4;
    choice.withGroup = true;
    struct Case {
        int groupIndex;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {{0, {L"os", L"pe1", L"group"}}, {-1, {L"os", L"pe1"}}, {1, {L"os", L"pe1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupIndex);
        catalog_.m_entryList[0].groupIndex = c.groupIndex;
        EXPECT_EQ(c.expected, Sections(ReinstallQueue(catalog_, choice)));
    }
    // Restore a valid index so only selectionKind differs in the last check.
    catalog_.m_entryList[0].groupIndex = 0;
    choice.selectionKind = 2;
    EXPECT_EQ((std::vector<std::wstring>{L"os", L"pe1"}), Sections(ReinstallQueue(catalog_, choice)));
}

// In mode 0 the entry and the chosen pre-boot file come first, then catalogue record 1, and record
// 2 only with withThirdRecord. Mode 1 keeps just the pre-boot file. Out-of-range entry 5 and
// prebootChoice 9 are skipped, so only the catalogue records remain, each marked required.
TEST_F(DownloadQueueTest, ReinstallQueueFollowsTheModeAndTheCatalogueRecords) {
    catalog_.m_catalogRecords[1] = Record(L"second", 0);
    catalog_.m_catalogRecords[2] = Record(L"third", 0);
    ReinstallChoice choice;
    choice.entry = 0;
    choice.prebootChoice = 0;
    EXPECT_EQ((std::vector<std::wstring>{L"os", L"pe0", L"second"}), Sections(ReinstallQueue(catalog_, choice)));
    choice.withThirdRecord = true;
    EXPECT_EQ((std::vector<std::wstring>{L"os", L"pe0", L"second", L"third"}),
              Sections(ReinstallQueue(catalog_, choice)));
    choice.mode = 1;  // pre-boot files only
    EXPECT_EQ((std::vector<std::wstring>{L"pe0"}), Sections(ReinstallQueue(catalog_, choice)));
    choice.mode = 0;
    choice.entry = 5;
    choice.prebootChoice = 9;
    EXPECT_EQ((std::vector<std::wstring>{L"second", L"third"}), Sections(ReinstallQueue(catalog_, choice)));
    for (const DownloadItem& item : ReinstallQueue(catalog_, choice)) EXPECT_TRUE(item.required);
}

// With int19 set to 1 on pe1, choice 1 queues pe1 as required, carrying its resolved link,
// followed by catalogue record 0 as not required. Once pe1 is kFilePresent it is skipped.
TEST_F(DownloadQueueTest, PrebootQueueSkipsAcceptedFilesAndMarksRequiredRecords) {
    catalog_.m_prebootList[1].int19 = 1;
    catalog_.m_catalogRecords[0] = Record(L"first", 0);
    std::vector<DownloadItem> queue = PrebootQueue(catalog_, 1);
    ASSERT_EQ((std::vector<std::wstring>{L"pe1", L"first"}), Sections(queue));
    EXPECT_TRUE(queue[0].required);
    EXPECT_FALSE(queue[1].required);
    EXPECT_EQ((std::vector<std::wstring>{L"http://a/pe"}), queue[0].links);
    catalog_.m_prebootList[1].state = kFilePresent;
    EXPECT_EQ((std::vector<std::wstring>{L"first"}), Sections(PrebootQueue(catalog_, 1)));
    // -1 names no pre-boot record, so a single item remains.
    EXPECT_TRUE(PrebootQueue(catalog_, -1).size() == 1);
}

}  // namespace
