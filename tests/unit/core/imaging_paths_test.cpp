/*
 * Checks the helpers for backup image paths: the default path and base name built from
 * BackupPathParts, appending or switching an image extension, and whether a path lies on the
 * system drive.
 */
#include "core/imaging_paths.h"

#include <gtest/gtest.h>

namespace {

// Gives a full set of parts; each case changes only the field it tests.
core::BackupPathParts Parts() {
    core::BackupPathParts parts;
    parts.folder = L"d:\\Vevore\\系统备份";
    parts.separator = L"\\";
    parts.prefix = L"Vevore";
    parts.joiner = L"_";
    parts.systemName = L"Windows 10 专业版";
    parts.bitsText = L"_x64";
    parts.extension = L".gho";
    return parts;
}

TEST(DefaultBackupImagePath, JoinsThePiecesInUpperCaseAndNeedsAFolder) {
    // The full path is upper-cased, which leaves the Chinese characters as they are. The base name
    // keeps its case and has neither the folder nor the extension.
    EXPECT_EQ(L"D:\\VEVORE\\系统备份\\VEVORE_WINDOWS 10 专业版_X64.GHO", core::DefaultBackupImagePath(Parts()));
    EXPECT_EQ(L"Vevore_Windows 10 专业版_x64", core::BackupImageBaseName(Parts()));
    core::BackupPathParts none = Parts();
    none.folder.clear();
    // With no folder there is no default path, only "".
    EXPECT_EQ(L"", core::DefaultBackupImagePath(none));
}

TEST(BackupImageBaseName, KeepsOnlyWhatAFileNameCanHold) {
    // Characters a file name cannot hold are dropped. When the system name ends up empty, its
    // joiner goes too, so there is no "__".
    const struct { const wchar_t* systemName; const wchar_t* expected; } cases[] = {
        {L"Windows 7 旗舰版", L"Vevore_Windows 7 旗舰版_x64"},
        {L"<无>", L"Vevore_无_x64"},
        {L"Win:10/\\|?*\"", L"Vevore_Win10_x64"},
        {L"", L"Vevore_x64"},  // no system found: no empty field
        {L"<>", L"Vevore_x64"},
    };
    for (const auto& c : cases) {
        core::BackupPathParts parts = Parts();
        parts.systemName = c.systemName;
        EXPECT_EQ(c.expected, core::BackupImageBaseName(parts)) << c.systemName;
    }
}

TEST(ImageExtension, AppendedUnlessPresentInAnyCase) {
    // The extension is checked without case. "GHO" has no dot, so it gains ".GHO" all the same.
    const struct { const wchar_t* path; const wchar_t* expected; } cases[] = {
        {L"E:\\b\\sys", L"E:\\b\\sys.GHO"},
        {L"E:\\b\\sys.GHO", L"E:\\b\\sys.GHO"},
        {L"E:\\b\\sys.gHo", L"E:\\b\\sys.gHo"},
        {L"E:\\b\\sys.wim", L"E:\\b\\sys.wim.GHO"},
        {L"GHO", L"GHO.GHO"},  // shorter than an extension
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, core::WithImageExtension(c.path, L".GHO")) << c.path;
}

TEST(SwitchImageExtension, ReplacesTheOldExtensionOrAppendsTheNew) {
    // An old extension in any case is replaced by the new one. Any other extension is kept, with
    // the new one appended, and an empty path stays empty.
    const struct { const wchar_t* path; const wchar_t* expected; } cases[] = {
        {L"E:\\b\\sys.GHO", L"E:\\b\\sys.WIM"},
        {L"E:\\b\\sys.gho", L"E:\\b\\sys.WIM"},
        {L"E:\\b\\sys", L"E:\\b\\sys.WIM"},
        {L"E:\\b\\sys.img", L"E:\\b\\sys.img.WIM"},
        {L"", L""},  // no path yet: nothing to switch
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, core::SwitchImageExtension(c.path, L".GHO", L".WIM")) << c.path;
    // And back again.
    EXPECT_EQ(L"E:\\b\\sys.GHO", core::SwitchImageExtension(L"E:\\b\\sys.WIM", L".WIM", L".GHO"));
}

TEST(IsOnSystemDrive, ComparesTheDriveLetterWithoutCase) {
    // Only a path starting with the drive's letter and colon counts, in either case. UNC paths, an
    // empty path or an empty drive give false.
    const struct { const wchar_t* path; const wchar_t* drive; bool expected; } cases[] = {
        {L"C:\\backup\\sys.GHO", L"C:", true},
        {L"c:\\backup\\sys.GHO", L"C:", true},
        {L"C:\\backup\\sys.GHO", L"c:", true},
        {L"D:\\backup\\sys.GHO", L"C:", false},
        {L"\\\\server\\share\\sys.GHO", L"C:", false},
        {L"", L"C:", false},
        {L"C:\\sys.GHO", L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, core::IsOnSystemDrive(c.path, c.drive)) << c.path << " " << c.drive;
}

}  // namespace
