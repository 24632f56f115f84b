// CRebootDlg: the last page of the reinstall wizard. Its worker records the
// chosen pre-boot image, arms the boot into it and writes the reinstall
// task; when the boot is armed the main window closes and Windows restarts.
// When nothing could be armed the page says why and offers the way back.
#pragma once
#include "backup/restart_run.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/skin_button.h"
#include "app/boot_inputs.h"
#include "app/page_roles.h"
#include "framework/page.h"

#include <atomic>


class CRebootDlg : public CPage, public RestartRole, private RestartSink {
public:
    static constexpr int kTemplateId = 137;
    enum ControlId { kStatusId = 10110, kCancelId = 10111, kBackId = 10112 };

    CRebootDlg();

    void StartPreparation() override;
    bool IsBusy() const override { return m_busy; }
    // The worker stops after the boot tool's command in hand and takes back
    // what it armed; a boot is never left armed without its task.
    void StopWork() override {
        m_run.Cancel();
        JoinRun();
    }

    // Tests run the tool through their own runner and clock.
    void SetJobAdjuster(std::function<void(RestartJob&)> adjust) { m_adjust = std::move(adjust); }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    // False when the choice lies outside the lists: no job.
    bool MakeJob(RestartJob& job) const;
    void OnDone(RestartOutcome outcome);
    void JoinRun();
    void OnCancel();

    // RestartSink, on the worker.
    void OnStatus(const wchar_t* text) override;
    void OnEnded() override { PostRunMessage(kRunEnded); }
    void OnRestart() override;

    CGIFControl m_animation;
    CColorText_Static m_status;
    CxSkinButton m_back;
    CxSkinButton m_cancel;
    RestartRun m_run{*this};
    // From the start of the preparation until its worker is joined.
    std::atomic<bool> m_busy{false};
    std::function<void(RestartJob&)> m_adjust;
};
