/*
 * Checks how a dial string is built from a site's number and one calling profile, and what the
 * modem finally gets. Complete writes the profile to the configuration file, lets
 * scan_complete_dial_string rewrite a record, keeps its bytes in last_record_, then expands
 * ModemDial through modem_dial_text. The card's digits enter only in that last step, so the file
 * must still hold the profile then. problems_ gathers the reports, and tests clear it before
 * counting again.
 */
#include "config_test_support.h"

#include "core/modem_link.h"
#include "dravik/protected_data.h"
#include "engine/scan_config.h"

#include <cstring>

namespace {

class DialStringTest : public ConfigFileTest {
protected:
    // Zeroing the record first matters: strncpy stops one byte short of ModemDial and relies on
    // that last zero to end the text.
    std::string Complete(const std::string& number, const std::string& profileKeys, int profile = 4) {
        WriteFile("[DialUpLocations]\n" + profileKeys);
        device record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.radio_name, "MODEM-1");
        std::strncpy(record.ModemDial, number.c_str(), sizeof record.ModemDial - 1);
        scan_complete_dial_string(&record, profile);
        last_record_ = std::string(reinterpret_cast<const char*>(&record), sizeof record);
        // What the modem dials: the card marks read back through the configuration.
        return modem_dial_text(record.ModemDial, sizeof record.ModemDial);
    }
    bool RecordHolds(const std::string& text) const { return last_record_.find(text) != std::string::npos; }

    std::string last_record_;
};

// In a rule F stands for the number, H for the card and J for the carrier; $ becomes &, spaces
// drop out, and characters such as W, f and ! pass unchanged. The prefix goes in front. So
// *70,W1F,,H# gives *70,W1, then 5550123, two commas, 123456789# and the rule's own #.
TEST_F(DialStringTest, RulesArrangePrefixCarrierCardAndNumber) {
    const std::string card = "CallingProfileCard4=1234 5678 9#\n";
    const std::string carrier = "CallingProfileCarrier4=10 10 321\n";
    struct Case {
        const char* prefix;
        const char* rule;
        const char* expected;
    };
    const Case cases[] = {
        {"9,", "", "9,5550123"},
        {"8,", "WF", "8,W5550123"},
        {"", "F$H", "5550123&123456789#"},
        {"", "JF", "10103215550123"},
        {"", "fW", "fW"},
        {" 9 , ", " J F ", "9,10103215550123"},
        {"", "*70,W1F,,H#", "*70,W15550123,,123456789##"},
        {"", "T!P@", "T!P@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + " | " + c.rule);
        std::string keys = std::string("CallingProfilePrefix4=") + c.prefix +
                           "\nCallingProfileRule4=" + c.rule + "\n" + card + carrier;
        EXPECT_EQ(Complete(" 555 0123 ", keys), c.expected);
        EXPECT_FALSE(RecordHolds("123456789")) << "the card never sits in the record";
    }
}

TEST_F(DialStringTest, MissingProfileKeysAreEmpty) {
    EXPECT_EQ(Complete("555 0123", "CallingProfileRule4=HF\n"), "5550123") << "no card: nothing in its place";
    EXPECT_EQ(Complete("555 0123", ""), "5550123");
    EXPECT_EQ(Complete("555 0123", "CallingProfilePrefix3=9,\n"), "5550123") << "another profile's keys";
}

TEST_F(DialStringTest, AProtectedCardIsDialledInClear) {
    std::string stored = ProtectText("4444 1111", SecretPlace("DialUpLocations", "CallingProfileCard4"));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=FH\nCallingProfileCard4=" + stored + "\n"),
              "555012344441111");
    EXPECT_FALSE(RecordHolds("44441111"));
    EXPECT_TRUE(problems_.empty());
    // A protected value that cannot be read counts as a missing card: the number is still dialled,
    // and one report names the key.
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=FH\nCallingProfileCard4={protected:1}garbage\n"),
              "5550123");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("CallingProfileCard4"), std::string::npos);
}

TEST_F(DialStringTest, AFieldThatWouldBreakTheDialCommandIsNotDialled) {
    // Each row spoils one field that the dial string uses. Unlike an unreadable card, a control
    // character or semicolon there empties the whole text.
    const std::string keys[] = {
        "CallingProfileRule4=FH\nCallingProfileCard4=1234\x1B+++\n",
        "CallingProfileRule4=FH\nCallingProfileCard4=1234;H0\n",
        "CallingProfileRule4=JF\nCallingProfileCarrier4=10;ATH\n",
        "CallingProfilePrefix4=9,\x1B\n",
    };
    for (const std::string& profile : keys) {
        SCOPED_TRACE(profile);
        problems_.clear();
        EXPECT_EQ(Complete("5550123", profile), "");
        ASSERT_EQ(problems_.size(), 1u);
        EXPECT_EQ(problems_[0].find("1234"), std::string::npos) << "the card never appears in a report";
    }
    EXPECT_EQ(Complete("5550;ATH", ""), "") << "the site's number too";
    // A card unused by the rule is not dialled, so it breaks nothing.
    problems_.clear();
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=F\nCallingProfileCard4=12;34\n"), "5550123");
    EXPECT_TRUE(problems_.empty());
}

TEST_F(DialStringTest, ACardChangedToBreakTheCommandAfterTheStringWasBuiltIsNotDialled) {
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=FH\nCallingProfileCard4=1234\n"), "55501231234");
    device record;
    std::memset(&record, 0, sizeof record);
    // The record from the first run is reused without another scan_complete_dial_string, so it
    // still carries the card's mark while the file now holds a different card. Expanding it drops
    // only the card and keeps the number.
    std::memcpy(&record, last_record_.data(), sizeof record);
    WriteFile("[DialUpLocations]\nCallingProfileRule4=FH\nCallingProfileCard4=1234;ATH\n");
    problems_.clear();
    EXPECT_EQ(modem_dial_text(record.ModemDial, sizeof record.ModemDial), "5550123");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_EQ(problems_[0].find("1234"), std::string::npos);
}

TEST_F(DialStringTest, AResultTooLongForTheFieldIsNotDialled) {
    // The limit applies to the expanded text: rule FHH would give 7 + 40 + 40 = 87 characters and
    // is refused, while 7 + 56 = 63 below is dialled whole.
    std::string long_card = "CallingProfileCard4=" + std::string(40, '7') + "\n";
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=FHH\n" + long_card), "");
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("MODEM-1"), std::string::npos);
    EXPECT_EQ(problems_[0].find("7777"), std::string::npos) << "the card never appears in a report";
    // 63 characters still fit.
    std::string fits = "CallingProfileCard4=" + std::string(56, '7') + "\n";
    EXPECT_EQ(Complete("5550123", "CallingProfileRule4=FH\n" + fits), "5550123" + std::string(56, '7'));
}

} // namespace
