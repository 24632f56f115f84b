// vevore-cli verbs of the boot preparation and the files it hands over:
//
//   boot-plan MACHINEFILE PEIMAGE [uefi|bios]
//       a dry run of the boot preparation on a simulated machine: each boot
//       partition found, each file it would copy and each command it would
//       give the boot configuration tool, in order. Nothing is copied and
//       no tool runs. The firmware is the third argument's, else the one
//       the machine description names, else UEFI when the system disk is
//       GPT.
//   ini-decipher FILE KEYTEXT
//       prints a task file, the hidden settings or an image registry as
//       [section] and key=plain value lines.
#include "backup/boot_task.h"
#include "cli/cli_verbs.h"
#include "disk/disk_scanner.h"
#include "platform/simulated/simulated_storage.h"
#include "base/file_utils.h"
#include "base/text_cipher.h"
#include "core/text_utils.h"

#include <vector>

namespace {

// Where the image lies decides the stage as the image folder search would
// have: another disk 2, the system drive 3, else 1. Nothing is created.
int ImageStage(const DiskScanner& scanner, int systemIndex, const std::wstring& imageDrive) {
    if (systemIndex < 0) return 1;
    const total_partition_info& system = scanner.totalPartitions[systemIndex];
    if (core::SameDriveLetter(imageDrive, system.letter)) return 3;
    for (const total_partition_info& record : scanner.totalPartitions)
        if (core::SameDriveLetter(record.letter, imageDrive) && record.diskNumber != system.diskNumber) return 2;
    return 1;
}

// `described`: the description's firmware (0 not given, 1 BIOS, 2 UEFI).
BootTaskInputs PlanInputs(const DiskScanner& scanner, const std::wstring& image, const std::wstring& firmware,
                          int described) {
    BootTaskInputs in;
    in.systemDrive = L"C:";
    in.systemPartitionIndex = scanner.PartitionIndexOfLetter(in.systemDrive);
    bool gptSystem = in.systemPartitionIndex >= 0 && scanner.totalPartitions[in.systemPartitionIndex].partitionStyle == 1;
    if (!firmware.empty()) in.uefiFirmware = firmware == L"uefi";
    else in.uefiFirmware = described != 0 ? described == 2 : gptSystem;
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    in.windowsDir = windows;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    in.workDir = std::wstring(temp) + L"VevoreWork";
    in.imageDir = ParentFolder(image);
    in.imageFolderStage = ImageStage(scanner, in.systemPartitionIndex, image.substr(0, 2));
    return in;
}

int RunBootPlan(const CliArgs& args) {
    if (args[1].size() < 3 || args[1][1] != L':') {
        CliErr(L"error: PEIMAGE must be a full path with its drive: " + args[1]);
        return 2;
    }
    if (args.size() > 2 && args[2] != L"uefi" && args[2] != L"bios") {
        CliErr(L"error: the firmware is uefi or bios: " + args[2]);
        return 2;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring sandbox = std::wstring(temp) + L"vevore-cli-boot-" + std::to_wstring(GetCurrentProcessId());
    platform::SimulatedStorage storage;
    std::wstring error;
    if (!storage.OpenCopy(args[0], sandbox, error)) {
        CliErr(L"error: " + error);
        return 1;
    }
    DiskScanner scanner(&storage);
    scanner.Refresh();
    BootTaskInputs inputs =
        PlanInputs(scanner, args[1], args.size() > 2 ? args[2] : L"", storage.GetMachine().facts.firmware);
    CliOut(L"firmware " + std::wstring(inputs.uefiFirmware ? L"UEFI" : L"BIOS") + L", image stage " +
           std::to_wstring(inputs.imageFolderStage));
    bool toolShown = false;
    BootTask task(scanner, inputs, [&toolShown](const std::wstring& program, const std::wstring& arguments) {
        if (!toolShown) CliOut(L"tool " + program);
        toolShown = true;
        CliOut(L"run " + arguments);
        return 0;
    });
    task.SetJournal([](const std::wstring& line) { CliOut(line); });
    task.SetFileCopier([](const std::wstring& source, const std::wstring& target, bool) {
        CliOut(L"copy " + source + L" -> " + target);
        return 1;
    });
    task.SplitImagePath(args[1]);
    int armed = task.PrepareVevOreBoot();
    CliOut(L"armed " + std::to_wstring(armed));
    scanner.UnmountTemporaryLetters();
    storage.Close();
    return 0;
}

std::vector<std::wstring> SplitAtNulls(const std::vector<wchar_t>& buffer, DWORD length) {
    std::vector<std::wstring> parts;
    for (DWORD i = 0; i < length;) {
        std::wstring part(&buffer[i]);
        if (part.empty()) break;
        i += static_cast<DWORD>(part.size()) + 1;
        parts.push_back(part);
    }
    return parts;
}

int RunIniDecipher(const CliArgs& args) {
    const std::wstring& file = args[0];
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
        CliErr(L"error: no such file: " + file);
        return 1;
    }
    std::vector<wchar_t> buffer(65536);
    DWORD length = GetPrivateProfileSectionNamesW(buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    for (const std::wstring& section : SplitAtNulls(buffer, length)) {
        CliOut(L"[" + section + L"]");
        std::vector<wchar_t> lines(65536);
        DWORD got = GetPrivateProfileSectionW(section.c_str(), lines.data(), static_cast<DWORD>(lines.size()),
                                              file.c_str());
        for (const std::wstring& line : SplitAtNulls(lines, got)) {
            size_t equals = line.find(L'=');
            std::wstring key = line.substr(0, equals);
            std::wstring raw = equals == std::wstring::npos ? L"" : line.substr(equals + 1);
            std::wstring plain = DecryptFromHex(raw, args[1]);
            CliOut(key + (plain.empty() && !raw.empty() ? L"=(not enciphered with this key) " + raw : L"=" + plain));
        }
    }
    return 0;
}

const CliVerbRegistrar kBootPlan{L"boot-plan", L"MACHINEFILE PEIMAGE [uefi|bios]", 2, 3, &RunBootPlan};
const CliVerbRegistrar kIniDecipher{L"ini-decipher", L"FILE KEYTEXT", 2, 2, &RunIniDecipher};

}  // namespace
