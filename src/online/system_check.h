// The system information check without its page: the ten facts of the
// machine, the system partition, the image folder, the default pre-boot
// choice and the catalogue fetch. Each fact is handed to `show` as soon as
// it is known, so a page can fill its value texts while the check runs.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "core/system_report.h"
#include "online/online_catalog.h"
#include "platform/platform.h"

class DiskScanner;

// The facts in the order the page shows them.
enum SystemFact {
    kFactSystem, kFactDrive, kFactStyle, kFactBoard, kFactCpu,
    kFactMemory, kFactGraphics, kFactDisk, kFactFolder, kFactNetwork,
    kFactCount
};

struct SystemCheckInput {
    bool isWow64 = false;
    std::wstring systemDrive;  // "C:"
    std::wstring moduleDir;    // where images go when no folder can be made
    DiskScanner* disks = nullptr;
    platform::Wmi* wmi = nullptr;  // none: every WMI fact stays unknown
    platform::System* system = nullptr;
};

struct SystemCheckResult {
    std::wstring facts[kFactCount];  // empty while unknown
    int systemPartitionIndex = -1;
    bool gpt = false;
    std::wstring systemOsName;
    bool iniBootMenu = false;
    platform::Firmware firmware = platform::Firmware::kUnknown;
    ULONGLONG memoryBytes = 0;
    std::wstring imageDir;
    int imageFolderStage = 0;
    int preBootChoice = 2;
};

using FactSink = std::function<void(SystemFact fact, const std::wstring& text)>;

// Steps 2 to 11 of the check: everything but the network. Refreshes the disk
// model, chooses (and creates) the image folder and configures the image
// store with it.
SystemCheckResult GatherSystemFacts(const SystemCheckInput& input, const FactSink& show);

// The first system partition whose letter is the system drive (case
// ignored); -1 when none.
int FindSystemPartition(const DiskScanner& disks, const std::wstring& systemDrive);

// The texts of the three WMI-free facts that need wording of their own.
std::wstring StyleFactText(platform::Firmware firmware, int systemPartitionIndex, bool gpt);

// Offline: checks the first three pre-boot images on disk and returns the
// bits of those present (see core::PlanReport).
unsigned CheckPrebootImages(OnlineCatalog& catalog);
