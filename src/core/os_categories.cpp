#include "core/os_categories.h"

namespace core {

const CategoryInfo kCategories[kCategoryCount] = {
    {1, L'z', 502, 0x10},
    {2, L'g', 503, 0x08},
    {3, L'p', 504, 0x04},
    {4, L'm', 505, 0x02},
};

const CategoryInfo* CategoryByLetter(wchar_t letter) {
    for (const CategoryInfo& category : kCategories)
        if (category.letter == letter) return &category;
    return nullptr;
}

const CategoryInfo* CategoryByNumber(int number) {
    return number >= 1 && number <= kCategoryCount ? &kCategories[number - 1] : nullptr;
}

CategoryLayout LayOutCategories(const std::wstring& order, const std::wstring& show, bool hideSingle) {
    CategoryLayout layout;
    int shown = 0;
    int lastShown = -1;
    for (size_t i = 0; i < static_cast<size_t>(kCategoryCount) && i < order.size(); ++i) {
        const CategoryInfo* category = CategoryByLetter(order[i]);
        if (!category) continue;
        CategoryLayout::Button& button = layout.buttons[category->number - 1];
        bool visible = i < show.size() && show[i] == L'1';
        if (visible && button.visible) continue;  // a letter given twice keeps its first place
        button.visible = visible;
        if (!visible) continue;
        button.x = 15 + kCategoryButtonWidth * shown;
        if (shown == 0) layout.startCategory = category->number;
        lastShown = category->number - 1;
        ++shown;
    }
    layout.optionGroupVisible = layout.buttons[3].visible;
    if (shown == 1 && hideSingle) layout.buttons[lastShown].visible = false;
    return layout;
}

void StoreOptionFlags(const OptionStates& states, int (&flags)[6]) {
    flags[0] = states.box513 ? 1 : 0;
    flags[1] = states.box512 ? 1 : 0;
    flags[2] = states.box514 ? 1 : 0;
    flags[3] = states.box521 ? 1 : 0;
    flags[4] = states.box522 ? 1 : 0;
    if (states.box521) flags[5] = states.radio523 ? 1 : 2;
}

}  // namespace core
