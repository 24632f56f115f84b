/*
 * Compares the running version with the catalogue's latest and minimum versions to decide between
 * offering an update link and forcing the update.
 */
#include "app/update_check.h"

#include <cwchar>
#include <vector>

#include "base/file_utils.h"
#include "base/text_store.h"

namespace {

// The entry counts only as a whole one: "11.0.0.0|" does not list 1.0.0.0.
bool ListsWholeEntry(const std::wstring& list, const std::wstring& entry) {
    for (size_t at = list.find(entry); at != std::wstring::npos; at = list.find(entry, at + 1))
        if (at == 0 || list[at - 1] == L'|') return true;
    return false;
}

}  // namespace

UpdateDecision DecideUpdate(const std::wstring& current, const std::wstring& latest, const std::wstring& minimum,
                            const std::wstring& forcedVersions) {
    UpdateDecision decision;
    bool forced = false;
    if (CompareVersions(latest.c_str(), current.c_str()) == 1) {
        std::vector<wchar_t> search(current.size() + 64);
        swprintf(search.data(), search.size(), GetText(lit::kForcedSearchFormat), current.c_str());
        std::wstring needle = std::wstring(search.data()) + GetText(lit::kForcedSearchSuffix);
        forced = ListsWholeEntry(forcedVersions, needle);
        decision.offerLink = !forced;
    }
    // A minimum version above the current one forces the update even when the latest is not newer.
    // The link is offered only for a newer latest version that is not listed as forced.
    decision.forceUpdate = forced || CompareVersions(minimum.c_str(), current.c_str()) == 1;
    return decision;
}
