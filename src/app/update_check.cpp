#include "app/update_check.h"

#include <cwchar>
#include <vector>

#include "base/file_utils.h"
#include "base/text_store.h"

UpdateDecision DecideUpdate(const std::wstring& current, const std::wstring& latest, const std::wstring& minimum,
                            const std::wstring& forcedVersions) {
    UpdateDecision decision;
    bool forced = false;
    if (CompareVersions(latest.c_str(), current.c_str()) == 1) {
        std::vector<wchar_t> search(current.size() + 64);
        swprintf(search.data(), search.size(), GetText(lit::kForcedSearchFormat), current.c_str());
        std::wstring needle = std::wstring(search.data()) + GetText(lit::kForcedSearchSuffix);
        forced = forcedVersions.find(needle) != std::wstring::npos;
        decision.offerLink = !forced;
    }
    decision.forceUpdate = forced || CompareVersions(minimum.c_str(), current.c_str()) == 1;
    return decision;
}
