// Value syntax of the machine description: numbers with size suffixes,
// names of bus types, drive types and failures, quoting.
#pragma once
#include "platform/simulated/machine_description.h"

#include <string>

namespace platform::sim {

struct FlagName {
    unsigned bit;
    const wchar_t* name;
};
extern const FlagName kDiskFailureNames[6];
extern const FlagName kVolumeFailureNames[5];
extern const FlagName kWmiFailureNames[2];

// memory, installed-memory, firmware, time of the [machine] section.
bool ParseMachineFact(const std::wstring& key, const std::wstring& value, MachineFacts& facts);
// The same keys as the description writes them; empty lines for facts not given.
constexpr int kMachineFactLines = 5;
void FormatMachineFacts(const MachineFacts& facts, std::wstring (&lines)[kMachineFactLines]);

std::wstring Trim(const std::wstring& text);
std::wstring Lower(std::wstring text);
// "  a b " in quotes keeps its blanks; anything else is taken as it stands.
std::wstring Unquote(const std::wstring& text);
std::wstring Quote(const std::wstring& text);

bool IsDecimal(const std::wstring& text);
// Decimal or 0x-hexadecimal, with an optional K, M, G or T (binary) suffix.
bool ParseNumber(const std::wstring& text, ULONGLONG& value);
bool ParseBool(const std::wstring& text, bool& value);
bool ParseLetter(const std::wstring& text, std::wstring& letter);
bool ParseBusType(const std::wstring& text, int& bus);
bool ParseStyle(const std::wstring& text, int& style);
bool ParseDriveType(const std::wstring& text, UINT& type);
bool ParseGeometry(const std::wstring& text, MachineDisk& disk);
bool ParseFailures(const std::wstring& text, const FlagName* names, size_t count, unsigned& bits);

std::wstring BusTypeName(int bus);
std::wstring StyleName(int style);
std::wstring DriveTypeName(UINT type);
std::wstring FailureNames(unsigned bits, const FlagName* names, size_t count);

}  // namespace platform::sim
