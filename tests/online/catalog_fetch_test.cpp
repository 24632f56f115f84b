// Fetching the catalogue over HTTP and HTTPS from the local servers.
#include <gtest/gtest.h>

#include "online/catalog_reader.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "test_folder.h"
#include "test_servers.h"

namespace {

// The shared local servers: every test reads the same instance and its growing log.
const TestServers& Servers() { return TestServers::Get(); }

class CatalogFetchTest : public ::testing::Test {
protected:
    // reader_ is built from catalog_, settings_ and the work folder's path, so it must stay
    // declared after those three, since members are constructed in declaration order.
    CatalogFetchTest() : reader_(catalog_, settings_, L"D:\\images", work_.Path()) {}
    void SetUp() override {
        ASSERT_TRUE(Servers().Ready()) << "local test servers are not running";
        // HTTPS requests trust the servers' own certificate authority until TearDown clears it, so
        // no test carries the trust into the next.
        SetHttpTestTrustFile(Servers().CaFile());
        // Preboot records are made from the work folder before each test.
        catalog_.m_prebootList = MakePrebootRecords(work_.Path());
    }
    void TearDown() override { SetHttpTestTrustFile(L""); }
    // Files left in the work folder (the temporary catalogue must not be one).
    size_t WorkFiles() const {
        std::vector<FilePathInfo> files;
        CollectFiles(work_.Path(), files);
        return files.size();
    }

    TestFolder work_;
    OnlineCatalog catalog_;
    CatalogSettings settings_;
    CatalogReader reader_;
};

// A catalogue the reader accepts: the marker comment line, one section named after entry with its
// display name, md5 and url, then a global stallPolls of 9; for "os_second" it yields one entry
// named os_second and m_maxPollFailures 9.
std::string PlainCatalog(const std::string& entry) {
    return "; vevore-catalog 1\r\n\r\n[" + entry + "]\r\ndisplayName=" + entry + "\r\nmd5=aa\r\nurl=http://h/" + entry +
           ".iso\r\n[global]\r\nstallPolls=9\r\n";
}

TEST_F(CatalogFetchTest, HttpGetReadsBodiesAndRefusesErrorsAndUntrustedServers) {
    TestFolder::Write(Servers().Served(L"hello.txt"), "hello");
    std::string body;
    // ToAnsi turns the wide address into the narrow string HttpGet takes; the same body must come
    // back over both schemes.
    EXPECT_TRUE(HttpGet(ToAnsi(Servers().Http(L"/hello.txt")).c_str(), body));
    EXPECT_EQ("hello", body);
    EXPECT_TRUE(HttpGet(ToAnsi(Servers().Https(L"/hello.txt")).c_str(), body));
    EXPECT_EQ("hello", body);
    EXPECT_FALSE(HttpGet(ToAnsi(Servers().Http(L"/status/404")).c_str(), body));
    // Port 1 on the loopback address has no server, so the connection is refused.
    EXPECT_FALSE(HttpGet("http://127.0.0.1:1/x", body));
    SetHttpTestTrustFile(L"");
    // With no trust file set, the servers' certificate is no longer accepted.
    EXPECT_FALSE(HttpGet(ToAnsi(Servers().Https(L"/hello.txt")).c_str(), body));
    // The agent string the requests send must show up in the servers' log.
    EXPECT_NE(std::string::npos, Servers().Log().find("Firefox/25.0"));
}

TEST_F(CatalogFetchTest, DownloadUrlToFileReplacesTheFile) {
    TestFolder::Write(Servers().Served(L"body.bin"), "new body");
    // The old content is longer than the new, so reading back exactly the new body shows the file
    // was replaced rather than overwritten in place.
    TestFolder::Write(work_ / L"out.bin", "an older and longer body");
    EXPECT_TRUE(DownloadUrlToFile(work_ / L"out.bin", Servers().Http(L"/body.bin")));
    EXPECT_EQ("new body", TestFolder::Read(work_ / L"out.bin"));
    // A target inside folders that do not exist fails instead of creating them.
    EXPECT_FALSE(DownloadUrlToFile(work_ / L"no\\folder\\out.bin", Servers().Http(L"/body.bin")));
}

TEST_F(CatalogFetchTest, CatalogueWithoutMarkerFallsBackToTheSecondAddress) {
    TestFolder::Write(Servers().Served(L"nomarker.ini"), "[os_first]\ndisplayName=First\nmd5=aa\n");
    TestFolder::Write(Servers().Served(L"good.ini"), PlainCatalog("os_second"));
    // The first address serves a section without the marker line, so the reader moves on to the
    // second; DownloadCatalog returns 1 once an address gives a catalogue.
    catalog_.m_catalogUrls = {Servers().Http(L"/nomarker.ini"), Servers().Http(L"/good.ini")};
    ASSERT_EQ(1, reader_.DownloadCatalog());
    EXPECT_EQ(1, catalog_.m_catalogLoaded);
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_second", catalog_.m_entryList[0].sectionName);
    EXPECT_EQ(9, settings_.m_maxPollFailures);
    EXPECT_EQ(0u, WorkFiles());
}

TEST_F(CatalogFetchTest, UnreachableAddressesLeaveTheCatalogueNotLoaded) {
    // An empty address, a 500 answer and a refused port all fail, and the stale loaded flag of 1
    // must drop back to 0.
    catalog_.m_catalogUrls = {L"", Servers().Http(L"/status/500"), L"http://127.0.0.1:1/c.ini"};
    catalog_.m_catalogLoaded = 1;
    EXPECT_EQ(0, reader_.DownloadCatalog());
    EXPECT_EQ(0, catalog_.m_catalogLoaded);
    EXPECT_EQ(0u, WorkFiles());
}

TEST_F(CatalogFetchTest, HttpsCatalogueBehindRedirectIsFollowed) {
    TestFolder::Write(Servers().Served(L"secure.ini"), PlainCatalog("os_secure"));
    // The redirect target is appended unencoded after "to=".
    catalog_.m_catalogUrls = {Servers().Https(L"/redirect?to=") + Servers().Https(L"/secure.ini")};
    ASSERT_EQ(1, reader_.DownloadCatalog());
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"os_secure", catalog_.m_entryList[0].sectionName);
    // The log entry for the followed request shows the path, no Range header, the agent and the
    // https scheme.
    EXPECT_NE(std::string::npos, Servers().Log().find("\"path\": \"/secure.ini\", \"range\": null, "
                                                      "\"agent\": \"Mozilla/5.0 (Windows NT 6.1; WOW64; rv:25.0) "
                                                      "Gecko/20100101 Firefox/25.0\", \"scheme\": \"https\""));
}

TEST_F(CatalogFetchTest, HttpsNeverHandsOverToPlainHttp) {
    TestFolder::Write(Servers().Served(L"hello.txt"), "hello");
    std::string body;
    // The servers' log is shared with the earlier tests: only what this
    // request added counts.
    size_t before = Servers().Log().size();
    // A redirect from HTTPS to plain HTTP fails, and the plain path must not appear in the log
    // after the mark.
    EXPECT_FALSE(HttpGet(ToAnsi(Servers().Https(L"/redirect?to=") + Servers().Http(L"/hello.txt")).c_str(), body));
    EXPECT_EQ(std::string::npos, Servers().Log().find("\"path\": \"/hello.txt\"", before));
    // Plain to secure, and secure to secure, still follow.
    EXPECT_TRUE(HttpGet(ToAnsi(Servers().Http(L"/redirect?to=") + Servers().Https(L"/hello.txt")).c_str(), body));
    EXPECT_EQ("hello", body);
    EXPECT_TRUE(HttpGet(ToAnsi(Servers().Https(L"/redirect?to=") + Servers().Https(L"/hello.txt")).c_str(), body));
    EXPECT_EQ("hello", body);
}

TEST_F(CatalogFetchTest, ATricklingServerIsGivenUpWithinTheTimeLimit) {
    // 100 bytes a second keeps the low-speed check happy for the 100
    // seconds this body would take; the overall limit ends it first.
    TestFolder::Write(Servers().Served(L"slow.bin"), std::string(10000, 'x'));
    // The limit is 2 seconds overall, and it is reset to 0 before any expectation so later tests
    // run without it.
    SetHttpTestTimeLimit(2);
    std::string body;
    const bool fetched = HttpGet(ToAnsi(Servers().Http(L"/throttle/slow.bin?rate=100")).c_str(), body);
    SetHttpTestTimeLimit(0);
    EXPECT_FALSE(fetched);
    // Some bytes may have arrived, but never all 10000.
    EXPECT_LT(body.size(), 10000u);
}

TEST_F(CatalogFetchTest, EncipheredMarkerSelectsTheEncipheredReading) {
    const std::wstring key = catalog_.m_catalogKey;
    // Each piece is enciphered with the catalogue's key and written as hex; separators, brackets
    // and the leading ';' stay plain.
    auto enc = [&key](const std::wstring& text) { return ToAnsi(EncryptToHex(text, key)); };
    std::string text = "\n;" + enc(catalog_.m_catalogMarker) + "\n[" + enc(L"os_hidden") + "]\n" +
                       enc(L"displayName") + "=" + enc(L"Hidden") + "\n" + enc(L"md5") + "=" + enc(L"aa") + "\n";
    TestFolder::Write(Servers().Served(L"hidden.ini"), text);
    catalog_.m_catalogUrls = {Servers().Http(L"/hidden.ini")};
    // The enciphered marker line makes the reader decipher every name and value, which gives the
    // displayName "Hidden".
    ASSERT_EQ(1, reader_.DownloadCatalog());
    ASSERT_EQ(1u, catalog_.m_entryList.size());
    EXPECT_EQ(L"Hidden", catalog_.m_entryList[0].displayName);
}

}  // namespace
