// The files inside a FAT32 disk image as the image builder lays it out (an
// MBR, one FAT32 partition): what a stick written from the image holds,
// read back from the written sectors for the replays.
#pragma once
#include <string>

namespace replay {

// One sorted line per file: "path<TAB>size<TAB>md5", folders joined with
// "\"; a boot store (a file named BCD, the stand-in's journal of commands)
// shows "store<TAB>N commands" instead. A line "(...)" when the bytes hold
// no FAT32 partition.
std::string FatImageListing(const std::string& disk);

}  // namespace replay
