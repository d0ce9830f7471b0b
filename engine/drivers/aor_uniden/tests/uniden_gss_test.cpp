/*
 * Plays the scanner's side of the line against the driver for the GSS family of scanners. The
 * first tests check pure conversions: names, readings, object commands and key sequences.
 * `GssDevice` then opens a device, answers its identification command by command and checks how
 * replies fill the record and which commands follow. `GssHooks` calls the scan-mode hooks directly
 * on a device in an attached slot and sets by hand what the parser would have left. In both, time
 * moves only through `Run` or the test clock, so the waits can be checked to the millisecond.
 */
#include "drivers/aor_uniden/uniden_gss.h"

#include "core/device_queues.h"
#include "core/engine_table.h"
#include "core/port_layer.h"
#include "core/port_slot.h"
#include "core/timer_queue.h"
#include "drivers/aor_uniden/nmea.h"
#include "testing/driver_ring_fixture.h"
#include "testing/level_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The configured type. The driver also has a code of its own for the model that the scanner
// reports, which for this one is 12.
constexpr BYTE kBcd996t = 104;

// ---- Tables and formats ----------------------------------------------------------------------

TEST(UnidenGssTables, CheckFrequencyKeepsTheScannerRange) {
    // Half open: 29000000 passes and 956000000 does not. A refusal answers 1 and replaces the
    // frequency with 162.55 MHz.
    struct Case {
        DWORD in;
        WORD answer;
        DWORD out;
    } cases[] = {
        {28999999, 1, 162550000},
        {29000000, 0, 29000000},
        {955999999, 0, 955999999},
        {956000000, 1, 162550000},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(c.in);
        EXPECT_EQ(uniden_check_frequency(nullptr, nullptr, &vfo), c.answer) << c.in;
        EXPECT_EQ(value_of(vfo.frequency), c.out);
    }
}

TEST(UnidenGssTables, ModelNamesGiveTheirCodes) {
    // A name has to match as a whole. A blank or a letter too many, like an empty name, gives 255.
    struct Case {
        const char* name;
        BYTE code;
    } cases[] = {
        {"BCD396T", 11}, {"BCD996T", 12},  {"BCD396XT", 16}, {"BCD996XT", 15},
        {"BCT15", 13},   {"BCT15X", 17},   {"BC246T", 8},    {"BR330", 14},
        {"BCT15 ", 255}, {"BC246TX", 255}, {"UBC3500", 255}, {"", 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniden_gss_model_of_name(c.name), c.code) << c.name;
    // Runs the driver's own table through the lookup, so two rows with the same name and different
    // codes would fail here.
    for (const gss_model& model : GSS_MODELS)
        EXPECT_EQ(uniden_gss_model_of_name(model.name), model.code) << model.name;
}

TEST(UnidenGssTables, ReadingsConvertThroughTheDbmTable) {
    // Readings up to 77 give 0, and 599 and above stay at 254. The 5000 lies far beyond the last
    // step and has to take the last value without reading past the table.
    struct Case {
        DWORD reading;
        BYTE signal;
    } cases[] = {
        {0, 0}, {70, 0}, {77, 0}, {78, 2}, {300, 62}, {450, 122}, {599, 254}, {600, 254}, {5000, 254},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniden_gss_signal_of_reading(c.reading), c.signal) << c.reading;
}

TEST(UnidenGssTables, ObjectCommandsFollowEachModelsCommaLayout) {
    // One field of the command is filled and the commas only hold the places of the others, so
    // their number has to fit the type exactly. In most rows the low byte of `word` picks the kind
    // of object, and 0x100 the variant: 2 gives GIN but 0x102 SIF, 4 gives CIN but 0x104 TFQ. For
    // op 46 it is the number behind CSP. Limits there are divided by 100, so 144000000 goes out as
    // 1440000; a step is divided by 10, and 0 becomes AUTO.
    struct Case {
        BYTE type;
        BYTE op, arg;
        std::int32_t id, value;
        WORD word;
        const char* text; // "" : nothing applies
    } cases[] = {
        {94, 1, 8, 12, 0, 1, "SIN,12,,,,1,,,,\r"},
        {101, 1, 0, 12, 0, 1, "SIN,12,,,,0,,,,,,\r"},
        {104, 1, 8, 12, 0, 1, "SIN,12,,,,1,,,,,,,,,,,,,\r"},
        {138, 1, 8, 12, 0, 1, "SIN,12,,,,1,,,,,,,,,,,,,,,,,\r"},
        {104, 1, 8, 7, 0, 2, "GIN,7,,,1\r"},
        {104, 1, 8, 7, 0, 0x102, "SIF,7,,,,1,,,,,,,,,,,\r"},
        {128, 1, 8, 7, 0, 3, "GIN,7,,,1,,,,\r"},
        {94, 1, 8, 9, 0, 4, "CIN,9,,,,,,,1,,,\r"},
        {101, 1, 8, 9, 0, 0x104, "TFQ,9,,,1\r"},
        {128, 1, 8, 9, 0, 0x104, "TFQ,9,,,1,,,,\r"},
        {128, 1, 8, 9, 0, 4, "CIN,9,,,,,,1,,,,,,,,,,,\r"},
        {106, 1, 8, 5, 0, 5, "TIN,5,,,1,,,,,\r"},
        {104, 1, 8, 3, 0, 6, "LIN,3,,,1,,,,,,,\r"},
        {129, 1, 8, 3, 0, 7, ""},
        {94, 1, 8, 3, 0, 8, ""},
        {94, 14, 17, 12, 0, 1, "SIN,12,,,,,1,,,\r"},
        {104, 14, 17, 12, 0, 1, ""},
        {104, 14, 17, 12, 0, 0x102, "SIF,12,,,,,,1,,,,,,,,,\r"},
        {138, 14, 0, 4, 0, 4, "CIN,4,,,,,,,,0,,,,,,,,,\r"},
        {138, 14, 0, 4, 0, 0x104, ""},
        {107, 35, 36, 2, 0, 1, "TRN,2,1,,,,,,,,,,,,,,,,,,,\r"},
        {104, 39, 31, 2, 0, 1, "SIN,2,,,,,,1,,,,,,,,,,,\r"},
        {128, 39, 31, 2, 0, 1, ""},
        {104, 44, 28, 6, 0, 0x104, "TFQ,6,,,,,1\r"},
        {138, 44, 28, 6, 0, 5, "TIN,6,,,,,,,1,,,,,\r"},
        {94, 45, 33, 1, 0, 1, "TRN,1,,,,,1,,,,,,,,,,,,\r"},
        {104, 46, 8, 0, 0, 3, "CSP,3,,,,,,,,,,1,,,,,,\r"},
        {104, 46, 19, 0, 0, 3, "CSP,3,,,,,,,,,,0,,,,,,\r"},
        {94, 46, 37, 0, 144000000, 2, "CSP,2,,1440000,,,,,,\r"},
        {129, 46, 38, 0, 148000000, 2, "CSP,2,,,1480000,,,,,,,,,,,,,,,,,\r"},
        {101, 46, 39, 0, 0, 1, "CSP,1,,,,AUTO,,,,,,,,,\r"},
        {101, 46, 39, 0, 12500, 1, "CSP,1,,,,1250,,,,,,,,,\r"},
        {94, 46, 8, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        engine_command_block block{};
        block.op = c.op;
        block.arg = c.arg;
        block.id = c.id;
        block.value = c.value;
        block.index = c.word;
        // Zeroed and compared by the returned length, so an op that does not apply has to answer 0
        // to match the empty text.
        char out[96] = {};
        const std::size_t length = uniden_gss_format_object_command(c.type, block, out, sizeof out);
        EXPECT_EQ(std::string(out, length), c.text)
            << "type " << int(c.type) << " op " << int(c.op) << " word " << c.word;
    }
    engine_command_block block{};
    block.op = 1;
    block.arg = 8;
    block.id = 12;
    block.index = 1;
    // Eight bytes cannot hold the command. A shortened one would lack fields and its CR and would
    // run into the next command, so the answer is 0.
    char small[8];
    EXPECT_EQ(uniden_gss_format_object_command(104, block, small, sizeof small), 0u) << "refused, not cut";
}

TEST(UnidenGssTables, KeySequencesPerModel) {
    // A null pointer tells the caller that the type has no sequence for this number; it is not an
    // empty string.
    EXPECT_EQ(uniden_gss_key_sequence(94, 3), nullptr) << "the BC246T has none";
    EXPECT_EQ(uniden_gss_key_sequence(107, 2), nullptr);
    EXPECT_STREQ(uniden_gss_key_sequence(128, 0), "JPM,SCN_MODE,\r");
    EXPECT_STREQ(uniden_gss_key_sequence(104, 0), "KEY,S,P\r");
    EXPECT_STREQ(uniden_gss_key_sequence(104, 9), "KEY,P,P\r");
    EXPECT_STREQ(uniden_gss_key_sequence(106, 9), "KEY,F,H\rKEY,E,P\rKEY,F,R\r");
    // Types 101 and 138 reach the same keys by different ways: 138 starts with a press of S before
    // H, and the rest is alike.
    EXPECT_STREQ(uniden_gss_key_sequence(101, 7),
                 "KEY,H,P\rKEY,F,H\rKEY,S,P\rKEY,F,R\rKEY,.,P\rKEY,E,P\r%KEY,>,P\rKEY,E,P\r");
    EXPECT_STREQ(uniden_gss_key_sequence(138, 7),
                 "KEY,S,P\rKEY,H,P\rKEY,F,H\rKEY,S,P\rKEY,F,R\rKEY,.,P\rKEY,E,P\r%KEY,>,P\rKEY,E,P\r");
    EXPECT_STREQ(
        uniden_gss_key_sequence(104, 1),
        "KEY,H,P\rKEY,M,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,>,P\rKEY,E,P\rKEY,E,P\r");
}

// ---- A device on a port slot whose rings the test plays ----------------------------------------

class GssDevice : public DriverRingTest {
protected:
    // The fixture takes the type here. A test that needs another one changes it in the record
    // before it opens the device.
    GssDevice() : DriverRingTest(kBcd996t, uniden_gss_driver_proc) {}

    // Sends `command` (expected) and answers it.
    void Expect(const std::string& command, const std::string& answer) {
        // Gives the machine the step in which it sends what is due; the one after the reply lets
        // it act on the answer.
        Run(1);
        // A fatal failure leaves only this helper. The calling test goes on, and its later steps
        // will fail as well.
        ASSERT_EQ(Sent(), command);
        Reply(answer);
        Run(1);
    }

    // Opens the device and answers its identification.
    void Open() {
        // The order is the driver's: a key press and leaving programming mode come first, then the
        // model, and only for a model that fits the rest. The levels 9 and 3 answered at the end
        // are those that later tests see sent back to the scanner.
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        Run(10);
        Expect("KEY,H,P\r", "KEY,OK\r");
        Expect("EPG\r", "EPG,OK\r");
        Expect("MDL\r", "MDL,BCD996T\r");
        Expect("VER\r", "VER,Version 1.03.12\r");
        Expect("ESN\r", "ESN,0123456789ABCDEF,000,1\r");
        Expect("STS\r", "STS,1,Scanning        ,                \r");
        Expect("GLG\r", "GLG,,,,,,,,,,,,\r");
        Expect("GID\r", "GID,,,,,,\r");
        Expect("VOL\r", "VOL,9\r");
        Expect("SQL\r", "SQL,3\r");
        ASSERT_EQ(value_of(dev_.driver_state), 0);
        ASSERT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        // Cleared so that a done message seen later belongs to the test's own operation.
        dev_.last_message = 0;
    }

    // Parses one line as if it arrived.
    void Line(const std::string& line) { Reply(line + "\r"); }

    BYTE Area(std::size_t at) { return driver_area_byte(&dev_, at); }
    DWORD Area32(std::size_t at) { return driver_area_dword(&dev_, at); }
};

// ---- Open and identification -------------------------------------------------------------------

TEST_F(GssDevice, OpenFillsDefaultsAndIdentifiesTheScanner) {
    // A value that is already set stays, while the fields left at 0 get the defaults checked
    // below.
    dev_.Dbits = 2; // kept
    Open();
    EXPECT_EQ(value_of(dev_.Baud), 57600);
    EXPECT_EQ(value_of(dev_.Dbits), 2);
    EXPECT_EQ(value_of(dev_.Sbits), 1);
    EXPECT_EQ(value_of(dev_.MinLockup), 40);
    EXPECT_EQ(value_of(dev_.MaxLockup), 60);
    EXPECT_EQ(value_of(dev_.CmdDelay), 5);
    EXPECT_EQ(value_of(dev_.MinDwell), 50);
    EXPECT_EQ(value_of(dev_.FalseAlarm), 100);
    EXPECT_EQ(value_of(dev_.Slew), 10000000u);
    EXPECT_EQ(value_of(dev_.ObsReqd), 2);
    EXPECT_EQ(value_of(dev_.driver_bytes[0]), '\n');
    EXPECT_EQ(value_of(dev_.driver_bytes[1]), '\r');
    // The expected value equals the mask, so all six bits must be set and not just one of them.
    EXPECT_EQ(value_of(dev_.capability_word) & 0x7E, 0x7Eu);
    EXPECT_EQ(Area(GSS_AREA_MODEL), 12);
    // The version answered by `Open`, 1.03.12, is exactly the lowest that allows a sweep, so the
    // sweep tests can step below it by subtracting 1.
    EXPECT_EQ(Area32(GSS_AREA_FIRMWARE), GSS_FIRMWARE_SWEEP);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dev_.driver_area[GSS_AREA_ESN]), "0123456789ABCDEF");
    EXPECT_EQ(Area(GSS_AREA_VOLUME), 9);
    EXPECT_EQ(Area(GSS_AREA_SQUELCH), 3);

    // The zeroed record has no port. The type is put back so that the open gets as far as filling
    // in this model's defaults before it fails.
    std::memset(&dev_, 0, sizeof dev_);
    dev_.Type = kBcd996t;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_.ObsReqd), 2) << "the defaults come first";
}

TEST_F(GssDevice, IdentificationRetriesUntilTheScannerAnswersOk) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(10);
    ASSERT_EQ(Sent(), "KEY,H,P\r");
    // 1500 ms of waiting for the reply and 500 ms of pause. A reply that is no good skips the
    // wait, so only the pause lies between the attempts that follow.
    Run(1500 + 500); // no answer: back to the key after the reply wait and a pause
    ASSERT_EQ(Sent(), "KEY,H,P\r");
    Reply("KEY,NG\r");
    EXPECT_EQ(Area(GSS_AREA_ERROR), 255);
    Run(501);
    EXPECT_EQ(Sent(), "KEY,H,P\r");
    // Not counted as a yes, although it says OK: a reply has to begin with the name of the
    // command.
    Reply("OK\r"); // too short to be a reply
    Run(501);
    EXPECT_EQ(Sent(), "KEY,H,P\r");
    Reply("KEY,OK\r");
    Run(1);
    EXPECT_EQ(Sent(), "EPG\r");
    // None of the failed attempts reported anything. To the outside the open is simply still
    // running.
    EXPECT_EQ(value_of(dev_.last_message), 0u);
}

TEST_F(GssDevice, AnotherModelEndsIdentificationWithWrongType) {
    dev_.Type = 101; // configured as a BCD396T
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(10);
    Expect("KEY,H,P\r", "KEY,OK\r");
    Expect("EPG\r", "EPG,OK\r");
    Expect("MDL\r", "MDL,BCD996T\r");
    // One answer settles it, because the name is a known one and just not the configured model.
    // Asking again could not change that.
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(SCAN_E_WRONG_TYPE));
    EXPECT_EQ(Area(GSS_AREA_MODEL), 12);
    // Long enough for several of the retry pauses, so a machine that had started over would have
    // sent its key again.
    Run(3000);
    EXPECT_EQ(Sent(), "") << "identification does not start over";
}

TEST_F(GssDevice, AGarbledModelNameIsAskedForAgainBeforeItCounts) {
    ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
    Run(10);
    // A name that fits no model may be a damaged line, so the whole identification is run again.
    // Only the third such answer ends it, with the unknown model code in place of a real one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Expect("KEY,H,P\r", "KEY,OK\r");
        Expect("EPG\r", "EPG,OK\r");
        Expect("MDL\r", "MDL,BCD9\r");
        if (attempt < 2) {
            EXPECT_EQ(value_of(dev_.last_message), 0u);
        }
    }
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_lparam), DWORD(SCAN_E_WRONG_TYPE));
    EXPECT_EQ(Area(GSS_AREA_MODEL), GSS_MODEL_UNKNOWN);
}

// ---- Replies -----------------------------------------------------------------------------------

TEST_F(GssDevice, IdNotationsAndFrequencies) {
    Open();
    // The notations turn into one number. 10-075 is 10 x 128 + 7 x 8 + 5 = 1341, and 1-01-023 is 1
    // x 8192 + 1 x 256 + 23 = 8471. In 1234-5 the first digit, the next three and the last part
    // take a byte each. 1-01-023 is recognised by its form even with type 0, while a plain 4567
    // needs the type and without it keeps system 0.
    struct Case {
        BYTE system_type; // the "GID" nibble
        const char* field;
        DWORD value;
        WORD flags;
        BYTE system;
        BYTE part1, part2, part3;
    } cases[] = {
        {10, "10-075", 1341, 0, 6, 10, 7, 5},
        {10, "i1234", 1234, 0x5, 6, 0, 0, 0},
        {11, "1-01-023", 8471, 0, 3, 0, 0, 0},
        {0, "1-01-023", 8471, 0, 3, 0, 0, 0},
        {2, "7001", 7001, 0x1, 2, 0, 0, 0},
        {1, "1234-5", (1u << 16) | (234u << 8) | 5, 0, 1, 1, 234, 5},
        {1, "123-45", (1u << 16) | (23u << 8) | 45, 0, 1, 1, 23, 45},
        {6, "4567", 4567, 0, 2, 0, 0, 0},
        {0, "4567", 4567, 0x4, 0, 0, 0, 0},
        {9, "12345", 12345, 0, 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Replaces all the status flags, since the type sits in their low bits and nothing of the
        // case before may remain.
        dev_.status_flags = c.system_type;
        // A notation without parts has to leave them at 0, which could not be told from the rest
        // of an earlier ID without this.
        std::memset(&dev_.current_id, 0, sizeof dev_.current_id);
        Line(std::string("GLG,") + c.field + ",NFM,0,,Site,Group,Talk,1,0,,,");
        EXPECT_EQ(value_of(dev_.current_id.value), c.value);
        EXPECT_EQ(value_of(dev_.current_id.id_flags), c.flags);
        EXPECT_EQ(value_of(dev_.current_id.system), c.system);
        EXPECT_EQ(value_of(dev_.current_id.part1), c.part1);
        EXPECT_EQ(value_of(dev_.current_id.part2), c.part2);
        EXPECT_EQ(value_of(dev_.current_id.part3), c.part3);
        // The ID is kept twice, once in the device and once in its VFO. The copies have to agree
        // in every byte.
        EXPECT_EQ(std::memcmp(&dev_.current_id, &dev_.current_vfo.id, sizeof dev_.current_id), 0);
        EXPECT_NE(value_of(dev_.link_control_1) & GSS_FLAG_TRUNK_ID, 0u);
        EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_FM_N);
        // Four characters are compared because nothing here relies on the text field being
        // terminated.
        EXPECT_EQ(std::string(dev_.text_1, 4), "Talk") << "name 1 is the last of the three";
        EXPECT_EQ(std::string(dev_.text_3, 4), "Site");
    }

    struct Frequency {
        const char* field;
        DWORD hz;
    } frequencies[] = {{"01545000", 154500000}, {"154.5125", 154512500}, {"0851.0125", 851012500}};
    // Without a point the field counts in units of 100 Hz, so 01545000 is 154500000 Hz. With a
    // point it is in MHz.
    for (const Frequency& f : frequencies) {
        Line(std::string("GLG,") + f.field + ",AM,1,0,,,,1,1,,,");
        EXPECT_EQ(value_of(dev_.current_vfo.frequency), f.hz) << f.field;
        // The mask covers both kinds, so a frequency must also take back the trunk ID flag set by
        // the lines before. Otherwise the reception would count as both.
        EXPECT_EQ(value_of(dev_.link_control_1) & (GSS_FLAG_FREQUENCY | GSS_FLAG_TRUNK_ID),
                  GSS_FLAG_FREQUENCY);
        EXPECT_EQ(value_of(dev_.current_vfo.modulation), MOD_AM);
        EXPECT_EQ(value_of(dev_.current_vfo.attenuation), 1);
        EXPECT_EQ(value_of(dev_.squelch_open), 255);
        EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_MUTE, 0u);
    }
}

TEST_F(GssDevice, AnEmptyReceptionClearsTheSystemTypeAndFrequency) {
    Open();
    // Sets up what the empty reception is to clear: the system type, the ID text and, with the
    // line after it, the last frequency.
    Line("GID,MP25,1234,1");
    EXPECT_EQ(value_of(dev_.status_flags) & GSS_STATUS_SYSTEM_TYPE, 6u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&dev_.driver_area[GSS_AREA_GID_TEXT]), "1234");
    EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_GID_FLAG, 0u);
    Line("PWR,300,01545000");
    EXPECT_EQ(Area32(GSS_AREA_LAST_FREQUENCY), 154500000u);
    Line("GLG,,,,,,,,,,,,");
    EXPECT_EQ(value_of(dev_.status_flags) & GSS_STATUS_SYSTEM_TYPE, 0u);
    EXPECT_EQ(Area32(GSS_AREA_LAST_FREQUENCY), 0u);
    EXPECT_EQ(Area(GSS_AREA_GID_TEXT), 0);
    EXPECT_EQ(Area(GSS_AREA_RECEPTION), GSS_RECEPTION_NONE);
    // An empty GID comes in between, so what the next line leaves is its own. Its last field is 0,
    // and the result has the type 11 without the flag that a 1 sets.
    Line("GID,,,");
    Line("GID,LTR,1-01-023,0");
    EXPECT_EQ(value_of(dev_.status_flags) & (GSS_STATUS_SYSTEM_TYPE | GSS_STATUS_GID_FLAG), 11u);
}

TEST_F(GssDevice, SignalReplies) {
    Open();
    // The flag tells a reading of 0 from no reading: PWR,0 leaves the signal at 0 but marks it as
    // new. Only the QSC and CSC replies carry a squelch state. WIN brings a frequency and its own
    // value, which goes to a byte apart from the signal.
    struct Case {
        const char* line;
        BYTE signal;
        DWORD frequency;
        BYTE squelch_open;
        DWORD flags;
    } cases[] = {
        {"PWR,600,01545000", 254, 154500000, 0, GSS_FLAG_NEW_SIGNAL},
        {"PWR,0,01545000", 0, 154500000, 0, GSS_FLAG_NEW_SIGNAL},
        {"QSC,300,04625625,1", 62, 462562500, 255, GSS_FLAG_NEW_SIGNAL | GSS_FLAG_RECEPTION},
        {"CSC,450,04625625,0", 122, 462562500, 0, GSS_FLAG_NEW_SIGNAL | GSS_FLAG_RECEPTION},
        {"WIN,87,01234500", 0, 123450000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared so that a 0 in the table is a result and not something left over.
        dev_.signal = 0;
        dev_.squelch_open = 0;
        dev_.link_control_1 = 0;
        Line(c.line);
        EXPECT_EQ(value_of(dev_.signal), c.signal);
        EXPECT_EQ(Area32(GSS_AREA_LAST_FREQUENCY), c.frequency);
        EXPECT_EQ(value_of(dev_.squelch_open), c.squelch_open);
        EXPECT_EQ(value_of(dev_.link_control_1) & (GSS_FLAG_NEW_SIGNAL | GSS_FLAG_RECEPTION), c.flags);
    }
    EXPECT_EQ(Area(GSS_AREA_WINDOW), 87);
}

TEST_F(GssDevice, AcknowledgementsErrorsAndVersions) {
    Open();
    // The error byte is not reset between the rows, so the table also shows that a line without
    // error clears it: the short OK comes right after an NG and leaves 0. It sets no OK flag
    // either. ERR has no comma and still counts as an error.
    struct Case {
        const char* line;
        bool ok_flag;
        BYTE error;
    } cases[] = {
        {"KEY,OK", true, 0}, {"KEY,NG", false, 255}, {"OK", false, 0},    {"PRG,NG", false, 255},
        {"QSH,OK", true, 0}, {"XYZ,1", false, 255},  {"ERR", false, 255}, {"VOL,OK", true, 0},
    };
    for (const Case& c : cases) {
        dev_.link_control_1 = 0;
        Line(c.line);
        EXPECT_EQ((value_of(dev_.link_control_1) & GSS_FLAG_OK) != 0, c.ok_flag) << c.line;
        EXPECT_EQ(Area(GSS_AREA_ERROR), c.error) << c.line;
    }
    // The two acknowledgements switch one mark: PRG,OK sets it and EPG,OK clears it. A PRG,NG does
    // not count as entering.
    Line("PRG,OK");
    EXPECT_EQ(Area(GSS_AREA_PROGRAMMING), 255);
    Line("EPG,OK");
    EXPECT_EQ(Area(GSS_AREA_PROGRAMMING), 0);
    Line("VER,Version 2.04.07");
    // One byte for each part, highest first, so that versions can be compared as plain numbers.
    EXPECT_EQ(Area32(GSS_AREA_FIRMWARE), (2u << 16) | (4u << 8) | 7u);
}

TEST_F(GssDevice, TonesAreReadOnlyOnAConventionalCarrier) {
    Open();
    // The tone field is read only while this state is already set, so one line has to come before
    // the tones are tried.
    Line("GLG,01545000,FM,0,0,A,B,C,1,0,,,"); // reception state 1 from here
    // Codes of the first kind give tenths of a hertz, 64 being 67.0 Hz and 113 being 254.1 Hz.
    // Those of the second kind give the digital code read as octal: 19 is 023, and 231 gives 0754.
    // A 0 gives neither value nor system.
    struct Case {
        const char* tone;
        DWORD value;
        BYTE system;
    } cases[] = {{"64", 670, 4}, {"113", 2541, 4}, {"128", 19, 5}, {"231", 0754, 5}, {"0", 0, 0}};
    for (const Case& c : cases) {
        Line(std::string("GLG,01545000,FM,0,") + c.tone + ",A,B,C,1,0,,,");
        EXPECT_EQ(value_of(dev_.current_id.value), c.value) << c.tone;
        EXPECT_EQ(value_of(dev_.current_id.system), c.system) << c.tone;
    }
}

TEST_F(GssDevice, StatusDisplayLinesGlyphsAndScanLists) {
    Open();
    const std::string attributes(16, ' ');
    // One digit for each of the five display lines. They end up as the top five bits of the STS
    // byte, 11111000 or 0xF8.
    std::string line = "STS,11111";
    // Each text has to fill its 16 columns, since the driver reads by position. The second one
    // contains the character 0x87, which is 135, for the glyph flag.
    const std::string texts[] = {"Scanning     GPS", std::string("Bars \xAA ") + "\x87" + "        ",
                                 "Line 3        WX", "Line 4          ", "S1:12*4567890   "};
    for (const std::string& text : texts)
        line += "," + text + "," + attributes;
    Line(line + ",1,0,0,0,1,0,3");
    // A display line is 16 characters without a terminator of its own, so the length is given
    // here.
    EXPECT_STREQ(std::string(uniden_gss_display_line(&dev_, 0), 16).c_str(), "Scanning     GPS");
    EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_HAS_GPS, 0u);
    EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_GLYPH_135, 0u);
    EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_WIDE_DISPLAY, 0u);
    EXPECT_NE(value_of(dev_.status_flags) & GSS_STATUS_STS_NUMBER_1, 0u);
    EXPECT_EQ(value_of(dev_.status_flags) & GSS_STATUS_STS_NUMBER_2, 0u);
    EXPECT_EQ(Area(GSS_AREA_STS_FLAGS), 0xF8);
    const WORD* lists = uniden_gss_qsl_table(&dev_, 0);
    ASSERT_NE(lists, nullptr);
    // The row number comes from the S1 in front of the list. A digit marks its key's bit, so 1, 2
    // and 4 to 9 give 0x3F6, and the asterisk in the third place leaves bit 3 clear.
    EXPECT_EQ(lists[1], WORD(0x4000 | 0x3F6)) << "1, 2 and 4..9 marked, 3 cleared";

    // Flags that belong to the earlier display have to go even though this reply is too short to
    // replace its lines.
    Line("STS,1,Short");
    EXPECT_EQ(value_of(dev_.status_flags) & (GSS_STATUS_HAS_GPS | GSS_STATUS_GLYPH_135), 0u)
        << "a shortened reply is read as far as it goes";
}

TEST_F(GssDevice, SearchGroupsAndQuickSearchLockouts) {
    Open();
    Line("CSG,0101010101");
    // Places 1 to 9 are the bits of the same number, and the tenth is bit 0. Ones at 2, 4, 6, 8
    // and 10 give 0x154 + 1 = 0x155.
    EXPECT_EQ(driver_area_word(&dev_, GSS_AREA_CSG_WORD), 0x155);
    Line("CSG,OK");
    EXPECT_EQ(driver_area_word(&dev_, GSS_AREA_CSG_WORD), 0x155) << "an acknowledgement is no list";
    // A key is 0 when absent, 1 when on and 2 when present but off. In the first group 1200000000
    // gives bit 1 in the table of enabled keys and bits 1 and 2 in that of present ones. The
    // groups with a key also carry 0x4000, while an empty one stays 0.
    Line("QSL,1200000000,0000000001,0000000000,0000000000,0000000000,0000000000,0000000000,0000000000,"
         "0000000000,0000000000");
    const WORD* first = uniden_gss_qsl_table(&dev_, 0);
    const WORD* second = uniden_gss_qsl_table(&dev_, 1);
    EXPECT_EQ(first[0], 0x4002);
    EXPECT_EQ(second[0], 0x4006);
    EXPECT_EQ(first[1], 0x4001) << "position 10 is bit 0";
    EXPECT_EQ(first[2], 0);
    // Clients read both tables in the record's status words: enabled keys, then present ones.
    WORD words[20];
    // Copied out by offset, just as a client that knows only the layout of the record would read
    // it. The ten words of the first table are followed by the ten of the second.
    std::memcpy(words, reinterpret_cast<const BYTE*>(&dev_) + offsetof(device, status_words), sizeof words);
    EXPECT_EQ(words[0], 0x4002);
    EXPECT_EQ(words[10], 0x4006);
    EXPECT_EQ(words[11], 0x4001);
}

TEST_F(GssDevice, GpsSentencesAreRelayedToTheNmeaReaders) {
    Open();
    // The sentence comes inside the scanner's own reply. What follows the first comma is ordinary
    // NMEA with its checksum, and the 08 in it is the number of satellites.
    Line("GGA,$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
    const gps_fix fix = nmea_position(&dev_);
    EXPECT_EQ(value_of(fix.valid), 255);
    EXPECT_EQ(value_of(fix.satellites), 8);
    EXPECT_EQ(Area(GSS_AREA_ERROR), 0);
}

TEST_F(GssDevice, ALineOf511CharactersIsParsedALongerOneDropped) {
    Open();
    std::string line = "VOL,7";
    // Padded with blanks to the longest line that still leaves room for a terminator in 512 bytes.
    line.append(511 - line.size(), ' ');
    Reply(line + "\r");
    EXPECT_EQ(Area(GSS_AREA_VOLUME), 7);
    std::string longer = "VOL,5";
    longer.append(600 - longer.size(), ' ');
    // The tail looks like a reply of its own. If the driver began afresh at the point where its
    // buffer was full, it could take the 4 from it.
    Reply(longer + ",VOL,4\r");
    EXPECT_EQ(Area(GSS_AREA_VOLUME), 7) << "neither the line nor its tail";
    Reply("VOL,6\r");
    EXPECT_EQ(Area(GSS_AREA_VOLUME), 6);
    // The CR comes separately and without an error. The line still has to be dropped, so the error
    // is remembered until the line ends.
    Reply("VOL,3", 0x0400);
    Reply("\r");
    EXPECT_EQ(Area(GSS_AREA_VOLUME), 6) << "a line error drops the line";
}

// ---- Commands ----------------------------------------------------------------------------------

TEST_F(GssDevice, AVfoWriteTunesAndSendsTheLevels) {
    Open();
    // The scanner has fewer modes than the record. USB and wide AM go out as AM, CW as FM, and
    // only FM, wide FM and narrow FM have a name each.
    struct Case {
        BYTE modulation;
        BYTE attenuation;
        const char* text;
    } cases[] = {
        {MOD_FM, 0, "QSC,01545000,AUTO,FM,0,,,,,,\r"},    {MOD_USB, 1, "QSC,01545000,AUTO,AM,1,,,,,,\r"},
        {MOD_FM_W, 0, "QSC,01545000,AUTO,WFM,0,,,,,,\r"}, {MOD_FM_N, 0, "QSC,01545000,AUTO,NFM,0,,,,,,\r"},
        {MOD_CW, 0, "QSC,01545000,AUTO,FM,0,,,,,,\r"},    {MOD_AM_W, 0, "QSC,01545000,AUTO,AM,0,,,,,,\r"},
    };
    for (const Case& c : cases) {
        scan_vfo_record vfo = Vfo(154500000, c.modulation, c.attenuation);
        ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
        EXPECT_EQ(Sent(), c.text);
        // The levels wait for the answer to the tune and then go out one at a time, volume first.
        // The write is done only after the last of them is acknowledged.
        Reply("QSC,0,01545000,0\r");
        Expect("VOL,9\r", "VOL,OK\r");
        Expect("SQL,3\r", "SQL,OK\r");
        EXPECT_EQ(value_of(dev_.driver_state), 0);
        EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        dev_.last_message = 0;
    }
    EXPECT_EQ(value_of(dev_.current_vfo.volume), 9);
    EXPECT_EQ(value_of(dev_.current_vfo.squelch_level), 3);

    scan_vfo_record vfo = Vfo(154500000);
    ASSERT_EQ(Op(DRV_VFO_WRITE, &vfo), SCAN_OK);
    // Just over the reply wait of 1500 ms, after which a write gives up, unlike the
    // identification, which starts again.
    Run(1600);
    EXPECT_TRUE(GaveUp()) << "nobody answered";
}

TEST_F(GssDevice, LevelSettersTakeDefaultsForNegativeValuesAndSendOnTheNextMonitorSlot) {
    Open();
    // The op takes its value in the pointer argument. Going through an unsigned 32-bit number
    // keeps -1 at 0xFFFFFFFF on a 64-bit build too, where a direct conversion would fill the upper
    // half as well.
    const auto as_pointer = [](int value) {
        return reinterpret_cast<void*>(std::uintptr_t(std::uint32_t(value)));
    };
    EXPECT_EQ(Op(DRV_SET_VOLUME, as_pointer(-1)), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_VOLUME), 11);
    // The low word counts as signed, so 0xFFFF is -1 and gives the default 2, just as -1 gives the
    // volume 11.
    EXPECT_EQ(Op(DRV_SET_SQUELCH, as_pointer(0xFFFF)), SCAN_OK);
    EXPECT_EQ(Op(DRV_GET_SQUELCH), 2);
    EXPECT_EQ(Op(DRV_SET_SQUELCH, as_pointer(5)), SCAN_OK);

    // Setting a level sends nothing by itself. The monitor puts one waiting level in a slot, with
    // a signal poll between the two, and goes on to STS only when none is left.
    ASSERT_EQ(Op(DRV_MONITOR), SCAN_OK);
    EXPECT_EQ(Sent(), "PWR\r");
    Reply("PWR,300,01545000\r");
    Run(101);
    Expect("VOL,11\r", "VOL,OK\r");
    Run(100);
    Expect("PWR\r", "PWR,300,01545000\r");
    Run(101);
    Expect("SQL,5\r", "SQL,OK\r");
    Run(100);
    Expect("PWR\r", "PWR,300,01545000\r");
    Run(101);
    EXPECT_EQ(Sent(), "STS\r");
    // The STS is still unanswered when the break comes, and the monitor ends all the same, without
    // a failure.
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    Run(600);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(GssDevice, TheSweepTakesTwoReadingsAPointAndEndsAtTheHighLimit) {
    Open();
    scan_vfo_record sweep = Vfo(154000000);
    sweep.low_limit = 154000000;
    // The points are 154000000 and 154012500. The next is 154025000, the high limit itself, where
    // the sweep stops without taking a reading.
    sweep.high_limit = 154025000;
    sweep.step = 12500;
    sweep.dwell = 1;
    sweep.hang = 10; // raised to 40
    driver_area_set_dword(&dev_, GSS_AREA_FIRMWARE, GSS_FIRMWARE_SWEEP - 1);
    EXPECT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_E_NOT_SUPPORTED) << "older firmware";
    // From here on the version is the lowest that passes the check.
    driver_area_set_dword(&dev_, GSS_AREA_FIRMWARE, GSS_FIRMWARE_SWEEP);

    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    EXPECT_EQ(Sent(), "SQL,3\r");
    Reply("SQL,OK\r");
    // This first command sets mode and attenuation. The ones for the points carry only the
    // frequency and leave the other fields empty.
    Expect("QSC,01540000,AUTO,FM,0,,,,,,\r", "QSC,0,01540000,0\r");
    for (const char* point : {"01540000", "01540125"}) {
        const std::string command = std::string("QSC,") + point + ",,,,,,,,,\r";
        // The same command goes out twice for a point. Both replies use the sweep's own frequency,
        // as the scanner would.
        Expect(command, std::string("QSC,300,") + point + ",1\r"); // discarded
        Expect(command, std::string("QSC,450,") + point + ",1\r");
    }
    EXPECT_EQ(value_of(dev_.current_vfo.hang), 40);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    // The step that reached the high limit has set the frequency back, although without repeat no
    // further point is read.
    EXPECT_EQ(value_of(dev_.current_vfo.frequency), 154000000u) << "back at the low limit";
}

TEST_F(GssDevice, ABreakEndsASweepTheScannerStoppedAnswering) {
    Open();
    scan_vfo_record sweep = Vfo(154000000);
    sweep.low_limit = 154000000;
    sweep.high_limit = 155000000;
    sweep.step = 12500;
    sweep.lockout_counter = 1; // repeat
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    // Several reply waits pass without an answer, and the sweep is still reading: silence alone
    // does not end it.
    Run(6000);
    EXPECT_EQ(value_of(dev_.driver_state), GSS_STATE_SWEEP_READ);
    EXPECT_EQ(Op(DRV_BREAK), SCAN_OK);
    // The break does not cut the current wait short. It takes effect when that wait of 1500 ms is
    // over, so this has to be a little longer.
    Run(1600);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(GssDevice, ARawCommandWaitsForAnyReplyAndALongOneIsRefused) {
    Open();
    // As many characters as the line buffer has bytes, which leaves none for the terminator. The
    // text is refused before any of it is sent.
    std::string too_long(GSS_LINE_SIZE, 'A');
    EXPECT_EQ(Op(DRV_RAW_COMMAND, too_long.data()), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Sent(), "");
    // Longer than the transmit ring: it goes out in parts.
    std::string text(300, 'B');
    text += "\r";
    ASSERT_EQ(Op(DRV_RAW_COMMAND, text.data()), SCAN_OK);
    // What the ring holds has to be taken out before the rest can follow, so the text is collected
    // in two parts and compared whole.
    std::string sent = Sent();
    Run(10);
    sent += Sent();
    EXPECT_EQ(sent, text);
    // Far longer than the 1500 ms that other commands wait, since the driver cannot know how long
    // an arbitrary command takes.
    Run(29000);
    EXPECT_NE(value_of(dev_.driver_state), 0) << "still waiting";
    // An error reply is enough to end the wait: the driver does not judge the answer, it only
    // keeps it for the caller.
    Reply("ERR\r");
    // The scanner gets its two steps after the reply line, no fewer, no more.
    dev_.last_message = 0;
    Run(1);
    EXPECT_NE(value_of(dev_.driver_state), 0) << "a millisecond after the reply";
    EXPECT_EQ(value_of(dev_.last_message), DWORD(0));
    Run(1);
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
    EXPECT_STREQ(uniden_gss_receive_line(&dev_), "ERR") << "the reply stays readable";
    // A lone LF is not a line. It must not empty the buffer, or the reply would be gone before the
    // caller had read it.
    Reply("\n");
    EXPECT_STREQ(uniden_gss_receive_line(&dev_), "ERR");
    EXPECT_EQ(value_of(dev_.driver_state), 0);
    EXPECT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(GssDevice, ExtendedDataChecksTheCallersCountAndLength) {
    Open();
    // Stands in for reading the list from a scanner; the flag set further down marks it as
    // complete.
    ASSERT_TRUE(uniden_gss_allocate_systems(&dev_, 2));
    DWORD count = 0;
    gss_system_entry* systems = uniden_gss_systems(&dev_, &count);
    ASSERT_EQ(count, 2u);
    std::strcpy(systems[1].name, "Airport");
    dev_.status_flags |= GSS_STATUS_LIST_READ;
    driver_area_set_word(&dev_, GSS_AREA_CSG_WORD, 0x21);

    gss_system_entry copy[2] = {};
    gss_ext_data_block block{};
    // Without a buffer the op only answers what a copy needs: the count, and the length in bytes,
    // here 2 entries of 40. The caller makes room and then calls again with the same figures.
    EXPECT_EQ(Op(DRV_EXT_DATA, &block), SCAN_OK);
    EXPECT_EQ(block.count, 2u);
    EXPECT_EQ(block.length, 80u);
    EXPECT_EQ(block.csg_word, 0x21);
    block.buffer = copy;
    block.count = 3;
    // One entry more than the list holds. Copying that many would read past its end, so the
    // caller's figures are checked and not corrected.
    EXPECT_EQ(Op(DRV_EXT_DATA, &block), SCAN_E_BAD_ARGUMENT);
    block.count = 2;
    block.length = 80;
    EXPECT_EQ(Op(DRV_EXT_DATA, &block), SCAN_OK);
    EXPECT_EQ(block.count_echo, 2u);
    EXPECT_STREQ(copy[1].name, "Airport");
}

// ---- Scan-mode hooks -----------------------------------------------------------------------------
// The scan core calls them through the entry; a pass-through engine never does, so they are
// driven here directly. The device sits in an attached slot so that an engine can name it.

class GssHooks : public DriverRingTest {
protected:
    void SetUp() override {
        DriverRingTest::SetUp();
        // Moves the clock well away from 0, so that a tick field still at 0 lies in the past.
        clock_.Advance(10000);
        // The engines made here must not run by themselves between the hook calls, so their step
        // does nothing. The setting is global; the earlier one is kept and put back at the end.
        previous_step_ = engine_set_step_proc([](scan_engine*, DWORD, int) -> DWORD { return 50; });
        record_slot_ = std::make_unique<device_slot>();
        std::memset(record_slot_.get(), 0, sizeof(device_slot));
        device& dev = Dev();
        dev.device_number = 1;
        dev.Type = kBcd996t;
        dev.ObsReqd = 2;
        // Slot index 0 belongs to device number 1, the handle by which an engine names its main
        // device.
        ASSERT_EQ(device_queues_attach(0, record_slot_.get(), false, false), SCAN_OK);
        dev.port_slot = port_slot_handle(slot_);
        std::memset(&bare_, 0, sizeof bare_);
    }

    void TearDown() override {
        // The engines go first, since they name the device. The driver then releases what it holds
        // for the device while the slot is still attached.
        engine_free_all();
        engine_set_step_proc(previous_step_);
        uniden_gss_release(&Dev());
        device_queues_detach(0);
        DriverRingTest::TearDown();
    }

    device& Dev() { return record_slot_->record; }

    // An engine in the table whose main device is this one, bound as its pass-through engine.
    scan_engine* PassThroughEngine() {
        const WORD handle = engine_alloc(8);
        EXPECT_FALSE(handle == 0 || scan_status_is_error(handle));
        scan_engine record{};
        record.main_handle = 1;
        EXPECT_EQ(engine_setup(handle, &record), SCAN_OK);
        // The driver finds its pass-through engine through this byte alone. The order matters: the
        // handle is valid only after the allocation, and the lookup below works only once it is
        // stored.
        driver_area_byte(&Dev(), GSS_AREA_ENGINE) = BYTE(handle);
        scan_engine* engine = engine_from_handle(handle);
        EXPECT_EQ(uniden_gss_engine(&Dev()), engine);
        return engine;
    }

    WORD Hook(BYTE mode, scan_engine* engine) {
        // The record argument is null because the hooks work from the device and the engine alone.
        return uniden_gss_driver_proc(DRV_SCAN_MODE_BASE + mode, &Dev(), engine, nullptr);
    }

    // A reception reply as the parser leaves it: flag bits, squelch and signal.
    void Reception(bool squelch_open, BYTE signal, bool new_signal) {
        // Added to the bits already there, as replies do. The hook is the one that takes the
        // reception bit away again.
        Dev().link_control_1 |= GSS_FLAG_RECEPTION | (new_signal ? DWORD(GSS_FLAG_NEW_SIGNAL) : 0u);
        Dev().squelch_open = squelch_open ? 255 : 0;
        Dev().signal = signal;
    }

    std::unique_ptr<device_slot> record_slot_;
    scan_engine bare_;
    engine_step_proc previous_step_ = nullptr;
};

TEST_F(GssHooks, TheSignalHookFollowsReceptionForItsPassThroughEngineOnly) {
    // Any other engine gets the kept value and changes nothing.
    driver_area_byte(&Dev(), GSS_AREA_KEPT_SIGNAL) = 77;
    Reception(true, 120, true);
    EXPECT_EQ(Hook(SCAN_MODE_HIT, &bare_), 77);
    EXPECT_EQ(Dev().link_control_1 & (GSS_FLAG_RECEPTION | GSS_FLAG_NEW_SIGNAL),
              DWORD(GSS_FLAG_RECEPTION | GSS_FLAG_NEW_SIGNAL));
    EXPECT_EQ(Sent(), "");

    scan_engine* engine = PassThroughEngine();
    ASSERT_NE(engine, nullptr);
    Dev().driver_state = GSS_STATE_POLL; // no probes: those are the idle machine's
    // The rows depend on each other, since average, count and kept value carry over. In the second
    // the reading is raised to 1, and (3 x 120 + 1) / 4 gives 90.
    struct Case {
        bool squelch_open;
        BYTE signal;
        bool new_signal;
        WORD answer;
        DWORD avg, obs;
    } cases[] = {
        {true, 120, true, 120, 120, 1}, // the first reading starts the average
        {true, 0, true, 1, 90, 2},      // an open squelch reads at least 1
        {true, 200, false, 1, 90, 2},   // no new reading: the kept value stands
        {false, 200, true, 0, 90, 2},   // squelch closed: 0, and the reading is not taken
        {false, 50, false, 0, 90, 2},
    };
    WORD samples = 0;
    WORD open_samples = 0;
    for (const Case& c : cases) {
        Reception(c.squelch_open, c.signal, c.new_signal);
        EXPECT_EQ(Hook(SCAN_MODE_HIT, engine), c.answer) << int(c.signal);
        EXPECT_EQ(value_of(engine->avg_signal), c.avg) << int(c.signal);
        EXPECT_EQ(value_of(engine->signal_obs), c.obs) << int(c.signal);
        // The hook uses up the reception, so the same reply cannot be counted a second time.
        EXPECT_EQ(Dev().link_control_1 & GSS_FLAG_RECEPTION, 0u);
        ++samples;
        open_samples += c.squelch_open;
        EXPECT_EQ(value_of(Dev().sample_counter), samples);
        // The two counters part at the closed squelch: a sample is counted for each row, an open
        // one only for the first three.
        EXPECT_EQ(value_of(Dev().squelch_sample_counter), open_samples);
    }

    // The counting hook of the dwell modes: 1 while too few samples are in, then 0. Idle, the
    // machine asks for the squelch while it needs samples.
    Dev().driver_state = GSS_STATE_IDLE;
    // Two samples are required. The first call brings the count to 1, so it answers 1 and asks for
    // another; the second completes it.
    Dev().sample_counter = 0;
    engine->mode = SCAN_MODE_DWELL;
    Reception(true, 100, false);
    EXPECT_EQ(Hook(SCAN_MODE_DWELL, engine), 1);
    EXPECT_EQ(Sent(), "SQ\r");
    // Does what the arrival of a reply does to the mark; without it the hook would count the
    // earlier query as outstanding.
    driver_area_byte(&Dev(), GSS_AREA_REPLY_PENDING) = 0;
    Reception(true, 100, false);
    EXPECT_EQ(Hook(SCAN_MODE_DWELL, engine), 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(GssHooks, TheTrunkHookOfAMeasuringEngineAveragesUntilEnoughSamplesAreIn) {
    bare_.kind = ENGINE_KIND_MEAS;
    bare_.mode = SCAN_MODE_HIT;
    Dev().driver_state = GSS_STATE_POLL;
    // Here the rows carry over too. The third takes (3 x 110 + 1) / 4 = 82. The closed squelch
    // zeroes the average but sets the count to the two required, so the next reading reports at
    // once and averages to (0 + 60) / 4 = 15.
    struct Case {
        bool squelch_open;
        BYTE signal;
        WORD answer;
        DWORD avg, obs;
    } cases[] = {
        {true, 100, 0, 100, 1},   // one sample of two: nothing to report yet
        {true, 140, 140, 110, 2}, // (3 x 100 + 140) / 4; with the second sample in, it reports
        {true, 0, 1, 82, 3},      // an open squelch reads at least 1
        {false, 90, 0, 0, 2},     // squelch closed: the statistics start again, filled
        {true, 60, 60, 15, 3},    // after a reset the reading reports at once, averaged from 0
    };
    for (const Case& c : cases) {
        Reception(c.squelch_open, c.signal, false);
        EXPECT_EQ(Hook(SCAN_MODE_HIT, &bare_), c.answer) << int(c.signal);
        EXPECT_EQ(value_of(bare_.avg_signal), c.avg) << int(c.signal);
        EXPECT_EQ(value_of(bare_.signal_obs), c.obs) << int(c.signal);
    }
    // The sum holds the last reading alone, so the closed squelch emptied it even though it left
    // the count at 2.
    EXPECT_EQ(value_of(bare_.signal_sum), 60u) << "zeroed by the closed squelch";
    EXPECT_EQ(Sent(), "");

    // Idle, it asks for the squelch while samples are missing, and nothing without a reply.
    Dev().driver_state = GSS_STATE_IDLE;
    Dev().sample_counter = 0;
    // There is no reception waiting now, so nothing is counted or averaged and the call only sends
    // the query.
    EXPECT_EQ(Hook(SCAN_MODE_HIT, &bare_), 0);
    EXPECT_EQ(Sent(), "SQ\r");
    EXPECT_EQ(Hook(SCAN_MODE_HIT, &bare_), 0);
    EXPECT_EQ(Sent(), "") << "a reply is pending";
    EXPECT_EQ(uniden_gss_trunk_signal_hook(&Dev(), nullptr), 0) << "no engine: nothing";
}

TEST_F(GssHooks, TheExtremesOfAHitAndOfASampleAreThoseOfTheirReadings) {
    scan_engine* pass_through = PassThroughEngine();
    ASSERT_NE(pass_through, nullptr);
    Dev().driver_state = GSS_STATE_POLL;
    bare_.kind = ENGINE_KIND_MEAS;
    bare_.mode = SCAN_MODE_HIT;
    for (const LevelSequence& sequence : RecordedLevelSequences()) {
        SCOPED_TRACE(sequence.what);
        // As many samples are required as there are levels, so a sequence is complete with its
        // last reading and not before.
        Dev().ObsReqd = WORD(sequence.levels.size());
        StartLevelSequence(&bare_, sequence);
        for (BYTE level : sequence.levels) {
            // The measuring engine takes a reading from each reception, even one not marked as
            // new. The pass-through engine further down takes only new ones, hence the `true`
            // there.
            Reception(true, level, false);
            Hook(SCAN_MODE_HIT, &bare_);
        }
        // Compared before the second engine is started on the same levels, because both runs use
        // the one device.
        ExpectStatisticsOfTheReadings(bare_, sequence);
        if (sequence.carried_average != 0) continue; // a hit starts an average of its own
        StartLevelSequence(pass_through, sequence);
        for (BYTE level : sequence.levels) {
            Reception(true, level, true);
            Hook(SCAN_MODE_HIT, pass_through);
        }
        ExpectStatisticsOfTheReadings(*pass_through, sequence);
    }
}

} // namespace
