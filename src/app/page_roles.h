// What the main window asks of its pages. Each page class derives from CPage
// and from the role its page plays, and overrides the operations it offers;
// the defaults answer as a page with nothing to do, which is what the
// placeholder pages do until their page exists.
//
// The main window's messages live here too, so a page tells the main window
// what happened without knowing the main window's class.
#pragma once
#include <windows.h>

#include <string>

// The messages pages and workers send or post to the main window.
struct MainWindowMessages {
    enum Message : UINT {
        kWizardStep = WM_USER + 2,
        kEnableFeature = WM_USER + 4,
        kUpdateCheck = WM_USER + 6,
        kWatchDevices = WM_USER + 7,
        kCatalogArrived = WM_USER + 8,
        kBackupPath = WM_USER + 9,
        kPreBootChoice = WM_USER + 10,
        kEnableChoices = WM_USER + 11,
        kCheckDone = WM_USER + 12,
        kStartDownload = WM_USER + 21,
        kRestart = WM_USER + 22,
    };
};

// The three pre-boot choice buttons shown by the system information, the
// selection and the imaging page.
class PreBootChoiceRole {
public:
    virtual ~PreBootChoiceRole() = default;
    // Shows choice 0..2 as checked without telling the main window.
    virtual void SetPreBootChoice(int) {}
    // Enables or disables choice button 0..2.
    virtual void EnablePreBootChoice(int, bool) {}
};

// A page whose running work blocks switching away and turns closing into a
// question that stops the work first.
class WorkRole {
public:
    virtual ~WorkRole() = default;
    virtual bool IsBusy() const { return false; }
    virtual void StopWork() {}
};

class SystemInfoRole : public PreBootChoiceRole {
public:
    // Shows the catalogue's update notice as a link opening the address.
    virtual void ShowUpdateNotice(const std::wstring&, const std::wstring&) {}
};

// IsBusy: the ticked user folders are being copied; StopWork stops that.
class DataNoticeRole : public WorkRole {
public:
    // Prepares the data folder notice once the image folder is known.
    virtual void PrepareNotice() {}
};

class SelectionRole : public PreBootChoiceRole {
public:
    virtual void FillFromCatalog() {}
    // Copies the option controls into the application's option flags.
    virtual void StoreOptions() {}
    // The category shown in the list, -1 before the first fill.
    virtual int Category() const { return -1; }
    virtual void FocusList() {}
};

// IsBusy: a download is running (state 1); StopWork: the stop routine.
class DownloadRole : public WorkRole {
public:
    // Its preparation worker is checking or queueing files.
    virtual bool IsPreparing() const { return false; }
    virtual void RunCatalogRoutine() {}
    // Starts the preparation worker for the chosen image.
    virtual void StartPreparation() {}
};

// IsBusy: the preparation worker runs; it cannot be stopped halfway, so
// StopWork waits for it.
class RestartRole : public WorkRole {
public:
    // Starts the preparation of the restart into the pre-boot environment.
    virtual void StartPreparation() {}
};

class UsbMakerRole : public WorkRole {
public:
    virtual void SetDefaultImagePath() {}
    virtual void CheckLocalBootEntry() {}
    virtual void RefreshStickList() {}
    virtual void FillSystemLists() {}
};

// StopWork: cancels the download of a run.
class ImagingRole : public WorkRole, public PreBootChoiceRole {
public:
    virtual void SetDefaultBackupPath() {}
};

class FileBackupRole : public WorkRole {
public:
    virtual void SetDefaultFolders() {}
};
