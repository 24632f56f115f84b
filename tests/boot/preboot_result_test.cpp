// What the pre-boot side left is told once at the next start: the outcome,
// the step where it stopped, the times and the log in the image folder.
#include "backup/preboot_result.h"

#include <gtest/gtest.h>

#include "base/file_utils.h"
#include "../unit/win/test_folder.h"

namespace {

TEST(PrebootResult, EachOutcomeIsToldOnceWithItsStepTimesAndLog) {
    struct Case {
        const char* file;
        std::wstring expected;
        bool warning;
    };
    const std::wstring log = L"\n详细记录：";
    const Case cases[] = {
        {"[VevorePE]\nTask=Install\nOutcome=Done\nStarted=2026-12-18 03:10\nEnded=2026-12-18 03:41\nLog=VevorePE.log\n",
         L"上次的系统重装已完成。\n时间：2026-12-18 03:10 至 2026-12-18 03:41" + log + L"%DIR%\\VevorePE.log", false},
        {"\xEF\xBB\xBF[VevorePE]\nTask=Restore\nOutcome=Failed\nStep=Apply\nLog=VevorePE.log\n",
         L"上次的系统还原没有完成，停在“写入系统镜像”这一步。" + log + L"%DIR%\\VevorePE.log", true},
        // A step we do not know is shown as it came; a log named by a path
        // (the pre-boot side's letters are not ours) is not shown.
        {"[VevorePE]\nTask=Backup\nOutcome=Failed\nStep=Verify\nLog=X:\\Windows\\log.txt\n",
         L"上次的系统备份没有完成，停在“Verify”这一步。", true},
        {"[VevorePE]\nOutcome=NothingToDo\n", L"启动环境没有找到要执行的任务，电脑未做任何更改。", false},
        {"not ours at all", L"启动环境留下的结果无法识别。", true},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        const std::wstring path = folder / L"VevorePE.result";
        TestFolder::Write(path, c.file);
        PrebootNotice notice = TakePrebootResult(folder.Path());
        std::wstring expected = c.expected;
        const size_t at = expected.find(L"%DIR%");
        if (at != std::wstring::npos) expected.replace(at, 5, folder.Path());
        EXPECT_EQ(expected, notice.text) << c.file;
        EXPECT_EQ(c.warning, notice.warning) << c.file;
        EXPECT_FALSE(FileExists(path)) << "told once";
        EXPECT_TRUE(FileExists(path + L".shown"));
        EXPECT_TRUE(TakePrebootResult(folder.Path()).text.empty()) << "nothing the second time";
    }
    EXPECT_TRUE(TakePrebootResult(L"").text.empty());
}

}  // namespace
