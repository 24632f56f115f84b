// CUsbMaker: the USB maker page. Three views in one window: the stick page
// (stick list, boot mode, the make button and the smaller stick jobs), the
// system choice page (four system lists behind category tabs) and the
// progress page (animation and two status lines). The page asks, checks the
// choice and captures the stick's identity at the user's Yes; the fetch and
// the jobs run in StickWork and report through the page's sink.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/page_roles.h"
#include "base/child_process.h"
#include "controls/advanced_edit.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/my_radio_button.h"
#include "controls/pic_static_ctrl.h"
#include "controls/skin_button.h"
#include "pages/usb/usb_os_list.h"
#include "pages/usb/usb_stick_list.h"
#include "framework/page.h"
#include "usb/stick_guard.h"
#include "usb/stick_machine.h"
#include "usb/stick_runners.h"
#include "usb/stick_work.h"
#include "usb/usb_disk_scanner.h"

class CUsbMaker : public CPage, public UsbMakerRole {
public:
    static constexpr int kTemplateId = 131;
    static constexpr UINT_PTR kTestTimerId = 1;  // looks whether the stick test has ended
    enum ControlId {
        kShowFixedId = 1020,
        kMakeId = 10601,
        kWithSystemId = 10602,
        kWithoutSystemId = 10603,
        kStickListId = 10604,
        kRestoreId = 10605,
        kFileSystemId = 10606,
        kHotkeysId = 10607,
        kBootEntryId = 10609,
        kModeAutoId = 10610,
        kTestMenuId = 10614,
        kTestQuickId = 10615,
        kTestFullId = 10616,
        kRefreshId = 10617,
        kFirstListId = 10701,
        kFirstTabId = 10705,
        kImagePathId = 10709,
        kBrowseId = 10710,
        kBuildImageId = 10711,
        kStatus1Id = 10720,
        kStatus2Id = 10721,
    };

    CUsbMaker();
    ~CUsbMaker() override;

    int page = 1;
    StickMode bootMode = StickMode::kAuto;
    bool showFixedUsbDisks = false;
    int jobKind = 0;
    bool withSystemImage = false;
    bool updateMode = false;
    int chosenSystem = -1;
    int visibleList = 1;
    bool singleCategory = false;
    int diskNumber = -1;
    std::wstring stickLetters;
    std::wstring imagePath;
    bool entryInstalled = false;
    // The stick test program runs (from the click until its window closes):
    // no disk job starts meanwhile.
    bool testRunning = false;
    int testVariant = 0;  // 0 quick, 1 full

    // UsbMakerRole.
    // From the user's Yes until the page is back on the stick view.
    bool IsBusy() const override { return m_busy; }
    void StopWork() override;
    void SetDefaultImagePath() override;
    void CheckLocalBootEntry() override;
    void RefreshStickList() override;
    void FillSystemLists() override;

    void ShowPage(int target, bool refresh);
    const StickWork& Work() const { return *m_work; }
    CMyusbListbox& StickList() { return m_stickList; }
    CMyUsbOsListbox& SystemList(int list) { return m_lists[list - 1]; }
    const CMyRadioButton& Tab(int list) const { return m_tabs[list - 1]; }

    // Tests give their own engine, procedures and tool bounds.
    void SetOrderAdjuster(std::function<void(StickWorkOrder&)> adjust) { m_adjust = std::move(adjust); }
    // ... and their own runner and places for the stick procedures.
    void SetJobAdjuster(std::function<void(StickJob&)> adjust) { m_adjustJob = std::move(adjust); }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    class PageSink : public StickWorkSink {
    public:
        explicit PageSink(CUsbMaker& page) : page_(page) {}
        void OnStatus(int line, const std::wstring& text) override;
        void OnStep(DownloadStep step, int code) override;
        void OnEnded(const StickWorkEnd& end) override;

    private:
        CUsbMaker& page_;
    };

    void CreateStickPage();
    void CreateModeButtons();
    void CreateJobButtons();
    void CreateSystemPage();
    void CreateProgressPage();
    void ShowStickPage(bool show);
    void ShowSystemPage(bool show);
    void ShowProgressPage(bool show);
    void Paint();
    void OnCommand(int id);
    void OnBootMode(StickMode mode);
    void OnCategoryTab(int list);
    void OnMake();
    void OnContinue(bool withImage);
    void OnRefreshStick();
    void OnBootEntry();
    void OnBuildImage();
    void OnRestore();
    void OnFileSystem();
    void OnTestMenu();
    void OnStickTest(int variant);
    void OnTestTimer();
    // True (and the user told why) while the stick test runs.
    bool RefusedWhileTesting() const;
    void OnBrowse();
    void OnWorkEnded();
    // Yes to `question`; with `bootFilesFromHere` on 32-bit Windows the
    // question first says where the stick will boot.
    bool Ask(const char* question, bool bootFilesFromHere = false) const;
    static bool Windows32Bit();
    // The make puts this Windows' boot files on the stick (not so in the
    // image-writer mode with an image of the user's own).
    bool MakeUsesBootFilesFromHere() const;
    bool CaptureStick();
    void StartWork(StickJobKind kind);
    StickWorkOrder MakeOrder(StickJobKind kind);
    StickJob ProcedureJob();
    bool RunBootEntry(bool install);
    void SkinBootEntryButton();

    UsbDiskScanner m_scanner;
    // The job thread's own view of the disks (the page rescans its own).
    UsbDiskScanner m_jobScanner;
    ProcessStickRunner m_runner;
    std::unique_ptr<StorageStickMachine> m_machine;  // made with the first job
    std::unique_ptr<StickGuard> m_guard;
    ChildProcess m_test;  // the stick test program while it runs
    CPicStaticCtrl m_noStick;
    CColorText_Static m_listCaption;
    CMyusbListbox m_stickList;
    CxSkinButton m_showFixed;
    CxSkinButton m_testMenu;
    CxSkinButton m_modes[4];
    CAdvancedEdit m_imageEdit;
    CxSkinButton m_browse;
    CxSkinButton m_buildImage;
    CxSkinButton m_restore;
    CxSkinButton m_fileSystem;
    CxSkinButton m_hotkeys;
    CxSkinButton m_bootEntry;
    CxSkinButton m_make;
    CxSkinButton m_refresh;
    CxSkinButton m_withoutSystem;
    CxSkinButton m_withSystem;
    CMyRadioButton m_tabs[4];
    CMyUsbOsListbox m_lists[4];
    CGIFControl m_animation;
    CColorText_Static m_status[2];

    PageSink m_sink{*this};
    std::unique_ptr<DownloadEngine> m_engine;
    std::function<void(StickWorkOrder&)> m_adjust;
    std::function<void(StickJob&)> m_adjustJob;
    std::atomic<bool> m_busy{false};
    // Last: it ends (and joins its threads) before the rest goes.
    std::unique_ptr<StickWork> m_work;
};
