// What the system information check tells the main window once the facts
// are gathered and the catalogue fetch is over: which features to enable,
// which pre-boot choice to push and which status line to show. The decision
// is kept free of windows so that every branch can be tested as a table.
#pragma once
#include <cstdint>
#include <vector>

namespace core {

// Message numbers of the main window's protocol, as offsets from WM_USER.
enum ReportMessage : unsigned {
    kMsgWizardStep = 2,      // wParam sender page, lParam step
    kMsgEnableFeature = 4,   // wParam 2..4 = navigation button, lParam 1/0
    kMsgUpdateCheck = 6,
    kMsgWatchDevices = 7,
    kMsgCatalogArrived = 8,
    kMsgBackupPath = 9,
    kMsgPreBootChoice = 10,  // wParam sender (-1 enable all, -2 force), lParam choice
    kMsgEnableChoices = 11,  // wParam 1/0, lParam which choice
    kMsgCheckDone = 12,
    kMsgStartDownload = 21,  // wParam entry index
};

// The status line shown when the check is over.
enum class ReportStatus {
    kNone,
    kReady,             // catalogue loaded, image folder beside the system partition
    kNoImageFolder,     // nowhere to keep images
    kReadySystemDrive,  // catalogue loaded, image folder on the system drive
    kOfflineImages,     // no catalogue, but pre-boot images are on disk
    kOffline,           // no catalogue and nothing usable on disk
};

struct ReportStep {
    enum Kind { kSend, kPost, kEnableControls, kStatus } kind;
    unsigned message = 0;  // kSend, kPost
    int wParam = 0;
    int lParam = 0;
    ReportStatus status = ReportStatus::kNone;  // kStatus

    bool operator==(const ReportStep&) const = default;
};

struct ReportPlan {
    std::vector<ReportStep> steps;  // in order, the closing messages included
    int choice = 2;                 // the pre-boot choice afterwards
};

// `found`: bit i set when pre-boot image i (0..2) is on disk after the
// start-up check; only read when the catalogue was not loaded. `choice` is
// the default pre-boot choice. Image 0 cannot start a GPT system disk, so
// there it never counts as found.
ReportPlan PlanReport(bool catalogLoaded, int imageFolderStage, unsigned found, bool gpt, int choice);

// Whether the start-up check of the pre-boot images on disk is needed: only
// offline, and only when there is an image folder to look in.
bool NeedsPrebootCheck(bool catalogLoaded, int imageFolderStage);

// The pre-boot image proposed at start: the small-memory one (0) on an MBR
// system disk with at most 3,000 MiB, else the newest (2).
int DefaultPreBootChoice(bool gpt, uint64_t installedBytes);

}  // namespace core
