/*
 * Implements the writer contract helpers: turning drive letters into device combo entries and
 * back, the block size table, and building and parsing the writer's single "/image=" argument.
 * BuildWriterCommand quotes one argument with tools::QuoteArgument. ParseWriterCommand takes
 * arguments that are already split and accepts only the image switch, in any letter case.
 */
#include "core/writer_contract.h"

#include "core/tool_grammar.h"

#include <cwctype>

namespace core::writer {

namespace {

const wchar_t kDevicePrefix[] = L"U盘 ";
const wchar_t kImageSwitch[] = L"/image=";

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    if (text.size() < prefix.size()) return false;
    // The comparison is per character with towlower, so "/IMAGE=x" matches.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
    return true;
}

}  // namespace

std::wstring DeviceText(const std::wstring& letter) { return kDevicePrefix + letter; }

std::wstring LetterOfDeviceText(const std::wstring& text) {
    std::wstring prefix = kDevicePrefix;
    // Only the prefix plus exactly two characters is accepted, with the prefix matched
    // case-sensitively: "U盘 e:" gives "E:", while "U盘 EF:" gives empty.
    if (text.size() != prefix.size() + 2 || text.compare(0, prefix.size(), prefix) != 0) return L"";
    wchar_t letter = static_cast<wchar_t>(std::towupper(text[prefix.size()]));
    if (letter < L'A' || letter > L'Z' || text[prefix.size() + 1] != L':') return L"";
    return std::wstring(1, letter) + L":";
}

const std::vector<unsigned>& BlockSizes() {
    // The sizes are 64 KiB, 256 KiB, 512 KiB, 1 MiB and 4 MiB, so entry 4 is the 4 MiB of
    // kBlockEntry.
    static const std::vector<unsigned> kSizes{64u << 10, 256u << 10, 512u << 10, 1u << 20, 4u << 20};
    return kSizes;
}

std::wstring BuildWriterCommand(const WriterCommand& command) {
    return tools::QuoteArgument(kImageSwitch + command.image);
}

bool ParseWriterCommand(const std::vector<std::wstring>& arguments, WriterCommand& command, std::wstring& error) {
    command = WriterCommand{};
    for (const std::wstring& argument : arguments) {
        if (StartsWithNoCase(argument, kImageSwitch)) {
            // When the switch repeats, the last one wins.
            command.image = argument.substr(std::wstring(kImageSwitch).size());
        } else {
            error = L"unknown argument: " + argument;
            return false;
        }
    }
    // "/image=" with nothing after it fails the same way as a missing switch.
    if (command.image.empty()) {
        error = L"no image given (/image=FILE)";
        return false;
    }
    return true;
}

}  // namespace core::writer
