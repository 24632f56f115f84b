// What the tests of our window tools share: texts between the test and the
// tools' logs, a scratch folder, and a simulated tool started on a machine
// description with its log beside it.
#pragma once
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace simtool {

inline std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

inline std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    return out;
}

inline std::string ReadAll(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void RemoveTree(const std::wstring& folder) {
    SHFILEOPSTRUCTW remove = {};
    std::wstring from = folder + L'\0';
    remove.wFunc = FO_DELETE;
    remove.pFrom = from.c_str();
    remove.fFlags = FOF_NO_UI;
    SHFileOperationW(&remove);
}

// The simulated tool `name` (in tools-sim) with `arguments`, on the machine
// `machine`, logging to `log`; false when it did not start.
inline bool StartTool(const wchar_t* name, const std::wstring& arguments, const std::wstring& machine,
                      const std::wstring& log, PROCESS_INFORMATION& process) {
    SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", machine.c_str());
    SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", log.c_str());
    std::wstring exe = Wide(VEVORE_TOOLS_SIM) + L"/" + name;
    std::wstring line = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup = {sizeof(startup)};
    process = {};
    bool started = CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process) != 0;
    SetEnvironmentVariableW(L"VEVORE_SIM_MACHINE", nullptr);
    SetEnvironmentVariableW(L"VEVORE_TOOL_LOG", nullptr);
    return started;
}

// The events a window tool logged ("<tool>-event<TAB>..."), without the prefix.
inline std::vector<std::string> Events(const std::wstring& log, const std::string& tool) {
    std::vector<std::string> events;
    std::istringstream lines(ReadAll(log));
    const std::string prefix = tool + "-event\t";
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0) events.push_back(line.substr(prefix.size()));
    return events;
}

}  // namespace simtool
