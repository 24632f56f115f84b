// The area tool's work on one stick, and its two volume-level commands.
#pragma once
#include "common/stick_disk.h"
#include "common/tool_runtime.h"
#include "core/area_format.h"

namespace tools {

class AreaDisk {
public:
    AreaDisk(ToolContext& context, StickDisk& disk) : context_(context), disk_(disk) {}
    int Format(uint32_t unit, uint32_t sizeMB);
    // Writes a file after the last one, reads it back and compares digests.
    int Write(const std::wstring& file, const std::wstring& name);
    // Prints the report; a stick without an area prints nothing.
    int Measure();

private:
    // The area partition's offset and length; false when the stick has none.
    bool FindPartition(uint64_t& offset, uint64_t& length);
    bool ReadArea(uint64_t& offset, core::area::Area& area);
    bool WriteHeader(uint64_t offset, const core::area::Area& area);
    void Note(uint64_t offset, const core::area::Area& area);

    ToolContext& context_;
    StickDisk& disk_;
};

// Copies a pre-boot image to the fixed folder of a stick's volume, or (check)
// compares the copy with it by digest.
int PlaceImage(ToolContext& context, const std::wstring& file, const std::wstring& letter, bool check);
// Has the system read the layout of every USB disk again.
int RefreshUsbDisks(ToolContext& context);

}  // namespace tools
