// Test stand-in for Windows' boot configuration tool, installed into the
// test Wine prefix as System32\bcdedit.exe. It keeps the store as a text
// journal: a command that succeeds is appended to the store file, so a
// store and its time-stamped copies show what was done and in which order.
//
//   VEVORE_BCD_LOG     appends "exit<TAB>arguments" for every run (UTF-8)
//   VEVORE_BCD_SCRIPT  lines "substring => code": the first line whose
//                      substring is in the arguments gives the exit code;
//                      the code "hang" keeps the tool running for ten minutes
//
// /store naming a missing file exits 1; /export "FILE" copies the store;
// /createstore "FILE" makes a new store (1 when it exists or its folder
// does not).
#include <windows.h>

#include "command_line.h"

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& bytes) {
    if (bytes.empty()) return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size);
    return out;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD length = GetEnvironmentVariableW(name, value, 1024);
    return length > 0 && length < 1024 ? value : L"";
}

void AppendLine(const std::wstring& path, const std::wstring& line) {
    if (path.empty()) return;
    FILE* file = _wfopen(path.c_str(), L"ab");
    if (!file) return;
    std::string bytes = Utf8(line) + "\n";
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}


// The value after `option`: a quoted text or the next word.
std::wstring OptionValue(const std::wstring& arguments, const std::wstring& option) {
    size_t at = arguments.find(option + L" ");
    if (at == std::wstring::npos) return {};
    size_t start = at + option.size() + 1;
    if (start < arguments.size() && arguments[start] == L'"') {
        size_t end = arguments.find(L'"', start + 1);
        return arguments.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
    }
    size_t end = arguments.find(L' ', start);
    return arguments.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

int ScriptedCode(const std::wstring& arguments) {
    std::wstring script = Environment(L"VEVORE_BCD_SCRIPT");
    if (script.empty()) return 0;
    FILE* file = _wfopen(script.c_str(), L"rb");
    if (!file) return 0;
    char buffer[1024];
    int code = 0;
    while (code == 0 && fgets(buffer, sizeof(buffer), file)) {
        std::wstring line = FromUtf8(buffer);
        while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
        size_t arrow = line.find(L" => ");
        if (arrow == std::wstring::npos || arrow == 0) continue;
        if (arguments.find(line.substr(0, arrow)) == std::wstring::npos) continue;
        if (line.compare(arrow + 4, std::wstring::npos, L"hang") == 0) Sleep(600000);
        code = _wtoi(line.c_str() + arrow + 4);
    }
    fclose(file);
    return code;
}

bool IsFile(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int Run(const std::wstring& arguments) {
    int code = ScriptedCode(arguments);
    if (code != 0) return code;
    std::wstring created = OptionValue(arguments, L"/createstore");
    if (!created.empty()) {
        HANDLE file = CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
        CloseHandle(file);
        AppendLine(created, arguments);
        return 0;
    }
    std::wstring store = OptionValue(arguments, L"/store");
    if (store.empty() || !IsFile(store)) return 1;
    std::wstring exportTo = OptionValue(arguments, L"/export");
    if (!exportTo.empty()) return CopyFileW(store.c_str(), exportTo.c_str(), TRUE) ? 0 : 1;
    AppendLine(store, arguments);
    return 0;
}

}  // namespace

int wmain() {
    std::wstring arguments = ArgumentText(GetCommandLineW());
    int code = Run(arguments);
    AppendLine(Environment(L"VEVORE_BCD_LOG"), std::to_wstring(code) + L"\t" + arguments);
    return code;
}
