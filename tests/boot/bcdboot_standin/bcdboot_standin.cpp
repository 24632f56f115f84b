// Test stand-in for Windows' boot-file program, installed into the test Wine
// prefix as System32\bcdboot.exe. Called as "WINDOWSFOLDER /s LETTER /f ALL",
// it puts on LETTER the few files a real run leaves that the stick's later
// steps and checks rely on, each with a short fixed text:
//
//   \Boot\BCD                  the BIOS store (the store tool edits it)
//   \EFI\Microsoft\Boot\BCD    the UEFI store (the same)
//   \EFI\Boot\bootx64.efi      the removable-media UEFI loader
//   \bootmgr                   the BIOS boot manager
//
// and exits 0. Without a usable /s letter it exits 1 and writes nothing.
// Each run appends "bcdboot<TAB>arguments<TAB>exit" to VEVORE_TOOL_LOG, the
// line our simulated disk tools write.
#include <windows.h>

#include "base/text_encoding.h"
#include "command_line.h"
#include "core/tool_grammar.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

bool WriteText(const std::wstring& path, const std::string& text, const wchar_t* mode) {
    FILE* file = _wfopen(path.c_str(), mode);
    if (!file) return false;
    bool ok = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && ok;
}

// "E:" from the argument after /s.
std::wstring TargetLetter(const std::vector<std::wstring>& arguments) {
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
        if (_wcsicmp(arguments[i].c_str(), L"/s") == 0) return arguments[i + 1];
    return {};
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int Run(const std::wstring& arguments) {
    std::wstring letter = TargetLetter(core::tools::SplitArguments(arguments));
    if (letter.size() != 2 || letter[1] != L':' || !IsFolder(letter + L"\\")) return 1;
    for (const wchar_t* folder : {L"\\Boot", L"\\EFI", L"\\EFI\\Microsoft", L"\\EFI\\Microsoft\\Boot", L"\\EFI\\Boot"})
        CreateDirectoryW((letter + folder).c_str(), nullptr);
    struct File {
        const wchar_t* path;
        const char* text;
    } files[] = {
        {L"\\Boot\\BCD", "boot-file stand-in store (BIOS)\r\n"},
        {L"\\EFI\\Microsoft\\Boot\\BCD", "boot-file stand-in store (UEFI)\r\n"},
        {L"\\EFI\\Boot\\bootx64.efi", "boot-file stand-in UEFI loader\r\n"},
        {L"\\bootmgr", "boot-file stand-in boot manager\r\n"},
    };
    for (const File& file : files) {
        std::wstring path = letter + file.path;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!WriteText(path, file.text, L"wb")) return 1;
    }
    return 0;
}

}  // namespace

int wmain() {
    std::wstring arguments = ArgumentText(GetCommandLineW());
    int code = Run(arguments);
    std::wstring log = Environment(L"VEVORE_TOOL_LOG");
    if (!log.empty()) WriteText(log, ToUtf8(core::tools::ToolLogLine(L"bcdboot", arguments, code)) + "\n", L"ab");
    return code;
}
