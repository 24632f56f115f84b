// Where libraries are loaded from. The program runs elevated, often from a
// download folder others can write to: a library of a system name placed
// beside it must never be loaded. Every program we ship calls
// LoadLibrariesFromSystemOnly first.
#pragma once

// Later loads (delay-loaded imports included) search System32 only; where
// the system lacks that choice (Windows 7 without its update), the current
// folder is at least taken out of the search. True when the System32-only
// order is in force.
bool LoadLibrariesFromSystemOnly();
