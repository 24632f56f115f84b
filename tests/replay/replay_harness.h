// What the whole-flow replays share: VevoreSim staged on a machine of its
// own with the boot tool's stand-in logging beside it, the program's pages
// found by their template numbers, and the reviewed golden files the
// results are compared with.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace replay {

// VevoreSim.exe in a fresh folder with the skin, the machine description
// (as VevoreSim.machine) and the volume folders it names; the boot tool's
// stand-in logs to bcd.log there and reads its script from bcd.script.
// Without a machine file it is the README demo's own machine and volumes.
class StagedMachine {
public:
    StagedMachine(const wchar_t* tag, const wchar_t* machineFile);
    ~StagedMachine();
    const std::wstring& Exe() const { return exe_; }
    const std::wstring& Folder() const { return folder_; }
    // "substring => code" lines: the stand-in's answers.
    void Script(const std::string& lines) const;
    // More [machine] facts for the staged description ("key = value" lines),
    // before the program starts.
    void AddMachineFacts(const std::string& lines) const;
    std::wstring Snapshot() const { return folder_ + L"\\VevoreSim.restart"; }

private:
    std::wstring exe_;
    std::wstring folder_;
};

// The main window's pages and their controls, as a user reaches them.
class Wizard {
public:
    explicit Wizard(HWND main) : main_(main) {}
    HWND Page(int templateId) const { return GetDlgItem(main_, templateId); }
    HWND Control(int templateId, int id) const { return GetDlgItem(Page(templateId), id); }
    bool WaitShown(int templateId, DWORD timeoutMs) const;
    bool WaitEnabled(int templateId, int id, DWORD timeoutMs) const;
    void Click(int templateId, int id) const;
    // The visible row buttons of a list, top to bottom.
    std::vector<HWND> Rows(int templateId, int listId) const;
    std::wstring Text(int templateId, int id) const;

private:
    HWND main_;
};

// Reads a file whole; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Text lines of an INI file whose values are enciphered with `key`,
// deciphered: "[section]" and "key=value" in file order.
std::string DecipheredIni(const std::wstring& path, const std::wstring& key);
// Replaces every occurrence of `from` (case-insensitive) by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

// Compares `actual` with tests/replay/golden/<replay>/<name>, and keeps it
// as build/replay/<replay>/<name> for a reader. VEVORE_UPDATE_GOLDEN=1
// writes the golden file instead (to be reviewed before it is committed).
::testing::AssertionResult MatchesGolden(const std::wstring& replay, const std::wstring& name,
                                         const std::string& actual);

}  // namespace replay
