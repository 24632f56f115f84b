// COsinfoDlg: the wizard's first page. It shows ten facts about the machine
// while a worker gathers them, chooses the image folder and fetches the
// catalogue, and then offers the reinstall (through the selection page) or
// the download of the pre-boot files alone, with the pre-boot image to use.
#pragma once
#include "controls/color_text_static.h"
#include "controls/hyper_link.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "controls/xp_group_box.h"
#include "online/system_check_run.h"
#include "app/page_roles.h"
#include "framework/page.h"

class COsinfoDlg : public CPage, public SystemInfoRole, private SystemCheckView {
public:
    static constexpr int kTemplateId = 130;
    enum ControlId {
        kReinstallId = 10109,
        kDownloadPrebootId = 10112,
        kChoice0Id = 10705,  // then 10706, 10707
        kGroupId = 10130,
        kCaptionId = 10131,  // ten captions, then ten values
        kValueId = 10141,
        kStatusId = 10151,
        kNoticeLinkId = 10152,
        kPictureId = 10153,
    };

    COsinfoDlg();

    void SetPreBootChoice(int choice) override;
    void EnablePreBootChoice(int choice, bool enable) override;
    void ShowUpdateNotice(const std::wstring& text, const std::wstring& address) override;

    int Choice() const { return m_choice; }
    bool IsChecking() const { return m_run.Running(); }
    // The page whose preparation the pre-boot download starts.
    void SetDownloadPage(DownloadRole* download) { m_download = download; }
    // Tests only: the worker is not started when the page opens.
    void SetStartCheck(bool start) { m_startCheck = start; }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    void CreateFacts();
    void CreateButtons();
    void StartCheck();
    void OnCommand(int id);
    void OnChoiceClicked(int choice);
    void EnableControls(bool enable);

    // SystemCheckView, on the worker.
    void ShowFact(SystemFact fact, const std::wstring& text) override;
    void KeepResult(const SystemCheckResult& result) override;
    void EnableControls() override { EnableControls(true); }
    void ShowStatus(core::ReportStatus status) override;
    void OnEnded() override { PostRunMessage(kRunEnded); }

    CPicStaticCtrl m_picture;
    CXPGroupBox m_group;
    CColorText_Static m_captions[kFactCount];
    CColorText_Static m_values[kFactCount];
    CColorText_Static m_status;
    CHyperLink m_noticeLink;
    CPicStaticCtrl m_choiceLabel;
    CxSkinButton m_choices[3];
    CxSkinButton m_reinstall;
    CxSkinButton m_downloadPreboot;
    DownloadRole* m_download = nullptr;
    int m_choice = -1;
    bool m_startCheck = true;
    SystemCheckRun m_run;
};
