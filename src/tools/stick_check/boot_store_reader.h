// The RAM-disk images a boot store on the stick starts, whichever form the
// store has: Windows' own (a registry hive, loaded as an application hive
// and read, never changed) or the journal the test stand-in of the boot
// tool keeps. The first bytes of the file tell which.
#pragma once
#include <string>
#include <vector>

namespace check {

enum class StoreRead { kRead, kMissing, kUnreadable };

// The images (paths on the store's own partition, "\vevore\pe.wim") of the
// store's entries that boot from a RAM disk.
StoreRead ReadRamdiskImages(const std::wstring& storeFile, std::vector<std::wstring>& images);

}  // namespace check
