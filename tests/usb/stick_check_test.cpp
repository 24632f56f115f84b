// Our stick check program (the simulated build) on a small simulated stick
// made here: a data partition, the active boot partition with its boot
// files and pre-boot image, and a hidden area with one file. Its window's
// verdict and the findings it logs are read back; a screenshot of the
// window goes to build/screenshots.
#include "core/area_format.h"
#include "core/md5.h"
#include "framework/gdiplus_session.h"
#include "gui_support.h"
#include "sim_tool_support.h"
#include "core/stick_check.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using simtool::Utf8;

void WriteFileBytes(const std::wstring& path, const std::string& bytes, std::streamoff at = -1) {
    std::fstream out(path.c_str(), std::ios::binary | std::ios::in | std::ios::out | (at < 0 ? std::ios::trunc : std::ios::openmode{}));
    if (!out) out.open(path.c_str(), std::ios::binary | std::ios::out);
    if (at >= 0) out.seekp(at);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 62 MiB stick as disk 2: data E: (1-41 MiB), boot F: (41-57 MiB,
// active), the hidden area (57-61 MiB). The flag line is left out for the
// case without an active partition.
std::string StickMachine(bool active) {
    return std::string("[disk]\n"
                       "path = \\\\?\\usbstor#disk&ven_test&prod_stick&rev_1.00#0001&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}\n"
                       "number = 2\nbus = usb\nremovable = 1\nvendor = \"Test    \"\nproduct = \"Stick           \"\n"
                       "geometry = 8 255 63 512\nstyle = mbr\nsignature = 0x12345678\nsectors = sectors\\disk2.bin\n\n"
                       "[partition]\nnumber = 1\noffset = 1M\nlength = 40M\ntype = 0x07\nletter = E:\nfs = NTFS\n"
                       "label = VEVORE\nfree = 30M\nfolder = volumes/data\n\n"
                       "[partition]\nnumber = 2\noffset = 41M\nlength = 16M\ntype = 0x0C\n") +
           (active ? "boot = 1\n" : "") +
           "letter = F:\nfs = FAT32\nlabel = EFI\nfree = 8M\nfolder = volumes/boot\n\n"
           "[partition]\nnumber = 3\noffset = 57M\nlength = 4M\ntype = 0xDA\n";
}

constexpr std::streamoff kAreaOffset = 57ll << 20;

class StickCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        gdiplus_ = fw::StartGdiplus();
        Prepare();
    }
    void TearDown() override {
        Remove();
        fw::StopGdiplus(gdiplus_);
    }
    // The stick as made: every part a boot needs.
    void Prepare() {
        folder_ = guitest::MakeTempFolder(L"vcheck");
        CreateDirectoryW((folder_ + L"\\sectors").c_str(), nullptr);
        for (const wchar_t* sub : {L"volumes", L"volumes\\data", L"volumes\\boot", L"volumes\\boot\\Boot",
                                   L"volumes\\boot\\EFI", L"volumes\\boot\\EFI\\Boot", L"volumes\\boot\\EFI\\Microsoft",
                                   L"volumes\\boot\\EFI\\Microsoft\\Boot", L"volumes\\boot\\vevore"})
            CreateDirectoryW((folder_ + L"\\" + sub).c_str(), nullptr);
        const std::wstring boot = folder_ + L"\\volumes\\boot";
        for (const wchar_t* file : {L"\\bootmgr", L"\\EFI\\Boot\\bootx64.efi", L"\\vevore\\boot.sdi"})
            WriteFileBytes(boot + file, "boot file");
        for (const wchar_t* store : {L"\\Boot\\BCD", L"\\EFI\\Microsoft\\Boot\\BCD"}) WriteStore(store, "pe.wim");
        const std::string pe = "pre-boot image bytes";
        WriteFileBytes(boot + L"\\vevore\\pe.wim", pe);
        WriteFileBytes(boot + L"\\vevore\\Vevore.md5", core::Md5::HexOf(pe.data(), pe.size()) + " *pe.wim\r\n");
        WriteSectors();
        WriteMachine(true);
    }
    void Remove() { simtool::RemoveTree(folder_); }
    // A store as the boot tool's stand-in keeps it: the commands that made
    // it, the last of them giving the entry its RAM disk `image`.
    void WriteStore(const wchar_t* store, const std::string& image) {
        const std::string path = "\"F:" + Utf8(store) + "\"";
        WriteFileBytes(folder_ + L"\\volumes\\boot" + store,
                       "/createstore " + path + "\n/store " + path + " /create {e1} /d \"PE\" /application osloader\n" +
                           "/store " + path + " /set {e1} device ramdisk=[F:]\\vevore\\" + image + ",{o1}\n");
    }
    // Boot code in sector 0, the area's header and one file of 3000 bytes.
    void WriteSectors() {
        std::string code(440, '\0');
        code[0] = static_cast<char>(0xFA);
        WriteFileBytes(folder_ + L"\\sectors\\disk2.bin", code);
        areaFile_.assign(3000, '\0');
        for (size_t i = 0; i < areaFile_.size(); ++i) areaFile_[i] = static_cast<char>(i * 7);
        core::area::Area area;
        area.unit = 8;
        area.sizeSectors = (4u << 20) / 512;
        core::area::FileEntry entry{L"pe.wim", 8, 8, areaFile_.size(), {}};
        core::Md5 md5;
        md5.Update(areaFile_.data(), areaFile_.size());
        md5.Final(entry.md5);
        area.files.push_back(entry);
        std::vector<uint8_t> header = core::area::EncodeHeader(area);
        WriteFileBytes(folder_ + L"\\sectors\\disk2.bin", std::string(header.begin(), header.end()), kAreaOffset);
        WriteFileBytes(folder_ + L"\\sectors\\disk2.bin", areaFile_, kAreaOffset + 8 * 512);
    }
    void WriteMachine(bool active) { WriteFileBytes(folder_ + L"\\m.machine", StickMachine(active)); }

    // Runs the check to its verdict; the verdict text, with the window's
    // screenshot saved under `shot` when given.
    std::wstring Check(const wchar_t* shot = nullptr) {
        PROCESS_INFORMATION process = {};
        EXPECT_TRUE(simtool::StartTool(L"vcheck.exe", L"/disk=2 /full", folder_ + L"\\m.machine",
                                       folder_ + L"\\tools.log", process));
        HWND window = nullptr;
        std::wstring verdict;
        guitest::WaitUntil([&] {
            window = FindWindowW(core::stickcheck::kWindowClass, nullptr);
            verdict = window ? guitest::WindowText(GetDlgItem(window, core::stickcheck::kVerdictId)) : L"";
            return verdict.rfind(L"结论", 0) == 0;
        }, 30000);
        if (window != nullptr && shot != nullptr) guitest::SaveScreenshot(window, shot);
        if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(guitest::WaitForExit(process.hProcess, 10000));
        GetExitCodeProcess(process.hProcess, &exitCode_);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return verdict;
    }
    // The findings the check logged ("ok item：detail", ...).
    std::vector<std::string> Findings() const { return simtool::Events(folder_ + L"\\tools.log", "vcheck"); }
    bool Logged(const std::string& start) const {
        for (const std::string& finding : Findings())
            if (finding.rfind(start, 0) == 0) return true;
        return false;
    }

    ULONG_PTR gdiplus_ = 0;
    std::wstring folder_;
    std::string areaFile_;
    DWORD exitCode_ = 12345;
};

TEST_F(StickCheckTest, AGoodStickHasEverythingABootNeeds) {
    const std::wstring verdict = Check(L"stick_check_good");
    EXPECT_EQ(L"结论：U盘具备启动所需的全部内容，可以正常启动", verdict);
    EXPECT_EQ(0u, exitCode_);
    EXPECT_TRUE(Logged(Utf8(L"ok 活动标志：分区2 是活动分区"))) << ::testing::PrintToString(Findings());
    EXPECT_TRUE(Logged(Utf8(L"ok 启动文件：F:\\bootmgr")));
    EXPECT_TRUE(Logged(Utf8(L"ok PE文件：F:\\vevore\\pe.wim 校验值相符")));
    EXPECT_TRUE(Logged(Utf8(L"ok 隐藏分区文件：pe.wim")));
    EXPECT_TRUE(Logged(Utf8(L"ok 启动菜单：F:\\vevore\\pe.wim（\\Boot\\BCD 的菜单项启动它） 校验值相符")))
        << ::testing::PrintToString(Findings());
    EXPECT_FALSE(Logged("fault")) << ::testing::PrintToString(Findings());
}

// 32-bit Windows gives only the IA32 loader: the stick boots, on 32-bit
// UEFI, and the check says so instead of calling the UEFI loader missing.
TEST_F(StickCheckTest, AStickMadeOn32BitWindowsHasOnlyTheIa32Loader) {
    const std::wstring boot = folder_ + L"\\volumes\\boot\\EFI\\Boot\\";
    ASSERT_TRUE(MoveFileW((boot + L"bootx64.efi").c_str(), (boot + L"bootia32.efi").c_str()));
    EXPECT_EQ(L"结论：U盘具备启动所需的全部内容，可以正常启动", Check());
    EXPECT_TRUE(Logged(Utf8(L"note 启动文件：F:\\EFI\\Boot\\bootia32.efi（UEFI启动程序，仅32位UEFI电脑可以启动）")))
        << ::testing::PrintToString(Findings());
}

// An entry whose image the check record has no digest for is there, but
// cannot be told to be the right image: noted, not a fault.
TEST_F(StickCheckTest, AMenuEntryWithoutARecordedDigestIsNoted) {
    WriteFileBytes(folder_ + L"\\volumes\\boot\\vevore\\other.wim", "some image");
    WriteStore(L"\\Boot\\BCD", "other.wim");
    EXPECT_EQ(L"结论：U盘具备启动所需的全部内容，可以正常启动", Check());
    EXPECT_TRUE(Logged(Utf8(L"note 启动菜单：F:\\vevore\\other.wim（\\Boot\\BCD 的菜单项启动它） "
                            L"校验记录中没有它的校验值，没有校验内容")))
        << ::testing::PrintToString(Findings());
}

TEST_F(StickCheckTest, TheVerdictNamesTheFault) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const wchar_t* verdict;
    };
    const Case cases[] = {
        {"no active partition", [&] { WriteMachine(false); },
         L"结论：U盘不能正常启动 —— 活动标志：没有活动分区，BIOS的引导代码找不到要启动的分区"},
        {"an area file that changed on the stick",
         [&] { WriteFileBytes(folder_ + L"\\sectors\\disk2.bin", "~~~~", kAreaOffset + 8 * 512 + 1000); },
         L"结论：U盘不能正常启动 —— 隐藏分区文件：pe.wim（2 KB） 校验值不符，文件已损坏"},
        {"no boot manager", [&] { DeleteFileW((folder_ + L"\\volumes\\boot\\bootmgr").c_str()); },
         L"结论：U盘不能正常启动 —— 启动文件：F:\\bootmgr 不存在（BIOS启动的启动管理器）"},
        {"no UEFI loader of either kind",
         [&] { DeleteFileW((folder_ + L"\\volumes\\boot\\EFI\\Boot\\bootx64.efi").c_str()); },
         L"结论：U盘不能正常启动 —— 启动文件：F:\\EFI\\Boot\\bootx64.efi 不存在（UEFI启动程序）"},
        {"a menu entry that starts a file the stick does not have", [&] { WriteStore(L"\\EFI\\Microsoft\\Boot\\BCD", "gone.wim"); },
         L"结论：U盘不能正常启动 —— 启动菜单：F:\\vevore\\gone.wim 不存在（\\EFI\\Microsoft\\Boot\\BCD 的菜单项启动它）"},
        {"a store without an entry that starts the pre-boot image",
         [&] { WriteFileBytes(folder_ + L"\\volumes\\boot\\Boot\\BCD", "/createstore \"F:\\Boot\\BCD\"\n"); },
         L"结论：U盘不能正常启动 —— 启动菜单：F:\\Boot\\BCD 中没有启动PE的菜单项"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        Remove();
        Prepare();
        cases[i].spoil();
        EXPECT_EQ(cases[i].verdict, Check(i == 1 ? L"stick_check_fault" : nullptr));
        EXPECT_NE(0u, exitCode_);
    }
}

}  // namespace
