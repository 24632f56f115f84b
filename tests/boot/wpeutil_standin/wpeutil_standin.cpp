// Test stand-in for Windows PE's wpeutil, installed into the test Wine prefix
// as System32\wpeutil.exe. It knows wpeutil's commands (names in any case)
// and does none of them: Reboot and Shutdown above all never touch the host.
// A known command exits 0, anything else 1. Scripted exit codes and logs as
// standin_support.h says (VEVORE_WPEUTIL_SCRIPT, VEVORE_WPEUTIL_LOG).
#include <windows.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "core/tool_grammar.h"
#include "standin_support.h"

namespace {

const wchar_t* const kCommands[] = {
    L"Reboot",          L"Shutdown",           L"InitializeNetwork", L"WaitForNetwork",
    L"WaitForRemovableStorage", L"DisableFirewall", L"EnableFirewall", L"UpdateBootInfo",
    L"CreatePageFile",  L"SetKeyboardLayout",  L"SetMuiLanguage",    L"SetUserLocale",
    L"ListKeyboardLayouts",
};

int Run(const std::wstring& arguments) {
    std::vector<std::wstring> words = core::tools::SplitArguments(arguments);
    bool known = false;
    for (const wchar_t* command : kCommands)
        known = known || (!words.empty() && _wcsicmp(words[0].c_str(), command) == 0);
    if (!known) return 1;
    return standin::ScriptedAnswer(L"WPEUTIL", arguments).code;
}

}  // namespace

int wmain() {
    std::wstring arguments = ArgumentText(GetCommandLineW());
    int code = Run(arguments);
    standin::LogRun(L"WPEUTIL", L"wpeutil", arguments, code);
    return code;
}
