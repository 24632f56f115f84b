// The closing report of the system information check, branch by branch.
#include "core/system_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::ReportStatus;
using core::ReportStep;

std::string Describe(const ReportStep& step) {
    std::string text;
    switch (step.kind) {
    case ReportStep::kSend:
        text.append("+").append(std::to_string(step.message)).append("(").append(std::to_string(step.wParam));
        text.append(",").append(std::to_string(step.lParam)).append(")");
        break;
    case ReportStep::kPost: text.append("post+").append(std::to_string(step.message)); break;
    case ReportStep::kEnableControls: text = "enable"; break;
    case ReportStep::kStatus: text.append("status").append(std::to_string(static_cast<int>(step.status))); break;
    }
    return text;
}

std::string Steps(const core::ReportPlan& plan) {
    std::string text;
    for (const ReportStep& step : plan.steps) {
        if (!text.empty()) text.append(" ");
        text.append(Describe(step));
    }
    return text;
}

const std::string kTail = " +4(4,1) post+12 post+6";
const std::string kReady = "status1", kNoFolder = "status2", kSystemDrive = "status3", kOfflineImages = "status4",
                  kOffline = "status5";

TEST(ReportPlan, EveryBranch) {
    const struct {
        bool loaded;
        int stage;
        unsigned found;
        bool gpt;
        std::string steps;
        int choice;
    } cases[] = {
        // Catalogue loaded, image folder beside the system partition.
        {true, 1, 0, false, "enable +10(-1,2) " + kReady + " +4(2,1) +4(3,1) +7(0,0) +8(0,0) +9(0,0)", 2},
        {true, 2, 7, true, "enable +10(-1,2) " + kReady + " +4(2,1) +4(3,1) +7(0,0) +8(0,0) +9(0,0)", 2},
        // No image folder, whatever else.
        {true, 0, 0, false, kNoFolder, 2},
        {false, 0, 7, false, kNoFolder, 2},
        // Loaded, image folder on the system drive: no list fill, no backup path.
        {true, 3, 0, false, "+10(-1,2) +4(2,1) +7(0,0) +4(3,1) enable " + kSystemDrive, 2},
        // Offline: the images on disk decide; the last found becomes the choice,
        // and a choice whose image is missing stays off.
        {false, 1, 0b110, false,
         "+11(1,1) +11(1,2) +10(-2,2) +4(2,1) +7(0,0) +4(3,1) +9(0,0) enable +11(0,0) " + kOfflineImages, 2},
        {false, 2, 0b011, false, "+11(1,0) +11(1,1) +10(-2,1) +4(2,1) +7(0,0) +4(3,1) +9(0,0) enable +11(0,2) " +
             kOfflineImages,
         1},
        {false, 3, 0b100, true, "+11(1,2) +10(-2,2) +4(2,1) +7(0,0) +4(3,1) enable +11(0,0) +11(0,1) " + kOfflineImages, 2},
        // Only image 0: usable on an MBR system disk, not on GPT.
        {false, 1, 0b001, false, "+11(1,0) +10(-2,0) +4(2,1) +7(0,0) +4(3,1) +9(0,0) enable +11(0,1) +11(0,2) " +
             kOfflineImages, 0},
        {false, 1, 0b001, true, "+11(1,0) " + kOffline, 2},
        {false, 1, 0, false, kOffline, 2},
        // Bits beyond the three checked images are not images.
        {false, 1, 0b1000, false, kOffline, 2},
    };
    for (const auto& c : cases) {
        core::ReportPlan plan = core::PlanReport(c.loaded, c.stage, c.found, c.gpt, 2);
        EXPECT_EQ(c.steps + kTail, Steps(plan))
            << "loaded " << c.loaded << " stage " << c.stage << " found " << c.found << " gpt " << c.gpt;
        EXPECT_EQ(c.choice, plan.choice);
    }
}

TEST(ReportPlan, LoadedBranchesPushTheDefaultChoice) {
    EXPECT_EQ(0, core::PlanReport(true, 1, 0, false, 0).steps[1].lParam);
    EXPECT_EQ(0, core::PlanReport(true, 3, 0, false, 0).steps[0].lParam);
    EXPECT_EQ(0, core::PlanReport(true, 3, 0, false, 0).choice);
}

TEST(ReportPlan, PrebootCheckOnlyOfflineWithAFolder) {
    EXPECT_TRUE(core::NeedsPrebootCheck(false, 1));
    EXPECT_TRUE(core::NeedsPrebootCheck(false, 3));
    EXPECT_FALSE(core::NeedsPrebootCheck(false, 0));
    EXPECT_FALSE(core::NeedsPrebootCheck(true, 2));
}

TEST(DefaultPreBootChoice, SmallMemoryOnMbrOnly) {
    const uint64_t mib = 1ull << 20;
    EXPECT_EQ(0, core::DefaultPreBootChoice(false, 3000 * mib));
    EXPECT_EQ(2, core::DefaultPreBootChoice(false, 3001 * mib));
    EXPECT_EQ(2, core::DefaultPreBootChoice(false, 3000 * mib + 1));
    EXPECT_EQ(2, core::DefaultPreBootChoice(true, 3000 * mib));
    EXPECT_EQ(2, core::DefaultPreBootChoice(true, 3001 * mib));
    EXPECT_EQ(2, core::DefaultPreBootChoice(true, 512 * mib));
}

}  // namespace
