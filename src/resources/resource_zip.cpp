/*
 * Reads the held bytes as a ZIP archive through a reader handle opened over the same block, so the
 * handle must close before the bytes are freed, as Close does. Open and Attach first load bytes as
 * the base class does and then open the reader, and a failed reader closes everything. FindEntry
 * walks the entries from currentIndex, testing each name against namePattern under matchMode.
 * ExtractEntry unpacks one entry into a fresh block.
 */
#include "resources/resource_zip.h"

#include <cstdlib>
#include <cwchar>

namespace {

constexpr uint32_t kFolderAttribute = 0x10;

bool EqualIgnoringCase(const wchar_t* a, const wchar_t* b, size_t count) {
    // A zero count counts as equal, so an empty pattern matches every name in each mode.
    if (count == 0) return true;
    return CompareStringOrdinal(a, static_cast<int>(count), b, static_cast<int>(count), TRUE) == CSTR_EQUAL;
}

}  // namespace

CResourceZip::~CResourceZip() { Close(); }

void CResourceZip::Close() {
    if (zipHandle) core::ZipClose(zipHandle);
    zipHandle = nullptr;
    CResourceFile::Close();
}

bool CResourceZip::OpenReader() {
    zipHandle = core::ZipOpenMemory(data, static_cast<size_t>(size));
    if (zipHandle) return true;
    // A failed reader also drops the bytes, so Open reports 0 with nothing loaded.
    Close();
    return false;
}

int CResourceZip::Open(HMODULE module, ULONG_PTR id, const wchar_t* type) {
    if (!CResourceFile::Open(module, id, type)) return 0;
    return OpenReader() ? 1 : 0;
}

void CResourceZip::Attach(uint8_t* buffer, int32_t length, int borrowedFlag) {
    Close();
    CResourceFile::Attach(buffer, length, borrowedFlag);
    if (loaded) OpenReader();
}

int CResourceZip::GetEntry(int32_t index, ZipEntryInfo& entry) {
    if (!loaded || !zipHandle) return 0;
    return core::ZipGetEntry(zipHandle, index, &entry) == core::kZipOk ? 1 : 0;
}

bool CResourceZip::Matches(const wchar_t* name) const {
    const size_t nameLength = std::wcslen(name), patternLength = std::wcslen(namePattern);
    switch (matchMode) {
        case kMatchPrefix:
            return nameLength >= patternLength && EqualIgnoringCase(name, namePattern, patternLength);
        case kMatchSuffix:
            return nameLength >= patternLength &&
                   EqualIgnoringCase(name + nameLength - patternLength, namePattern, patternLength);
        case kMatchContains:
            // Each start from 0 up to nameLength minus patternLength is tried in turn.
            for (size_t at = 0; at + patternLength <= nameLength; ++at) {
                if (EqualIgnoringCase(name + at, namePattern, patternLength)) return true;
            }
            return false;
        default:
            return false;
    }
}

int CResourceZip::FindEntry(ZipEntryInfo& entry) {
    ZipEntryInfo countInfo;
    // Index -1 asks the reader for the entry count, which comes back in index. An empty archive,
    // or a start at or past the count, finds nothing.
    if (!GetEntry(-1, countInfo) || countInfo.index <= 0 || currentIndex >= countInfo.index) return 0;
    for (int32_t index = currentIndex < 0 ? 0 : currentIndex; index < countInfo.index; ++index) {
        if (!GetEntry(index, entry)) continue;
        if (Matches(reinterpret_cast<const wchar_t*>(entry.name))) {
            // currentIndex stays on the match, so the next FindEntry returns the same entry unless
            // the caller moves past it.
            currentIndex = index;
            return 1;
        }
    }
    return 0;
}

uint8_t* CResourceZip::ExtractEntry(int32_t index) {
    ZipEntryInfo entry;
    if (!GetEntry(index, entry) || (entry.attributes & kFolderAttribute) || entry.uncompressedSize < 0) return nullptr;
    const size_t size = static_cast<size_t>(entry.uncompressedSize);
    auto* buffer = static_cast<uint8_t*>(std::malloc(size + 10));
    if (!buffer) return nullptr;
    // The block has 10 spare bytes, but the reader gets room for only size plus 2. A more-data
    // result still counts as success.
    const uint32_t result = core::ZipUnpackEntry(zipHandle, index, buffer, static_cast<uint32_t>(size + 2));
    if (result == core::kZipOk || result == core::kZipMoreData) return buffer;
    std::free(buffer);
    return nullptr;
}
