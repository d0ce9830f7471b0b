// Radio pairs: two radios or none per pair, never one radio twice, stored names found again
// whatever their case.
#include "dialogs_test_support.h"

#include "dravik/device_descriptor.h"
#include "engine/multi_config.h"

#include <vector>

namespace {

// Three configured radios; number 3 is missing from the list.
std::string Radios(const char* count = "4") {
    // The count is passed as text and is independent of the radios listed, so a test can claim
    // more than exist. The default of 4 covers the gap at number 3.
    return std::string("[Orvane]\nRadiosInstalled=") + count +
           "\n[Radios]\nRadio#1=R1\nRadio#2=R2\nRadio#4=R4\n"
           "[R1]\nType=5\n[R2]\nType=6\n[R4]\nType=5\n";
}

// The boxes show, and the file stores, the section name and the model's display name as one text.
// The tests build that text here for both uses.
std::string Entry(const char* name, int type) {
    return std::string(name) + ", " + Device(type).DisplayName();
}

class MultiConfigTest : public DialogsTest {};

TEST_F(MultiConfigTest, FewerThanTwoRadiosCancelsWithItsMessage) {
    // A missing count, a count of one and a count that is no number must all end as fewer than two
    // radios. No callback is registered, because the dialog is expected to cancel itself.
    for (const char* file : {"", "[Orvane]\nRadiosInstalled=1\n", "[Orvane]\nRadiosInstalled=garbled\n"}) {
        SCOPED_TRACE(file);
        WriteFile(file);
        recorder_.Clear();
        CMultiConfig dialog(File());
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_EQ(recorder_.Boxes()[0].caption, "Not Enough Radios");
        EXPECT_EQ(recorder_.Boxes()[0].text,
                  "You must have at least two radios to use the multi-radio features.");
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_EQ(ReadFile(), file);
    }
}

TEST_F(MultiConfigTest, StoredNamesAreFoundWhateverTheirCase) {
    std::string lowered = Entry("r2", 6);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : lowered)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A count beyond the 32 radios is cut, not wrapped to a byte (256 would be 0).
    WriteFile(Radios("256") + "[MultiRadio]\nA1=" + lowered +
              "\nA2=R1, Not The Model\nB1=R4\nB2=" + Entry("R1", 5) + "\n");
    CMultiConfig dialog(File());
    WhenShown<CMultiConfig>([&](CMultiConfig& shown) {
        std::vector<std::string> entries;
        for (int i = 0; i < shown.m_pairA1.GetCount(); ++i)
            entries.push_back(shown.m_pairA1.GetLBText(i));
        // The missing Radio#3 leaves no blank entry, so R4 stands at index 3 and not at 4.
        EXPECT_EQ(entries,
                  (std::vector<std::string>{"None", Entry("R1", 5), Entry("R2", 6), Entry("R4", 5)}));
        // A1 was stored entirely in lower case and still finds R2 at index 2. A2 has the right
        // name with another model and B1 has the name alone, so both fall back to None at index 0.
        EXPECT_EQ(shown.m_pairA1.GetCurSel(), 2);
        EXPECT_EQ(shown.m_pairA2.GetCurSel(), 0) << "the whole entry must match";
        EXPECT_EQ(shown.m_pairB1.GetCurSel(), 0) << "the whole entry must match";
        EXPECT_EQ(shown.m_pairB2.GetCurSel(), 1);
        Photograph(shown, "multi_config");
        Press(shown, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(MultiConfigTest, PairsAreTwoRadiosOrNone) {
    const std::string r1 = Entry("R1", 5), r2 = Entry("R2", 6);
    constexpr int kTyped = -1; // text typed over the box: no selection
    // The four numbers are list positions: 0 is None, 1 is R1 and 2 is R2. A refused row has no
    // keys to check, as its file must stay unchanged.
    struct Case {
        const char* what;
        int a1, a2, b1, b2;
        bool refused;
        std::vector<std::pair<const char*, std::string>> keys; // expected after OK
    };
    // A radio may serve in both pairs but not twice in one. Two typed boxes are refused like a
    // duplicate, both being -1, whereas None twice is accepted. In these rows the key A or B is 1
    // whenever the first box of the pair has a selection, even None, and 0 when that box was typed
    // over; it does not say that the pair is in use.
    const Case cases[] = {
        {"crossed pairs",
         1,
         2,
         2,
         1,
         false,
         {{"A", "1"}, {"A1", r1}, {"A2", r2}, {"B", "1"}, {"B1", r2}, {"B2", r1}}},
        {"one None clears its pair",
         1,
         0,
         0,
         2,
         false,
         {{"A", "1"}, {"A1", "None"}, {"A2", "None"}, {"B", "1"}, {"B1", "None"}, {"B2", "None"}}},
        {"a radio twice in pair A", 1, 1, 0, 0, true, {}},
        {"a radio twice in pair B", 1, 2, 2, 2, true, {}},
        {"two typed boxes", kTyped, kTyped, 0, 0, true, {}},
        {"a typed primary", kTyped, 1, 0, 0, false, {{"A", "0"}, {"A1", "<absent>"}, {"A2", r1}}},
        {"a typed secondary", 2, kTyped, 0, 0, false, {{"A", "1"}, {"A1", r2}, {"A2", "<absent>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Radios());
        const std::string before = ReadFile();
        recorder_.Clear();
        CMultiConfig dialog(File());
        WhenShown<CMultiConfig>([&](CMultiConfig& shown) {
            shown.m_pairA1.SetCurSel(c.a1);
            shown.m_pairA2.SetCurSel(c.a2);
            shown.m_pairB1.SetCurSel(c.b1);
            shown.m_pairB2.SetCurSel(c.b2);
            Press(shown, IDOK);
            if (c.refused) Press(shown, IDCANCEL); // still open
        });
        EXPECT_EQ(dialog.DoModal(), c.refused ? IDCANCEL : IDOK);
        EXPECT_EQ(recorder_.MessageBeeps().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(ReadFile(), before);
        }
        // An expected value of <absent> means that the key must not be in the file, which differs
        // from a stored None.
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(Key("MultiRadio", key), value) << key;
    }
}

} // namespace
