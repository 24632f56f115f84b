// What the catalogue's version settings ask of this copy of the program:
// offer the newer version through the version link, or refuse to go on
// because this version may no longer be used.
#pragma once
#include <string>

struct UpdateDecision {
    bool offerLink = false;    // a newer version exists and this one is not forced out
    bool forceUpdate = false;  // this version is listed as forced, or is below the minimum
};

// `forcedVersions` lists forced-out versions, each followed by '|'.
UpdateDecision DecideUpdate(const std::wstring& current, const std::wstring& latest, const std::wstring& minimum,
                            const std::wstring& forcedVersions);
