// The skin archive's container: resource bytes read as a ZIP archive, with
// entry lookup by name pattern.
#pragma once
#include "core/zip_reader.h"
#include "resources/resource_file.h"

using ZipEntryInfo = core::ZipEntryInfo;

class CResourceZip : public CResourceFile {
public:
    enum MatchMode { kMatchPrefix = 0, kMatchSuffix = 1, kMatchContains = 2 };
    static constexpr int kPatternChars = 520;

    ~CResourceZip() override;
    void Close() override;
    int Open(HMODULE module, ULONG_PTR id, const wchar_t* type) override;
    void Attach(uint8_t* buffer, int32_t length, int borrowedFlag) override;

    int GetEntry(int32_t index, ZipEntryInfo& entry);
    // First entry from currentIndex on whose name matches namePattern.
    int FindEntry(ZipEntryInfo& entry);
    // The entry's bytes in a malloc'd block (caller frees); null for a
    // folder or a failure.
    uint8_t* ExtractEntry(int32_t index);

    core::ZipHandle zipHandle = nullptr;
    int32_t matchMode = kMatchPrefix;
    int32_t currentIndex = -1;
    wchar_t namePattern[kPatternChars] = {};

private:
    bool OpenReader();
    bool Matches(const wchar_t* name) const;
};
