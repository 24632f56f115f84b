/*
 * Checks the contract between the program and the image writer: a built writer command must parse
 * back to the same image path, and device-list text must convert to and from a drive letter.
 * Malformed argument lists and device texts must give an error or an empty letter.
 */
#include "core/tool_grammar.h"
#include "core/writer_contract.h"

#include <gtest/gtest.h>

namespace cw = core::writer;

TEST(WriterContract, TheCommandLineTheProgramBuildsIsTheOneTheWriterReads) {
    // The paths cover non-ASCII text, spaces, embedded quotes and a trailing backslash, the cases
    // the quoting in BuildWriterCommand must survive.
    for (const std::wstring image : {L"C:\\镜像\\stick.img", L"D:\\with space\\a \"quoted\" name.img", L"E:\\trail\\"}) {
        std::wstring line = cw::BuildWriterCommand({image});
        cw::WriterCommand parsed;
        std::wstring error;
        ASSERT_TRUE(cw::ParseWriterCommand(core::tools::SplitArguments(line), parsed, error)) << error;
        EXPECT_EQ(image, parsed.image);
    }
    struct Bad {
        std::vector<std::wstring> arguments;
    };
    // Refused argument lists are: none at all, an empty /image=, an extra switch, and a bare path
    // without /image=. Each must also set an error message.
    for (const Bad& bad : {Bad{{}}, Bad{{L"/image="}}, Bad{{L"/image=a.img", L"/force"}}, Bad{{L"a.img"}}}) {
        cw::WriterCommand parsed;
        std::wstring error;
        EXPECT_FALSE(cw::ParseWriterCommand(bad.arguments, parsed, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(WriterContract, DeviceEntriesAreThePrefixAndTheWholeLetter) {
    EXPECT_EQ(L"U盘 E:", cw::DeviceText(L"E:"));
    EXPECT_EQ(L"E:", cw::LetterOfDeviceText(L"U盘 E:"));
    EXPECT_EQ(L"F:", cw::LetterOfDeviceText(L"U盘 f:"));
    // The letter is returned uppercased only for the exact prefix, a space, a letter and a colon.
    // A missing colon, a trailing backslash, a digit, another prefix, empty text or a bare letter
    // all give an empty string.
    for (const wchar_t* text : {L"U盘 E", L"U盘 E:\\", L"U盘 1:", L"X盘 E:", L"", L"E:"})
        EXPECT_EQ(L"", cw::LetterOfDeviceText(text)) << text;
}
