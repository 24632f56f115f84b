// Display names of partition types and the GUID text they are looked up by.
#include "disk/disk_scanner.h"

#include "base/text_store.h"

#include <cwchar>

namespace {

// Pairs a GPT type GUID, as text, with its display name.
struct GptType {
    const char* guid;
    const char* name;
};

// The lookup is an exact, case-sensitive text comparison, so an entry matches only when the input
// text is written in exactly the same form.
const GptType kGptTypes[] = {
    {lit::kDiskGptGuid1, lit::kDiskGptName1},   {lit::kDiskGptGuid2, lit::kDiskGptName2},
    {lit::kDiskGptGuid3, lit::kDiskGptName3},   {lit::kDiskGptGuid4, lit::kDiskGptName4},
    {lit::kDiskGptGuid5, lit::kDiskGptName5},   {lit::kDiskGptGuid6, lit::kDiskGptName6},
    {lit::kDiskGptGuid7, lit::kDiskGptName7},   {lit::kDiskGptGuid8, lit::kDiskGptName8},
    {lit::kDiskGptGuid9, lit::kDiskGptName9},   {lit::kDiskGptGuid10, lit::kDiskGptName10},
    {lit::kDiskGptGuid11, lit::kDiskGptName11}, {lit::kDiskGptGuid12, lit::kDiskGptName12},
    {lit::kDiskGptGuid13, lit::kDiskGptName13}, {lit::kDiskGptGuid14, lit::kDiskGptName14},
    {lit::kDiskGptGuid15, lit::kDiskGptName15},
};
// Stops the table from silently growing or shrinking when entries are edited.
static_assert(sizeof(kGptTypes) / sizeof(kGptTypes[0]) == 15, "fifteen GPT types");

struct MbrType {
    BYTE type;
    const char* name;
};

// MBR partition type bytes with their display names; any byte not listed falls back to the
// formatted number.
const MbrType kMbrTypes[] = {
    {0x04, lit::kDiskMbrType04}, {0x05, lit::kDiskMbrType05}, {0x06, lit::kDiskMbrType06},
    {0x07, lit::kDiskMbrType07}, {0x0B, lit::kDiskMbrType0B}, {0x0C, lit::kDiskMbrType0C},
    {0x0E, lit::kDiskMbrType0E}, {0x0F, lit::kDiskMbrType0F}, {0x15, lit::kDiskMbrType15},
    {0x16, lit::kDiskMbrType16}, {0x17, lit::kDiskMbrType17}, {0x1B, lit::kDiskMbrType1B},
    {0x1C, lit::kDiskMbrType1C}, {0x1D, lit::kDiskMbrType1D}, {0x1F, lit::kDiskMbrType1F},
    {0x42, lit::kDiskMbrType42},
};
static_assert(sizeof(kMbrTypes) / sizeof(kMbrTypes[0]) == 16, "sixteen MBR types");

}  // namespace

// Data1, Data2 and Data3 are passed first, then the eight Data4 bytes one at a time, into a
// 40-character buffer through the text store's format.
std::wstring DiskScanner::GuidToText(const GUID& guid) {
    wchar_t text[40];
    swprintf(text, 40, GetText(lit::kDiskGuidFormat), guid.Data1, guid.Data2, guid.Data3, guid.Data4[0],
             guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
             guid.Data4[7]);
    return text;
}

std::wstring DiskScanner::GptTypeName(const std::wstring& guidText) {
    for (const GptType& type : kGptTypes)
        if (guidText == GetText(type.guid)) return GetText(type.name);
    // An unknown GUID is returned unchanged, so its text serves as its own name.
    return guidText;
}

std::wstring DiskScanner::MbrTypeName(BYTE type) {
    for (const MbrType& known : kMbrTypes)
        if (known.type == type) return GetText(known.name);
    wchar_t text[16];
    // An unknown type byte is formatted through the text store's format into at most 15
    // characters.
    swprintf(text, 16, GetText(lit::kDiskMbrTypeFormat), type);
    return text;
}
