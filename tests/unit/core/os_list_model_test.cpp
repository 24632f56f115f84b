// The selection page's categories and image list, without the window.
#include "core/os_categories.h"
#include "core/os_list_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "x@15" for a shown button, "-" for a hidden one, in category order.
std::string Buttons(const core::CategoryLayout& layout) {
    std::string text;
    for (const auto& button : layout.buttons) {
        if (!text.empty()) text.append(" ");
        text.append(button.visible ? std::to_string(button.x) : std::string("-"));
    }
    return text;
}

// Shown buttons sit 108 pixels apart from x=15 in the order string's sequence, and each show flag
// belongs to the letter at the same place in the order: in the pzmg case p and m are shown, at 15
// and 123. startCategory is the 1-based place in zgpm of the first shown letter, or -1 when none
// is shown; with hideSingle a lone shown category hides every button but still sets the start.
TEST(CategoryLayout, OrderShowFlagsAndHideSingle) {
    const struct {
        const wchar_t* order;
        const wchar_t* show;
        bool hideSingle;
        std::string buttons;  // z g p m
        int start;
        // In these cases the option group is visible just when m is shown or is the start.
        bool options;
    } cases[] = {
        {L"zgpm", L"1111", false, "15 123 231 339", 1, true},
        {L"zgpm", L"0101", false, "- 15 - 123", 2, true},
        {L"mpgz", L"1111", false, "339 231 123 15", 4, true},
        {L"pzmg", L"1010", false, "- - 15 123", 3, true},
        {L"zgpm", L"1000", true, "- - - -", 1, false},
        {L"zgpm", L"1000", false, "15 - - -", 1, false},
        {L"zgpm", L"0001", true, "- - - -", 4, true},  // the m options stay for the list's category
        {L"zgpm", L"1100", true, "15 123 - -", 1, false},
        {L"zgpm", L"0000", false, "- - - -", -1, false},
        {L"zzpm", L"1111", false, "15 - 123 231", 1, true},  // a letter twice keeps its first place
        {L"zg", L"11", false, "15 123 - -", 1, false},       // short texts end the layout early
    };
    for (const auto& c : cases) {
        core::CategoryLayout layout = core::LayOutCategories(c.order, c.show, c.hideSingle);
        EXPECT_EQ(c.buttons, Buttons(layout)) << c.order << " " << c.show;
        EXPECT_EQ(c.start, layout.startCategory) << c.order << " " << c.show;
        EXPECT_EQ(c.options, layout.optionGroupVisible) << c.order << " " << c.show;
    }
}

TEST(CategoryMembership, FlagsAndTheGptMarker) {
    // 0x98 holds the bits 0x80, 0x10 and 0x08; membership tests a category's bit, 0x80 alone
    // matches no entry of kCategories, and bit 0 matches nothing even in 0xFF.
    EXPECT_TRUE(core::InCategory(0x98, 0x10));
    EXPECT_TRUE(core::InCategory(0x98, 0x08));
    EXPECT_FALSE(core::InCategory(0x98, 0x04));
    for (const core::CategoryInfo& category : core::kCategories) EXPECT_FALSE(core::InCategory(0x80, category.bit));
    EXPECT_FALSE(core::InCategory(0xFF, 0));
    // With the first argument false the entry is listed whatever its text; with true it is listed
    // only when the text equals the last argument exactly, case included.
    EXPECT_TRUE(core::ListedOnDisk(false, L"", L"gpt"));
    EXPECT_TRUE(core::ListedOnDisk(true, L"gpt", L"gpt"));
    EXPECT_FALSE(core::ListedOnDisk(true, L"GPT", L"gpt"));
    EXPECT_FALSE(core::ListedOnDisk(true, L"", L"gpt"));
}

TEST(StoreOptionFlags, EachControlToItsFlag) {
    const struct {
        core::OptionStates states;
        int before5;
        int expected[6];
    } cases[] = {
        {{true, true, true, true, true, true}, 0, {1, 1, 1, 1, 1, 1}},
        {{true, false, false, false, false, false}, 0, {0, 1, 0, 0, 0, 0}},
        {{false, true, false, false, false, false}, 0, {1, 0, 0, 0, 0, 0}},
        {{false, false, true, false, false, false}, 0, {0, 0, 1, 0, 0, 0}},
        {{false, false, false, true, false, false}, 0, {0, 0, 0, 1, 0, 2}},
        {{false, false, false, false, true, true}, 7, {0, 0, 0, 0, 1, 7}},  // 521 clear: flag 5 stays
        {{false, false, false, false, false, true}, 2, {0, 0, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        // The 9s prove flags 0 to 4 are each overwritten; flag 5 starts at before5 because, per
        // the cases, it is kept while the fourth state is clear and otherwise becomes 1 with the
        // sixth state set and 2 without.
        int flags[6] = {9, 9, 9, 9, 9, c.before5};
        core::StoreOptionFlags(c.states, flags);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(c.expected[i], flags[i]) << "flag " << i;
    }
}

core::OsListModel SixRowsEach() {
    core::OsListModel model;
    // Odd entries carry only 0x08 and even ones 0x18, so category 0x10 sees the six even entries
    // and 0x08 sees all twelve; rows are 80 pixels tall here, so the 320-pixel view holds four.
    for (int i = 0; i < 12; ++i) model.Add(i, i % 2 ? 0x08 : 0x18);
    model.SetViewHeight(320);
    return model;
}

TEST(OsListModel, RowsKeepTheirEntryIndex) {
    core::OsListModel model;
    model.Add(0, 0x10);
    model.Add(1, 0x08);
    model.Add(2, 0x98);
    model.Add(3, 0x80);
    model.SetViewHeight(320);
    model.ShowCategory(0x08);
    ASSERT_EQ(2u, model.VisibleCount());
    EXPECT_EQ(1, model.VisibleRow(0).entryIndex);
    EXPECT_EQ(2, model.VisibleRow(1).entryIndex);
    EXPECT_EQ(160, model.TotalHeight());
    // Two rows take 160 pixels, less than the view, so there is nothing to scroll; RowAt maps 85
    // to row 1, which spans 80 to 159, and 170, past the last row, to -1.
    EXPECT_EQ(0, model.Limit());
    EXPECT_EQ(1, model.RowAt(85));
    EXPECT_EQ(-1, model.RowAt(170));
}

TEST(OsListModel, ScrollLimitsAndRowsInView) {
    core::OsListModel model = SixRowsEach();
    model.ShowCategory(0x10);
    EXPECT_EQ(6u, model.VisibleCount());
    EXPECT_EQ(160, model.Limit());  // 480 - 320
    size_t first, last;
    model.RowsInView(first, last);
    EXPECT_EQ(0u, first);
    // last is one past the final row in view: at position 0 the view spans 0 to 320, rows 0 to 3.
    EXPECT_EQ(4u, last);
    EXPECT_EQ(160, model.ScrollBy(500));
    EXPECT_EQ(0, model.ScrollBy(-1000));
    // At 50 the view spans 50 to 370 and touches rows 0 through 4, so last becomes 5.
    model.ScrollTo(50);
    model.RowsInView(first, last);
    EXPECT_EQ(0u, first);  // row 0 still shows its bottom 30 pixels
    EXPECT_EQ(5u, last);
    EXPECT_EQ(-50, model.RowTop(0));
    EXPECT_EQ(2, model.VisibleRow(1).entryIndex);
    EXPECT_LE(static_cast<int>(last - first), core::OsListModel::MostRowsInView(320));
}

TEST(OsListModel, EachCategoryRemembersWhereItWasLeft) {
    core::OsListModel model = SixRowsEach();
    model.ShowCategory(0x10);
    model.ScrollTo(150);
    model.ShowCategory(0x08);
    EXPECT_EQ(0, model.Position());  // new category: at the top
    EXPECT_EQ(960, model.TotalHeight());
    // The limit is 960 - 320 = 640, so scrolling to 1000 clamps there.
    model.ScrollTo(1000);
    EXPECT_EQ(640, model.Position());
    model.ShowCategory(0x10);
    EXPECT_EQ(150, model.Position());
    model.ScrollTo(0);
    model.ShowCategory(0x08);
    EXPECT_EQ(640, model.Position());
    model.ShowCategory(0x10);
    EXPECT_EQ(0, model.Position());  // a top position is remembered too
}

TEST(OsListModel, RefillOfTheSameCategoryShowsItsRows) {
    core::OsListModel model = SixRowsEach();
    model.ShowCategory(0x10);
    model.ScrollTo(100);
    model.Clear();
    EXPECT_EQ(0u, model.VisibleCount());
    model.Add(7, 0x10);
    model.Add(8, 0x10);
    model.Add(9, 0x10);
    model.Add(10, 0x10);
    model.Add(11, 0x10);
    model.ShowCategory(0x10);
    EXPECT_EQ(5u, model.VisibleCount());
    EXPECT_EQ(7, model.VisibleRow(0).entryIndex);
    // The remembered 100 is clamped to the new limit of 5 × 80 - 320 = 80.
    EXPECT_EQ(80, model.Position());  // kept, within the smaller limit
}

}  // namespace
