/*
 * Checks the text cipher, the ini wrapper and the digest helper. EncryptToHex is compared byte for
 * byte with core::Rc4WithPassword applied to the ANSI bytes and rendered as upper-case hex. The
 * CIni tests cover path resolution, plain, ciphered and UTF-8 files, and integer parsing. The
 * DigestHelper tests cover output formats, file digests with their progress counters, and the
 * empty results for unreadable, cancelled, missing and empty inputs, using FailingReadDigest to
 * fail reads at a fixed offset.
 */
#include "core/md5.h"
#include "core/text_cipher.h"
#include "base/digest_helper.h"
#include "base/ini_file.h"
#include "base/text_cipher.h"
#include "failing_digest.h"
#include "test_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCipher, ProviderAndPureTwinAgree) {
    // The cases include non-ASCII text and a password much longer than the text.
    const struct { const wchar_t* text; const wchar_t* password; } cases[] = {
        {L"hello", L"key"},
        {L"系统重装", L"密码"},
        {L"C:\\Vevore\\镜像\\win10.gho", L"vevore-settings-2026"},
        {L"x", L"a much longer password than the key length of the provider"},
    };
    for (const auto& c : cases) {
        std::wstring hex = EncryptToHex(c.text, c.password);
        std::string twin = core::HexUpper(core::Rc4WithPassword(ToAnsi(c.password),
                                                                [&] { std::string a = ToAnsi(c.text);
                                                                      return std::vector<uint8_t>(a.begin(), a.end()); }()));
        EXPECT_EQ(std::wstring(twin.begin(), twin.end()), hex) << c.text;
        // Two hex digits per ANSI byte, so the length follows the ANSI encoding, not the count of
        // wide characters.
        EXPECT_EQ(2 * ToAnsi(c.text).size(), hex.size());
        EXPECT_EQ(c.text, DecryptFromHex(hex, c.password));
        EXPECT_EQ(c.text, DecryptFromHex(L"  " + hex + L"\r\n", c.password)) << "noise is skipped";
    }
    EXPECT_EQ(L"0770776B21", EncryptToHex(L"hello", L"key"));
}

// A wrong password gives different non-empty text, so an empty result cannot be used to detect a
// wrong password.
TEST(TextCipher, WrongPasswordGivesOtherTextNotFailure) {
    std::wstring hex = EncryptToHex(L"secret", L"right");
    std::wstring wrong = DecryptFromHex(hex, L"wrong");
    EXPECT_NE(L"secret", wrong);
    EXPECT_FALSE(wrong.empty());
}

// An empty path resolves to a fixed ini name in the executable's folder with a fixed default
// section, a bare name is placed in that folder, and an absolute path is kept as given.
TEST(CIni, PathResolution) {
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring folder = ParentFolder(module);
    EXPECT_EQ(folder + L"\\vevore_win_tests.ini", CIni(L"").m_path);
    EXPECT_EQ(folder + L"\\plain.ini", CIni(L"plain.ini").m_path);
    EXPECT_EQ(L"D:\\x\\y.ini", CIni(L"D:\\x\\y.ini").m_path);
    EXPECT_EQ(L"vevore_win_tests", CIni(L"").m_section);
}

// An empty password gives cipher mode 0. GetInt reads leading digits, so "42abc" gives 42 and "-7"
// gives -7. GetSectionNames appends to the vector rather than clearing it, so "kept" stays first,
// followed by the sections in file order.
TEST(CIni, PlainReadsWritesAndIntegers) {
    TestFolder dir;
    CIni ini(dir / L"plain.ini");
    ini.SetPassword(L"");
    EXPECT_EQ(0, ini.m_cipherMode);
    ini.SetSection(L"主要");
    ini.WriteString(L"name", L"值");
    ini.WriteString(L"count", L"42abc");
    ini.WriteString(L"neg", L"-7");
    EXPECT_EQ(L"值", ini.GetString(L"name", L"none"));
    EXPECT_EQ(L"none", ini.GetString(L"missing", L"none"));
    EXPECT_EQ(42, ini.GetInt(L"count", 5));
    EXPECT_EQ(-7, ini.GetInt(L"neg", 5));
    EXPECT_EQ(5, ini.GetInt(L"missing", 5));
    ini.SetSection(L"second");
    ini.WriteString(L"k", L"v");
    std::vector<std::wstring> names{L"kept"};
    ini.GetSectionNames(names);
    EXPECT_EQ((std::vector<std::wstring>{L"kept", L"主要", L"second"}), names);
}

// In cipher mode SetSection enciphers the section name, and the getters encipher plain key names
// and decipher the values. The writer here is given names and values already enciphered. A plain
// file therefore matches no key when read in cipher mode, and reads yield only the defaults.
TEST(CIni, CipherModeNamesAndValuesAreHex) {
    TestFolder dir;
    CIni writer(dir / L"c.ini");
    writer.SetPassword(L"pw");
    writer.SetSection(L"task");
    EXPECT_EQ(EncryptToHex(L"task", L"pw"), writer.m_section);
    writer.WriteString(EncryptToHex(L"mode", L"pw"), EncryptToHex(L"restore", L"pw"));
    writer.WriteString(EncryptToHex(L"size", L"pw"), EncryptToHex(L"12", L"pw"));
    CIni reader(dir / L"c.ini");
    reader.SetPassword(L"pw");
    reader.SetSection(L"task");
    EXPECT_EQ(L"restore", reader.GetString(L"mode", L"d"));
    EXPECT_EQ(12, reader.GetInt(L"size", 3));
    EXPECT_EQ(L"d", reader.GetString(L"missing", L"d"));
    EXPECT_EQ(3, reader.GetInt(L"missing", 3));

    // A plain file read in cipher mode yields only defaults.
    CIni plain(dir / L"p.ini");
    plain.SetSection(L"task");
    plain.WriteString(L"mode", L"restore");
    CIni ciphered(dir / L"p.ini");
    ciphered.SetPassword(L"pw");
    ciphered.SetSection(L"task");
    EXPECT_EQ(L"d", ciphered.GetString(L"mode", L"d"));
}

// In UTF-8 mode a value that is not valid UTF-8 is decoded from the ANSI code page instead; the
// test expects both keys to give the same text, and a missing key gives the default.
TEST(CIni, Utf8ModeDecodesUtf8AndFallsBackToAnsi) {
    TestFolder dir;
    TestFolder::Write(dir / L"u.ini", "[s]\r\nutf8=\xE4\xB8\xAD\xE6\x96\x87\r\ngbk=\xD6\xD0\xCE\xC4\r\n");
    CIni ini(dir / L"u.ini");
    ini.m_utf8Mode = 1;
    ini.SetSection(L"s");
    EXPECT_EQ(L"中文", ini.GetString(L"utf8", L""));
    EXPECT_EQ(L"中文", ini.GetString(L"gbk", L""));
    EXPECT_EQ(L"默认", ini.GetString(L"missing", L"默认"));
}

// The byte-order mark before the first section is skipped, so "[s]" is still found.
TEST(CIni, Utf8ModeReadsFilesWithAByteOrderMark) {
    TestFolder dir;
    TestFolder::Write(dir / L"bom.ini", "\xEF\xBB\xBF[s]\r\nname=\xE7\xB3\xBB\xE7\xBB\x9F\r\n");
    CIni ini(dir / L"bom.ini");
    ini.m_utf8Mode = 1;
    ini.SetSection(L"s");
    EXPECT_EQ(L"系统", ini.GetString(L"name", L""));
}

// Formats 1 and 3 are plain hex in lower and upper case; formats 2 and 4 separate byte pairs with
// dashes, keeping a trailing one. Compute both returns the text and stores it in result.
TEST(DigestHelper, TextFormats) {
    const struct { int format; const wchar_t* expected; } cases[] = {
        {1, L"900150983cd24fb0d6963f7d28e17f72"},
        {3, L"900150983CD24FB0D6963F7D28E17F72"},
        {2, L"90-01-50-98-3c-d2-4f-b0-d6-96-3f-7d-28-e1-7f-72-"},
        {4, L"90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72-"},
    };
    for (const auto& c : cases) {
        DigestHelper helper;
        helper.mode = DigestHelper::kTextMode;
        helper.text = L"abc";
        helper.outputFormat = c.format;
        EXPECT_EQ(c.expected, helper.Compute());
        EXPECT_EQ(c.expected, helper.result);
    }
    // Text mode digests the GBK bytes of the wide text, and the default format is upper-case hex.
    DigestHelper gbk;
    gbk.mode = DigestHelper::kTextMode;
    gbk.text = L"中文";
    EXPECT_EQ(L"BCCE109775E8E1972E9F5FCDA3E12895", gbk.Compute()) << "digest of the GBK bytes";
}

// The default mode digests filePath, and after a run both counters equal the file length and
// working is cleared.
TEST(DigestHelper, FilesCountersAndNoneValue) {
    TestFolder dir;
    std::string data(20000, 'z');
    TestFolder::Write(dir / L"f.bin", data);
    DigestHelper helper;
    helper.filePath = dir / L"f.bin";
    std::wstring hex = helper.Compute();
    std::string expected = core::Md5::HexOf(data.data(), data.size());
    for (auto& ch : expected) ch = static_cast<char>(toupper(ch));
    EXPECT_EQ(std::wstring(expected.begin(), expected.end()), hex);
    EXPECT_EQ(20000u, helper.fileSize.load());
    EXPECT_EQ(20000u, helper.bytesDone.load());
    EXPECT_FALSE(helper.working.load());

    // A missing file gives an empty string, while an empty file and no path at all give the same
    // non-empty value.
    DigestHelper missing;
    missing.filePath = dir / L"missing.bin";
    EXPECT_EQ(L"", missing.Compute());
    TestFolder::Write(dir / L"empty.bin", "");
    DigestHelper empty;
    empty.filePath = dir / L"empty.bin";
    DigestHelper noPath;
    EXPECT_EQ(noPath.Compute(), empty.Compute());
    EXPECT_FALSE(empty.result.empty());
    // algorithm 4 on a real file also gives that shared value.
    DigestHelper other;
    other.algorithm = 4;
    other.filePath = dir / L"f.bin";
    EXPECT_EQ(empty.result, other.Compute());
}

// After a failure at 30000 bytes, the result is empty, the outcome is kCannotRead, working is
// cleared and fewer bytes than the file holds are counted.
TEST(DigestHelper, AFileThatCannotBeReadOrACancelHasNoDigest) {
    TestFolder dir;
    TestFolder::Write(dir / L"f.bin", std::string(100000, 'z'));
    FailingReadDigest unreadable(30000);
    unreadable.filePath = dir / L"f.bin";
    EXPECT_EQ(L"", unreadable.Compute());
    EXPECT_EQ(DigestHelper::kCannotRead, unreadable.outcome);
    EXPECT_FALSE(unreadable.working.load());
    EXPECT_LT(unreadable.bytesDone.load(), 100000u);
    // A cancel flag set before the run stops it before any block is read.
    std::atomic<bool> cancel{true};
    DigestHelper cancelled;
    cancelled.filePath = dir / L"f.bin";
    cancelled.cancel = &cancel;
    EXPECT_EQ(L"", cancelled.Compute());
    EXPECT_EQ(DigestHelper::kCancelled, cancelled.outcome);
    EXPECT_EQ(0u, cancelled.bytesDone.load()) << "checked before the first block";
    // Clearing the flag lets the same helper finish with a 32-digit digest, so a cancelled helper
    // can be reused.
    cancel = false;
    EXPECT_EQ(32u, cancelled.Compute().size());
    EXPECT_EQ(DigestHelper::kDigested, cancelled.outcome);
}

}  // namespace
