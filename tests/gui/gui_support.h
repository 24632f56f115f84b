// Helpers of the GUI tests: message pumping and waiting, finding windows,
// screenshots into build/screenshots, and paths of the build.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace guitest {

// A host path as Wine shows it (Z:\...).
std::wstring FromUnixPath(const char* unix);
// Copies a folder tree, files and subfolders.
void CopyTree(const std::wstring& from, const std::wstring& to);
// The build folder as a Windows path (VevoreSim.exe and skin\ live there).
std::wstring BuildDir();
std::wstring SkinDir();
std::wstring FixtureDir();
// Makes the ZIP file the application's skin archive, as the embedded skin
// resource would be; false when it is not a readable archive.
bool OpenSkinArchive(const std::wstring& zipPath);
// The build's skin archive and the ZIP of the test fixtures.
std::wstring SkinArchivePath();
std::wstring FixtureArchivePath();
// A fresh empty folder below the temporary folder.
std::wstring MakeTempFolder(const wchar_t* tag);

// Dispatches this thread's messages for the given time.
void Pump(DWORD ms);
// Pumps until the condition holds or the time runs out; the last result.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Visible top-level windows of a thread or a process with the dialog class.
std::vector<HWND> DialogsOfThread(DWORD threadId);
std::vector<HWND> DialogsOfProcess(DWORD processId);
// The first visible dialog of the thread (or process) whose title is `title`.
HWND FindDialog(DWORD threadId, const std::wstring& title, DWORD timeoutMs = 10000);
HWND FindProcessDialog(DWORD processId, const std::wstring& title, DWORD timeoutMs = 10000);
std::wstring WindowText(HWND hwnd);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);

// Saves the screen area of the window as build/screenshots/<name>.png.
bool SaveScreenshot(HWND hwnd, const std::wstring& name);
// The colour of one screen pixel.
COLORREF ScreenPixel(int x, int y);

// Copies VevoreSim.exe and its skin into a fresh folder; the exe's path.
std::wstring StageSimulator(const wchar_t* tag, bool demoMachine = false);
// Starts a program; its process information (both handles to close).
bool StartProgram(const std::wstring& path, PROCESS_INFORMATION& info);
// Waits for the process to end while pumping; true when it ended.
bool WaitForExit(HANDLE process, DWORD timeoutMs);

}  // namespace guitest
