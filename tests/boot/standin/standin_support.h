// What the stand-ins for Windows' own programs share: the scripted exit
// codes and the two logs.
//
//   VEVORE_<TOOL>_SCRIPT  lines "substring => code" or "substring => code
//                         partial": the first line whose substring is in the
//                         arguments gives the exit code; "partial" does half
//                         the work first (where the tool says what half is)
//   VEVORE_<TOOL>_LOG     appends "exit<TAB>arguments" for every run (UTF-8),
//                         as the boot configuration tool's stand-in does
//   VEVORE_TOOL_LOG       appends "tool<TAB>arguments<TAB>exit", the line our
//                         simulated tools write, so one log holds every run
//                         in order
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/text_encoding.h"
#include "core/tool_grammar.h"

namespace standin {

inline std::wstring Environment(const std::wstring& name) {
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name.c_str(), value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

inline bool AppendText(const std::wstring& path, const std::string& text) {
    if (path.empty()) return false;
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (!file) return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

struct Scripted {
    int code = 0;
    bool partial = false;
};

// The scripted answer for `arguments` from VEVORE_<variable>_SCRIPT.
inline Scripted ScriptedAnswer(const std::wstring& variable, const std::wstring& arguments) {
    Scripted answer;
    std::wstring script = Environment(L"VEVORE_" + variable + L"_SCRIPT");
    FILE* file = script.empty() ? nullptr : _wfopen(script.c_str(), L"rb");
    if (!file) return answer;
    char buffer[1024];
    while (answer.code == 0 && fgets(buffer, sizeof(buffer), file)) {
        std::wstring line = FromUtf8(buffer);
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        size_t arrow = line.find(L" => ");
        if (arrow == std::wstring::npos || arrow == 0) continue;
        if (arguments.find(line.substr(0, arrow)) == std::wstring::npos) continue;
        answer.code = _wtoi(line.c_str() + arrow + 4);
        answer.partial = line.size() > 8 && line.compare(line.size() - 8, 8, L" partial") == 0;
    }
    fclose(file);
    return answer;
}

// Records one run in both logs.
inline void LogRun(const std::wstring& variable, const std::wstring& tool, const std::wstring& arguments, int code) {
    AppendText(Environment(L"VEVORE_" + variable + L"_LOG"), ToUtf8(std::to_wstring(code) + L"\t" + arguments) + "\n");
    AppendText(Environment(L"VEVORE_TOOL_LOG"), ToUtf8(core::tools::ToolLogLine(tool, arguments, code)) + "\n");
}

}  // namespace standin
