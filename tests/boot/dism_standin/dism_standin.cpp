// Test stand-in for Windows' DISM, installed into the test Wine prefix as
// System32\dism.exe. It knows the few commands the pre-boot side runs, with
// DISM's own option syntax (/Name:value, names in any case, each option one
// argument however it is quoted):
//
//   /Apply-Image /ImageFile:F /Index:N /ApplyDir:T
//       copies the test tree F.tree\N\ onto T; an index without a tree is
//       refused (87) and T is left alone
//   /Capture-Image /ImageFile:F /CaptureDir:D /Name:X
//       writes the listing of D to F (a new file: an existing one is 80)
//   /Get-ImageInfo /ImageFile:F [/Index:N]
//       prints the images F holds (its tree folders, or its capture); an
//       index it does not hold is 87, a file that is no image 11
//   /Image:T /Add-Driver /Driver:D [/Recurse]
//       puts the .inf files found into T\Windows\INF as oemN.inf
//
// A missing file is 2, a missing folder 3, anything else unknown 87. Scripted
// exit codes and logs as standin_support.h says (VEVORE_DISM_SCRIPT,
// VEVORE_DISM_LOG); a "partial" failure of an apply or a capture leaves
// half of its files.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "base/file_utils.h"
#include "command_line.h"
#include "core/tool_grammar.h"
#include "dism_images.h"
#include "standin_support.h"

namespace {

using namespace dism;

// Options DISM takes with every command; the stand-in ignores them.
const wchar_t* const kGeneralOptions[] = {L"/logpath", L"/loglevel", L"/quiet", L"/english", L"/norestart",
                                          L"/scratchdir", L"/format", L"/checkintegrity", L"/verify",
                                          L"/norpfix", L"/compress", L"/description", L"/ea", L"/swmfile",
                                          L"/forceunsigned", L"/confirmtrustedfile", L"/compact"};

struct Command {
    std::wstring verb;                             // "/apply-image", ...
    std::map<std::wstring, std::wstring> options;  // lower-case name -> value
    bool bad = false;
};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = towlower(c);
    return text;
}

bool IsVerb(const std::wstring& name) {
    return name == L"/apply-image" || name == L"/capture-image" || name == L"/get-imageinfo" || name == L"/add-driver";
}

bool IsKnownOption(const std::wstring& name) {
    for (const wchar_t* known : kGeneralOptions)
        if (name == known) return true;
    return name == L"/imagefile" || name == L"/index" || name == L"/applydir" || name == L"/capturedir" ||
           name == L"/name" || name == L"/image" || name == L"/driver" || name == L"/recurse";
}

Command Parse(const std::vector<std::wstring>& arguments) {
    Command command;
    for (const std::wstring& argument : arguments) {
        size_t colon = argument.find(L':');
        std::wstring name = Lower(argument.substr(0, colon));
        std::wstring value = colon == std::wstring::npos ? L"" : argument.substr(colon + 1);
        if (IsVerb(name) && command.verb.empty()) {
            command.verb = name;
        } else if (IsKnownOption(name) && !command.options.count(name)) {
            command.options[name] = value;
        } else {
            command.bad = true;
        }
    }
    command.bad = command.bad || command.verb.empty();
    return command;
}

std::wstring Folder(std::wstring path) {
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    if (path.size() == 3 && path[1] == L':') path.pop_back();
    return path;
}

// The index option as a number; 0 when it is missing or not a number.
unsigned IndexOption(const Command& command) {
    auto found = command.options.find(L"/index");
    if (found == command.options.end() || found->second.empty()) return 0;
    for (wchar_t c : found->second)
        if (c < L'0' || c > L'9') return 0;
    return static_cast<unsigned>(_wtoi(found->second.c_str()));
}

// Written in the system code page, as a console program's output is read.
void Print(const std::wstring& text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size : 0, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Option(const Command& command, const wchar_t* name) {
    auto found = command.options.find(name);
    return found == command.options.end() ? L"" : found->second;
}

int Apply(const Command& command, bool half) {
    std::wstring image = Option(command, L"/imagefile"), target = Folder(Option(command, L"/applydir"));
    unsigned index = IndexOption(command);
    if (image.empty() || target.empty() || index == 0) return kBadParameter;
    if (!FileExists(image)) return kFileNotFound;
    if (ImagesOf(image).empty()) return kBadFormat;
    if (TreeOf(image, index).empty()) return kBadParameter;
    if (!IsFolder(target + L"\\")) return kPathNotFound;
    return CopyTree(TreeOf(image, index), target, half) ? kOk : kPathNotFound;
}

int Capture(const Command& command, bool half) {
    std::wstring image = Option(command, L"/imagefile"), source = Folder(Option(command, L"/capturedir"));
    std::wstring name = Option(command, L"/name");
    if (image.empty() || source.empty() || name.empty()) return kBadParameter;
    if (!IsFolder(source + L"\\")) return kPathNotFound;
    if (FileExists(image)) return kFileExists;
    if (!IsFolder(ParentFolder(image))) return kPathNotFound;
    return WriteCaptureListing(source, image, name, half) ? kOk : kPathNotFound;
}

int Info(const Command& command) {
    std::wstring image = Option(command, L"/imagefile");
    if (image.empty() || (command.options.count(L"/index") && IndexOption(command) == 0)) return kBadParameter;
    if (!FileExists(image)) return kFileNotFound;
    std::vector<ImageInfo> images = ImagesOf(image);
    if (images.empty()) return kBadFormat;
    unsigned index = IndexOption(command);
    if (index > images.size()) return kBadParameter;
    std::wstring text = L"Details for image : " + image + L"\r\n\r\n";
    for (const ImageInfo& info : images) {
        if (index != 0 && info.index != index) continue;
        text += L"Index : " + std::to_wstring(info.index) + L"\r\nName : " + info.name + L"\r\nSize : " +
                std::to_wstring(info.bytes) + L" bytes\r\n\r\n";
    }
    Print(text + L"The operation completed successfully.\r\n");
    return kOk;
}

int AddDriver(const Command& command) {
    std::wstring image = Folder(Option(command, L"/image")), driver = Folder(Option(command, L"/driver"));
    if (image.empty() || driver.empty()) return kBadParameter;
    if (!IsFolder(image + L"\\Windows")) return kPathNotFound;
    if (!FileExists(driver)) return kFileNotFound;
    int added = AddDrivers(image, driver, command.options.count(L"/recurse") > 0);
    return added > 0 ? kOk : added == 0 ? kFileNotFound : kPathNotFound;
}

int Run(const std::wstring& arguments) {
    Command command = Parse(core::tools::SplitArguments(arguments));
    if (command.bad) return kBadParameter;
    standin::Scripted scripted = standin::ScriptedAnswer(L"DISM", arguments);
    if (scripted.code != 0 && !scripted.partial) return scripted.code;
    int code = kBadParameter;
    if (command.verb == L"/apply-image") code = Apply(command, scripted.partial);
    if (command.verb == L"/capture-image") code = Capture(command, scripted.partial);
    if (command.verb == L"/get-imageinfo") code = Info(command);
    if (command.verb == L"/add-driver") code = AddDriver(command);
    return scripted.code != 0 ? scripted.code : code;
}

}  // namespace

int wmain() {
    std::wstring arguments = ArgumentText(GetCommandLineW());
    int code = Run(arguments);
    if (code != kOk) Print(L"Error: " + std::to_wstring(code) + L"\r\n");
    standin::LogRun(L"DISM", L"dism", arguments, code);
    return code;
}
