// CbackupDlg: the reinstall wizard's notice about the data folder. It shows
// where the user's files are kept across the reinstall (on a partition other
// than the system partition) and, on "next", copies the ticked user folders
// there before the wizard moves on.
#pragma once
#include "backup/user_files.h"
#include "backup/user_files_run.h"
#include "controls/color_text_static.h"
#include "controls/hyper_link.h"
#include "controls/my_radio_button.h"
#include "controls/skin_button.h"
#include "app/page_roles.h"
#include "framework/page.h"

#include <string>

class CbackupDlg : public CPage, public DataNoticeRole, private UserFilesSink {
public:
    static constexpr int kTemplateId = 134;
    enum ControlId {
        kNextId = 10109,
        kBackId = 10112,
        kFolderLinkId = 10141,
        kDocumentsId = 1020,  // then desktop, favourites
        kSelectAllId = 1023,
        kStatusId = 10142,
    };

    CbackupDlg();

    void PrepareNotice() override;
    // The data folder once prepared; empty before.
    const std::wstring& DataFolder() const { return m_dataFolder; }
    bool IsCopying() const { return m_run.Running(); }
    // WorkRole: closing or switching away during a copy asks first; the
    // stop ends the copy after the file in hand.
    bool IsBusy() const override { return m_run.Running(); }
    void StopWork() override { m_run.Stop(); }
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
    void OnEnded() override { PostRunMessage(kRunEnded); }

    void Paint();
    void OnCommand(int id);
    void OnNext();
    void OnCopyEnded();
    void Step(int step);
    void ShowFolder();

    CColorText_Static m_text;
    CMyRadioButton m_kinds[3];
    CMyRadioButton m_selectAll;
    CHyperLink m_folderLink;
    CColorText_Static m_status;
    CxSkinButton m_next;
    CxSkinButton m_back;
    std::wstring m_dataFolder;
    std::function<bool(UserFolderKind, std::wstring&)> m_userFolder = GetUserFolderPath;
    UserFilesRun m_run{*this};
};
