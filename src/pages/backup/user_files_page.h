// CSBackupDlg: the page that backs up the user's documents, desktop and
// favourites into a chosen folder and restores them from one. The copying
// runs on a worker thread; meanwhile the page shows the busy picture and
// the status text instead of its controls.
#pragma once
#include "backup/user_files.h"
#include "backup/user_files_run.h"
#include "controls/advanced_edit.h"
#include "controls/color_text_static.h"
#include "controls/gif_control.h"
#include "controls/skin_button.h"
#include "app/page_roles.h"
#include "framework/page.h"

#include <atomic>
#include <string>

class CSBackupDlg : public CPage, public FileBackupRole, private UserFilesSink {
public:
    static constexpr int kTemplateId = 133;
    enum ControlId {
        kStartBackupId = 10701,
        kStartRestoreId = 10702,
        kChooseBackupId = 10703,
        kChooseRestoreId = 10704,
        kBackupEditId = 10705,
        kRestoreEditId = 10706,
        kStatusId = 10709,
        kBackupDocumentsId = 1020,  // then desktop, favourites
        kRestoreDocumentsId = 1023,
        kBackupOverwriteId = 1026,
        kRestoreOverwriteId = 1027,
    };

    CSBackupDlg();

    std::wstring backupFolder;
    std::wstring restoreFolder;
    int runMode = 0;  // 1 backup, 2 restore

    void SetDefaultFolders() override;
    bool IsBusy() const override { return m_busy; }
    void StopWork() override { m_run.Stop(); }

    void SetBackupFolder(const std::wstring& folder) { SetFolder(m_backupEdit, backupFolder, folder); }
    void SetRestoreFolder(const std::wstring& folder) { SetFolder(m_restoreEdit, restoreFolder, folder); }
    void SetPageState(int state);
    // Where the user's folders are (the known folders unless a test says).
    void SetUserFolderLookup(std::function<bool(UserFolderKind, std::wstring&)> lookup) {
        m_userFolder = std::move(lookup);
    }

protected:
    bool OnInitDialog() override;
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
    void OnRunMessage(WPARAM what, LPARAM code) override;

private:
    // UserFilesSink, on the worker.
    void OnStatus(const std::wstring& text) override { SetWindowTextW(m_status.Handle(), text.c_str()); }
    void OnFinished(const UserFilesReport& report) override;
    void OnEnded() override { PostRunMessage(kRunEnded); }

    void CreateSection(int top, bool restore);
    void OnCommand(int id);
    void OnChooseFolder(bool restore);
    void OnStart(bool restore);
    void SetFolder(CAdvancedEdit& edit, std::wstring& field, const std::wstring& folder);
    UserFolderChoice Chosen(bool restore) const;

    CColorText_Static m_titles[2];
    CColorText_Static m_folderLabels[2];
    CAdvancedEdit m_backupEdit;
    CAdvancedEdit m_restoreEdit;
    CxSkinButton m_choose[2];
    CxSkinButton m_start[2];
    CxSkinButton m_kinds[6];
    CxSkinButton m_overwrite[2];
    CColorText_Static m_status;
    CGIFControl m_busyPicture;
    std::function<bool(UserFolderKind, std::wstring&)> m_userFolder = GetUserFolderPath;
    UserFilesRun m_run{*this};
    // The view shows the run (state 2).
    std::atomic<bool> m_busy{false};
};
