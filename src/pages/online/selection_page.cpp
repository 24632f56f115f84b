/*
 * Builds the image selection page: option checkboxes in two frames, category buttons, pre-boot
 * choice buttons, a back button, and the CMyOsListCtrl that lists theApp's catalogue entries.
 * FillFromCatalog must run after OnInitDialog. It places the category buttons as
 * core::LayOutCategories decides, adds the entries that suit the system disk's partition style,
 * and opens the start category. Button clicks reach OnCommand. That method either switches the
 * list's category, or tells the parent window about a new pre-boot choice or the back step.
 * StoreOptions writes the ticked options into theApp.m_optionFlags.
 */
#include "pages/online/selection_page.h"

#include <cstdlib>

#include "core/os_categories.h"
#include "core/system_report.h"
#include "resources/skin_loader.h"
#include "base/text_store.h"
#include "app/vevore_app.h"

namespace {

constexpr COLORREF kPageGrey = 0xEDEDED;
constexpr COLORREF kTextColour = 0x333333;
constexpr COLORREF kBorderColour = 0xFFFFFB;

struct OptionControl {
    int id;
    RECT rect;
    const char* caption;
    const char* tip;
};
// 512, 513, 514 in the first frame; 521 opens the second.
const OptionControl kOptions[4] = {
    {512, {130, 25, 430, 55}, lit::kSelectDriversCaption, lit::kSelectDriversTip},
    {513, {130, 55, 280, 85}, lit::kSelectOption513Caption, lit::kSelectOption513Tip},
    {514, {280, 55, 440, 85}, lit::kSelectOption514Caption, lit::kSelectOption514Tip},
    {521, {490, 25, 630, 55}, lit::kSelectAnswerCaption, lit::kSelectAnswerTip},
};
const char* const kCategorySkins[4] = {lit::kSelectSkinCategoryZ, lit::kSelectSkinCategoryG,
                                       lit::kSelectSkinCategoryP, lit::kSelectSkinCategoryM};
const char* const kCategoryCaptions[4] = {lit::kSelectCategoryZ, lit::kSelectCategoryG, lit::kSelectCategoryP,
                                          lit::kSelectCategoryM};
const char* const kChoiceSkins[3] = {lit::kInfoSkinChoice0, lit::kInfoSkinChoice1, lit::kInfoSkinChoice2};
const char* const kChoiceCaptions[3] = {lit::kInfoChoiceCaption0, lit::kInfoChoiceCaption1,
                                        lit::kInfoChoiceCaption2};

// Returns a fresh record each time; every option, tip and group uses the same -11 height.
LOGFONTW OptionFont() { return fw::MakeFontRecord(-11, GetText(lit::kUiFace)); }

void StyleOption(CMyRadioButton& box, const char* tip) {
    box.SetColours(kTextColour, kPageGrey);
    box.SetFont(OptionFont());
    box.SetToolTipText(GetText(tip));
}

void StyleGroup(CXPGroupBox& group) {
    group.SetBorderColour(kBorderColour);
    group.SetBackgroundColour(kPageGrey);
    group.SetFont(OptionFont());
}

void CreateGroup(CXPGroupBox& group, const char* caption, const RECT& rect, HWND parent, int id) {
    group.Create(GetText(caption), rect, parent, id);
    StyleGroup(group);
}

}  // namespace

// The size pair is handed to CPage together with the template and page colour.
COsSelectDlg::COsSelectDlg() : CPage(kTemplateId, kPageGrey, {451, 177}) {}

bool COsSelectDlg::OnInitDialog() {
    CreateOptions();
    CreateCategoryButtons();
    // The list keeps a pointer to theApp.m_entryList, so that vector must stay in place while the
    // page exists. The list stays empty until FillFromCatalog.
    m_list.CreateList(Handle(), {0, 135, 800, 455}, &theApp.m_entryList);
    // A choice set before the buttons existed was only stored, so it is applied now.
    if (m_choice >= 0) SetPreBootChoice(m_choice);
    return true;
}

void COsSelectDlg::CreateOptions() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    CreateGroup(m_optionsGroup, lit::kSelectOptionsGroup, {120, 8, 445, 88}, Handle(), kOptionsGroupId);
    CreateGroup(m_originalGroup, lit::kSelectOriginalGroup, {480, 8, 780, 88}, Handle(), kOriginalGroupId);
    for (int i = 0; i < 4; ++i) {
        m_options[i].Create(GetText(kOptions[i].caption), child | BS_AUTOCHECKBOX, kOptions[i].rect, Handle(),
                            kOptions[i].id);
        StyleOption(m_options[i], kOptions[i].tip);
        // All four options and the add-ons start ticked.
        m_options[i].Send(BM_SETCHECK, BST_CHECKED);
    }
    m_addOns.Create(GetText(lit::kSelectAddOnsCaption), child | BS_AUTOCHECKBOX, {635, 25, 785, 55}, Handle(),
                    kAddOnsId);
    StyleOption(m_addOns, lit::kSelectAddOnsTip);
    m_addOns.Send(BM_SETCHECK, BST_CHECKED);
    // WS_GROUP begins a new radio group, so the two edition buttons exclude only each other.
    m_editions[0].Create(GetText(lit::kSelectEditionFirst), child | BS_AUTORADIOBUTTON | WS_GROUP, {490, 55, 630, 85},
                         Handle(), kEditionFirstId);
    m_editions[1].Create(GetText(lit::kSelectEditionSecond), child | BS_AUTORADIOBUTTON, {635, 55, 785, 85}, Handle(),
                         kEditionSecondId);
    StyleOption(m_editions[0], lit::kSelectEditionTip);
    StyleOption(m_editions[1], lit::kSelectEditionTip);
    // The first edition is the default; it is stored through m_editions[0] in StoreOptions.
    m_editions[0].Send(BM_SETCHECK, BST_CHECKED);
    // WS_GROUP here closes the edition group, so the back button is not treated as part of it.
    m_back.Create(GetText(lit::kSelectBackCaption), child | BS_PUSHBUTTON | WS_GROUP, {20, 30, 98, 61}, Handle(),
                  kBackId);
    m_back.SetSkinSet(lit::kSelectSkinBack);
}

void COsSelectDlg::CreateCategoryButtons() {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    for (int i = 0; i < 4; ++i) {
        // Initial spacing; FillFromCatalog moves the visible buttons to their layout positions
        // later.
        int left = 15 + core::kCategoryButtonWidth * i;
        m_categories[i].Create(GetText(kCategoryCaptions[i]), child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                               {left, 89, left + core::kCategoryButtonWidth, 124}, Handle(), kCategoryZId + i);
        m_categories[i].SetSkinSet(kCategorySkins[i]);
    }
    // The first category starts checked until FillFromCatalog checks the start category.
    m_categories[0].Send(BM_SETCHECK, BST_CHECKED);
    m_choiceLabel.Create(WS_CHILD | WS_VISIBLE, {470, 98, 560, 124}, Handle());
    DWORD size = 0;
    if (unsigned char* bytes = LoadSkinEntry(GetText(lit::kInfoSkinChoiceLabel), &size)) {
        m_choiceLabel.LoadFromMemory(bytes, size);
        // The buffer from LoadSkinEntry is released with std::free once the picture has it; a
        // missing entry leaves the label empty.
        std::free(bytes);
    }
    m_choiceLabel.Enable(false);
    for (int i = 0; i < 3; ++i) {
        // Three buttons of 73 pixels each, at x 560, 633 and 706.
        int left = 560 + 73 * i;
        m_choices[i].Create(GetText(kChoiceCaptions[i]), child | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                            {left, 98, left + 73, 124}, Handle(), kChoice0Id + i);
        m_choices[i].SetSkinSet(kChoiceSkins[i]);
    }
}

void COsSelectDlg::FillFromCatalog() {
    m_list.ClearItems();
    // The layout decides from theApp's category order, shown flags and hide-single setting which
    // buttons show, where each goes, whether the second option frame shows, and which category
    // opens first.
    core::CategoryLayout layout =
        core::LayOutCategories(theApp.m_osCategoryOrder, theApp.m_osCategoryShow, theApp.m_hideSingleCategory != 0);
    for (int i = 0; i < core::kCategoryCount; ++i) {
        const core::CategoryLayout::Button& button = layout.buttons[i];
        // Only visible buttons are moved; hidden ones keep their old place.
        if (button.visible)
            SetWindowPos(m_categories[i].Handle(), nullptr, button.x, core::kCategoryButtonTop,
                         core::kCategoryButtonWidth, core::kCategoryButtonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        m_categories[i].Show(button.visible);
    }
    ShowOriginalOptions(layout.optionGroupVisible);
    // Category numbers are 1-based and 0 means none, so number 3 checks m_categories[2].
    if (layout.startCategory > 0) m_categories[layout.startCategory - 1].Send(BM_SETCHECK, BST_CHECKED);
    const std::wstring marker = GetText(lit::kSelectGptMarker);
    const bool gpt = theApp.m_systemDiskIsGpt != 0;
    for (size_t k = 0; k < theApp.m_entryList.size(); ++k) {
        const COnlinefileinfo& record = theApp.m_entryList[k];
        // k is the index into theApp.m_entryList, so rows and their buttons refer back to the same
        // record. Entries that ListedOnDisk rejects for the disk style are left out.
        if (core::ListedOnDisk(gpt, record.requirement, marker)) m_list.AddItem(record, static_cast<int>(k));
    }
    // Also when the start category is the one shown already: the rows were
    // cleared above and must come back.
    if (layout.startCategory > 0) {
        m_list.ShowCategory(core::CategoryByNumber(layout.startCategory)->bit);
        SetFocus(m_list.Handle());
        // ShowCategory above is called directly, so the equality check in OnCategory cannot skip
        // the refill.
        m_category = layout.startCategory;
    }
}

void COsSelectDlg::ShowOriginalOptions(bool show) {
    m_originalGroup.Show(show);
    // Besides the frame, this toggles 521, the add-ons and both editions, which are the controls
    // inside the second frame.
    m_options[3].Show(show);
    m_addOns.Show(show);
    m_editions[0].Show(show);
    m_editions[1].Show(show);
}

void COsSelectDlg::StoreOptions() {
    // The order must match core::OptionStates: options 512, 513, 514 and 521, then add-ons, then
    // whether the first edition is chosen.
    core::OptionStates states = {m_options[0].IsChecked(), m_options[1].IsChecked(), m_options[2].IsChecked(),
                                 m_options[3].IsChecked(), m_addOns.IsChecked(),     m_editions[0].IsChecked()};
    core::StoreOptionFlags(states, theApp.m_optionFlags);
}

void COsSelectDlg::FocusList() {
    if (m_list.Exists()) SetFocus(m_list.Handle());
}

LRESULT COsSelectDlg::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Only button clicks are handled here; they are not passed on to CPage.
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
        OnCommand(LOWORD(wp));
        return 0;
    }
    return CPage::HandleMessage(msg, wp, lp);
}

void COsSelectDlg::OnCommand(int id) {
    if (id >= kCategoryZId && id < kCategoryZId + 4) {
        // Maps ids to 1-based numbers; for example, 504 gives category 3.
        OnCategory(id - kCategoryZId + 1);
    } else if (id >= kChoice0Id && id < kChoice0Id + 3) {
        int choice = id - kChoice0Id;
        // Clicking the current choice again does not notify the parent a second time.
        if (choice == m_choice) return;
        m_choice = choice;
        // kTemplateId in wParam tells the parent which page sent the choice.
        SendMessageW(GetParent(Handle()), WM_USER + core::kMsgPreBootChoice, kTemplateId, choice);
    } else if (id == kAnswerFileId) {
        // The edition buttons are usable only while 521 is ticked.
        bool ticked = m_options[3].IsChecked();
        m_editions[0].Enable(ticked);
        m_editions[1].Enable(ticked);
    } else if (id == kBackId) {
        // Asks the parent to take the wizard back; -2 is the step value this page sends.
        SendMessageW(GetParent(Handle()), WM_USER + core::kMsgWizardStep, kTemplateId, -2);
    }
}

void COsSelectDlg::OnCategory(int number) {
    // A repeated click on the shown category neither refilters nor scrolls.
    if (number == m_category) return;
    m_list.ShowCategory(core::CategoryByNumber(number)->bit);
    SetFocus(m_list.Handle());
    m_category = number;
}

void COsSelectDlg::SetPreBootChoice(int choice) {
    if (choice < 0 || choice > 2) return;
    m_choice = choice;
    // The choice is kept even before the buttons exist; OnInitDialog applies it later.
    if (!m_choices[choice].Exists()) return;
    // BM_SETCHECK does not clear the other radio buttons, so they are all unchecked first.
    for (CxSkinButton& button : m_choices) button.Send(BM_SETCHECK, BST_UNCHECKED);
    m_choices[choice].Send(BM_SETCHECK, BST_CHECKED);
}

void COsSelectDlg::EnablePreBootChoice(int choice, bool enable) {
    // Indices outside 0 to 2 are ignored.
    if (choice >= 0 && choice <= 2) m_choices[choice].Enable(enable);
}
