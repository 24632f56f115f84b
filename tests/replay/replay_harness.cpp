/*
 * Stages the simulator in its own folder, drives the wizard's pages through window messages, and
 * turns logs and enciphered INI files into text for golden comparison. StagedMachine copies the
 * machine description and volumes, writes an empty bcd.script, and points the VEVORE_BCD_*
 * environment variables at its folder until it is destroyed. Wizard finds pages and controls by
 * template and control ids under the main window. MatchesGolden always writes the actual text
 * under the output folder before it compares or, on request, rewrites the golden file.
 */
#include "replay_harness.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "base/text_encoding.h"
#include "gui_support.h"

namespace replay {

namespace {

// Creates missing parent folders first; the trunc flag replaces any earlier content rather than
// appending to it.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    CreateFolderTree(ParentFolder(path));
    std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << bytes;
}

// Splits a Win32 list of null-terminated strings; it stops at the reported length or at an empty
// string, which marks the end of the list.
std::vector<std::wstring> NullSeparated(const std::vector<wchar_t>& buffer, DWORD length) {
    std::vector<std::wstring> parts;
    for (DWORD i = 0; i < length && buffer[i] != L'\0';) {
        std::wstring part(&buffer[i]);
        i += static_cast<DWORD>(part.size()) + 1;
        parts.push_back(part);
    }
    return parts;
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    // Example: expected "a\nbc\n" and actual "a\nbx\n" first differ at 3; the newline before it is
    // at 1, so the message shows line "bc" against "bx".
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    auto line = [lineStart](const std::string& text) {
        size_t end = text.find('\n', lineStart);
        // A text that ends before the line starts shows "(end)"; a last line without a newline is
        // taken to the end of the text.
        return lineStart >= text.size() ? std::string("(end)") : text.substr(lineStart, end - lineStart);
    };
    return "\n  expected: " + line(expected) + "\n  actual:   " + line(actual);
}

}  // namespace

StagedMachine::StagedMachine(const wchar_t* tag, const wchar_t* machineFile) {
    // A null machine file asks StageSimulator for its default machine, and nothing is copied over
    // it.
    exe_ = guitest::StageSimulator(tag, machineFile == nullptr);
    folder_ = ParentFolder(exe_);
    if (machineFile != nullptr) {
        const std::wstring machines = guitest::FromUnixPath(VEVORE_REPLAY_MACHINES);
        CopyFileW((machines + L"\\" + machineFile).c_str(), (folder_ + L"\\VevoreSim.machine").c_str(), FALSE);
        guitest::CopyTree(machines + L"\\volumes", folder_ + L"\\volumes");
    }
    // Writes an empty script so the boot tool finds one even when a test scripts no answers.
    Script("");
    // These variables are process-wide, so any program started afterwards inherits them until the
    // destructor clears them.
    SetEnvironmentVariableW(L"VEVORE_BCD_LOG", (folder_ + L"\\bcd.log").c_str());
    SetEnvironmentVariableW(L"VEVORE_BCD_SCRIPT", (folder_ + L"\\bcd.script").c_str());
}

StagedMachine::~StagedMachine() {
    SetEnvironmentVariableW(L"VEVORE_BCD_LOG", nullptr);
    SetEnvironmentVariableW(L"VEVORE_BCD_SCRIPT", nullptr);
}

void StagedMachine::Script(const std::string& lines) const { WriteBytes(folder_ + L"\\bcd.script", lines); }

void StagedMachine::AddMachineFacts(const std::string& lines) const {
    const std::wstring description = folder_ + L"\\VevoreSim.machine";
    // Appends a second [machine] section after the existing description; it must run before the
    // program starts to take effect.
    WriteBytes(description, ReadBytes(description) + "\n[machine]\n" + lines);
}

bool Wizard::WaitShown(int templateId, DWORD timeoutMs) const {
    return guitest::WaitUntil([&] { return IsWindowVisible(Page(templateId)) != FALSE; }, timeoutMs);
}

bool Wizard::WaitEnabled(int templateId, int id, DWORD timeoutMs) const {
    return guitest::WaitUntil(
        [&] {
            HWND control = Control(templateId, id);
            return control && IsWindowVisible(control) && IsWindowEnabled(control);
        },
        timeoutMs);
}

void Wizard::Click(int templateId, int id) const {
    PostMessageW(Control(templateId, id), BM_CLICK, 0, 0);
    // The click is posted, not sent, so a modal box it opens cannot block the test; the pump gives
    // the page 300 ms to react.
    guitest::Pump(300);
}

std::vector<HWND> Wizard::Rows(int templateId, int listId) const {
    std::vector<HWND> rows;
    HWND list = Control(templateId, listId);
    for (HWND child = GetWindow(list, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child)) rows.push_back(child);
    // Sibling z-order need not match screen order, so the rows are ordered by their top edge.
    std::sort(rows.begin(), rows.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.top < rb.top;
    });
    return rows;
}

std::wstring Wizard::Text(int templateId, int id) const { return guitest::WindowText(Control(templateId, id)); }

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string DecipheredIni(const std::wstring& path, const std::wstring& key) {
    std::string text;
    // Each profile buffer holds 65536 wide characters; a larger list is cut short by the Win32
    // call.
    std::vector<wchar_t> names(65536);
    DWORD length = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    for (const std::wstring& section : NullSeparated(names, length)) {
        // Appended piece by piece (GCC 12 sees a false overlap in "[" + text).
        text += '[';
        text += ToUtf8(section);
        text += "]\n";
        std::vector<wchar_t> lines(65536);
        DWORD got = GetPrivateProfileSectionW(section.c_str(), lines.data(), static_cast<DWORD>(lines.size()),
                                              path.c_str());
        for (const std::wstring& line : NullSeparated(lines, got)) {
            size_t equals = line.find(L'=');
            // A line without '=' has no value; substr(0, npos) below then keeps the whole line as
            // its key.
            std::wstring raw = equals == std::wstring::npos ? L"" : line.substr(equals + 1);
            std::wstring plain = DecryptFromHex(raw, key);
            // An empty decryption of a non-empty value is shown with its raw hex rather than as a
            // blank.
            if (plain.empty() && !raw.empty()) plain = L"(not enciphered with this key) " + raw;
            text += ToUtf8(line.substr(0, equals)) + "=" + ToUtf8(plain) + "\n";
        }
    }
    return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    std::string lower = text, needle = from;
    auto fold = [](std::string& s) { std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(tolower(static_cast<unsigned char>(c))); }); };
    fold(lower);
    fold(needle);
    // Matching runs on a lowercased copy kept aligned by the same replacement, and the search
    // resumes after the inserted text. Example: "AbcABC" with "abc" becoming "x" gives "xx".
    for (size_t at = lower.find(needle); at != std::string::npos; at = lower.find(needle, at + to.size())) {
        text.replace(at, from.size(), to);
        lower.replace(at, needle.size(), to);
    }
    return text;
}

::testing::AssertionResult MatchesGolden(const std::wstring& replay, const std::wstring& name,
                                         const std::string& actual) {
    const std::wstring golden = guitest::FromUnixPath(VEVORE_REPLAY_GOLDEN) + L"\\" + replay + L"\\" + name;
    WriteBytes(guitest::FromUnixPath(VEVORE_REPLAY_OUT) + L"\\" + replay + L"\\" + name, actual);
    wchar_t update[8] = {};
    // Only a value whose first character is '1' switches to updating the golden file.
    if (GetEnvironmentVariableW(L"VEVORE_UPDATE_GOLDEN", update, 8) && update[0] == L'1') {
        WriteBytes(golden, actual);
        return ::testing::AssertionSuccess() << "golden file written";
    }
    if (!FileExists(golden)) return ::testing::AssertionFailure() << "no golden file " << ToUtf8(golden);
    const std::string expected = ReadBytes(golden);
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ToUtf8(replay + L"/" + name) << " differs from its golden file"
                                         << FirstDifference(expected, actual);
}

}  // namespace replay
