// The main window's side of the message protocol between the pages, their
// workers and this window.
#include <windows.h>

#include <dbt.h>

#include <cwchar>
#include <vector>

#include "controls/my_message_box.h"
#include "base/address_opener.h"
#include "base/file_utils.h"
#include "base/text_store.h"
#include "app/update_check.h"
#include "app/vevore_app.h"
#include "shell/vevore_dlg.h"

bool CVevoreDlg::HandleProtocol(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    result = 0;
    // InstanceMessage is a value obtained at run time, not a constant, so it cannot be a case
    // label and is checked before the switch.
    if (msg == InstanceMessage()) {
        OnInstanceMessage();
        // The reply is the message's own number.
        result = static_cast<LRESULT>(InstanceMessage());
        return true;
    }
    switch (msg) {
    case kWizardStep:
        OnWizardStep(static_cast<int>(wp), static_cast<int>(lp));
        return true;
    case kEnableFeature:
        OnEnableFeature(static_cast<int>(wp), lp != 0);
        return true;
    case kUpdateCheck:
        OnUpdateCheck();
        return true;
    case kWatchDevices:
        theApp.m_watchDevices = 1;
        if (m_pages.usbMaker) m_pages.usbMaker->RefreshStickList();
        return true;
    case kCatalogArrived:
        if (m_pages.selection) m_pages.selection->FillFromCatalog();
        if (m_pages.usbMaker) m_pages.usbMaker->FillSystemLists();
        return true;
    case kBackupPath:
        if (m_pages.imaging) m_pages.imaging->SetDefaultBackupPath();
        return true;
    case kPreBootChoice:
        OnPreBootChoice(static_cast<int>(wp), static_cast<int>(lp));
        return true;
    case kEnableChoices:
        OnEnableChoices(wp != 0, static_cast<int>(lp));
        return true;
    case kCheckDone:
        OnCheckDone();
        return true;
    case kStartDownload:
        OnStartDownload(static_cast<int>(wp));
        return true;
    case kRestart:
        // The flag is set before EndDialog, so whatever runs after the dialog can act on it. IDOK
        // marks this as the restart ending.
        theApp.m_rebootOnExit = 1;
        EndDialog(IDOK);
        return true;
    case WM_DEVICECHANGE:
        // The result from OnDeviceChange is passed back to Windows as the message's return value.
        result = OnDeviceChange(wp, lp);
        return true;
    default:
        return false;
    }
}

void CVevoreDlg::OnInstanceMessage() {
    if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
    SetForegroundWindow(Handle());
}

void CVevoreDlg::OnWizardStep(int sender, int step) {
    int base;
    switch (sender) {
    // Only these five senders may move the wizard; each gives the page index its step counts from.
    case 130: base = 0; break;
    case 134: base = 1; break;
    case 135: base = 2; break;
    case 136: base = 3; break;
    case 137: base = 4; break;
    default: return;
    }
    // Computed unsigned: every negative target is out of range too.
    unsigned target = static_cast<unsigned>(base + step);
    // Targets 0..4 are kOsInfo through kRestart, the wizard's own pages.
    if (target > 4) return;
    CPage* page = PageAt(static_cast<int>(target));
    if (!page) return;
    m_wizardPage = page;
    // The page is remembered as the wizard position even if it is already current, so the wizard
    // nav button returns to it.
    if (page != m_currentPage) ShowPage(page);
    // Arriving at the selection page puts the focus in its list.
    if (target == PageSet::kSelection && m_pages.selection) m_pages.selection->FocusList();
}

void CVevoreDlg::OnEnableFeature(int which, bool enable) {
    // Only 2..4 are accepted, and which - 1 selects nav buttons 1..3 (USB, imaging, backup). The
    // wizard button cannot be disabled through this message.
    if (which < 2 || which > 4) return;
    m_navButtons[which - 1].Enable(enable);
    // Enabling the USB section also gives its page a default image path and checks the local boot
    // entry.
    if (which == 2 && enable && m_pages.usbMaker) {
        m_pages.usbMaker->SetDefaultImagePath();
        m_pages.usbMaker->CheckLocalBootEntry();
    }
}

void CVevoreDlg::ArmVersionLink() {
    m_versionLink.SetText(GetText(lit::kVersionUpdateText));
    m_versionLink.SetLink(GetText(lit::kVersionUpdateTip), theApp.m_updateUrl, 0);
    m_versionLink.SetColours(0xD77800, 0xEFA916, 0x999999);
    // Once live, the link opens theApp.m_updateUrl. The system page shows a notice only when the
    // notice text is not empty.
    m_versionLink.SetInert(false);
    if (!theApp.m_updateNotice.empty() && m_pages.systemInfo)
        m_pages.systemInfo->ShowUpdateNotice(theApp.m_updateNotice, theApp.m_updateUrl);
}

void CVevoreDlg::OnUpdateCheck() {
    UpdateDecision decision = DecideUpdate(theApp.m_currentVersion, theApp.m_latestVersion, theApp.m_minimumVersion,
                                           theApp.m_forcedVersions);
    // Offering the link and forcing an update are separate decisions, so both can happen.
    if (decision.offerLink) ArmVersionLink();
    if (!decision.forceUpdate) return;
    // This version may no longer be used: say so, open the download page
    // and end whatever the answer.
    ShowMessageBox(GetText(lit::kForcedUpdateMessage), MB_ICONQUESTION, 1, 10);
    // The update address is opened and the dialog ends, whatever the user answered in the box.
    OpenAddressVia(theApp.m_updateUrl);
    EndDialog(IDCANCEL);
}

void CVevoreDlg::ChoicePages(ChoicePage (&pages)[3]) const {
    // The template ids let OnPreBootChoice skip the page that sent the choice, since that page
    // already shows it.
    pages[0] = {m_pages.systemInfo, 130};
    pages[1] = {m_pages.selection, 135};
    pages[2] = {m_pages.imaging, 132};
}

void CVevoreDlg::OnPreBootChoice(int sender, int choice) {
    // A choice that equals the stored one is ignored, except from the two special senders -1 and
    // -2.
    if (choice == theApp.m_imageChoice && sender != -1 && sender != -2) return;
    // The unsigned cast makes negative choices fail too, so only 0, 1 and 2 pass.
    if (static_cast<unsigned>(choice) > 2) return;
    ChoicePage pages[3];
    ChoicePages(pages);
    // Sender -1 first enables all three choices on every page. Choice 0 stays off on a GPT system
    // disk.
    if (sender == -1) {
        for (const ChoicePage& page : pages) {
            if (!page.role) continue;
            page.role->EnablePreBootChoice(1, true);
            page.role->EnablePreBootChoice(2, true);
            page.role->EnablePreBootChoice(0, !theApp.m_systemDiskIsGpt);
        }
    }
    // Example: the page with template 130 picks 2. The pages with templates 135 and 132 are set to
    // 2, and m_imageChoice becomes 2.
    for (const ChoicePage& page : pages)
        if (page.role && page.templateId != sender) page.role->SetPreBootChoice(choice);
    // Sender -1 only resets the pages; it does not change the stored choice.
    if (sender != -1) theApp.m_imageChoice = choice;
}

void CVevoreDlg::OnEnableChoices(bool enable, int which) {
    ChoicePage pages[3];
    ChoicePages(pages);
    bool gpt = theApp.m_systemDiskIsGpt != 0;
    for (const ChoicePage& page : pages) {
        if (!page.role) continue;
        // The first choice cannot boot a GPT system disk.
        if (gpt || which == -1 || which == 0) page.role->EnablePreBootChoice(0, gpt ? false : enable);
        if (which == -1 || which == 1) page.role->EnablePreBootChoice(1, enable);
        if (which == -1 || which == 2) page.role->EnablePreBootChoice(2, enable);
    }
}

void CVevoreDlg::OnCheckDone() {
    if (m_pages.download) m_pages.download->RunCatalogRoutine();
    // The defaults, the notice, the hidden settings and the program copy are set up only at
    // image-folder stage 1 or 2.
    if (theApp.m_imageFolderStage == 1 || theApp.m_imageFolderStage == 2) {
        if (m_pages.fileBackup) m_pages.fileBackup->SetDefaultFolders();
        if (m_pages.dataNotice) m_pages.dataNotice->PrepareNotice();
        theApp.WriteHiddenSettings();
        theApp.InstallProgramCopy();
    }
    // A link button is shown only when the catalog has loaded and its own visibility flag is set.
    if (theApp.m_catalogLoaded) {
        if (theApp.m_link2Visible) m_link2.Show(true);
        if (theApp.m_link1Visible) m_link1.Show(true);
    }
}

void CVevoreDlg::OnStartDownload(int entry) {
    // A stale or forged index, or a second click while the first download
    // is being prepared or runs, must not start another.
    if (entry < 0 || static_cast<size_t>(entry) >= theApp.m_entryList.size()) return;
    if (m_pages.download && (m_pages.download->IsPreparing() || m_pages.download->IsBusy())) return;
    // The choice and the selection page's options are stored before preparation starts, so the
    // download page reads them from theApp.
    theApp.m_listSelection = entry;
    if (m_pages.selection) {
        theApp.m_selectionKind = m_pages.selection->Category();
        m_pages.selection->StoreOptions();
    }
    // Posted, not sent: the switch to the download page (sender 135, step 1) runs after this
    // handler, and so after StartPreparation.
    PostMessageW(Handle(), kWizardStep, 135, 1);
    if (m_pages.download) m_pages.download->StartPreparation();
}

LRESULT CVevoreDlg::OnDeviceChange(WPARAM event, LPARAM header) {
    // Device events are ignored until a kWatchDevices message has set the flag.
    if (!theApp.m_watchDevices) return 0;
    auto* broadcast = reinterpret_cast<const DEV_BROADCAST_HDR*>(header);
    // Only arrivals and completed removals of volumes or device interfaces refresh the stick list.
    if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && broadcast &&
        (broadcast->dbch_devicetype == DBT_DEVTYP_VOLUME ||
         broadcast->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) &&
        m_pages.usbMaker)
        m_pages.usbMaker->RefreshStickList();
    // Returns 1 for every event once watching is on, whether or not it caused a refresh.
    return 1;
}
