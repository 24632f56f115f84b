// CGhostDlg: the one-key system backup and restore page. The user picks
// the image file to create or the image to restore, its format, the
// pre-boot environment and what happens after the task; the run (ImagingRun)
// makes sure the pre-boot files are there, downloading them when needed,
// arms the boot, writes the task and asks the main window for the restart.
// While it runs the page shows the busy picture and the status text instead
// of its options.
#pragma once
#include "backup/imaging_run.h"
#include "controls/advanced_edit.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "app/page_roles.h"
#include "framework/page.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CGhostDlg : public CPage, public ImagingRole {
public:
    static constexpr int kTemplateId = 132;
    static constexpr UINT_PTR kDigestTimer = 1;
    enum ControlId {
        kBackupId = 10701,
        kRestoreId = 10702,
        kChooseBackupId = 10703,
        kChooseRestoreId = 10704,
        kFormat1Id = 10705,
        kFormat2Id = 10706,
        kBackupEditId = 10707,
        kRestoreEditId = 10708,
        kStatusId = 10709,
        kChoice0Id = 10801,
        kAfterRebootId = 10805,
        kAfterShutdownId = 10806,
    };

    CGhostDlg();
    ~CGhostDlg() override;

    std::wstring backupImagePath;
    std::wstring restoreImagePath;
    int imageFormat = 1;
    int runMode = 1;
    int pageState = 1;
    int preBootChoice = -1;

    // ImagingRole.
    bool IsBusy() const override { return m_busy; }
    void StopWork() override { CancelDownload(); }
    void SetDefaultBackupPath() override;
    void SetPreBootChoice(int choice) override;
    void EnablePreBootChoice(int choice, bool enable) override;

    // The file the save or open dialog returned, checked as the dialog's
    // answer is: false (after the message) when it is refused.
    bool ChooseBackupImage(const std::wstring& path);
    bool ChooseRestoreImage(const std::wstring& path);
    void SetPageState(int state);
    void CancelDownload();

    // Tests give their own engine, runner settings and boot tool.
    void SetJobAdjuster(std::function<void(ImagingJob&)> adjust) { m_adjust = std::move(adjust); }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    class PageSink : public ImagingSink {
    public:
        explicit PageSink(CGhostDlg& page) : page_(page) {}
        void OnStatus(const std::wstring& text) override;
        void OnEnded(const ImagingEnd& end) override;
        void OnRestart() override;

    private:
        CGhostDlg& page_;
    };

    void CreateSection(bool restore);
    void CreateFormats(int top);
    void CreateChoices();
    void CreateBusyView();
    void OnCommand(int id);
    void OnChooseBackupImage();
    void OnChooseRestoreImage();
    void OnImageFormat(int format);
    void OnPreBootChoiceClicked(int choice);
    void OnStart(int mode);
    bool ConfirmRestore() const;
    ImagingJob MakeJob();
    void OnRunEnded(const ImagingEnd& end);
    void OnDigestTimer();
    void ShowPath(CAdvancedEdit& edit, const std::wstring& path, const char* hint);
    const wchar_t* Extension(int format) const;

    CColorText_Static m_titles[2];
    CColorText_Static m_labels[2];
    CAdvancedEdit m_backupEdit;
    CAdvancedEdit m_restoreEdit;
    CxSkinButton m_chooseBackup;
    CxSkinButton m_chooseRestore;
    CxSkinButton m_formats[2];
    CxSkinButton m_backup;
    CxSkinButton m_restore;
    CPicStaticCtrl m_choiceLabel;
    CxSkinButton m_choices[3];
    CColorText_Static m_afterLabel;
    CxSkinButton m_after[2];
    CColorText_Static m_hint;
    CColorText_Static m_status;
    CGIFControl m_animation;

    PageSink m_sink{*this};
    std::unique_ptr<DownloadEngine> m_engine;
    // Last: it ends (and joins its threads) before the rest goes.
    std::unique_ptr<ImagingRun> m_run;
    std::function<void(ImagingJob&)> m_adjust;
    // The view shows the run (state 2).
    std::atomic<bool> m_busy{false};
};
