/*
 * Builds the ordered list of messages, control enabling and status the main window applies after
 * the system check, without touching any window. PlanReport picks one branch from the catalogue
 * state and image-folder stage, and PlanOffline handles the offline case from the found-image
 * bits. Every plan ends with the same three closing steps.
 */
#include "core/system_report.h"

namespace core {

namespace {

constexpr uint64_t kSmallMemoryBytes = 3000ull << 20;
constexpr int kPrebootChecked = 3;  // the first three pre-boot images are looked for

struct PlanBuilder {
    ReportPlan plan;

    void Send(unsigned message, int wp = 0, int lp = 0) {
        plan.steps.push_back({ReportStep::kSend, message, wp, lp});
    }
    void Post(unsigned message) { plan.steps.push_back({ReportStep::kPost, message, 0, 0}); }
    void EnableControls() { plan.steps.push_back({ReportStep::kEnableControls}); }
    void Status(ReportStatus status) {
        plan.steps.push_back({ReportStep::kStatus, 0, 0, 0, status});
    }
};

// For example, found = 0b101 on GPT enables choices 0 and 2 and picks 2. found = 0b001 on GPT
// enables choice 0 but leaves last at -1, so only the offline status follows.
void PlanOffline(PlanBuilder& b, int stage, unsigned found, bool gpt) {
    int last = -1;
    for (int i = 0; i < kPrebootChecked; ++i) {
        if (!(found & (1u << i))) continue;
        b.Send(kMsgEnableChoices, 1, i);
        // Image 0 alone still lets a non-GPT machine start; on GPT it cannot.
        if (i > 0 || !gpt) last = i;
    }
    if (last < 0) {
        b.Status(ReportStatus::kOffline);
        return;
    }
    b.plan.choice = last;
    b.Send(kMsgPreBootChoice, -2, last);
    b.Send(kMsgEnableFeature, 2, 1);
    b.Send(kMsgWatchDevices);
    b.Send(kMsgEnableFeature, 3, 1);
    // Stage 3 leaves out the backup path, just as the online stage-3 branch does.
    if (stage != 3) b.Send(kMsgBackupPath);
    b.EnableControls();
    // Enabling the controls enables every choice: those whose image is not
    // on disk are turned off again, since nothing could fetch them.
    for (int i = 0; i < kPrebootChecked; ++i)
        if (!(found & (1u << i))) b.Send(kMsgEnableChoices, 0, i);
    b.Status(ReportStatus::kOfflineImages);
}

}  // namespace

bool NeedsPrebootCheck(bool catalogLoaded, int imageFolderStage) {
    return !catalogLoaded && imageFolderStage != 0;
}

ReportPlan PlanReport(bool catalogLoaded, int stage, unsigned found, bool gpt, int choice) {
    PlanBuilder b;
    b.plan.choice = choice;
    // Stage 0 is tested after this branch but before the offline one, so having no image folder
    // outranks being offline. A loaded catalogue with any stage other than 0 to 3 adds only the
    // closing steps.
    if (catalogLoaded && (stage == 1 || stage == 2)) {
        b.EnableControls();
        b.Send(kMsgPreBootChoice, -1, choice);
        b.Status(ReportStatus::kReady);
        b.Send(kMsgEnableFeature, 2, 1);
        b.Send(kMsgEnableFeature, 3, 1);
        b.Send(kMsgWatchDevices);
        b.Send(kMsgCatalogArrived);
        b.Send(kMsgBackupPath);
    } else if (stage == 0) {
        b.Status(ReportStatus::kNoImageFolder);
    } else if (catalogLoaded && stage == 3) {
        b.Send(kMsgPreBootChoice, -1, choice);
        b.Send(kMsgEnableFeature, 2, 1);
        b.Send(kMsgWatchDevices);
        b.Send(kMsgEnableFeature, 3, 1);
        b.EnableControls();
        b.Status(ReportStatus::kReadySystemDrive);
    } else if (!catalogLoaded) {
        PlanOffline(b, stage, found, gpt);
    }
    b.Send(kMsgEnableFeature, 4, 1);
    b.Post(kMsgCheckDone);
    b.Post(kMsgUpdateCheck);
    return b.plan;
}

int DefaultPreBootChoice(bool gpt, uint64_t installedBytes) {
    // For example, 2 GiB on an MBR disk gives 0, while 4 GiB, or any GPT disk, gives 2.
    return !gpt && installedBytes <= kSmallMemoryBytes ? 0 : 2;
}

}  // namespace core
