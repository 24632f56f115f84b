// What the boot preparation tests share: a work folder (with a space and
// Chinese in its path) holding our forwarder, the stand-in's log and script
// through its environment variables, and a clock that stays put.
#pragma once
#include "machine_fixture.h"
#include "platform/simulated/simulated_system.h"
#include "base/file_utils.h"
#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <fstream>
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
        SetEnvironmentVariableW(L"VEVORE_BCD_LOG", nullptr);
        SetEnvironmentVariableW(L"VEVORE_BCD_SCRIPT", nullptr);
    }
    // "substring => code" lines for the stand-in.
    void Script(const std::wstring& lines) { TestFolder::Write(scriptPath, ToUtf8(lines)); }
    std::vector<std::wstring> Log() const { return ReadLines(logPath); }

    TestFolder folder;
    std::wstring workDir;
    std::wstring logPath;
    std::wstring scriptPath;
    platform::SimulatedSystem clock;
};
