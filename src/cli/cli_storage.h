// The storage a vevore-cli verb runs on: the real one, or a sandboxed copy
// of a simulated machine that is put away again when the verb ends.
#pragma once
#include "cli/cli_verbs.h"
#include "platform/simulated/simulated_storage.h"
#include "platform/win32/win32_storage.h"

class StorageChoice {
public:
    // The real storage without arguments, else the machine file args[0].
    bool Open(const CliArgs& args);
    platform::Storage* Get() { return storage_; }
    // The simulated machine's writer; null on the real storage.
    platform::StorageWriter* SimulatedWriter() { return storage_ == &simulated_ ? &simulated_ : nullptr; }
    // The simulated machine; null on the real storage.
    platform::SimulatedStorage* Simulated() { return storage_ == &simulated_ ? &simulated_ : nullptr; }

private:
    platform::Win32Storage real_;
    platform::SimulatedStorage simulated_;
    platform::Storage* storage_ = nullptr;
};
