// What the boot preparation tests share: a work folder (with a space and
// Chinese in its path) holding our forwarder, the stand-in's log and script
// through its environment variables, and a clock that stays put.
#pragma once
#include "machine_fixture.h"
#include "platform/simulated/simulated_system.h"
#include "platform/simulated/simulated_volumes.h"
#include "base/file_utils.h"
#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::string bytes = TestFolder::Read(path);
    std::vector<std::wstring> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(FromUtf8(line));
    }
    return lines;
}

inline int CountContaining(const std::vector<std::wstring>& lines, const std::wstring& part) {
    int n = 0;
    for (const auto& line : lines) n += line.find(part) != std::wstring::npos;
    return n;
}

// A store journal replayed into what the store holds: objects with their
// description and elements, the display order, the timeout and the next
// start. The first line (what the store held before) is not a command.
struct BootStoreState {
    std::map<std::wstring, std::map<std::wstring, std::wstring>> objects;
    std::vector<std::wstring> displayOrder;
    std::wstring timeout, bootSequence;

    static BootStoreState Replay(const std::vector<std::wstring>& journal) {
        BootStoreState state;
        for (size_t i = 1; i < journal.size(); ++i) state.Apply(journal[i]);
        return state;
    }
    bool Has(const std::wstring& id) const { return objects.count(id) != 0; }
    std::wstring Element(const std::wstring& id, const std::wstring& name) const {
        auto object = objects.find(id);
        if (object == objects.end()) return L"(no object)";
        auto element = object->second.find(name);
        return element == object->second.end() ? L"(no element)" : element->second;
    }

private:
    // `/store "STORE" /verb ARGUMENTS`
    void Apply(const std::wstring& line) {
        size_t close = line.find(L'"', line.find(L'"') + 1);
        if (close == std::wstring::npos || line.compare(close + 1, 2, L" /") != 0) return;
        std::wistringstream in(line.substr(close + 3));
        std::wstring verb, id;
        in >> verb >> id;
        std::wstring rest;
        std::getline(in, rest);
        if (!rest.empty() && rest[0] == L' ') rest.erase(0, 1);
        if (verb == L"create") {
            size_t open = rest.find(L'"');
            objects[id][L"description"] = rest.substr(open + 1, rest.find(L'"', open + 1) - open - 1);
        } else if (verb == L"delete") {
            objects.erase(id);
            displayOrder.erase(std::remove(displayOrder.begin(), displayOrder.end(), id), displayOrder.end());
            if (bootSequence == id) bootSequence.clear();
        } else if (verb == L"set") {
            size_t space = rest.find(L' ');
            objects[id][rest.substr(0, space)] = space == std::wstring::npos ? L"" : rest.substr(space + 1);
        } else if (verb == L"displayorder") {
            if (std::find(displayOrder.begin(), displayOrder.end(), id) == displayOrder.end())
                displayOrder.push_back(id);
        } else if (verb == L"timeout") {
            timeout = id;
        } else if (verb == L"bootsequence") {
            bootSequence = id;
        }
    }
};

class BootHarness {
public:
    BootHarness() {
        workDir = folder / L"工作 文件夹";
        CreateFolderTree(workDir);
        CopyFileW((ProgramFolder() + L"\\" VEVORE_FORWARDER_W).c_str(), (workDir + L"\\VevoreBcd.exe").c_str(), FALSE);
        logPath = folder / L"bcd.log";
        scriptPath = folder / L"bcd.script";
        SetEnvironmentVariableW(L"VEVORE_BCD_LOG", logPath.c_str());
        SetEnvironmentVariableW(L"VEVORE_BCD_SCRIPT", scriptPath.c_str());
        SYSTEMTIME at = {};
        at.wYear = 2026;
        at.wMonth = 12;
        at.wDay = 16;
        at.wHour = 17;
        at.wMinute = 30;
        clock.SetLocalTime(at);
    }
    ~BootHarness() {
        // What the tool was asked and answered, for a failure that shows
        // only on a loaded machine.
        if (::testing::Test::HasFailure()) {
            for (const std::wstring& line : Log()) std::printf("tool: %s\n", ToUtf8(line).c_str());
            const std::wstring drives = platform::sim::VolumePlacement::DefaultDrivesRoot();
            for (const std::wstring& line : ReadLines(drives + L"\\ledger.txt"))
                std::printf("placed: %s\n", ToUtf8(line).c_str());
        }
        SetEnvironmentVariableW(L"VEVORE_BCD_LOG", nullptr);
        SetEnvironmentVariableW(L"VEVORE_BCD_SCRIPT", nullptr);
    }
    // "substring => code" lines for the stand-in.
    void Script(const std::wstring& lines) { TestFolder::Write(scriptPath, ToUtf8(lines)); }
    // The RAM-disk support files of a Windows whose folder is the test's
    // folder (no entry is made without one).
    void WindowsSupportFiles() const {
        for (const wchar_t* firmware : {L"EFI", L"PCAT"}) {
            const std::wstring dvd = folder / (std::wstring(L"Boot\\DVD\\") + firmware);
            CreateFolderTree(dvd);
            TestFolder::Write(dvd + L"\\boot.sdi", firmware == std::wstring(L"EFI") ? "efi sdi" : "pcat sdi");
        }
    }
    std::vector<std::wstring> Log() const { return ReadLines(logPath); }

    TestFolder folder;
    std::wstring workDir;
    std::wstring logPath;
    std::wstring scriptPath;
    platform::SimulatedSystem clock;
};
