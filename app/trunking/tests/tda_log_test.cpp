// The analyzer's recorder: the exact lines and records of each form for Motorola and EDACS
// words, with and without GPS, the table it makes and the tables it refuses, and the move to
// a new day's files.
#include "logs/tests/log_test_fixture.h"
#include "mfc/tests/ui_environment.h"

#include "trunking/tda_log.h"

#include "dravik/history_events.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "testing/temporary_home.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The distance from the 1601 epoch of Windows file times to the 1970 Unix epoch, in units of 100
// ns. Unix seconds times 10,000,000 plus this offset give the time stamps the recorder takes.
constexpr uint64_t k1601To1970 = 116444736000000000ull;
constexpr uint32_t kStart = 1735787045; // 2025-01-02 03:04:05 UTC
// 6780000 units of 100 ns are 0.678 s, which the comma line prints as the .678 after the seconds.
constexpr uint64_t kStamp = k1601To1970 + uint64_t(kStart) * 10000000ull + 6780000ull; // .678 s
constexpr uint32_t kControl = 851012500;
// The text form prints all eight digits, 84000000. The comma line and the table print only the low
// 28 bits as seven digits, 4000000.
constexpr uint32_t kEdacsWord = 0x84000000; // a group channel assignment

// Angles are degrees times 11930464, close to 2^31 / 180, so 32 bits span the circle. Both
// products here are whole numbers, so the casts lose nothing and LAT reads back as exactly
// 38.50000000. Altitude, speed and course are in tenths: 2705 prints as 270.5.
gps_fix Fix() {
    gps_fix fix{};
    fix.latitude = int32_t(38.5 * 11930464);
    fix.longitude = int32_t(-123.25 * 11930464);
    fix.altitude = 1234;
    fix.speed = 123;
    fix.course = 2705;
    fix.valid = 255;
    return fix;
}

class TdaLogTest : public history_log_test::LogTest {
protected:
    // Each test starts without GPS, because the presence of a fix changes the text line, the comma
    // line, the record size and the number of table fields. Tests that need a fix call
    // UseGps(true) before they start the recorder.
    void SetUp() override {
        LogTest::SetUp();
        UseGps(false);
    }
    // Presence and data are switched together, so a recorder never meets a GPS that is present
    // with no fix behind it, or a fix left over from the previous case.
    void UseGps(bool on) {
        SetGpsPresent(on);
        scan_gps_set_data(on ? &fix_ : nullptr);
    }

    gps_fix fix_ = Fix();
};

// The command argument 0x0400 | 5 holds the flag in bit 10 and the command in the low ten bits, so
// the lines show "005" and "1" apart. Channel 5 of the 800 MHz plan is 851012500 + 5 * 25000 =
// 851137500, the frequency in the text.
TEST_F(TdaLogTest, EachWordBecomesTheExactTextAndCommaLines) {
    struct Case {
        const char* what;
        bool edacs, gps;
        const char* text;
        const char* csv;
    } cases[] = {
        {"Motorola", false, false, "RIG  X Veltrim    851.012500     Frequency: 851137500 - 1234 1 005\n",
         "M,851012500,01/02/2025 03:04:05.678,005,1,1234,7,\"RIG  X\",\"Veltrim\",\n"},
        {"EDACS", true, false,
         "RIG  X Veltrim    851.012500 84000000 Normal voice group channel assignment.\n",
         "E,851012500,4000000,01/02/2025 03:04:05.678,7,1,\"RIG  X\",\"Veltrim\",\n"},
        {"Motorola with GPS", false, true,
         "RIG  X Veltrim    851.012500     N 38 30.000    W 123 15.000 00123.4 0012.3 0270.5     Frequency: "
         "851137500 - 1234 1 005\n",
         "M,851012500,01/02/2025 03:04:05.678,005,1,1234,7,\"RIG  X\",\"Veltrim\",,N 38 30.000,W 123 "
         "15.000,123.4,12.3,270.5\n"},
        {"EDACS with GPS", true, true,
         "RIG  X Veltrim    851.012500     N 38 30.000    W 123 15.000 00123.4 0012.3 0270.5 84000000 Normal "
         "voice group channel assignment.\n",
         "E,851012500,4000000,01/02/2025 03:04:05.678,7,1,\"RIG  X\",\"Veltrim\",,N 38 30.000,W 123 "
         "15.000,123.4,12.3,270.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseGps(c.gps);
        Enable("TDA_LINES", {"ASCII", "Comma"});
        // All cases write to the same two names. The old files must go first, or the whole-file
        // comparisons below would also see the lines of the case before.
        std::filesystem::remove(Doc("TDA_LINES Log.txt"));
        std::filesystem::remove(Doc("TDA_LINES Log.csv"));
        {
            // The inner block destroys the recorder before the files are read, so the comparison
            // sees what is on disk once the recorder has finished with them.
            CTDALog log;
            log.Start("TDA_LINES");
            // A comma-quote pair in a name becomes two blanks, blanks around it go.
            if (c.edacs)
                log.LogEdacs(" RIG,\"X ", "Veltrim", kEdacsWord, 7, kStamp, 1, kControl);
            else
                log.LogMotorola(" RIG,\"X ", "Veltrim", 0x1234, 0x0400 | 5, 7, kStamp, kControl);
        }
        EXPECT_EQ(FileContents(Doc("TDA_LINES Log.txt")), c.text);
        EXPECT_EQ(FileContents(Doc("TDA_LINES Log.csv")), c.csv);
    }
}

// Commas and quotes are treated apart: a comma directly followed by a quote is blanked, as the
// test above shows, while a quote alone stays and is doubled in the usual CSV way, so the quoted
// field still ends where it should.
TEST_F(TdaLogTest, AQuoteInANameIsDoubledInTheCommaLine) {
    Enable("TDA_Q", {"Comma"});
    {
        CTDALog log;
        log.Start("TDA_Q");
        log.LogMotorola("Say \"hi\"", "Veltrim", 0x1234, 811, 1, kStamp, kControl);
    }
    const std::string csv = FileContents(Doc("TDA_Q Log.csv"));
    EXPECT_NE(csv.find(",\"Say \"\"hi\"\"\",\"Veltrim\","), std::string::npos) << csv;
}

// A fix adds 36 bytes to a 20-byte record. Three words therefore take 60 bytes without GPS. With
// GPS they take 56 + 20 + 56 = 132, since the first EDACS word of a pair is written without the
// fix and the second one carries it.
TEST_F(TdaLogTest, BinaryRecordsAreTwentyBytesAndFiftySixWithAFix) {
    struct Case {
        const char* what;
        bool gps;
        size_t size;
    } cases[] = {{"GPS off", false, 20 + 20 + 20}, {"GPS on", true, 56 + 20 + 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseGps(c.gps);
        Enable("TDA_BIN", {"Binary"});
        std::filesystem::remove(Doc("TDA_BIN Log.bin"));
        {
            CTDALog log;
            log.Start("TDA_BIN");
            // The command word's bits 11-15 must not reach the address.
            log.LogMotorola("R", "T", 0x1234, 0xF800 | 0x400 | 0x308, 9, kStamp, kControl);
            log.LogEdacs("R", "T", kEdacsWord, 10, kStamp, 0, kControl);
            // The argument before the frequency is the word's place in its pair. It comes back as
            // bit 0 of the record's flags, and only the word with a 1 here is followed by a fix.
            log.LogEdacs("R", "T", kEdacsWord | 1, 10, kStamp, 1, kControl);
        }
        const std::string bytes = FileContents(Doc("TDA_BIN Log.bin"));
        // This must be an ASSERT: the copies and compares below read at fixed offsets and would
        // run past the end of a shorter file.
        ASSERT_EQ(bytes.size(), c.size);
        // The bytes are copied into a record rather than read through a cast pointer, since an
        // offset into a string promises no alignment.
        const auto record = [&](size_t at) {
            TdaBinaryRecord r{};
            std::memcpy(&r, bytes.data() + at, sizeof r);
            return r;
        };
        const TdaBinaryRecord motorola = record(0);
        EXPECT_EQ(motorola.kind, 'M');
        EXPECT_EQ(motorola.flags, c.gps ? 0x80 : 0);
        EXPECT_EQ(motorola.frequency, kControl);
        // The address sits above bit 10, the flag in bit 10 and the command below it: 0x1234 << 11
        // is 0x91A000, and with 0x708 the word is 0x91A708. Stray bits 11-15 of the argument would
        // land in the address's low five bits.
        EXPECT_EQ(motorola.word, 0x1234u << 11 | 0x400u | 0x308u);
        EXPECT_EQ(motorola.time_stamp, kStamp);
        EXPECT_EQ(motorola.record_counter, 9);
        const size_t first = c.gps ? 56 : 20;
        EXPECT_EQ(record(first).kind, 'E');
        EXPECT_EQ(record(first).flags, 0) << "the first word of a pair carries no fix";
        EXPECT_EQ(record(first).word, kEdacsWord);
        // Bit 7 says that a fix follows the record and bit 0 marks the second word of a pair, so
        // 0x81 is a second word with a fix.
        EXPECT_EQ(record(first + 20).flags, c.gps ? 0x81 : 0x01);
        EXPECT_EQ(record(first + 20).word, kEdacsWord | 1);
        if (c.gps) {
            EXPECT_EQ(std::memcmp(bytes.data() + 20, &fix_, sizeof fix_), 0);
            // The second EDACS record starts at 56 + 20 = 76 and its fix 20 bytes later, at 96,
            // which leaves exactly 36 bytes to the end of the file.
            EXPECT_EQ(std::memcmp(bytes.data() + first + 40, &fix_, sizeof fix_), 0);
        }
    }
}

TEST_F(TdaLogTest, TheTableHoldsARowPerWord) {
    for (bool gps : {false, true}) {
        SCOPED_TRACE(gps ? "GPS on" : "GPS off");
        UseGps(gps);
        Enable("TDA_DB", {"Database"});
        // The field count depends on GPS when the table is made, and an existing table is opened
        // as it is. Without this removal the second pass would reuse the first pass's table
        // without its GPS fields.
        std::filesystem::remove(Doc("TDA_DB Log.dbf"));
        {
            CTDALog log;
            log.Start("TDA_DB");
            // With the table off, the two log calls would leave nothing to read back, so the test
            // stops here.
            ASSERT_TRUE(log.m_databaseOn);
            log.LogMotorola("RIG", "A tag longer than twenty", 0x1234, 0x0400 | 0x308, 54321, kStamp,
                            kControl);
            log.LogEdacs("RIG", "Veltrim", kEdacsWord, 7, kStamp, 1, kControl);
        }
        CDBaseTable table;
        ASSERT_TRUE(table.Open(Doc("TDA_DB Log.dbf"), true)) << table.LastError();
        ASSERT_EQ(table.FieldCount(), gps ? kTdaFieldsWithGps : kTdaFieldsWithoutGps);
        EXPECT_EQ(table.FieldDecimals(0), 0) << "RADIO is a character field";
        ASSERT_EQ(table.RecordCount(), 2);
        // NAME holds 20 characters, so the longer tag is cut after "tw". JULIAN is the day of the
        // year, and IDENT joins the kind, command, flag and address that the comma line keeps in
        // separate fields.
        const std::pair<const char*, const char*> motorola[] = {
            {"RADIO", "RIG"},
            {"FREQUENCY", "851.012500"},
            {"CYCLE", "54321"},
            {"NAME", "A tag longer than tw"},
            {"YEAR", "2025"},
            {"JULIAN", "2"},
            {"MONTH", "1"},
            {"DAY", "2"},
            {"HOUR", "3"},
            {"MIN", "4"},
            {"SEC", "5"},
            {"SIGNALAVG", "0.0"},
            {"SIGNALSUM", "0"},
            {"SIGNALOBS", "0"},
            {"SIGNALMIN", "0"},
            {"SIGNALMAX", "0"},
            {"IDENT", "M,308,1,1234"},
        };
        for (const auto& [field, value] : motorola)
            EXPECT_EQ(table.GetFieldValue(0, field), value) << field;
        EXPECT_EQ(table.GetFieldValue(1, "IDENT"), "E,4000000,1");
        EXPECT_EQ(table.GetFieldValue(1, "CYCLE"), "7");
        if (gps) {
            EXPECT_EQ(table.GetFieldValue(0, "LAT"), "38.50000000");
            EXPECT_EQ(table.GetFieldValue(1, "HDG"), "270.5");
        }
    }
}

// A table is accepted by its shape and field names, whatever the GPS state: 17 or 22 fields open
// either way. A count between the two or a single changed name is refused, while a different
// decimal count for RADIO is let through.
TEST_F(TdaLogTest, TablesOpenByTheirFieldNamesAndOthersAreRefused) {
    od_fld renamed[kTdaFieldsWithoutGps];
    std::copy(TdaLogDbf, TdaLogDbf + kTdaFieldsWithoutGps, renamed);
    // Index 16 is the last of the 17 fields, so a check that stopped early would miss this change.
    std::strcpy(renamed[16].name, "IDCODE");
    // Tables made before RADIO's decimal count was 0.
    od_fld older[kTdaFieldsWithGps];
    std::copy(TdaLogDbf, TdaLogDbf + kTdaFieldsWithGps, older);
    older[0].decimals = 6;
    struct Case {
        const char* what;
        std::string file;
        bool gps, opens;
    } cases[] = {
        {"17 fields with GPS on", MakeTable("t17.dbf", TdaLogDbf, 17), true, true},
        {"22 fields with GPS off", MakeTable("t22.dbf", TdaLogDbf, 22), false, true},
        {"an older table", MakeTable("older.dbf", older, 22), false, true},
        {"18 fields", MakeTable("t18.dbf", TdaLogDbf, 18), false, false},
        {"a renamed field", MakeTable("renamed.dbf", renamed, 17), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseGps(c.gps);
        app_->WriteProfileStringA("TDA_CHK", "LogDatabaseFile", c.file.c_str());
        Enable("TDA_CHK", {"Database", "ASCII"});
        // The recorder of boxes is in place before Start, because the refusal raises its message
        // box from inside that call.
        DialogRecorder boxes;
        CTDALog log;
        log.Start("TDA_CHK");
        EXPECT_EQ(log.m_databaseOn != 0, c.opens);
        EXPECT_NE(log.m_textFile, nullptr) << "the other forms go on";
        if (c.opens) {
            EXPECT_TRUE(boxes.Boxes().empty());
            log.LogMotorola("RIG", "T", 1, 811, 1, kStamp, kControl);
            EXPECT_EQ(log.m_recordset->RecordCount(), 1);
            continue;
        }
        // The refusal clears the form's own switch as well as m_databaseOn, and the user is told
        // once.
        EXPECT_EQ(log.m_outputs[kLogDatabase].on, 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Incorrect Database File Organization");
        EXPECT_EQ(boxes.Boxes()[0].text, "The organization of the selected database does not match the "
                                         "requirements of this application. Please select a new or different "
                                         "database.");
    }
}

TEST_F(TdaLogTest, ATruncatedTableIsRefusedAndTheOtherFormsGoOn) {
    const std::string file = MakeTable("cut.dbf", TdaLogDbf, 17);
    // In the usual dBase layout 17 fields need a header of 32 + 17 * 32 + 1 = 577 bytes, so at 100
    // bytes the file ends inside the third field description.
    std::filesystem::resize_file(Doc(file), 100);
    app_->WriteProfileStringA("TDA_CUT", "LogDatabaseFile", file.c_str());
    Enable("TDA_CUT", {"Database", "Comma"});
    DialogRecorder boxes;
    {
        CTDALog log;
        log.Start("TDA_CUT");
        EXPECT_FALSE(log.m_databaseOn);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
        log.LogMotorola("RIG", "T", 1, 811, 1, kStamp, kControl);
    }
    EXPECT_NE(FileContents(Doc("TDA_CUT Log.csv")).find("M,851012500"), std::string::npos);
}

TEST_F(TdaLogTest, TheFirstWordAfterMidnightGoesToTheNewDaysFiles) {
    ScopedVirtualClock clock;
    // 03:04:05 is 11045 s into the day, and 11045 + 71755 = 82800 s is 23:00:00. The clock is set
    // before Start so that the first file is named for this day.
    clock.Clock().SetRealTime100ns(k1601To1970 + uint64_t(kStart + 71755) * 10000000ull); // 23:00:00
    Enable("TDA_DAY", {"ASCII"}, true);
    CTDALog log;
    log.Start("TDA_DAY");
    log.LogMotorola("Before", "T", 1, 811, 1, kStamp, kControl);
    clock.Advance(2 * 3600 * 1000); // 01:00 the next day
    // Both words carry the same kStamp, so it is the clock at the time of the call, not the word's
    // stamp, that picks the day's file.
    log.LogMotorola("After", "T", 1, 811, 1, kStamp, kControl);
    log.Stop();
    const std::string first = FileContents(Doc("TDA_DAY Log 2025-01-02.txt"));
    const std::string second = FileContents(Doc("TDA_DAY Log 2025-01-03.txt"));
    EXPECT_NE(first.find("Before"), std::string::npos);
    EXPECT_EQ(first.find("After"), std::string::npos);
    EXPECT_NE(second.find("After"), std::string::npos);
}

// Command 776 opens a dual word and 779 completes it. The text form has to have seen the first
// half itself: a 776 logged while only the comma form was on must not pair with a 779 that comes
// after the switch.
TEST_F(TdaLogTest, ADualWordSplitAcrossTheTextFormsSwitchOnIsTwoSingleWords) {
    Enable("TDA_DUAL", {"Comma"});
    CTDALog log;
    log.Start("TDA_DUAL");
    log.LogMotorola("R", "T", 0x4A2F, 776, 1, kStamp, kControl);
    Enable("TDA_DUAL", {"Comma", "ASCII"});
    // Start is called again without Stop, and the recorder takes up the changed settings from
    // there.
    log.Start("TDA_DUAL");
    log.LogMotorola("R", "T", 0x2345, 779, 1, kStamp, kControl);
    log.LogMotorola("R", "T", 0x4A2F, 776, 1, kStamp, kControl);
    log.LogMotorola("R", "T", 0x2345, 779, 1, kStamp, kControl);
    log.Stop();
    const std::string text = FileContents(Doc("TDA_DUAL Log.txt"));
    // 779 is 0x30B, printed as an unknown command because its first half is not known. The
    // complete pair after it must still give the system ID.
    EXPECT_NE(text.find("Unknown cmd: 2345 0 30B"), std::string::npos) << text;
    EXPECT_NE(text.find("System ID: 4A2F"), std::string::npos) << text;
}

// The settings section keeps the name as given, and only the file name changes: each of : * ? | <
// > becomes an underscore, while dots stay.
TEST_F(TdaLogTest, TheRigsNameMakesASafeFileName) {
    Enable("TDA_..a:b*c?d|e<f>", {"ASCII"});
    {
        CTDALog log;
        log.Start("TDA_..a:b*c?d|e<f>");
        log.LogMotorola("R", "T", 1, 811, 1, kStamp, kControl);
    }
    EXPECT_NE(FileContents(Doc("TDA_..a_b_c_d_e_f_ Log.txt")).find("Scan marker"), std::string::npos);
}

} // namespace
