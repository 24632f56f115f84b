// COsSelectDlg: the wizard's page where the user picks a system image. The
// catalogue's images are listed by category; each row's button starts the
// download. Above the list: the way back, the download options and the
// pre-boot choice the other pages show as well.
#pragma once
#include "controls/my_radio_button.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "controls/xp_group_box.h"
#include "pages/online/os_list_ctrl.h"
#include "app/page_roles.h"
#include "framework/page.h"

class COsSelectDlg : public CPage, public SelectionRole {
public:
    static constexpr int kTemplateId = 135;
    enum ControlId {
        kListId = 501,
        kCategoryZId = 502,  // then g, p, m
        kChoice0Id = 507,    // then 508, 509
        kOptionsGroupId = 510,
        kDriversId = 512,
        kOption513Id = 513,
        kOption514Id = 514,
        kOriginalGroupId = 520,
        kAnswerFileId = 521,
        kAddOnsId = 522,
        kEditionFirstId = 523,
        kEditionSecondId = 524,
        kBackId = 10112,
    };

    COsSelectDlg();

    void FillFromCatalog() override;
    void StoreOptions() override;
    int Category() const override { return m_category; }
    void FocusList() override;
    void SetPreBootChoice(int choice) override;
    void EnablePreBootChoice(int choice, bool enable) override;

    int Choice() const { return m_choice; }
    CMyOsListCtrl& List() { return m_list; }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void CreateOptions();
    void CreateCategoryButtons();
    void OnCommand(int id);
    void OnCategory(int number);
    void ShowOriginalOptions(bool show);

    CXPGroupBox m_optionsGroup;
    CXPGroupBox m_originalGroup;
    CMyRadioButton m_options[4];   // 512, 513, 514, then 521
    CMyRadioButton m_addOns;       // 522
    CMyRadioButton m_editions[2];  // 523, 524
    CxSkinButton m_categories[4];
    CPicStaticCtrl m_choiceLabel;
    CxSkinButton m_choices[3];
    CxSkinButton m_back;
    CMyOsListCtrl m_list;
    int m_category = -1;
    int m_choice = -1;
};
