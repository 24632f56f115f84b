/*
 * Gathers the machine facts for the system check in the page's order, handing each to the sink as
 * soon as it is set. GatherSystemFacts opens one WMI connection and runs the steps in a fixed
 * order. The drive step refreshes the disk scanner and sets systemPartitionIndex and gpt, which
 * the style and disk steps and the pre-boot choice read. The folder step configures the image
 * store that CheckPrebootImages later relies on.
 */
#include "online/system_check.h"

#include <cwchar>
#include <memory>

#include "core/system_report.h"
#include "disk/disk_scanner.h"
#include "online/image_store.h"
#include "platform/wmi.h"
#include "base/text_format.h"
#include "base/text_store.h"

namespace {

// The image folder needs room for an image and its pre-boot files.
constexpr double kImageFolderMinimumMiB = 8192.0;

// The buffer leaves 128 characters beyond the value for the pattern's own text; a negative
// swprintf result leaves an empty string.
std::wstring Pattern(const char* pattern, const std::wstring& value) {
    std::wstring out(value.size() + 128, L'\0');
    int n = swprintf(out.data(), out.size(), GetText(pattern), value.c_str());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Strips leading and trailing blanks and tabs; text made only of those gives an empty string.
std::wstring Trimmed(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Vendor and product texts of a disk are padded with blanks.
std::wstring CollapsedBlanks(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : Trimmed(text))
        if (c != L' ' || out.empty() || out.back() != L' ') out += c;
    return out;
}

// A fact WMI cannot give stays empty in the result; the page says it is
// unknown rather than leaving "checking" up after the check has ended.
void ShowUnknown(SystemFact fact, const FactSink& show) { show(fact, GetText(lit::kInfoUnknown)); }

void QueryFact(platform::WmiConnection* wmi, const char* className, const char* property, SystemFact fact,
               SystemCheckResult& result, const FactSink& show) {
    std::wstring text;
    // No connection or a failed query leaves the fact empty in the result, while the page is shown
    // the unknown text.
    if (!wmi || !wmi->Query(GetText(className), GetText(property), text)) return ShowUnknown(fact, show);
    result.facts[fact] = Trimmed(text);
    show(fact, result.facts[fact]);
}

void SystemFactStep(platform::WmiConnection* wmi, bool isWow64, SystemCheckResult& result, const FactSink& show) {
    std::wstring name, version;
    // Both caption and version must be read; if either query fails, the whole fact is unknown.
    if (!wmi || !wmi->Query(GetText(lit::kWmiOsClass), GetText(lit::kWmiOsCaption), name) ||
        !wmi->Query(GetText(lit::kWmiOsClass), GetText(lit::kWmiOsVersion), version))
        return ShowUnknown(kFactSystem, show);
    const std::wstring separator = GetText(lit::kInfoOsSeparator);
    // Built as caption, separator, version, separator and bitness word, with caption and version
    // trimmed.
    result.facts[kFactSystem] = Trimmed(name) + separator + Trimmed(version) + separator +
                                GetText(isWow64 ? lit::kInfo64Bit : lit::kInfo32Bit);
    show(kFactSystem, result.facts[kFactSystem]);
}

void DriveFactStep(const SystemCheckInput& input, SystemCheckResult& result, const FactSink& show) {
    DiskScanner& disks = *input.disks;
    // The refresh must come before FindSystemPartition so the index points into the current
    // partition list; the later steps reuse that index without refreshing.
    disks.Refresh();
    std::wstring text = Pattern(lit::kInfoDrivePattern, input.systemDrive);
    result.systemPartitionIndex = FindSystemPartition(disks, input.systemDrive);
    if (result.systemPartitionIndex >= 0) {
        const total_partition_info& system = disks.totalPartitions[static_cast<size_t>(result.systemPartitionIndex)];
        text += Pattern(lit::kInfoDriveKeyPattern, system.partitionKey);
        // When no partition is found gpt stays false, but StyleFactText checks the index first, so
        // the style shows as unknown rather than MBR.
        result.gpt = system.partitionStyle == PARTITION_STYLE_GPT;
    } else {
        text += GetText(lit::kInfoUnknownSuffix);
    }
    result.facts[kFactDrive] = text;
    show(kFactDrive, text);
}

void StyleFactStep(const SystemCheckInput& input, SystemCheckResult& result, const FactSink& show) {
    result.firmware = input.system ? input.system->FirmwareType() : platform::Firmware::kUnknown;
    result.facts[kFactStyle] = StyleFactText(result.firmware, result.systemPartitionIndex, result.gpt);
    show(kFactStyle, result.facts[kFactStyle]);
    // Systems that start through the INI boot menu.
    result.systemOsName = input.disks->DetectInstalledSystem(input.systemDrive);
    // Only an exact match with one of three stored names sets iniBootMenu, which MemoryFactStep
    // reads, so this step must run before it.
    result.iniBootMenu = result.systemOsName == GetText(lit::kIniMenuSystem1) ||
                         result.systemOsName == GetText(lit::kIniMenuSystem2) ||
                         result.systemOsName == GetText(lit::kIniMenuSystem3);
}

void MemoryFactStep(const SystemCheckInput& input, SystemCheckResult& result, const FactSink& show) {
    // Without a system object the memory fact stays empty and is not shown, and memoryBytes stays
    // 0 for the pre-boot choice.
    if (!input.system) return;
    ULONGLONG bytes = 0;
    // The systems of the INI boot menu lack the function that reports the
    // installed memory; the total Windows can use stands in.
    if (result.iniBootMenu || !input.system->InstalledMemoryBytes(bytes)) bytes = input.system->PhysicalMemoryBytes();
    result.memoryBytes = bytes;
    result.facts[kFactMemory] = FormatSize(bytes);
    show(kFactMemory, result.facts[kFactMemory]);
}

void DiskFactStep(const SystemCheckInput& input, SystemCheckResult& result, const FactSink& show) {
    const int index = result.systemPartitionIndex;
    // With no system partition the model is empty; an empty model and the stored "none" text both
    // show as unknown.
    std::wstring model = index >= 0 ? input.disks->totalPartitions[static_cast<size_t>(index)].model : std::wstring();
    model = CollapsedBlanks(model);
    result.facts[kFactDisk] = model.empty() || model == GetText(lit::kNone) ? GetText(lit::kInfoUnknown) : model;
    show(kFactDisk, result.facts[kFactDisk]);
}

void FolderFactStep(const SystemCheckInput& input, SystemCheckResult& result, const FactSink& show) {
    int stage = 0;
    std::wstring folder = input.disks->FindImageFolder(GetText(lit::kImageFolderName), result.systemPartitionIndex,
                                                       kImageFolderMinimumMiB, input.systemDrive, stage);
    result.imageFolderStage = stage;
    // Stage 0 means no image folder was found: images then go to the module folder and the store
    // gets no second folder. Otherwise the module folder becomes the second folder, where
    // CheckAtStartup also looks.
    if (stage != 0) {
        result.imageDir = folder;
        ConfigureImageStore(folder, input.moduleDir);
        result.facts[kFactFolder] = folder;
    } else {
        result.imageDir = input.moduleDir;
        ConfigureImageStore(input.moduleDir, L"");
        result.facts[kFactFolder] = GetText(lit::kInfoNoFolder);
    }
    show(kFactFolder, result.facts[kFactFolder]);
}

}  // namespace

int FindSystemPartition(const DiskScanner& disks, const std::wstring& systemDrive) {
    // An empty drive text matches no partition.
    if (systemDrive.empty()) return -1;
    // The first match wins and case is ignored, so "c:" matches "C:".
    for (size_t i = 0; i < disks.totalPartitions.size(); ++i)
        if (_wcsicmp(disks.totalPartitions[i].letter.c_str(), systemDrive.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

std::wstring StyleFactText(platform::Firmware firmware, int systemPartitionIndex, bool gpt) {
    const char* firmwareText = firmware == platform::Firmware::kUefi   ? lit::kInfoFirmwareUefi
                               : firmware == platform::Firmware::kBios ? lit::kInfoFirmwareBios
                                                                       : lit::kInfoFirmwareUnknown;
    // A missing system partition makes the style unknown, whatever gpt holds.
    const wchar_t* style = systemPartitionIndex < 0 ? GetText(lit::kInfoUnknown)
                                                    : GetText(gpt ? lit::kInfoGptWord : lit::kInfoMbrWord);
    return GetText(firmwareText) + std::wstring(GetText(lit::kInfoStyleSeparator)) + style;
}

SystemCheckResult GatherSystemFacts(const SystemCheckInput& input, const FactSink& show) {
    SystemCheckResult result;
    // One connection serves every WMI step; with no input.wmi it stays null and each WMI fact
    // shows as unknown.
    std::unique_ptr<platform::WmiConnection> wmi = input.wmi ? input.wmi->Connect() : nullptr;
    SystemFactStep(wmi.get(), input.isWow64, result, show);
    DriveFactStep(input, result, show);
    StyleFactStep(input, result, show);
    QueryFact(wmi.get(), lit::kWmiBoardClass, lit::kWmiBoardProperty, kFactBoard, result, show);
    QueryFact(wmi.get(), lit::kWmiCpuClass, lit::kWmiCpuProperty, kFactCpu, result, show);
    MemoryFactStep(input, result, show);
    QueryFact(wmi.get(), lit::kWmiGpuClass, lit::kWmiGpuProperty, kFactGraphics, result, show);
    // The connection is released before the remaining steps, which do not use WMI.
    wmi.reset();
    DiskFactStep(input, result, show);
    FolderFactStep(input, result, show);
    // Reads gpt and memoryBytes gathered above, so it has to stay after every step.
    result.preBootChoice = core::DefaultPreBootChoice(result.gpt, result.memoryBytes);
    return result;
}

unsigned CheckPrebootImages(OnlineCatalog& catalog) {
    unsigned found = 0;
    // Only the first three pre-boot records are checked. Bit i is set when record i is present or
    // downloaded, so records 0 and 2 give 0b101 = 5.
    for (size_t i = 0; i < 3 && i < catalog.m_prebootList.size(); ++i) {
        COnlinefileinfo& record = catalog.m_prebootList[i];
        // A record checked earlier keeps its state and is not checked again.
        if (record.state == kFileNotChecked) CheckAtStartup(record);
        if (record.state == kFilePresent || record.state == kFileDownloaded) found |= 1u << i;
    }
    return found;
}
