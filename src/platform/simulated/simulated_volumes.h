// Shows a simulated volume's folder under its drive letter. Under Wine a
// drive letter is a link in the prefix's dosdevices folder, and
// DefineDosDeviceW does nothing there; the test harness links D: to Y: to
// folders of one drives folder (tests/fixtures/machines/link-wine-drives),
// and a volume appears under its letter when its folder is moved to that
// letter's place, and disappears when it is moved back. A ledger in the
// drives folder records what was moved where, so a run that ended early is
// put right by the next one.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::sim {

class VolumePlacement {
public:
    // The drives folder of the Wine prefix we run in (<prefix>\vevore-drives
    // as a Z: path), or empty when not under Wine.
    static std::wstring DefaultDrivesRoot();
    // Letters the harness links: C: and Z: belong to Wine itself.
    static bool IsPlaceableLetter(wchar_t letter);

    void SetDrivesRoot(const std::wstring& root) { root_ = root; }
    const std::wstring& DrivesRoot() const { return root_; }

    // Moves folders so that exactly the wanted (letter, home folder) pairs
    // are shown; everything else goes back home. Missing homes are created.
    void Place(const std::vector<std::pair<wchar_t, std::wstring>>& wanted);
    void RemoveAll() { Place({}); }
    // Letters placed in the last Place that Wine does not show (not linked).
    const std::vector<wchar_t>& Unlinked() const { return unlinked_; }

private:
    std::wstring LetterFolder(wchar_t letter) const;
    std::vector<std::pair<wchar_t, std::wstring>> ReadLedger() const;
    void WriteLedger(const std::vector<std::pair<wchar_t, std::wstring>>& placed) const;
    void MoveAside(const std::wstring& folder) const;

    std::wstring root_;
    std::vector<wchar_t> unlinked_;
};

}  // namespace platform::sim
