// A fixture machine from tests/fixtures/machines, opened as a sandboxed copy
// so the fixture stays untouched and the test may write to its volumes.
#pragma once
#include "../unit/win/test_folder.h"
#include "platform/simulated/simulated_storage.h"
#include "shell/text_store.h"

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
        if (!opened_) return ::testing::AssertionFailure() << "cannot open machine: " << Narrow(error_);
        std::vector<wchar_t> unlinked = storage_.UnlinkedLetters();
        if (!unlinked.empty())
            return ::testing::AssertionFailure() << "Wine does not show " << static_cast<char>(unlinked[0])
                                                 << ": (run tests/fixtures/machines/link-wine-drives)";
        return ::testing::AssertionSuccess();
    }
    platform::SimulatedStorage& Storage() { return storage_; }
    platform::SimulatedStorage* operator->() { return &storage_; }

private:
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    TestFolder sandbox_;
    platform::SimulatedStorage storage_;
    std::wstring error_;
    bool opened_ = false;
};
