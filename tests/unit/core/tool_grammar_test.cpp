// The command lines of our disk tools: what the program builds is what the
// tools parse, and the lines the stick procedures quote are exact.
#include "core/tool_grammar.h"

#include <gtest/gtest.h>

namespace {

using namespace core::tools;

// ExpectRoundTrip checks both directions: the built line must equal the expected text exactly, and
// splitting then parsing that text must give a command equal to the original. The ASSERT ends the
// helper on a parse failure, so the equality check never runs against a default-constructed
// command. The failure message copies each wide character into a char, so non-ASCII labels print
// garbled, but this does not affect the checks.
template <typename Command>
void ExpectRoundTrip(const Command& command, const std::wstring& line) {
    EXPECT_EQ(line, BuildCommand(command));
    Command parsed;
    std::wstring error;
    ASSERT_TRUE(ParseCommand(SplitArguments(line), parsed, error)) << std::string(line.begin(), line.end());
    EXPECT_TRUE(parsed == command) << std::string(line.begin(), line.end());
}

// Each refused line must fail to parse and must also leave an error message, so a parser that
// returns false silently still fails the test. A fresh command and error string for each line keep
// one case's leftovers out of the next.
template <typename Command>
void ExpectRefused(const std::vector<const wchar_t*>& lines) {
    for (const wchar_t* line : lines) {
        Command parsed;
        std::wstring error;
        EXPECT_FALSE(ParseCommand(SplitArguments(line), parsed, error)) << "refused: " << testing::PrintToString(std::wstring(line));
        EXPECT_FALSE(error.empty());
    }
}

// The cases follow Windows splitting rules. An odd run of backslashes before a quote halves and
// escapes the quote: the third line holds a, three backslashes, a quote and b, which gives a\"b.
// An even run halves and the quote closes: the closing quote after two backslashes gives c\.
// Backslashes not before a quote stay as they are. A doubled quote inside quotes gives one quote,
// "" gives an empty argument, and an empty line gives no arguments.
TEST(ToolGrammar, WindowsArgumentRules) {
    struct Case {
        std::wstring line;
        std::vector<std::wstring> arguments;
    };
    const Case cases[] = {
        {L"  a  b\tc ", {L"a", L"b", L"c"}},
        {L"\"C:\\Program Files\\x.iso\" /v:\"My Stick\"", {L"C:\\Program Files\\x.iso", L"/v:My Stick"}},
        {L"a\\\\\\\"b \"c\\\\\" d", {L"a\\\"b", L"c\\", L"d"}},
        {L"\"\" x", {L"", L"x"}},
        {L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},
        {L"C:\\dir\\ E:", {L"C:\\dir\\", L"E:"}},
        {L"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.arguments, SplitArguments(c.line));
    // Quoting gives every argument back unchanged.
    std::vector<std::wstring> hard = {L"plain", L"two words", L"end\\", L"in \"quotes\"", L"dir with\\", L"", L"\\\\"};
    // The list holds the inputs that naive quoting breaks: an empty argument, trailing
    // backslashes, embedded quotes and a lone pair of backslashes. JoinArguments must quote and
    // escape each one so that SplitArguments returns the vector unchanged.
    EXPECT_EQ(hard, SplitArguments(JoinArguments(hard)));
}

TEST(ToolGrammar, PartitionerLinesOfTheStickProcedures) {
    PartitionerCommand del;
    // A command with only the disk set builds the delete-everything line, so delete is what a
    // default-constructed command means.
    del.disk = 3;
    ExpectRoundTrip(del, L"3 /del /all /y");

    PartitionerCommand efi;
    efi.verb = PartitionerCommand::Verb::kCreate;
    efi.disk = 3;
    efi.sizeMB = 250;
    efi.format = efi.quick = efi.hasLabel = efi.atEnd = true;
    efi.label = L"EFI";
    // These lines fix the order the builder writes in: disk, verb, /pri, size, /for, /fs, /q, /v:,
    // /END, /y. A switch whose field is unset, such as /fs here, is left out.
    ExpectRoundTrip(efi, L"3 /cre /pri /sz:250 /for /q /v:EFI /END /y");

    PartitionerCommand area = PartitionerCommand{};
    area.verb = PartitionerCommand::Verb::kCreate;
    area.disk = 12;
    area.sizeMB = 4100;
    area.type = 0x17;
    area.atEnd = true;
    // When a partition type is set and nothing is formatted, /typ: follows the size in 0x-prefixed
    // hex, and /for, /q and /v: are absent.
    ExpectRoundTrip(area, L"12 /cre /pri /sz:4100 /typ:0x17 /END /y");

    PartitionerCommand data = PartitionerCommand{};
    data.verb = PartitionerCommand::Verb::kCreate;
    data.disk = 3;
    data.format = data.quick = data.hasLabel = true;
    data.fileSystem = FileSystem::kNtfs;
    data.label = L"我的 启动盘";
    // With no size set the builder writes /sz:max. The label contains a space, so the whole /v:
    // switch becomes one quoted argument, and non-ASCII text passes through unchanged.
    ExpectRoundTrip(data, L"3 /cre /pri /sz:max /for /fs:NTFS /q \"/v:我的 启动盘\" /y");

    PartitionerCommand parsed;
    std::wstring error;
    // The parser accepts switches in any order and in any letter case. Lowercase /end and exfat
    // are read into the same fields that the builder writes as /END and NTFS-style names.
    ASSERT_TRUE(ParseCommand(SplitArguments(L"3 /Y /CRE /pri /SZ:250 /FOR /fs:exfat /end"), parsed, error));
    EXPECT_EQ(FileSystem::kExFat, parsed.fileSystem);
    EXPECT_TRUE(parsed.atEnd);

    // Refused lines include a missing, zero, non-numeric or hex disk; a missing /all or /y;
    // repeated, unknown or extra positional arguments; create without /pri or without a size;
    // sizes that are zero, negative or overflowing; /q or /v: without /for; an unknown file
    // system; an empty label; type 0x05; a type combined with /for; and /y carrying a value.
    ExpectRefused<PartitionerCommand>({
        L"", L"/del /all /y", L"0 /del /all /y", L"x /del /all /y", L"0x3 /del /all /y", L"3 /del /all",
        L"3 /del /y", L"3 /del /all /y /y", L"3 /del /all /y /bogus", L"3 4 /del /all /y",
        L"3 /cre /pri /y", L"3 /cre /pri /sz:0 /y", L"3 /cre /pri /sz:-5 /y", L"3 /cre /pri /sz:99999999999 /y",
        L"3 /cre /sz:100 /y", L"3 /cre /pri /sz:100 /q /y", L"3 /cre /pri /sz:100 /v:X /y",
        L"3 /cre /pri /sz:100 /for /fs:fat16 /y", L"3 /cre /pri /sz:100 /for /v: /y",
        L"3 /cre /pri /sz:100 /typ:0x05 /y", L"3 /cre /pri /sz:100 /typ:0x17 /for /y", L"3 /cre /pri /sz:100 /y:1",
    });
}

TEST(ToolGrammar, BootRecordAndPartitionTable) {
    BootRecordCommand activate;
    activate.disk = 2;
    // Without an entry number, the activate line has no /partition= switch. Disk 0 is accepted by
    // this tool even though the partitioner refuses it.
    ExpectRoundTrip(activate, L"/device=2 /partitions /activate /quiet");
    activate.entry = 3;
    ExpectRoundTrip(activate, L"/device=2 /partitions /activate /partition=3 /quiet");
    BootRecordCommand code;
    code.verb = BootRecordCommand::Verb::kWriteCode;
    code.disk = 0;
    code.codeFile = L"C:\\Temp\\work dir\\mbr.bin";
    // The code path contains a space, so the whole /code= switch is quoted as one argument. The
    // write-code line also carries /keep_dpt and /quiet.
    ExpectRoundTrip(code, L"/device=0 /mbr /install \"/code=C:\\Temp\\work dir\\mbr.bin\" /keep_dpt /quiet");
    // Refused lines include: no /device=; a negative device; no /quiet; entry 0 or 5; install with
    // no /code= or with /code=x; and a device with no verb.
    ExpectRefused<BootRecordCommand>({L"/partitions /activate /quiet", L"/device=-1 /partitions /activate /quiet",
                                      L"/device=2 /partitions /activate", L"/device=2 /partitions /activate /partition=0 /quiet",
                                      L"/device=2 /partitions /activate /partition=5 /quiet", L"/device=2 /mbr /install /quiet",
                                      L"/device=2 /mbr /install /code=x /quiet", L"/device=2 /quiet"});

    TableCommand swap;
    swap.disk = 2;
    swap.first = 1;
    swap.second = 3;
    ExpectRoundTrip(swap, L"/disk=2 /swap=1,3");
    TableCommand type;
    type.verb = TableCommand::Verb::kType;
    type.disk = 2;
    type.first = 2;
    type.second = 0x1C;
    // The type value is written in 0x-prefixed uppercase hex. Refused lines include: no verb; one
    // entry; the same entry twice; entry 0 or 5; type 0 or 0x100; two verbs; and no /disk=.
    ExpectRoundTrip(type, L"/disk=2 /type=2,0x1C");
    ExpectRefused<TableCommand>({L"/disk=2", L"/disk=2 /swap=1", L"/disk=2 /swap=1,1", L"/disk=2 /swap=0,2",
                                 L"/disk=2 /swap=1,5", L"/disk=2 /type=1,0x0", L"/disk=2 /type=1,0x100",
                                 L"/disk=2 /swap=1,2 /type=1,7", L"/swap=1,2"});
}

TEST(ToolGrammar, HiddenAreaRestoreAndImageBuilder) {
    AreaCommand a;
    a.disk = 2;
    // A default AreaCommand is the prepare verb: setting only the disk gives /prepare.
    ExpectRoundTrip(a, L"/disk=2 /prepare");
    a.verb = AreaCommand::Verb::kMeasure;
    ExpectRoundTrip(a, L"/disk=2 /measure");
    a.verb = AreaCommand::Verb::kFormat;
    a.unit = 8;
    a.sizeMB = 4080;
    // Format needs both /unit= and /size=. Unit 8 is accepted here, while 3 and 256 appear in the
    // refused lines below.
    ExpectRoundTrip(a, L"/disk=2 /format /unit=8 /size=4080");
    AreaCommand w;
    w.verb = AreaCommand::Verb::kWrite;
    w.disk = 2;
    w.file = L"D:\\下载\\pe x64.wim";
    ExpectRoundTrip(w, L"/disk=2 /write \"D:\\下载\\pe x64.wim\"");
    w.option = L"ram";
    w.name = L"pe.wim";
    // /opt= and /name= are optional and come before the image path, which is always the last
    // argument. The path is quoted because of its space.
    ExpectRoundTrip(w, L"/disk=2 /write /opt=ram /name=pe.wim \"D:\\下载\\pe x64.wim\"");
    AreaCommand apply;
    apply.verb = AreaCommand::Verb::kApply;
    apply.file = L"C:\\dl\\boot.wim";
    apply.letter = L"E:";
    // Apply and check take a file and a drive letter with a colon and no /disk=. Refresh takes
    // nothing at all, and prepare without a disk is refused.
    ExpectRoundTrip(apply, L"/apply C:\\dl\\boot.wim E:");
    apply.verb = AreaCommand::Verb::kCheck;
    ExpectRoundTrip(apply, L"/check C:\\dl\\boot.wim E:");
    AreaCommand refresh;
    refresh.verb = AreaCommand::Verb::kRefresh;
    ExpectRoundTrip(refresh, L"/refresh");
    ExpectRefused<AreaCommand>({L"/disk=2", L"/disk=2 /format /unit=3 /size=10", L"/disk=2 /format /unit=8",
                                L"/disk=2 /format /unit=256 /size=10", L"/disk=2 /write", L"/disk=2 /write a b",
                                L"/apply x", L"/apply x E", L"/check x 1:", L"/refresh /disk=2", L"/prepare"});

    RestoreCommand r;
    r.disk = 4;
    ExpectRoundTrip(r, L"/disk=4");
    r.label = L"U 盘";
    // The label is optional; a label with a space quotes the whole /label= argument.
    ExpectRoundTrip(r, L"/disk=4 \"/label=U 盘\"");
    ExpectRefused<RestoreCommand>({L"", L"/disk=", L"/disk=4 extra", L"/disk=4 /label"});

    ImageCommand image;
    image.output = L"D:\\out\\stick.img";
    image.folder = L"C:\\Temp\\stage dir";
    image.label = L"VEVORE";
    ExpectRoundTrip(image, L"/out=D:\\out\\stick.img \"/from=C:\\Temp\\stage dir\" /label=VEVORE");
    image.sizeMB = 512;
    image.codeFile = L"mbr.bin";
    // /size= and /code= are optional and come after /label=. The refused lines show that /from=
    // and /label= are both required, size 0 is refused, and stray positional words are refused.
    ExpectRoundTrip(image, L"/out=D:\\out\\stick.img \"/from=C:\\Temp\\stage dir\" /label=VEVORE /size=512 /code=mbr.bin");
    ExpectRefused<ImageCommand>({L"/out=x /from=y", L"/out=x /label=z", L"/out=x /from=y /label=z /size=0", L"/out=x /from=y /label=z w"});
}

TEST(ToolGrammar, RestoreFileSystemAndLogLine) {
    // The boundary is inclusive: exactly 32 GiB (32 << 30 bytes) still gives FAT32, while 512
    // bytes more gives exFAT.
    EXPECT_EQ(FileSystem::kFat32, RestoreFileSystem(16ull << 30));
    EXPECT_EQ(FileSystem::kFat32, RestoreFileSystem(32ull << 30));
    EXPECT_EQ(FileSystem::kExFat, RestoreFileSystem((32ull << 30) + 512));
    EXPECT_EQ(L"vpart\t3 /del /all /y\t0", ToolLogLine(L"vpart", L"3 /del /all /y", 0));
    // The log line is tool, command line and result joined by tabs. A tab inside the command
    // becomes a space, so the line always keeps three fields.
    EXPECT_EQ(L"vimage\t/label=a b\t5", ToolLogLine(L"vimage", L"/label=a\tb", 5));
}

}  // namespace
