// The procedures that turn the chosen USB disk into a bootable stick: the
// two-partition layout, the single-partition layout, the refresh of a stick
// made earlier, and the bootable image of the stick's files. Each runs a
// preflight before its first destructive step (tools and fixed files
// present, required components present, the layout fits the stick), asks
// the gate and the cancel check before every destructive step, and builds
// every command line through the tools' shared grammar.
#pragma once
#include "usb/stick_job.h"

enum class StickMode { kTwoPartition, kOnePartition, kRefresh, kAuto };

class StickProcedures {
public:
    explicit StickProcedures(const StickJob& job);

    StickResult MakeTwoPartitionStick();
    StickResult MakeOnePartitionStick();
    StickResult RefreshStick();
    // Automatic mode: two-partition, then single-partition when that fails.
    StickResult MakeAutomatic();
    StickResult Run(StickMode mode);
    // A bootable FAT disk image of the stick's boot files (image-writer
    // mode and the build-image job); touches no disk.
    StickResult BuildStickImage(const std::wstring& imageFile);

private:
    StickJob job_;
};

// "two-partition", "one-partition", "refresh", "auto"; false for others.
bool ParseStickMode(const std::wstring& text, StickMode& mode);
