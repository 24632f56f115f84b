// The steps of the download runner. A page with downloads (the download
// page, the USB maker's component fetch) receives them in its run mailbox,
// kRunMessage: the word parameter a step, the long parameter a code.
#pragma once
#include "base/worker.h"

enum DownloadStep : int {
    // Code: queue index of the item whose check or download begins.
    kStepStarting = 0,
    // The job ended without every required item; the code says why.
    kStepFailed = 1,
    // Code: queue index of an item now present and verified (downloaded or
    // already there).
    kStepFileDone = 4,
    // Code: queue index of an optional item whose links all failed; the job
    // goes on with the next item.
    kStepSkipped = 5,
    // Every item was handled: the job is over.
    kStepAllDone = 6,
};

// Codes of kStepFailed besides the engine's own (an HTTP status from 300 to
// 599, or 1000 + a transport error number).
enum DownloadFailure : int {
    kFailEngineMissing = -1,  // the engine library could not be made ready
    kFailNoLink = 0,          // no usable link was left, or a task would not start
    kFailLocalFile = 1,       // the folder or file cannot be written: no other link helps
    kFailBadFile = 6,         // missing, smaller than 5 MiB, or failing verification
    kFailStalled = 64,        // no progress for the configured number of polls
};
