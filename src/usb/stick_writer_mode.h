// Image-writer mode: the stick gets a whole bootable disk image, written by
// our image writer (vwriter) which the program drives through its window
// (usb/writer_driver.h). The image is the one the user chose, or one built
// from the stick's files into the work folder and deleted afterwards. The
// stick's letters are read again through the gate just before the writer is
// started, and the writer is handed the stick by the device entry of its
// first letter. Every wait is bounded, the status following by the image's
// size; a writer that fails, ends early, shows another window or overruns
// the bound fails the mode and is ended.
#pragma once
#include "usb/stick_job.h"
#include "usb/writer_driver.h"

class StickSteps;

struct StickWriterInputs {
    // The image the user chose; when it names no file, one is built.
    std::wstring imagePath;
    // The writer's waits; a status bound of 0 is taken from the image size.
    WriterDriveLimits limits;
};

class StickWriterMode {
public:
    StickWriterMode(const StickJob& job, StickWriterInputs inputs);
    StickResult Make();

    // The file a built image goes to: in the work folder, beside the
    // image builder's staging folder.
    static std::wstring BuiltImagePath(const StickJob& job);

private:
    bool FindOrBuildImage(StickSteps& steps, std::wstring& image, bool& built);
    bool WriteWithWriter(StickSteps& steps, const std::wstring& image);
    void FinishStick(StickSteps& steps);

    StickJob job_;
    StickWriterInputs inputs_;
};

// The reason text of a writer drive that did not end ready.
std::wstring WriterFailureText(WriterOutcome outcome);
