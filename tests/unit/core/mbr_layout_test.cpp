// Where our partitioner puts a new partition, and the table edits of the
// boot-record and partition-table tools.
#include "core/mbr_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace core::mbr;
// Byte size of one MiB; every offset and length in these tables is in bytes.
const uint64_t MiB = 1ull << 20;

TEST(MbrLayout, PlacesPartitionsInTheFreeSpace) {
    // Partitions end on a whole MiB, so 16000 MiB is the usable end: a 300 MiB partition placed at
    // the end starts at 16000 - 300 = 15700 MiB.
    const uint64_t disk = 16000 * MiB + 12345;  // not a whole MiB: the tail stays unused
    Table empty{};
    // One placement request and its expected outcome; size 0 asks for the whole free gap, and slot
    // -1 with zero offset and length is the expected failure.
    struct Case {
        const char* what;
        Table table;
        uint64_t size;
        bool atEnd;
        bool ok;
        int slot;
        uint64_t offset, length;
    };
    Table efiFirst{};
    efiFirst[0] = Entry{kTypeFat32, false, MiB, 300 * MiB};
    Table efiLast{};
    efiLast[0] = Entry{kTypeFat32, false, 15700 * MiB, 300 * MiB};
    Table full = efiFirst;
    full[1] = Entry{0x07, false, 301 * MiB, 100 * MiB};
    full[2] = Entry{0x07, false, 401 * MiB, 100 * MiB};
    full[3] = Entry{0x07, false, 501 * MiB, 100 * MiB};
    Table gap{};  // a hole of 50 MiB between two partitions
    gap[0] = Entry{0x07, false, MiB, 100 * MiB};
    // gap[0] ends at 101 MiB, so the hole runs from 101 to 151 MiB; 60 MiB cannot fit there and
    // the rest is taken, while 50 MiB fits exactly and goes to slot 2, the first empty entry.
    gap[1] = Entry{0x07, false, 151 * MiB, 15849 * MiB};
    const Case cases[] = {
        {"first partition", empty, 300 * MiB, false, true, 0, MiB, 300 * MiB},
        {"rounded up to whole MiB", empty, 300 * MiB + 1, false, true, 0, MiB, 301 * MiB},
        {"at the end", empty, 300 * MiB, true, true, 0, 15700 * MiB, 300 * MiB},
        {"rest after the EFI one", efiFirst, 0, false, true, 1, 301 * MiB, 15699 * MiB},
        {"rest before an EFI one at the end", efiLast, 0, false, true, 1, MiB, 15699 * MiB},
        {"hole too small, the rest taken", gap, 60 * MiB, false, false, -1, 0, 0},
        {"hole fits", gap, 50 * MiB, false, true, 2, 101 * MiB, 50 * MiB},
        {"larger than the disk", empty, disk, false, false, -1, 0, 0},
        {"no empty slot", full, MiB, false, false, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Table result{};
        // 9 is no valid slot, so the check below proves the slot is written on success and set to
        // -1 on failure.
        int slot = 9;
        EXPECT_EQ(c.ok, PlacePartition(c.table, disk, c.size, c.atEnd, 0x07, result, slot)) << c.what;
        EXPECT_EQ(c.slot, slot) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(c.offset, result[static_cast<size_t>(slot)].offset) << c.what;
        EXPECT_EQ(c.length, result[static_cast<size_t>(slot)].length) << c.what;
        // Every other entry must reach result at its old offset; only the chosen slot is new.
        for (size_t i = 0; i < 4; ++i) {
            if (static_cast<int>(i) == slot) continue;
            EXPECT_EQ(c.table[i].offset, result[i].offset) << c.what;
        }
    }
}

TEST(MbrLayout, ActivateSwapRetype) {
    Table table{};
    table[0] = Entry{kTypeFat32, true, MiB, 300 * MiB};
    table[1] = Entry{0x07, false, 301 * MiB, 1000 * MiB};
    // Activate clears the boot flag of the other entries; it refuses an empty slot and an index
    // past the four entries.
    ASSERT_TRUE(Activate(table, 1));
    EXPECT_FALSE(table[0].boot);
    EXPECT_TRUE(table[1].boot);
    EXPECT_FALSE(Activate(table, 2));  // empty
    EXPECT_FALSE(Activate(table, 4));
    ASSERT_TRUE(Swap(table, 0, 1));
    EXPECT_EQ(301 * MiB, table[0].offset);
    EXPECT_EQ(MiB, table[1].offset);
    // After the first swap, slot 0 holds the 301 MiB entry; swapping it with empty slot 3 leaves
    // slot 0 empty, which is why Retype on slot 0 fails below.
    EXPECT_TRUE(Swap(table, 0, 3));  // moving into an empty slot is allowed
    EXPECT_TRUE(table[0].Empty());
    EXPECT_FALSE(Swap(table, 1, 1));
    EXPECT_TRUE(Retype(table, 1, 0x17));
    EXPECT_EQ(0x17, table[1].type);
    EXPECT_FALSE(Retype(table, 0, 0x07));
    EXPECT_FALSE(Retype(table, 1, 0));
}

}  // namespace
