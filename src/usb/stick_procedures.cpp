#include "usb/stick_procedures.h"

#include "base/text_store.h"
#include "core/stick_sizes.h"
#include "usb/stick_area.h"
#include "usb/stick_files.h"
#include "usb/stick_ladder.h"
#include "usb/stick_preflight.h"

#include <algorithm>

namespace {

using core::stick::WholeMegaBytes;

// Table entries of a finished stick: the data partition first, then the
// EFI/boot partition (docs/stick-layout.md).
constexpr int kDataPartition = 1;
constexpr int kEfiPartition = 2;
// Right after the EFI partition was created it is the disk's only one.
constexpr int kNewEfiPartition = 1;

const StickRecord& Component(const StickJob& job, size_t index) { return job.settings->components[index]; }

// The image the stick's store entries boot from its own boot partition:
// the EFI image C when the catalogue names one, else component 0.
std::wstring BootPartitionImage(const StickJob& job) {
    int c = job.settings->componentC;
    return job.settings->ValidComponent(c) ? Component(job, static_cast<size_t>(c)).record.fileName
                                           : Component(job, 0).record.fileName;
}

bool LetterOf(StickSteps& steps, int partition, std::wstring& letter) {
    if (steps.Job().machine->LetterOfPartition(steps.Job().diskNumber, partition, true, letter)) return true;
    return steps.Fail(GetText(lit::kStickFailNoLetter));
}

// Preparation and deletion of the old partitions, shared by both layouts.
bool ClearStick(StickSteps& steps, const StickCommands& commands) {
    steps.Status(GetText(lit::kStickStatusStart));
    steps.WriteTwice(commands.PrepareArea());
    if (steps.Stopped()) return false;
    steps.Status(GetText(lit::kStickStatusDelete));
    return steps.Require(steps.WriteTwice(commands.DeleteAll()), GetText(lit::kStickStepDelete));
}

bool CreateEfi(StickSteps& steps, const StickCommands& commands, double sizeMB, std::wstring& letter) {
    steps.Status(GetText(lit::kStickStatusEfi));
    steps.Allow(steps.Write(commands.CreateEfi(WholeMegaBytes(sizeMB))), GetText(lit::kStickStepEfi));
    return !steps.Stopped() && LetterOf(steps, kNewEfiPartition, letter);
}

// The label of the data partition and the final refresh of the disks.
bool LabelAndRefresh(StickSteps& steps, const StickCommands& commands, const std::wstring& letter) {
    steps.Status(GetText(lit::kStickStatusLabel));
    if (!steps.MayWrite()) return false;
    if (!steps.Job().machine->SetLabel(letter + L"\\", steps.Job().settings->Label()))
        steps.Warn(StickFormat(GetText(lit::kStickWarnStep), GetText(lit::kStickStepLabel), 1));
    steps.Write(commands.RefreshDisks());
    if (steps.Stopped()) return false;
    steps.Status(GetText(lit::kStickStatusDone));
    return true;
}

// The shared end: the stick's letter (the only volume, or the data
// partition of two), its label, and the refresh.
bool Close(StickSteps& steps, const StickCommands& commands) {
    const StickJob& job = steps.Job();
    steps.Status(GetText(lit::kStickStatusLabel));
    int count = 0;
    std::wstring letter;
    job.machine->LastLetterOfDisk(job.diskNumber, count, letter);
    if (count == 0) return steps.Fail(GetText(lit::kStickFailNoLetter));
    if (count > 1 && !job.machine->LetterOfPartition(job.diskNumber, kDataPartition, false, letter))
        return steps.Fail(GetText(lit::kStickFailNoLetter));
    return LabelAndRefresh(steps, commands, letter);
}

// The data partition over the free space at the start of the stick, made
// while it is table entry 1: Windows before 10 version 1703 mounts only the
// first partition of removable media, and a partition is formatted through
// its volume. The caller has moved the partitions made before out of entry 1.
bool CreateDataPartition(StickSteps& steps, const StickCommands& commands, bool twoPartition) {
    const StickJob& job = steps.Job();
    core::stick::LayoutSizes sizes = core::stick::ComputeSizes(StickComponentSizes(job));
    uint64_t stickBytes = job.guard ? job.guard->Identity().sizeBytes : 0;
    uint64_t dataBytes = core::stick::DataPartitionBytes(sizes, stickBytes, twoPartition);
    core::tools::FileSystem fileSystem =
        twoPartition || core::stick::ChooseDataFileSystem(job.systemImageBytes, job.systemImageSplit, dataBytes) ==
                            core::stick::DataFileSystem::kNtfs
            ? core::tools::FileSystem::kNtfs
            : core::tools::FileSystem::kFat32;
    steps.Status(GetText(lit::kStickStatusData));
    return steps.Require(steps.Write(commands.CreateData(job.settings->Label(), fileSystem)),
                         GetText(lit::kStickStepData));
}

bool SwapEntries(StickSteps& steps, const StickCommands& commands, int first, int second) {
    steps.Status(GetText(lit::kStickStatusTable));
    return steps.Require(steps.Write(commands.Swap(first, second)), GetText(lit::kStickStepTable));
}

// The boot code and the active boot partition (entry 2 in both layouts).
// The boot partition is the active one because it holds the boot manager
// and its store: the MBR code starts the active partition's boot sector,
// which loads the boot manager from its own partition; the data partition
// (entry 1, so old Windows shows it) holds none.
bool ActivateBootPartition(StickSteps& steps, const StickCommands& commands) {
    steps.Status(GetText(lit::kStickStatusBootCode));
    steps.Allow(steps.Write(commands.WriteBootCode()), GetText(lit::kStickStepBootCode));
    steps.Status(GetText(lit::kStickStatusActivateBoot));
    return steps.Require(steps.Write(commands.Activate(kEfiPartition)), GetText(lit::kStickStepActivateBoot));
}

// The partitions after the boot files: the area before the EFI partition,
// the data partition over the rest, the table in its final order.
// EFI 1, area 2 -> (empty) 1, area 2, EFI 3 -> data 1, area 2, EFI 3 ->
// data 1, EFI 2, area 3.
bool PartitionRest(StickSteps& steps, const StickCommands& commands, double areaMB) {
    steps.Status(GetText(lit::kStickStatusArea));
    if (!steps.Require(steps.Write(commands.CreateArea(WholeMegaBytes(areaMB))), GetText(lit::kStickStepArea)))
        return false;
    return SwapEntries(steps, commands, 1, 3) && CreateDataPartition(steps, commands, true) &&
           SwapEntries(steps, commands, 2, 3) && ActivateBootPartition(steps, commands);
}

// Component 4 placed on the stick's volume and checked there by digest.
bool ApplyMainImage(StickSteps& steps, StickFiles& files, const StickCommands& commands, const std::wstring& letter) {
    std::wstring image = files.LocalFile(Component(steps.Job(), 4));
    steps.Status(GetText(lit::kStickStatusApply));
    if (!steps.Require(steps.Write(commands.ApplyImage(image, letter)), GetText(lit::kStickStepApply))) return false;
    steps.Status(GetText(lit::kStickStatusCheck));
    return steps.Require(steps.Write(commands.CheckImage(image, letter)), GetText(lit::kStickStepApply));
}

}  // namespace

StickProcedures::StickProcedures(const StickJob& job) : job_(job) {}

StickProcedures::StickProcedures(const StickJob& job, StickWriterInputs writer)
    : job_(job), writer_(std::move(writer)) {}

StickResult StickProcedures::MakeTwoPartitionStick() {
    StickResult result;
    StickSteps steps(job_, result);
    if (!StickPreflight(steps, StickMode::kTwoPartition)) return result;
    core::stick::LayoutSizes sizes = core::stick::ComputeSizes(StickComponentSizes(job_));
    StickCommands commands(job_.workFolder, job_.diskNumber);
    StickFiles files(steps, false);
    StickArea area(steps, files);
    std::wstring letter;
    if (!ClearStick(steps, commands) || !CreateEfi(steps, commands, sizes.twoPartitionEfi, letter)) return result;
    if (!files.CopyBootFiles(letter, BootPartitionImage(job_))) return result;
    if (!PartitionRest(steps, commands, sizes.twoPartitionArea)) return result;
    uint32_t areaMB = WholeMegaBytes(sizes.twoPartitionArea);
    if (!area.FormatAndWrite(areaMB > 20 ? areaMB - 20 : areaMB)) return result;
    Close(steps, commands);
    return result;
}

StickResult StickProcedures::MakeOnePartitionStick() {
    StickResult result;
    StickSteps steps(job_, result);
    if (!StickPreflight(steps, StickMode::kOnePartition)) return result;
    core::stick::LayoutSizes sizes = core::stick::ComputeSizes(StickComponentSizes(job_));
    StickCommands commands(job_.workFolder, job_.diskNumber);
    StickFiles files(steps, false);
    std::wstring letter;
    if (!ClearStick(steps, commands) || !CreateEfi(steps, commands, sizes.onePartitionEfi, letter)) return result;
    if (!ApplyMainImage(steps, files, commands, letter)) return result;
    if (!files.CopyBootFiles(letter, Component(job_, 4).record.fileName)) return result;
    files.CopyExtra(letter);
    // The boot partition moves to entry 2; the data partition over the rest
    // of the stick becomes entry 1.
    if (!SwapEntries(steps, commands, 1, 2) || !CreateDataPartition(steps, commands, false) ||
        !ActivateBootPartition(steps, commands))
        return result;
    Close(steps, commands);
    return result;
}

StickResult StickProcedures::RefreshStick() {
    StickResult result;
    StickSteps steps(job_, result);
    steps.Status(GetText(lit::kStickStatusStart));
    if (job_.machine->IsFixedUsbDisk(job_.diskNumber)) {
        steps.Fail(GetText(lit::kStickFailFixedDisk));
        return result;
    }
    if (!StickPreflight(steps, StickMode::kRefresh)) return result;
    core::stick::ComponentSizes components = StickComponentSizes(job_);
    const core::stick::LayoutSizes sizes = core::stick::ComputeSizes(components);
    const double areaNeed = sizes.refreshArea;
    StickCommands commands(job_.workFolder, job_.diskNumber);
    StickFiles files(steps, true);
    StickArea area(steps, files);

    uint64_t areaMB = 0;
    StickArea::Measure measured = area.MeasureHiddenArea(areaMB);
    if (measured == StickArea::Measure::kStopped) return result;
    bool hasArea = measured == StickArea::Measure::kFound;
    if (hasArea && static_cast<double>(areaMB) < areaNeed - 50) {
        steps.Fail(GetText(lit::kStickFailNoArea));
        return result;
    }
    std::wstring letter;
    if (!LetterOf(steps, kEfiPartition, letter)) return result;
    uint8_t sector[512] = {};
    if (!job_.machine->ReadFirstSector(job_.diskNumber, sector)) {
        steps.Fail(StickFormat(GetText(lit::kStickFailSector), L"-"));
        return result;
    }
    core::stick::SectorZeroCheck check =
        core::stick::CheckRefreshSector(sector, hasArea, core::stick::RefreshEfiNeed(components, hasArea));
    if (check != core::stick::SectorZeroCheck::kOk) {
        steps.Fail(StickFormat(GetText(lit::kStickFailSector), core::stick::SectorZeroCheckName(check)));
        return result;
    }
    std::wstring dataLetter;
    if (!LetterOf(steps, kDataPartition, dataLetter)) return result;
    if (!hasArea && !ApplyMainImage(steps, files, commands, letter)) return result;
    std::wstring image = hasArea ? BootPartitionImage(job_) : Component(job_, 4).record.fileName;
    if (!files.CopyBootFiles(letter, image)) return result;
    if (!hasArea) files.CopyExtra(letter);
    uint32_t need = WholeMegaBytes(sizes.refreshAreaFormat);
    if (hasArea && !area.FormatAndWrite(need > 20 ? need - 20 : need)) return result;
    if (!LetterOf(steps, kEfiPartition, letter)) return result;
    LabelAndRefresh(steps, commands, dataLetter);
    return result;
}

StickResult StickProcedures::ClimbAutomatic() {
    std::vector<StickMode> rungs = StickRungs(StickMode::kAuto);
    if (!writer_) rungs.erase(std::remove(rungs.begin(), rungs.end(), StickMode::kImageWriter), rungs.end());
    const auto take = [this](StickMode rung) { return Run(rung); };
    return ClimbStickLadder(rungs, take, [this] { return job_.Stopped(); }).result;
}

StickResult StickProcedures::Run(StickMode mode) {
    switch (mode) {
    case StickMode::kTwoPartition: return MakeTwoPartitionStick();
    case StickMode::kOnePartition: return MakeOnePartitionStick();
    case StickMode::kRefresh: return RefreshStick();
    case StickMode::kImageWriter: return StickWriterMode(job_, writer_.value_or(StickWriterInputs{})).Make();
    case StickMode::kAuto: return ClimbAutomatic();
    }
    return StickResult::Failure(L"?");
}

bool ParseStickMode(const std::wstring& text, StickMode& mode) {
    if (text == L"two-partition") mode = StickMode::kTwoPartition;
    else if (text == L"one-partition") mode = StickMode::kOnePartition;
    else if (text == L"refresh") mode = StickMode::kRefresh;
    else if (text == L"auto") mode = StickMode::kAuto;
    else return false;
    return true;
}
