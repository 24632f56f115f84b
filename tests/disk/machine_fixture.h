// A fixture machine from tests/fixtures/machines, opened as a sandboxed copy
// so the fixture stays untouched and the test may write to its volumes.
#pragma once
#include "../unit/win/test_folder.h"
#include "disk/disk_scanner.h"
#include "platform/simulated/simulated_storage.h"
#include "base/text_encoding.h"
#include "base/text_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

inline std::wstring MachinePath(const std::wstring& name) {
    std::string unixPath = VEVORE_MACHINES;
    std::wstring path(unixPath.begin(), unixPath.end());
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path + L"\\" + name;
}

inline std::wstring None() { return GetText(lit::kNone); }

class SimulatedMachine {
public:
    explicit SimulatedMachine(const std::wstring& fixture) {
        opened_ = storage_.OpenCopy(MachinePath(fixture), sandbox_.Path() + L"\\machine", error_);
    }
    // Every test that reads files through a letter needs the harness links.
    ::testing::AssertionResult Ready() const {
        if (!opened_) return ::testing::AssertionFailure() << "cannot open machine: " << ToUtf8(error_);
        std::vector<wchar_t> unlinked = storage_.UnlinkedLetters();
        if (!unlinked.empty())
            return ::testing::AssertionFailure() << "Wine does not show " << static_cast<char>(unlinked[0])
                                                 << ": (run tests/fixtures/machines/link-wine-drives)";
        return ::testing::AssertionSuccess();
    }
    // A machine made by the test, written out first so it has a file and
    // folders like a fixture.
    explicit SimulatedMachine(const platform::sim::Machine& machine) {
        std::wstring file = sandbox_.Path() + L"\\made.machine";
        if (!platform::sim::WriteMachineFile(file, machine)) {
            error_ = L"cannot write " + file;
            return;
        }
        opened_ = storage_.OpenCopy(file, sandbox_.Path() + L"\\machine", error_);
    }
    // Changes the description as another program would; the storage reads
    // it again at its next enumeration.
    template <typename Change>
    void Edit(Change change) {
        platform::sim::Machine machine = storage_.GetMachine();
        change(machine);
        ASSERT_TRUE(platform::sim::WriteMachineFile(storage_.MachineFile(), machine));
    }
    platform::SimulatedStorage& Storage() { return storage_; }
    platform::SimulatedStorage* operator->() { return &storage_; }

private:
    TestFolder sandbox_;
    platform::SimulatedStorage storage_;
    std::wstring error_;
    bool opened_ = false;
};

inline platform::sim::Machine LoadFixture(const std::wstring& name) {
    platform::sim::Machine machine;
    std::wstring error;
    EXPECT_TRUE(platform::sim::ReadMachineFile(MachinePath(name), machine, error));
    return machine;
}

inline bool RootVisible(const std::wstring& letter) {
    return GetFileAttributesW((letter + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fixture machine with the disk model refreshed on it.
class ScannedMachine : public SimulatedMachine {
public:
    explicit ScannedMachine(const std::wstring& fixture) : SimulatedMachine(fixture), scanner(&Storage()) {
        if (Ready()) scanner.Refresh();
    }
    DiskScanner scanner;
};
