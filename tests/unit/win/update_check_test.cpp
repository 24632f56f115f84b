// What the catalogue's version settings ask of this copy of the program.
#include <gtest/gtest.h>

#include "app/update_check.h"

namespace {

TEST(UpdateCheck, DecidesBetweenNothingTheLinkAndTheForcedUpdate) {
    struct Case {
        const wchar_t* latest;
        const wchar_t* minimum;
        const wchar_t* forced;
        bool offerLink;
        bool forceUpdate;
    } cases[] = {
        {L"", L"", L"", false, false},                          // no settings
        {L"1.0.0.0", L"", L"", false, false},                   // same version
        {L"0.9", L"", L"1.0.0.0|", false, false},               // older latest: the forced list is not read
        {L"1.0.1", L"", L"", true, false},                      // newer: offer it
        {L"2.0", L"", L"0.9.0.0|1.0.0.0|", false, true},        // this version is forced out
        {L"2.0", L"", L"1.0.0.0", true, false},                 // an entry without its bar does not count
        {L"2.0", L"", L"11.0.0.0|", true, false},               // only a whole entry counts
        {L"2.0", L"", L"11.0.0.0|1.0.0.0|", false, true},       // ... wherever it stands
        {L"2.0", L"1.0.0.1", L"", true, true},                  // below the minimum
        {L"", L"1.0.0.1", L"", false, true},                    // minimum alone
        {L"", L"1.0", L"", false, false},                       // at the minimum
    };
    for (const Case& c : cases) {
        UpdateDecision d = DecideUpdate(L"1.0.0.0", c.latest, c.minimum, c.forced);
        EXPECT_EQ(d.offerLink, c.offerLink) << c.latest << L" " << c.minimum << L" " << c.forced;
        EXPECT_EQ(d.forceUpdate, c.forceUpdate) << c.latest << L" " << c.minimum << L" " << c.forced;
    }
}

}  // namespace
