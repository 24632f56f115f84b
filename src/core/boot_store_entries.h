// The RAM-disk images the entries of a boot store start, read from either
// form a store takes: Windows' own store is a registry hive whose objects
// keep their device (element 11000001) as a binary device record, whose
// RAM-disk form ends with the image's path; the test stand-in of the boot
// tool keeps its store as the journal of the commands that changed it.
// Pure: the caller reads the hive's values or the journal's lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace core::bootstore {

// The hive's first four bytes.
constexpr char kHiveMagic[4] = {'r', 'e', 'g', 'f'};

// The path ("\vevore\pe.wim") a binary device record names: the last
// zero-ended UTF-16 text in it that starts with a backslash. Empty when it
// names none (a partition or the boot device itself).
std::wstring PathOfDeviceRecord(const uint8_t* data, size_t size);

// The RAM-disk image of every object of a journal store whose device is a
// RAM disk ("/set {id} device ramdisk=[X:]\path,{options}"), in the order
// the objects were first given one; deleted objects are left out.
std::vector<std::wstring> RamdiskImagesOfJournal(const std::vector<std::wstring>& lines);

}  // namespace core::bootstore
