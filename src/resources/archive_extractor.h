// One use of the archive library: load it, open an archive through it,
// extract everything, unload.
#pragma once
#include "resources/archive_callbacks.h"
#include "resources/archive_streams.h"

#include <string>

class ArchiveExtractor {
public:
    enum LoadResult { kReady = 0, kLibraryNotLoaded = 1, kNoCreateObject = 2, kCreateObjectFailed = 3 };

    ArchiveExtractor() = default;
    ArchiveExtractor(const ArchiveExtractor&) = delete;
    ArchiveExtractor& operator=(const ArchiveExtractor&) = delete;
    ~ArchiveExtractor() { Unload(); }

    int Load(const std::wstring& libraryPath);
    // 0 success, else the extract callback's error code, else 4.
    int ExtractAll(const std::wstring& destinationFolder);
    void Unload();

    HMODULE module = nullptr;
    IInArchive* archive = nullptr;
    InFileStream* stream = nullptr;
    IInStream* streamRef = nullptr;
    ArchiveOpenCallBack* openCallback = nullptr;
    IArchiveOpenCallback* openCallbackRef = nullptr;
    ArchiveExtractCallBack* extractCallback = nullptr;
    IArchiveExtractCallback* extractCallbackRef = nullptr;

private:
    void ReleaseObjects();
};
