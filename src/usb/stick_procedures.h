// The procedures that turn the chosen USB disk into a bootable stick: the
// two-partition layout, the single-partition layout, the refresh of a stick
// made earlier, the image-writer mode (usb/stick_writer_mode.h), automatic
// mode's ladder of them, and the bootable image of the stick's files. The
// layouts and the refresh run a preflight before their first destructive
// step (tools and fixed files present, required components present, the
// layout fits the stick); every procedure asks the gate and the cancel check
// before every destructive step and builds every command line through the
// tools' shared grammar.
#pragma once
#include <optional>

#include "usb/stick_job.h"
#include "usb/stick_writer_mode.h"

class StickProcedures {
public:
    // Without the image writer's inputs (a plan, which records our tools
    // and drives no window) automatic mode's ladder ends before the writer.
    explicit StickProcedures(const StickJob& job);
    StickProcedures(const StickJob& job, StickWriterInputs writer);

    StickResult MakeTwoPartitionStick();
    StickResult MakeOnePartitionStick();
    StickResult RefreshStick();
    // One procedure, or automatic mode's ladder (usb/stick_ladder.h).
    StickResult Run(StickMode mode);
    // A bootable FAT disk image of the stick's boot files (image-writer
    // mode and the build-image job); touches no disk.
    StickResult BuildStickImage(const std::wstring& imageFile);

private:
    StickResult ClimbAutomatic();

    StickJob job_;
    std::optional<StickWriterInputs> writer_;
};

// "two-partition", "one-partition", "refresh", "auto"; false for others.
bool ParseStickMode(const std::wstring& text, StickMode& mode);
