// The tool archive's container: resource bytes extracted through the
// archive library file named at construction.
#pragma once
#include "resources/resource_file.h"

#include <string>

class CResourceP7z : public CResourceFile {
public:
    explicit CResourceP7z(std::wstring libraryPathIn) : libraryPath(std::move(libraryPathIn)) {}

    static constexpr int kAttempts = 5;

    // Extracts the held archive into the folder: up to five attempts, each
    // with a fresh load of the library. Silent. Returns the last attempt's
    // result (0 success) for callers that want to know.
    int ExtractTo(const std::wstring& destinationFolder, int ignored = 0);

    std::wstring libraryPath;
    int attemptsMade = 0;  // by the last ExtractTo

private:
    int Attempt(const std::wstring& destinationFolder);
};
