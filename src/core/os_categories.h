// The four image categories of the selection page (z, g, p, m), where their
// buttons stand, and which catalogue entries each one lists.
#pragma once
#include <cstdint>
#include <string>

namespace core {

constexpr int kCategoryCount = 4;

struct CategoryInfo {
    int number;    // 1..4
    wchar_t letter;
    int buttonId;  // 502..505
    uint8_t bit;   // in the entry's category flags
};
extern const CategoryInfo kCategories[kCategoryCount];

// The category of a letter of the order text; null for any other letter.
const CategoryInfo* CategoryByLetter(wchar_t letter);
// By number 1..4; null otherwise.
const CategoryInfo* CategoryByNumber(int number);

struct CategoryLayout {
    struct Button {
        bool visible = false;
        int x = 0;  // left edge when shown (top 89, 108 x 35)
    };
    Button buttons[kCategoryCount];  // by category number - 1
    int startCategory = -1;          // first shown category, checked; -1 when none
    bool optionGroupVisible = false; // the m category's own options go with its button
};

constexpr int kCategoryButtonTop = 89;
constexpr int kCategoryButtonWidth = 108;
constexpr int kCategoryButtonHeight = 35;

// `order`: four letters among z, g, p, m; `show`: a '1' or '0' for each
// position of the order. With `hideSingle`, a lone shown button is hidden
// as well (its category still fills the list).
CategoryLayout LayOutCategories(const std::wstring& order, const std::wstring& show, bool hideSingle);

// An entry belongs to every category whose bit it carries.
inline bool InCategory(uint8_t entryFlags, uint8_t bit) { return bit != 0 && (entryFlags & bit) == bit; }

// On a GPT system disk only entries marked for GPT (exact text) are listed.
inline bool ListedOnDisk(bool gpt, const std::wstring& requirement, const std::wstring& gptMarker) {
    return !gpt || requirement == gptMarker;
}

// The selection page's option controls and the six option flags they set
// when a download starts.
struct OptionStates {
    bool box512, box513, box514, box521, box522, radio523;
};
// Flag 5 (the edition of category m) is only written while 521 is ticked.
void StoreOptionFlags(const OptionStates& states, int (&flags)[6]);

}  // namespace core
