// COsDownloadDlg: the wizard's download page. It downloads, one after
// another, what the chosen installation needs and is not yet present and
// verified (the system image, the pre-boot image and the catalogue's extra
// files), shows progress, speed, sizes and the time left, lets the user
// pause, resume and cancel, and when everything is there asks whether to
// install now and hands over to the restart page.
//
// The page is thin: the queue comes from ReinstallQueue, the work is done
// by a DownloadJob, whose notices arrive as messages (download_notices.h).
#pragma once
#include <functional>
#include <memory>

#include "controls/color_text_static.h"
#include "controls/my_progress_ctrl.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "online/download_job.h"
#include "online/download_notices.h"
#include "app/page_roles.h"
#include "framework/page.h"

class COsDownloadDlg : public CPage, public DownloadRole {
public:
    static constexpr int kTemplateId = 136;
    static constexpr UINT_PTR kDigestTimer = 1;
    enum ControlId {
        kInstallId = 10109,
        kCancelId = 10112,
        kPauseId = 10113,
        kAutoInstallId = 1020,
        kProgressId = 1024,
        kPictureId = 10130,
        kStatusId = 10131,
        kHintId = 10132,
        kQueueId = 10133,
        kCaptionId = 10134,  // five captions, then five values
        kValueId = 10139,
    };
    // The rows of facts, in their order on the page.
    enum Row { kRowFile, kRowTotal, kRowDone, kRowSpeed, kRowLeft, kRowCount };
    static int ValueId(Row row) { return kValueId + static_cast<int>(row); }

    COsDownloadDlg();

    // DownloadRole.
    bool IsBusy() const override { return m_job.IsBusy(); }
    void StopWork() override { m_job.Cancel(); }
    bool IsPreparing() const override { return m_job.IsBusy() && m_checking; }
    void RunCatalogRoutine() override;
    void StartPreparation() override;

    // The page whose preparation the install answer starts.
    void SetRestartPage(RestartRole* restart) { m_restart = restart; }
    // Tests change the runner's settings (poll interval) before a start.
    void SetSettingsAdjuster(std::function<void(DownloadSettings&)> adjust) { m_adjust = std::move(adjust); }

    DownloadState State() const { return m_job.State(); }
    int ProgressPosition() const { return m_progress.GetPos(); }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    void CreateTexts();
    void CreateButtons();
    void ResetTexts();
    void OnCommand(int id);
    void OnPauseOrResume();
    void OnCancel();
    void OnInstall();
    void OnStep(DownloadStep step, int code);
    void OnItemStarting(int index);
    void OnPhase(DownloadPhase phase, int index);
    void OnProgressNotice(int index);
    void OnAllDone();
    void OnFailed(int code);
    void OnDigestTimer();
    void StopDigestTimer();
    void ShowPauseLook(bool paused);
    void ShowStatus(const char* pattern, int index);
    void SetValue(Row row, const std::wstring& text);
    std::wstring NameOf(int index) const;

    CPicStaticCtrl m_picture;
    CColorText_Static m_status;
    CColorText_Static m_hint;
    CColorText_Static m_queueText;
    CColorText_Static m_captions[kRowCount];
    CColorText_Static m_values[kRowCount];
    CMyProgressCtrl m_progress;
    CxSkinButton m_autoInstall;
    CxSkinButton m_pause;
    CxSkinButton m_cancel;
    CxSkinButton m_install;

    // The job goes first: it may still use the engine while it ends.
    DownloadNoticeSink m_sink;
    std::unique_ptr<DownloadEngine> m_engine;
    DownloadJob m_job{m_sink};
    RestartRole* m_restart = nullptr;
    std::function<void(DownloadSettings&)> m_adjust;
    int m_queueSize = 0;
    bool m_ready = false;        // every file is there: the install question may be asked
    int m_queueChoice = -1;      // the pre-boot choice the last queue was made for
    bool m_asking = false;       // the cancel question is open
    int m_pendingStep = -1;      // the job's end, heard while the cancel question was open
    int m_pendingCode = 0;
    bool m_checking = false;     // a local file is being digested before its download
    bool m_totalShown = false;   // the current file's size is known and shown
};
