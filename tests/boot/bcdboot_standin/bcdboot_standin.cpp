// Test stand-in for Windows' boot-file program, installed into the test Wine
// prefix as System32\bcdboot.exe. Called as "WINDOWSFOLDER /s LETTER /f
// FIRMWARE", it puts on LETTER the few files a real run leaves that later
// steps and checks rely on, each with a short fixed text:
//
//   \Boot\BCD                  the BIOS store (the store tool edits it)
//   \bootmgr                   the BIOS boot manager
//   \EFI\Microsoft\Boot\BCD    the UEFI store (the same)
//   \EFI\Boot\bootx64.efi      the removable-media UEFI loader
//
// the first two for /f BIOS, the last two for /f UEFI, all four for /f ALL
// (and without /f), and exits 0. A Windows folder that is not there, or no
// usable /s letter, exits 1 and writes nothing; so does an unknown firmware.
// A scripted exit code comes first and writes nothing either. Script and
// logs as standin_support.h says (VEVORE_BCDBOOT_SCRIPT, VEVORE_BCDBOOT_LOG;
// VEVORE_TOOL_LOG gets "bcdboot<TAB>arguments<TAB>exit", the line our
// simulated disk tools write).
#include <windows.h>

#include "command_line.h"
#include "core/tool_grammar.h"
#include "standin_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The argument after `option`, "" when there is none.
std::wstring OptionValue(const std::vector<std::wstring>& arguments, const wchar_t* option) {
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (_wcsicmp(arguments[i].c_str(), option) == 0) return arguments[i + 1];
    return {};
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WriteText(const std::wstring& path, const char* text) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (!file) return false;
    bool ok = fputs(text, file) >= 0;
    return fclose(file) == 0 && ok;
}

struct BootFile {
    const wchar_t* path;
    const char* text;
    bool uefi;
};

const BootFile kFiles[] = {
    {L"\\Boot\\BCD", "boot-file stand-in store (BIOS)\r\n", false},
    {L"\\EFI\\Microsoft\\Boot\\BCD", "boot-file stand-in store (UEFI)\r\n", true},
    {L"\\EFI\\Boot\\bootx64.efi", "boot-file stand-in UEFI loader\r\n", true},
    {L"\\bootmgr", "boot-file stand-in boot manager\r\n", false},
};

int Run(const std::wstring& arguments) {
    std::vector<std::wstring> words = core::tools::SplitArguments(arguments);
    std::wstring letter = OptionValue(words, L"/s"), firmware = OptionValue(words, L"/f");
    bool bios = firmware.empty() || _wcsicmp(firmware.c_str(), L"ALL") == 0 || _wcsicmp(firmware.c_str(), L"BIOS") == 0;
    bool uefi = firmware.empty() || _wcsicmp(firmware.c_str(), L"ALL") == 0 || _wcsicmp(firmware.c_str(), L"UEFI") == 0;
    int scripted = standin::ScriptedAnswer(L"BCDBOOT", arguments).code;
    if (scripted != 0) return scripted;
    if (words.empty() || !IsFolder(words[0]) || !(bios || uefi)) return 1;
    if (letter.size() != 2 || letter[1] != L':' || !IsFolder(letter + L"\\")) return 1;
    for (const wchar_t* folder : {L"\\Boot", L"\\EFI", L"\\EFI\\Microsoft", L"\\EFI\\Microsoft\\Boot", L"\\EFI\\Boot"}) {
        bool wanted = folder == std::wstring(L"\\Boot") ? bios : uefi;
        if (wanted) CreateDirectoryW((letter + folder).c_str(), nullptr);
    }
    for (const BootFile& file : kFiles)
        if ((file.uefi ? uefi : bios) && !WriteText(letter + file.path, file.text)) return 1;
    return 0;
}

}  // namespace

int wmain() {
    std::wstring arguments = ArgumentText(GetCommandLineW());
    int code = Run(arguments);
    standin::LogRun(L"BCDBOOT", L"bcdboot", arguments, code);
    return code;
}
