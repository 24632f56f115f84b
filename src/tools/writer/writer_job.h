// The image writer's work, on a thread of its own: the chosen device's disk
// through the gate, the image checked, the volumes locked and dismounted,
// the image written in blocks and read back, and "verify only". It reports
// through texts for the status line and one result.
#pragma once
#include "common/tool_runtime.h"

#include <windows.h>

#include <functional>
#include <string>

namespace writer {

struct WriteRequest {
    std::wstring image;
    std::wstring letter;  // "E:"
    DWORD blockBytes = 4u << 20;
    bool showMegabytes = false;
    bool verifyOnly = false;
};

// Status texts while it runs; the end with success and a last text.
using StatusSink = std::function<void(const std::wstring& text)>;

// Runs the request; false with the reason in `error` ("写入失败：" follows).
bool RunWrite(tools::ToolContext& context, const WriteRequest& request, const StatusSink& status, std::wstring& error);

// The drive letters of the disks the gate lets a tool write to.
std::vector<std::wstring> WritableLetters(tools::ToolContext& context);

}  // namespace writer
