// The hidden image area of a stick as the procedures use it: measuring what
// a stick made earlier holds, formatting it, writing the images into it,
// and building the component images that go there.
#pragma once
#include <cstdint>

#include "usb/stick_files.h"
#include "usb/stick_steps.h"

class StickArea {
public:
    enum class Measure { kFound = 0, kPrepareFailed = 1, kRefused = 2, kNothing = 3, kStopped = 4 };

    StickArea(StickSteps& steps, StickFiles& files);

    // Prepares the disk, runs the measure with a time limit and reads its
    // report; `sizeMB` is set for kFound. kStopped: the job failed.
    Measure MeasureHiddenArea(uint64_t& sizeMB);
    // Formats the area with `sizeMB` and writes component 4 (required), the
    // images of components 2 and 0, and record E; false when the job failed.
    bool FormatAndWrite(uint32_t sizeMB);
    // A FAT disk image of component `index` with its check record; variant
    // 1 is bootable. True when the builder ended with 0.
    bool BuildComponentImage(size_t index, const std::wstring& output, int variant);

private:
    void WriteBuiltImage(size_t index, int variant);

    StickSteps& steps_;
    StickFiles& files_;
    StickCommands commands_;
};
