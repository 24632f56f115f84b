// The folders the program boots from are ours alone: what stands at the
// place decides whether it is kept, put aside or left.
#include "platform/own_folder.h"
#include "platform/simulated/simulated_system.h"
#include "test_folder.h"
#include "base/file_utils.h"

#include <gtest/gtest.h>

namespace {

using platform::FolderStanding;

TEST(OwnFolder, WhatStandsThereDecides) {
    struct Case {
        const char* what;
        FolderStanding planted;  // kMissing: nothing; kOurs: a plain folder; kFile: a file
        bool ready;
        bool putAside;
    } const cases[] = {
        {"nothing", FolderStanding::kMissing, true, false},
        {"a folder of ours with a file", FolderStanding::kOurs, true, false},
        {"a junction", FolderStanding::kLink, true, true},
        {"a folder owned by someone else", FolderStanding::kForeign, true, true},
        {"a file", FolderStanding::kFile, false, false},
    };
    platform::SimulatedSystem system;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder root;
        const std::wstring place = root / L"VevorePE";
        if (c.planted == FolderStanding::kFile) TestFolder::Write(place, "file");
        if (c.planted == FolderStanding::kOurs) CreateFolderTree(place);
        if (c.planted == FolderStanding::kLink || c.planted == FolderStanding::kForeign) {
            ASSERT_TRUE(platform::SimulatedSystem::PlantFolder(place, c.planted));
        }
        if (IsFolder(place)) TestFolder::Write(place + L"\\kept.txt", "kept");
        // A name an earlier run put aside is not reused.
        CreateFolderTree(place + L".old-1");

        EXPECT_EQ(c.ready, platform::EnsureOwnFolder(place, &system));
        EXPECT_EQ(c.ready ? FolderStanding::kOurs : FolderStanding::kFile, system.InspectOwnFolder(place));
        EXPECT_EQ(c.putAside, FileExists(place + L".old-2\\kept.txt"));
        if (c.putAside) {
            EXPECT_EQ(c.planted, system.InspectOwnFolder(place + L".old-2"));
        }
        EXPECT_EQ(c.planted == FolderStanding::kOurs, FileExists(place + L"\\kept.txt"));
    }
}

}  // namespace
