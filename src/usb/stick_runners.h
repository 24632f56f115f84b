// The two runners of the stick procedures: the process runner that starts
// our tools and ends one that overruns its limit, and the recording runner
// that only writes the commands down (the plan verb and the tests).
#pragma once
#include "usb/stick_job.h"

#include <functional>
#include <map>
#include <vector>

class ProcessStickRunner : public StickRunner {
public:
    // How long a timed-out tool is given to end after it was told to.
    static constexpr DWORD kEndBoundMs = 30000;

    int Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    CapturedRun Capture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    int RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                   const std::function<void(int percent)>& progress) override;
    // Through the platform's System: the simulated one does not wait.
    void Pause(DWORD ms) override;
};

class RecordingStickRunner : public StickRunner {
public:
    struct Line {
        std::wstring name;  // the program's file name without ".exe"
        std::wstring arguments;
        DWORD limitMs = 0;  // the time the program was given
    };
    // Sees every command that ends with 0 (the planned stick follows the
    // partitioner through it).
    using Observer = std::function<void(const std::wstring& name, const std::wstring& arguments)>;

    void SetObserver(Observer observer) { observer_ = std::move(observer); }
    // The next runs of the program `name` end with these codes, in order;
    // later runs end with 0.
    void ScriptExits(const std::wstring& name, std::vector<int> codes);
    // What a captured run of `name` prints.
    void ScriptOutput(const std::wstring& name, std::wstring output);

    int Run(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    CapturedRun Capture(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs) override;
    // Recorded like Run; a run that ends with 0 reports 100 per cent.
    int RunWatched(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs,
                   const std::function<void(int percent)>& progress) override;
    void Pause(DWORD) override {}

    const std::vector<Line>& Lines() const { return lines_; }

private:
    int Next(const std::wstring& program, const std::wstring& arguments, DWORD limitMs);

    Observer observer_;
    std::map<std::wstring, std::vector<int>> exits_;
    std::map<std::wstring, std::wstring> outputs_;
    std::vector<Line> lines_;
};
