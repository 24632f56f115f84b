/*
 * Extracts the held archive bytes through the archive library. Each attempt loads the library
 * afresh, points its input stream at the held block in memory mode, and extracts everything into
 * the folder. ExtractTo repeats attempts until one returns 0 or five have run.
 */
#include "resources/resource_p7z.h"

#include "resources/archive_extractor.h"

namespace {
constexpr int kOpenFailed = 6;  // the library refused the archive's bytes
}

int CResourceP7z::Attempt(const std::wstring& destinationFolder) {
    ArchiveExtractor extractor;
    int result = extractor.Load(libraryPath);
    if (result != ArchiveExtractor::kReady) return result;
    if (!data || size == 0) return kOpenFailed;
    extractor.stream->memoryBase = data;
    extractor.stream->position = 0;
    // Going through uint32 first keeps the int32 size from being sign-extended into the 64-bit
    // field.
    extractor.stream->size = static_cast<uint64_t>(static_cast<uint32_t>(size));
    extractor.stream->memoryMode = 1;
    if (extractor.archive->Open(extractor.streamRef, nullptr, extractor.openCallbackRef) != S_OK) return kOpenFailed;
    result = extractor.ExtractAll(destinationFolder);
    extractor.Unload();
    return result;
}

int CResourceP7z::ExtractTo(const std::wstring& destinationFolder, int) {
    attemptsMade = 0;
    if (!loaded || !data) return kOpenFailed;
    int result = kOpenFailed;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ++attemptsMade;
        result = Attempt(destinationFolder);
        // If two attempts fail and the third succeeds, attemptsMade is 3 and the result is 0.
        if (result == 0) break;
    }
    return result;
}
