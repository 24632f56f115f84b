// CVevoreDlg: the program's one top-level window, 900 x 580 and borderless.
// The banner and the page area fill the left, the window buttons, the
// navigation bar, two link buttons and the version link the right. Eight
// pages live in the page area, one shown at a time.
//
// It is the hub of the message protocol: pages and workers never call each
// other but send or post WM_USER+2 .. WM_USER+22 here (MainWindowMessages),
// and this window calls the pages through their roles (app/page_roles.h).
#pragma once
#include "controls/hyper_link.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "framework/dialog.h"
#include "shell/page_factory.h"

class CVevoreDlg : public fw::Dialog, public MainWindowMessages {
public:
    static constexpr int kTemplateId = 102;
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 580;
    static constexpr COLORREF kWindowColour = 0xD9D9D9;

    enum ControlId {
        kBannerId = 10100,
        kCloseId = 10101,
        kMinimizeId = 10102,
        kLink1Id = 10103,
        kNavWizardId = 10104,
        kNavUsbId = 10105,
        kNavImagingId = 10106,
        kNavBackupId = 10107,
        kLink2Id = 10109,
        kVersionLinkId = 10120,
    };

    CVevoreDlg();
    explicit CVevoreDlg(PageSet pages);
    ~CVevoreDlg() override;

    CPage* PageAt(int index) const { return m_pages.pages[index].get(); }
    CPage* CurrentPage() const { return m_currentPage; }
    CPage* WizardPage() const { return m_wizardPage; }
    int NavSelection() const { return m_navSelection; }
    const CxSkinButton& NavButton(int id) const { return m_navButtons[id - kNavWizardId]; }
    const CHyperLink& VersionLink() const { return m_versionLink; }

    bool PreTranslateMessage(MSG& msg) override;

protected:
    bool OnInitDialog() override;
    // Escape, Enter and the dialog manager's commands never close the window.
    void OnOK() override {}
    void OnCancel() override {}
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // vevore_dlg.cpp: layout, painting, commands.
    void CreateBanner();
    void CreateButtons();
    void CreateVersionLink();
    void CreatePages();
    void RegisterDeviceNotifications();
    void OnPaint();
    bool OnCommand(int id);
    void SwitchPage(int navId);
    bool IsNavPageBusy(int navId) const;
    void CloseRoutine();
    bool AskToStop(const char* question, WorkRole* work);
    void ShowPage(CPage* page);
    void ToggleConsoles(LPARAM point);

    // vevore_dlg_protocol.cpp: the messages of the pages and workers.
    bool HandleProtocol(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    void OnInstanceMessage();
    void OnWizardStep(int sender, int step);
    void OnEnableFeature(int which, bool enable);
    void OnUpdateCheck();
    void OnPreBootChoice(int sender, int choice);
    void OnEnableChoices(bool enable, int which);
    void OnCheckDone();
    void OnStartDownload(int entry);
    LRESULT OnDeviceChange(WPARAM event, LPARAM header);
    void ArmVersionLink();
    struct ChoicePage {
        PreBootChoiceRole* role;
        int templateId;
    };
    // The pages with pre-boot choice buttons, in the order they are told.
    void ChoicePages(ChoicePage (&pages)[3]) const;

    CxSkinButton m_navButtons[4];
    CxSkinButton m_minimize;
    CxSkinButton m_close;
    CxSkinButton m_link1;
    CxSkinButton m_link2;
    CHyperLink m_versionLink;
    CPicStaticCtrl m_banner;
    HICON m_icon;
    PageSet m_pages;
    CPage* m_currentPage = nullptr;
    CPage* m_wizardPage = nullptr;
    int m_navSelection = kNavWizardId;
};
