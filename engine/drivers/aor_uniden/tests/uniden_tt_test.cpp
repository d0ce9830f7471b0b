/*
 * Tests the Uniden scanner driver by playing the scanner's side of a serial line and comparing
 * command texts and the device record with expected values. The first tests call the text
 * formatters directly. Device tests go through the driver procedure: an operation starts a state
 * machine, Run moves time on, Sent yields what was transmitted, and Reply feeds a line back,
 * parsed into the record at once. Parser tests bypass the line and place the reply in its buffer
 * themselves. The last group queues commands on an engine record and steps the routines that turn
 * them into keys.
 */
#include "drivers/aor_uniden/uniden_tt.h"

#include "core/scan_commands.h"
#include "testing/driver_ring_fixture.h"
#include "testing/level_sequences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The string is built from the returned length, so a count that included the terminator or left
// out the \r would fail the comparison. A return of 0 becomes an empty text, which is how the
// tables express that a model has no such command.
std::string Text(std::size_t (*format)(BYTE, DWORD, char*, std::size_t), BYTE kind, DWORD value) {
    char out[48] = {};
    return std::string(out, format(kind, value, out, sizeof out));
}

// ---- Command texts -------------------------------------------------------------------------

TEST(UnidenTtCommands, FrequenciesRoundToTheScannersRasters) {
    // 162552499 and 162552500 lie either side of the midpoint between two 5 kHz points, so one
    // hertz decides between 162550000 and 162555000, and the midpoint itself goes up. 224997500 is
    // such a midpoint too and lands on 225000000.
    struct Case {
        DWORD in, out;
    } cases[] = {
        {162552499, 162550000}, {162552500, 162555000}, {851006124, 851000000}, {851006125, 851006125},
        {851012499, 851006125}, {119018700, 119018625}, {50002499, 50000000},   {224997500, 225000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniden_tt_round_frequency(c.in), c.out) << c.in;
}

TEST(UnidenTtCommands, TheTuneCommandCarriesTheStepTheModelTakes) {
    // The digits are hundreds of hertz, eight wide, cut and not rounded: 851006250 / 100 is
    // 8510062.5 and goes out as 08510062. Where the model takes a step, the largest one that
    // divides the frequency is sent: 162550000 is a multiple of both 12.5 and 25 kHz and gets 25K,
    // 154437500 is 12355 x 12.5 kHz and 154522500 is 20603 x 7.5 kHz.
    struct Case {
        BYTE kind;
        DWORD hz;
        const char* text;
    } cases[] = {
        {UNIDEN_TT_KIND_BC785, 154437500, "RF01544375 12.5K\r"},
        {UNIDEN_TT_KIND_BC785, 162550000, "RF01625500 25K\r"},
        {UNIDEN_TT_KIND_BC895, 154437500, "RF01544375\r"},
        {UNIDEN_TT_KIND_BCT8, 162550000, "RF01625500\r"},
        {UNIDEN_TT_KIND_UNKNOWN, 162550000, "RF01625500\r"},
        {UNIDEN_TT_KIND_BC780, 154010000, "RF01540100 10K\r"},
        {UNIDEN_TT_KIND_BC780, 154522500, "RF01545225 7.5K\r"},
        {UNIDEN_TT_KIND_BC780, 154015000, "RF01540150 5K\r"},
        // 6.25 kHz only on the BC796 and BC296; elsewhere the nearer of 5K and 7.5K
        {UNIDEN_TT_KIND_BC796, 851006250, "RF08510062 6.25K\r"},
        {UNIDEN_TT_KIND_BC785, 851006250, "RF08510062 5K\r"},
        {UNIDEN_TT_KIND_BC250, 154001000, "RF01540010 5K\r"},
        {UNIDEN_TT_KIND_BC250, 154013000, "RF01540130 7.5K\r"},
        {UNIDEN_TT_KIND_BC296, 154013000, "RF01540130 6.25K\r"}, // ties to the first
        {UNIDEN_TT_KIND_BC250, 154007500, "RF01540075 5K\r"},    // a tie goes to 5K
    };
    // When no step fits exactly, the distance to the raster decides. 154013000 is 2000 Hz from a 5
    // kHz point but 500 Hz from 154012500, a multiple of both 7.5 and 6.25 kHz, so the BC250 gets
    // 7.5K and the BC296 gets 6.25K. 154007500 is 2500 Hz away from both the 5 and the 7.5 kHz
    // raster.
    for (const Case& c : cases)
        EXPECT_EQ(Text(uniden_tt_format_tune, c.kind, c.hz), c.text) << int(c.kind) << " " << c.hz;
    // The full text is 17 characters long, so eight bytes cannot hold it. The formatter answers 0
    // instead of handing back a shortened command.
    char small[8];
    EXPECT_EQ(uniden_tt_format_tune(UNIDEN_TT_KIND_BC785, 154437500, small, sizeof small), 0u);
}

TEST(UnidenTtCommands, ToneCommandsSendTheTableIndexInTheModelsDigitCount) {
    // The number sent is the position in the tone table: 1000, the 100.0 Hz tone, stands at 12 and
    // 2503 at 38. DCS codes are written in octal but held as plain numbers, so 023 is 19 and 754
    // is 7 x 64 + 5 x 8 + 4 = 492. An unlisted tone sends index 0, whereas a model without the
    // command gets no text at all.
    struct Case {
        BYTE kind;
        DWORD id;
        const char* text;
    } cases[] = {
        {UNIDEN_TT_KIND_BC785, 1000, "CS012\r"}, {UNIDEN_TT_KIND_BC895, 1000, "CS12\r"},
        {UNIDEN_TT_KIND_BC780, 2503, "CS038\r"}, {UNIDEN_TT_KIND_BC796, 19, "CS039\r"}, // DCS 023
        {UNIDEN_TT_KIND_BC796, 492, "CS142\r"},                                         // DCS 754
        {UNIDEN_TT_KIND_BC785, 1234, "CS000\r"},                                        // not in the table
        {UNIDEN_TT_KIND_BC895, 1234, "CS00\r"},  {UNIDEN_TT_KIND_BC245, 1000, ""},
        {UNIDEN_TT_KIND_PRO2052, 1000, ""},      {UNIDEN_TT_KIND_BCT8, 1000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(uniden_tt_format_tone, c.kind, c.id), c.text) << int(c.kind) << " " << c.id;
    // An end mark follows the last tone, so a tone added to the table has to go in before it and
    // the count has to grow with it.
    EXPECT_EQ(uniden_tt_tone_table[UNIDEN_TT_TONE_COUNT], 65535);
}

TEST(UnidenTtCommands, MemoryProgramAndSweepStepCommands) {
    char out[32] = {};
    // A memory write goes through the rounding: 851012499 becomes 851006125, and cutting the last
    // two digits leaves 08510061.
    EXPECT_EQ(std::string(out, uniden_tt_format_memory_program(5, 851012499, out, sizeof out)),
              "PM005 08510061\r");
    // 154437500 lies midway between 154435000 and 154440000 and goes up. The tune command with a
    // step sends the same frequency unrounded, as 01544375.
    EXPECT_EQ(std::string(out, uniden_tt_format_frequency_command(154437500, out, sizeof out)),
              "RF01544400\r")
        << "VHF below 225 MHz rounds to 5 kHz";
    // A step that is a multiple of an offered one gets the largest that divides it: 75000 is 3 x
    // 25 kHz, 30000 is 3 x 10 kHz although 7.5 fits as well, and 35000 is left with 5. Otherwise
    // the next larger one is taken, so 11000 gives 12.5 even though 10 is nearer. 0 gives 100, and
    // 30001 is past what can be matched and gives no text.
    struct Case {
        DWORD step;
        const char* text;
    } steps[] = {
        {0, "ST 100\r"},      {200000, "ST 100\r"}, {50000, "ST 50\r"}, {75000, "ST 25\r"},
        {12500, "ST 12.5\r"}, {20000, "ST 10\r"},   {7500, "ST 7.5\r"}, {6250, "ST 6.25\r"},
        {15000, "ST 7.5\r"},  {35000, "ST 5\r"},    {3000, "ST 5\r"},   {6000, "ST 6.25\r"},
        {11000, "ST 12.5\r"}, {24000, "ST 25\r"},   {30000, "ST 10\r"}, {30001, ""},
    };
    for (const Case& c : steps)
        EXPECT_EQ(std::string(out, uniden_tt_format_step(c.step, out, sizeof out)), c.text) << c.step;
}

TEST(UnidenTtCommands, ModeValuesMapToDisplayCodesPerKind) {
    // The kind picks the table, so 7 becomes 10 on a BCT8 while a BC785 turns 9 into 7. The last
    // argument is the code handed back when the kind has no table.
    EXPECT_EQ(uniden_tt_mode_code_of(UNIDEN_TT_KIND_BCT8, 7, 0), 10);
    EXPECT_EQ(uniden_tt_mode_code_of(UNIDEN_TT_KIND_BC895, 25, 0), 15); // 25 mod 18 = 7
    EXPECT_EQ(uniden_tt_mode_code_of(UNIDEN_TT_KIND_BC785, 9, 0), 7);
    EXPECT_EQ(uniden_tt_mode_code_of(UNIDEN_TT_KIND_BC780, 20, 0), 26);
    EXPECT_EQ(uniden_tt_mode_code_of(UNIDEN_TT_KIND_UNKNOWN, 3, 17), 17) << "no table: unchanged";
}

// ---- A device on a port slot whose rings the test plays ------------------------------------

class UnidenTtDevice : public DriverRingTest {
protected:
    // The fixture starts out as type 70. Open and several tests overwrite Type afterwards to get
    // another model's behaviour from the same driver procedure.
    UnidenTtDevice() : DriverRingTest(70, uniden_tt_driver_proc, 2) {}

    // Opens and answers the start-up handshake.
    void Open(BYTE type = 70, const char* model = "BC785D") {
        // Type has to be in place before DRV_OPEN, because the key pressed for a silent scanner
        // and the last handshake command depend on it.
        dev_->Type = type;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        Run(10);
        ASSERT_EQ(Sent(), "MD\r");
        // The reply is parsed on arrival, but the next command leaves on a later tick, hence the
        // Run(1) after each reply of the handshake.
        Reply("MD00\r");
        Run(1);
        ASSERT_EQ(Sent(), "SI\r");
        Reply(std::string("SI ") + model + "\r");
        Run(1);
        for (const char* command : {"MUA\r", "MD\r", "RIF\r", "QUF\r"}) {
            ASSERT_EQ(Sent(), command);
            Reply("OK\r");
            Run(1);
        }
        // The last command differs by type, either LCD TRUNK or MD, so it is taken here without a
        // check; the handshake test below compares it.
        Sent();
        Reply("OK\r");
        Run(1);
        // A failed ASSERT returns from this helper but not from the calling test, which then goes
        // on with a half-opened device. When several checks fail, the one in here is the first to
        // look at.
        ASSERT_EQ(value_of(dev_->driver_state), 0);
        ASSERT_EQ(value_of(dev_->last_message), DWORD(WM_SCAN_DEVICE_DONE));
        // With the handshake's message cleared, a later check for WM_SCAN_DEVICE_DONE sees the
        // completion of the test's own command.
        dev_->last_message = 0;
    }

    // The reply as if parsed by a fresh device of the model kind.
    void Parse(BYTE kind, const std::string& line) {
        // The parser reads fixed positions and digit counts that depend on the kind, so it is set
        // first. Nothing else in the record is reset, which lets tests chain replies: TCF below
        // still finds bank 3 from the TC D P3 before it.
        dev_->driver_area[UNIDEN_TT_AREA_MODEL_KIND] = kind;
        dev_->driver_area[UNIDEN_TT_AREA_BANK_SIZE] = kind == UNIDEN_TT_KIND_BC895 ? 30 : 100;
        // Copies at most one byte less than the buffer holds and zero-fills the rest of that
        // range, so the tail of a longer earlier reply cannot be taken for part of this line.
        std::strncpy(uniden_tt_reply_line(dev_.get()), line.c_str(), UNIDEN_TT_LINE_SIZE - 1);
        uniden_tt_parse_display(dev_.get());
    }

    DWORD Options() const { return uniden_tt_options(dev_.get()); }
    // Takes the full field width and does not stop at a terminator, so the comparisons also check
    // the blank padding.
    std::string Tag(const char* field) const { return std::string(field, UNIDEN_TT_TAG_SIZE); }

    // These tests reach the fixture's device through a pointer.
    struct DevicePointer {
        // The accessors are const yet hand out a writable record, so that const helpers such as
        // Options can pass it to driver functions.
        device* record;
        device* operator->() const { return record; }
        device* get() const { return record; }
    };
    // Hides the fixture's dev_, which is the record itself, hence the qualified name. The base is
    // constructed before this member, so the address is already valid here.
    DevicePointer dev_{&(DriverRingTest::dev_)};
};

// ---- Open and handshake ----------------------------------------------------------------------

TEST_F(UnidenTtDevice, OpenFillsDefaultsAndTheHandshakeLearnsTheModel) {
    dev_->Baud = 19200; // kept
    Open(70, "UBC780XLT");
    EXPECT_EQ(value_of(dev_->Baud), 19200);
    EXPECT_EQ(value_of(dev_->Dbits), 3);
    EXPECT_EQ(value_of(dev_->MinLockup), 40);
    EXPECT_EQ(value_of(dev_->MaxLockup), 60);
    EXPECT_EQ(value_of(dev_->CmdDelay), 5);
    EXPECT_EQ(value_of(dev_->MinDwell), 50);
    EXPECT_EQ(value_of(dev_->FalseAlarm), 100);
    EXPECT_EQ(value_of(dev_->ObsReqd), 1);
    EXPECT_EQ(value_of(dev_->Slew), 10000000u);
    EXPECT_EQ(value_of(dev_->driver_bytes[0]), '\n');
    EXPECT_EQ(value_of(dev_->driver_bytes[1]), '\r');
    EXPECT_EQ(value_of(dev_->capability_word) & 0x7E, 0x7Eu);
    EXPECT_EQ(value_of(dev_->status_word), 1);
    EXPECT_EQ(uniden_tt_kind(dev_.get()), UNIDEN_TT_KIND_BC780) << "the model reply corrects the type's kind";
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_BANK_SIZE]), 50);
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_U_MODEL]), 1);

    // Zeroing the record also wipes its port slot handle, so the open is refused and the state
    // stays 0. dev_ is not affected, since it points at the record from outside.
    std::memset(dev_.get(), 0, sizeof(device));
    dev_->Type = 70;
    EXPECT_EQ(Op(DRV_OPEN), SCAN_E_NO_PORT);
    EXPECT_EQ(value_of(dev_->driver_state), 0);
}

TEST_F(UnidenTtDevice, TheHandshakePressesAKeyUntilTheScannerAnswersAndNamesTheModelCommands) {
    struct Case {
        BYTE type;
        const char* key;
        const char* last;
    } cases[] = {{99, "KEY00\r", "MD\r"}, {45, "KEY01\r", "LCD TRUNK\r"}, {70, "KEY01\r", "MD\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Drops output left over from the round before, so that the first MD compared belongs to
        // this open.
        Sent();
        dev_->Type = c.type;
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        Run(10);
        ASSERT_EQ(Sent(), "MD\r");
        Reply("OK\r"); // not a mode reply
        Run(1);
        EXPECT_EQ(Sent(), c.key);
        // Silence is handled differently after a key and after a command: here the time-out goes
        // back to asking MD, whereas the unanswered MUA further down is sent again.
        Run(UNIDEN_TT_REPLY_TIMEOUT_MS); // silence: the time-out moves on
        EXPECT_EQ(Sent(), "MD\r");
        Reply("MD00\r");
        Run(1);
        EXPECT_EQ(Sent(), "SI\r");
        // An unknown model name does not stop the handshake. The kind becomes UNKNOWN and the
        // closing command follows from Type, which is why type 45 still ends with LCD TRUNK.
        Reply("SI XYZ\r");
        Run(1);
        EXPECT_EQ(uniden_tt_kind(dev_.get()), UNIDEN_TT_KIND_UNKNOWN);
        EXPECT_EQ(Sent(), "MUA\r");
        Run(UNIDEN_TT_REPLY_TIMEOUT_MS); // no reply: the same command again
        EXPECT_EQ(Sent(), "MUA\r");
        for (const char* command : {"MD\r", "RIF\r", "QUF\r"}) {
            Reply("OK\r");
            Run(1);
            EXPECT_EQ(Sent(), command);
        }
        Reply("OK\r");
        Run(1);
        EXPECT_EQ(Sent(), c.last);
        Reply("OK\r");
        Run(1);
        EXPECT_EQ(value_of(dev_->driver_state), 0);
        // The next round opens the same record again, so this one has to be closed first.
        Op(DRV_CLOSE);
    }
}

// ---- Replies ---------------------------------------------------------------------------------

TEST_F(UnidenTtDevice, RepliesFillTheDeviceRecord) {
    // The rows cover several spellings of a value. F08510125 counts hundreds of hertz while
    // [851.0125] is in MHz, and both give 851012500. In an ID the place of the dash moves the
    // split: 0123-4 is 0, 123 and 4, packed as (0 << 16) | (123 << 8) | 4 = 31492, while 123-45 is
    // 1, 23 and 45. Tone rows run the table backwards, with two digits on the BC895 and three on
    // the BC785.
    struct Case {
        BYTE kind;
        const char* line;
        DWORD bits;      // reply bits expected set
        DWORD frequency; // 0: not checked
        int signal;      // -1: not checked
        DWORD id_value;  // checked with id_system when id_system >= 0
        int id_system;
        WORD id_flags;
        int mode_code; // -1: not checked
    } cases[] = {
        {UNIDEN_TT_KIND_BC785, "S050 F01544375", 0xD, 154437500, 11, 0, -1, 0, -1},
        {UNIDEN_TT_KIND_BC895, "S020 F01544375", 0xD, 154437500, 76, 0, -1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "S010 F01544375", 0xD, 154437500, 0, 0, -1, 0, -1}, // floor 40
        {UNIDEN_TT_KIND_BCT8, "MD07", 0x48, 0, -1, 0, -1, 0, 10},
        {UNIDEN_TT_KIND_BC895, "MD25", 0x48, 0, -1, 0, -1, 0, 15},
        {UNIDEN_TT_KIND_BC785, "RF08510125", 0x9, 851012500, -1, 0, -1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "WA050 F04625625", 0x19, 462562500, -1, 0, -1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "FRQ [851.0125]", 0x9, 851012500, -1, 0, -1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "ID S 0123-4 08510125 I", 0x4083, 851012500, -1, (0 << 16) | (123 << 8) | 4, 1,
         0x01, -1},
        {UNIDEN_TT_KIND_BC785, "ID S i12345", 0x4082, 0, -1, 12345, 0, 0x05, -1},
        {UNIDEN_TT_KIND_BC785, "ID S 12-345", 0x4082, 0, -1, 1557, 6, 0, -1},
        {UNIDEN_TT_KIND_BC785, "ID S 123-45 08510125 E", 0x4083, 851012500, -1, (1 << 16) | (23 << 8) | 45, 1,
         0x20, -1},
        {UNIDEN_TT_KIND_BC785, "ID S 712345", 0x4082, 0, -1, 712345, 2, 0x01, -1},
        {UNIDEN_TT_KIND_BC785, "ID S 012345", 0x4082, 0, -1, 12345, 0, 0x04, -1},
        {UNIDEN_TT_KIND_BC785, "TG A B1 112345", 0x88, 0, -1, 12345 + 1 * 10000, 2, 0, -1},
        {UNIDEN_TT_KIND_BC785, "TG A B1 1123-4", 0x88, 0, -1, 4, 1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "TG A B1 112-34", 0x88, 0, -1, 34, 1, 0, -1},
        {UNIDEN_TT_KIND_BC785, "CS012", 0x20008, 0, -1, 1000, 4, 0, -1},
        {UNIDEN_TT_KIND_BC785, "CS040L", 0x20008, 0, -1, 21 | 0x8000, 5, 0x08, -1},
        {UNIDEN_TT_KIND_BC895, "CS12", 0x20008, 0, -1, 1000, 4, 0, -1},
        {UNIDEN_TT_KIND_BC895, "CS00", 0x20008, 0, -1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each row starts from an empty record, so it cannot pass on bits or values left by the
        // row before. The wipe takes the port slot handle with it, which is therefore put back
        // before parsing.
        std::memset(dev_.get(), 0, sizeof(device));
        dev_->port_slot = port_slot_handle(slot_);
        Parse(c.kind, c.line);
        // Compared as a mask: the listed bits must be set, and further ones are allowed.
        EXPECT_EQ(value_of(dev_->link_control_1) & c.bits, c.bits);
        if (c.frequency != 0) {
            EXPECT_EQ(value_of(dev_->current_vfo.frequency), c.frequency);
        }
        if (c.signal >= 0) {
            EXPECT_EQ(value_of(dev_->signal), c.signal);
        }
        if (c.id_system >= 0) {
            EXPECT_EQ(value_of(dev_->current_vfo.id.value), c.id_value);
            EXPECT_EQ(value_of(dev_->current_vfo.id.system), c.id_system);
            EXPECT_EQ(value_of(dev_->current_vfo.id.id_flags), c.id_flags);
        }
        if (c.mode_code >= 0) {
            EXPECT_EQ(uniden_tt_mode_code(dev_.get()), c.mode_code);
        }
    }
}

TEST_F(UnidenTtDevice, StatusIdsStartAndEndTransmissions) {
    Parse(UNIDEN_TT_KIND_BC785, "ID S 0123-4 08510125 I");
    // The ID report alone opens the squelch; no "+" line has to come first.
    EXPECT_EQ(value_of(dev_->squelch_open), 255);
    EXPECT_NE(Options() & UNIDEN_TT_OPTION_ID_ACTIVE, 0u);
    EXPECT_EQ(value_of(dev_->current_id.value), DWORD((123 << 8) | 4)) << "the current ID block follows";
    EXPECT_EQ(value_of(dev_->status_word) & 2, 2);
    // Parsed on top of the record left by the start line, since Parse does not clear it. The end
    // line carries no ID and still has to reset the current one to 0.
    Parse(UNIDEN_TT_KIND_BC785, "ID E");
    EXPECT_EQ(Options() & UNIDEN_TT_OPTION_ID_ACTIVE, 0u);
    EXPECT_EQ(value_of(dev_->current_id.value), 0u);
}

TEST_F(UnidenTtDevice, SquelchRepliesWithoutAnEngineAcknowledgeAndMarkANewTransmission) {
    Open();
    // The monitor tunes and sends MUA once, then moves on to the squelch and signal queries. No
    // VFO is passed, and the tune goes out with frequency 0.
    ASSERT_EQ(Op(DRV_MONITOR, nullptr), SCAN_OK);
    EXPECT_EQ(Sent(), "RF00000000\r");
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(Sent(), "MUA\r");
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(Sent(), "SQ\r");
    // Cleared so that the exact comparison below sees the bits of this one reply and nothing left
    // from the handshake.
    dev_->link_control_1 = 0;
    Reply("+\r");
    EXPECT_EQ(value_of(dev_->squelch_open), 255);
    EXPECT_EQ(value_of(dev_->link_control_1),
              DWORD(UNIDEN_TT_REPLY_SQUELCH | UNIDEN_TT_REPLY_ANY | UNIDEN_TT_REPLY_NEW_TRANSMISSION));
    Run(1);
    EXPECT_EQ(Sent(), "SG\r") << "the acknowledge ran the step 1 ms later";
    dev_->link_control_1 = 0;
    // NEW_TRANSMISSION marks the change from closed to open. The squelch is still 255 from the
    // first "+", so a second one must not set the bit again.
    Reply("+\r");
    EXPECT_EQ(value_of(dev_->link_control_1) & UNIDEN_TT_REPLY_NEW_TRANSMISSION, 0u) << "already open";
    Reply("-\r");
    EXPECT_EQ(value_of(dev_->squelch_open), 0);
    // The break leaves a request that the monitor acts on at a later step, after the query under
    // way has been answered. Ending also clears stop_request, so that the next command does not
    // start out stopped.
    ASSERT_EQ(Op(DRV_BREAK), SCAN_OK);
    Run(1);
    Sent();
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(value_of(dev_->driver_state), 0) << "the monitor ends on the break";
    EXPECT_EQ(value_of(dev_->stop_request), 0);
}

TEST_F(UnidenTtDevice, SettingRepliesAndTexts) {
    // The step comes either in kHz with a decimal point or as seven digits in hertz, and both
    // spellings must give 12500. AUTO is held as 0.
    Parse(UNIDEN_TT_KIND_BC785, "ST 12.5K");
    EXPECT_EQ(value_of(dev_->current_vfo.step), 12500u);
    Parse(UNIDEN_TT_KIND_BC785, "ST 0012500");
    EXPECT_EQ(value_of(dev_->current_vfo.step), 12500u);
    Parse(UNIDEN_TT_KIND_BC785, "ST AUTO");
    EXPECT_EQ(value_of(dev_->current_vfo.step), 0u);

    // The trailing N or F switches trunking on or off. Off also resets the sub kind and the ID
    // system to 0, so nothing of the old system remains on the record.
    Parse(UNIDEN_TT_KIND_BC785, "TB A EDCS NARROW N");
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_TRUNK_SUB_KIND]), 7);
    EXPECT_EQ(value_of(dev_->current_vfo.id.system), 8);
    EXPECT_NE(Options() & UNIDEN_TT_OPTION_TRUNK_ON, 0u);
    Parse(UNIDEN_TT_KIND_BC785, "TB A EDCS NARROW F");
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_TRUNK_SUB_KIND]), 0);
    EXPECT_EQ(value_of(dev_->current_vfo.id.system), 0);
    EXPECT_EQ(Options() & UNIDEN_TT_OPTION_TRUNK_ON, 0u);
    // The bank letter counts from A = 0, so C is bank 2, and D in the TC line below is bank 3.
    Parse(UNIDEN_TT_KIND_BC785, "TB C LTR N");
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_TRUNK_SUB_KIND]), 9);
    EXPECT_EQ(value_of(dev_->current_vfo.id.system), 3);
    EXPECT_EQ(uniden_tt_current_bank(dev_.get()), 2);

    Parse(UNIDEN_TT_KIND_BC785, "TC D P3");
    EXPECT_EQ(uniden_tt_current_bank(dev_.get()), 3);
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_TRUNK_P]), 3);
    Parse(UNIDEN_TT_KIND_BC785, "TCF");
    EXPECT_EQ(uniden_tt_current_bank(dev_.get()), 3) << "'F' is the state, not bank F";
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_TRUNK_P]), 0);

    // The pairs after the frequency end in N for on and F for off: TN sets flag 0x80, DN a hang of
    // 2000, and LF leaves the lockout at 0. N012 is a tone table index, so the ID becomes 1000 and
    // not 12.
    Parse(UNIDEN_TT_KIND_BC785, "C005 F08510125 TN DN LF AN RN N012");
    EXPECT_EQ(value_of(dev_->current_vfo.channel_number), 5);
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 851012500u);
    EXPECT_EQ(value_of(dev_->current_vfo.flags) & 0x80, 0x80);
    EXPECT_EQ(value_of(dev_->current_vfo.hang), 2000);
    EXPECT_EQ(value_of(dev_->current_vfo.lockout_counter), 0);
    EXPECT_EQ(value_of(dev_->current_vfo.attenuation), 1);
    EXPECT_EQ(value_of(dev_->current_vfo.output2_on), 255);
    EXPECT_EQ(value_of(dev_->current_vfo.id.value), 1000u);

    // With a channel number the text goes into text_1, while the "TA B" form names a bank and
    // fills text_3. Both fields are 16 characters wide; "Fire Dispatch 1" has 15 and gains one
    // blank.
    Parse(UNIDEN_TT_KIND_BC785, "TA C 005 Fire Dispatch 1");
    EXPECT_EQ(Tag(dev_->text_1), "Fire Dispatch 1 ");
    Parse(UNIDEN_TT_KIND_BC785, "TA B C County");
    EXPECT_EQ(Tag(dev_->text_3), "County          ") << "a short text is blank-padded";
    EXPECT_EQ(uniden_tt_current_bank(dev_.get()), 2);
    // LCD numbers start at 1 and rows at 0, so LCD3 fills row 2. A row keeps 16 characters of text
    // followed by 16 more, and the two characters that separate the halves in the reply are
    // dropped.
    Parse(UNIDEN_TT_KIND_BC785, "LCD3  Police North      ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::string(uniden_tt_lcd_row(dev_.get(), 2), 32), "Police North    ABCDEFGHIJKLMNOP");
    Parse(UNIDEN_TT_KIND_BC785, "LCD4  Menu row          ****************");
    EXPECT_EQ(std::string(uniden_tt_lcd_row(dev_.get(), 3), 32), "Menu row        ****************");
    EXPECT_EQ(std::string(uniden_tt_lcd_row(dev_.get(), 0), 32).find("Menu"), std::string::npos)
        << "the display has four rows: the fourth does not wrap onto the first";

    // The priority channel has a word of its own; the current channel stays the one shown.
    dev_->current_vfo.channel_number = 5;
    Parse(UNIDEN_TT_KIND_BC785, "PC B051");
    EXPECT_EQ(value_of(driver_area_word(dev_.get(), UNIDEN_TT_AREA_PRIORITY_CHANNEL)), 51);
    EXPECT_EQ(uniden_tt_current_bank(dev_.get()), 1);
    EXPECT_EQ(value_of(dev_->current_vfo.channel_number), 5);

    // The kind handed to Parse is BC785, so the kind read back afterwards can only come from the
    // SI reply. The bank size follows it: PRO-2052 replaces the 100 set by Parse with 50.
    Parse(UNIDEN_TT_KIND_BC785, "SI UBC780XLT");
    EXPECT_EQ(uniden_tt_kind(dev_.get()), UNIDEN_TT_KIND_BC780);
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_U_MODEL]), 1);
    Parse(UNIDEN_TT_KIND_BC785, "SI PRO-2052");
    EXPECT_EQ(uniden_tt_kind(dev_.get()), UNIDEN_TT_KIND_PRO2052);
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_BANK_SIZE]), 50);

    // ER and NG both raise the error option, and the next good reply takes it down again, so the
    // option describes the latest reply and is no lasting record.
    Parse(UNIDEN_TT_KIND_BC785, "ER");
    EXPECT_NE(Options() & UNIDEN_TT_OPTION_ERROR, 0u);
    Parse(UNIDEN_TT_KIND_BC785, "MD00");
    EXPECT_EQ(Options() & UNIDEN_TT_OPTION_ERROR, 0u);
    Parse(UNIDEN_TT_KIND_BC785, "NG");
    EXPECT_NE(Options() & UNIDEN_TT_OPTION_ERROR, 0u);

    Parse(UNIDEN_TT_KIND_BC785, "MD13"); // ID search hold on the first trunk group... code 18
    EXPECT_EQ(value_of(dev_->status_flags) & 0xE0000000u,
              UNIDEN_TT_STATUS_TRUNK_ID_MODE | UNIDEN_TT_STATUS_ID_SCAN | UNIDEN_TT_STATUS_HOLD);
}

// A reply cut short leaves the fields it would have filled alone: fixed positions are read
// only when the line reaches them.
TEST_F(UnidenTtDevice, ShortRepliesChangeNothingBeyondTheLine) {
    // Known values go in first and are not restored between lines, so a field damaged by one line
    // stays damaged and also fails the rounds after it.
    dev_->current_vfo.frequency = 162550000;
    dev_->current_vfo.channel_number = 7;
    // C005 F0851 has a complete channel number but a cut frequency. The channel must stay 7 all
    // the same, so a partial line is not applied field by field.
    const char* cut[] = {"RF0851", "C005 F0851", "S050 F01", "TG A B1 12", "PC A00",
                         "BAT 1",  "LL0851",     "US1",      "MD"};
    for (const char* line : cut) {
        SCOPED_TRACE(line);
        Parse(UNIDEN_TT_KIND_BC785, line);
        EXPECT_EQ(value_of(dev_->current_vfo.frequency), 162550000u);
        EXPECT_EQ(value_of(dev_->current_vfo.channel_number), 7);
        EXPECT_EQ(value_of(dev_->current_vfo.id.value), 0u);
        EXPECT_NE(value_of(dev_->link_control_1) & UNIDEN_TT_REPLY_ANY, 0u) << "still a reply";
    }
}

TEST_F(UnidenTtDevice, TheReceiveCallbackCutsLinesAndDropsBrokenOnes) {
    Open();
    dev_->current_vfo.frequency = 0;
    // Replies end in CR alone. The LF throws away the ten characters before it, which leaves the
    // CR with an empty line, and the frequency stays 0.
    Reply("RF01544375\n\r"); // the LF restarts the line; the lone CR is no line
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 0u);
    Reply("RF0154\x01"
          "RF01544375\r");
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 154437500u) << "a control byte restarts the line";
    // The second argument attaches a line error to these characters. They must not become the head
    // of the next line, or RF01625500 would be read with RF016255 in front of it.
    Reply("RF016255", 0x400); // a framing error restarts the line
    Reply("RF01625500\r");
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 162550000u);
    // The wrapped text is not checked itself; what matters is that the receiver finds the start of
    // the next line again after it.
    Reply(std::string(600, 'X') + "\r"); // too long: the index wraps, no overrun
    Reply("RF01544375\r");
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 154437500u);
    EXPECT_EQ(std::string(uniden_tt_reply_line(dev_.get())), "RF01544375") << "the last line stays readable";
}

TEST_F(UnidenTtDevice, ARawIlCommandOfTheBc895EndsOnlyOnItsEndLine) {
    dev_->Type = UNIDEN_TT_TYPE_BC895;
    // Puts the device by hand into the state of having sent IL and waiting for its answer, without
    // running the state machine. The parser looks at the sent line to decide that the lines coming
    // in belong to IL.
    std::strcpy(uniden_tt_sent_line(dev_.get()), "IL\r");
    dev_->driver_area[UNIDEN_TT_AREA_AWAITING_REPLY] = 255;
    Parse(UNIDEN_TT_KIND_BC895, "XYZ");
    EXPECT_EQ(value_of(dev_->reply_flag), 0);
    EXPECT_EQ(value_of(dev_->link_control_1), 0u) << "not parsed";
    // Lines before the end line leave reply_flag at 0, so whoever waits for the answer goes on
    // waiting until this one arrives.
    Parse(UNIDEN_TT_KIND_BC895, "C001 END");
    EXPECT_EQ(value_of(dev_->reply_flag), 255);
}

// ---- Commands through the state machine --------------------------------------------------------

scan_vfo_record Vfo(DWORD frequency, WORD channel = 0) {
    // Starts from zero bytes, so the fields a test does not set, such as flags, limits and ID, are
    // 0 and request nothing.
    scan_vfo_record vfo;
    std::memset(&vfo, 0, sizeof vfo);
    vfo.frequency = frequency;
    vfo.channel_number = channel;
    return vfo;
}

TEST_F(UnidenTtDevice, ATrunkedMemoryIsProgrammedThroughTheKeypad) {
    Open();
    // Channel 105 / 100 gives bank 1, which the scanner calls B. The flag 0x80 below makes this a
    // trunked memory and sends the write down the keypad path.
    scan_vfo_record vfo = Vfo(851012500, 105); // bank 1 of 100-channel banks
    vfo.flags = 0x80;
    vfo.id.system = 2;
    vfo.id.value = 1000;
    ASSERT_EQ(Op(DRV_VFO_TO_MEM, &vfo), SCAN_OK);
    // TB asks the scanner where it is. The first answer names bank A, so the memory must not be
    // programmed yet.
    const char* expected[] = {"MD\r", "KEY13H\r", "KEY02 2\r", "KEY04\r", "TB\r"};
    const char* replies[] = {"MD00\r", "OK\r", "OK\r", "OK\r", "TB A E2-800 N\r"};
    std::string sent;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        Run(3);
        sent = Sent();
        ASSERT_EQ(sent, expected[i]) << i;
        Reply(replies[i]);
    }
    Run(3);
    EXPECT_EQ(Sent(), "KEY14\r") << "the scanner is on another bank: leave and try again";
    Reply("OK\r");
    Run(3);
    EXPECT_EQ(Sent(), "KEY13\r");
    Reply("OK\r");
    // The second pass repeats the whole sequence from MD on. This time TB reports bank B, which
    // matches the channel, and only then does PM105 go out.
    for (const char* command : {"MD\r", "KEY13H\r", "KEY02 2\r", "KEY04\r", "TB\r"}) {
        Run(3);
        EXPECT_EQ(Sent(), command);
        Reply(std::string(command) == "TB\r" ? "TB B E2-800 N\r" : "OK\r");
    }
    Run(3);
    EXPECT_EQ(Sent(), "PM105 08510125\r");
    // Set as soon as the program command has been sent, before the scanner answers it.
    EXPECT_EQ(value_of(dev_->driver_area[UNIDEN_TT_AREA_MEMORY_PROGRAMMED]), 255);
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(Sent(), "CS012\r");
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(value_of(dev_->driver_state), 0);
    EXPECT_EQ(value_of(dev_->last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

TEST_F(UnidenTtDevice, AConventionalMemoryWriteAndAMemoryRead) {
    Open(35, "BC245XLT"); // no tone command on this model
    scan_vfo_record vfo = Vfo(154437500, 12);
    vfo.flags = 0x80;
    // With the trunk flag dropped the write takes the short path: MD, then PM with the frequency
    // rounded to 5 kHz, and no keypad sequence.
    vfo.id.system = 3; // LTR: this model keeps the trunk flag only for systems 1, 2 and 6
    ASSERT_EQ(Op(DRV_MEM_WRITE, &vfo), SCAN_OK);
    EXPECT_EQ(Sent(), "MD\r");
    Reply("MD00\r");
    Run(2);
    EXPECT_EQ(Sent(), "PM012 01544400\r");
    EXPECT_EQ(value_of(dev_->current_vfo.flags) & 0x80, 0);
    Reply("OK\r");
    Run(2);
    EXPECT_EQ(Sent(), "") << "no tone command";
    EXPECT_EQ(value_of(dev_->driver_state), 0);

    scan_vfo_record read = Vfo(0, 12);
    ASSERT_EQ(Op(DRV_MEM_TO_VFO, &read), SCAN_OK);
    EXPECT_EQ(Sent(), "MA012\r");
    // A bare OK acknowledges the command but does not carry the channel's data, so the read
    // repeats MA012 until a line with a frequency arrives. The modulation is not in that line and
    // needs the separate RM query.
    Reply("OK\r"); // no frequency: ask again
    Run(1);
    EXPECT_EQ(Sent(), "MA012\r");
    Reply("C012 F01544375 TF DF LN AF RF N05\r");
    Run(1);
    EXPECT_EQ(Sent(), "RM\r");
    Reply("RM AM\r");
    Run(1);
    EXPECT_EQ(value_of(dev_->driver_state), 0);
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 154437500u);
    EXPECT_EQ(value_of(dev_->current_vfo.modulation), MOD_AM);
    EXPECT_EQ(value_of(dev_->current_vfo.lockout_counter), 255);
}

TEST_F(UnidenTtDevice, RawCommandsWaitForTheirReplyAndTheMemoryClearWaitsLonger) {
    Open();
    // Both lines go out in one piece, and the command then waits for a single reply.
    ASSERT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>("TA C 005\rTA C 006\r")), SCAN_OK);
    EXPECT_EQ(Sent(), "TA C 005\rTA C 006\r") << "the whole text at once";
    ASSERT_EQ(Op(DRV_BREAK), SCAN_OK);
    EXPECT_EQ(value_of(dev_->stop_request), 0) << "a raw command cannot be broken";
    // One millisecond short of the time-out the command must still be waiting; the next one ends
    // it. This pins the limit from both sides.
    Run(UNIDEN_TT_REPLY_TIMEOUT_MS - 1);
    EXPECT_EQ(value_of(dev_->driver_state), UNIDEN_TT_STATE_RAW + 1);
    Run(1);
    EXPECT_EQ(value_of(dev_->driver_state), 0) << "the time-out ends it";

    // AC is recognised by its text. It outlives the ordinary time-out, and after the reply it
    // enters a second waiting state, RAW + 2, before it finishes.
    ASSERT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>("AC\r")), SCAN_OK);
    EXPECT_EQ(Sent(), "AC\r") << "an unanswered command does not hold up the next";
    Run(UNIDEN_TT_REPLY_TIMEOUT_MS + 100);
    EXPECT_NE(value_of(dev_->driver_state), 0) << "a memory clear takes longer";
    Reply("OK\r");
    Run(1);
    EXPECT_EQ(value_of(dev_->driver_state), UNIDEN_TT_STATE_RAW + 2);
    Run(5000);
    EXPECT_EQ(value_of(dev_->driver_state), 0);

    // A text as long as the line buffer leaves no room for the terminator, so the longest accepted
    // one is a character shorter.
    const std::string too_long(UNIDEN_TT_LINE_SIZE, 'A');
    EXPECT_EQ(Op(DRV_RAW_COMMAND, const_cast<char*>(too_long.c_str())), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Sent(), "") << "refused whole, never cut";
    EXPECT_EQ(Op(DRV_RAW_COMMAND, nullptr), SCAN_E_BAD_ARGUMENT);
}

// The sweep takes the caller's readings per point and the time between readings.
TEST_F(UnidenTtDevice, TheSweepReadsEachPointAndEndsAtTheHighLimitOrOnABreak) {
    Open();
    // Lowers the settling time after a tune to 10 ms, which is why the loops below run 11 ms
    // between the tune's reply and the first reading.
    dev_->MinLockup = 10;
    scan_vfo_record sweep = Vfo(154000000);
    // The range holds 154000000 and 154012500. The next step would land on 154025000, the high
    // limit itself, and that point is not tuned.
    sweep.low_limit = 154000000;
    sweep.high_limit = 154025000;
    sweep.step = 12500;
    sweep.dwell = 2; // readings per point
    sweep.hang = 60; // ms between readings
    sweep.modulation = MOD_AM;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    for (const char* command : {"MA000\r", "ST 12.5\r", "RM AM\r", "MUN\r"}) {
        EXPECT_EQ(Sent(), command);
        Reply("OK\r");
        Run(1);
    }
    // One reading: squelch, then signal.
    auto reading = [&](const char* squelch) {
        // The signal reply names 154.0000 MHz at both points, yet the second event records
        // 154012500: the event's frequency is the one the sweep tuned and is not taken from the
        // reply.
        EXPECT_EQ(Sent(), "SQ\r");
        Reply(squelch);
        Run(1);
        EXPECT_EQ(Sent(), "SG\r");
        Reply("S090 F01540000\r");
        Run(1);
    };
    std::vector<DWORD> tuned;
    for (int point = 0; point < 2; ++point) {
        Run(1);
        ASSERT_EQ(Sent().substr(0, 2), "RF") << point;
        Reply("OK\r");
        Run(11);
        reading(point == 1 ? "+\r" : "-\r");
        EXPECT_EQ(value_of(dev_->event_being_built.sample_count), 1);
        // The 60 ms come from the caller's hang field: after 59 nothing may be sent, and the next
        // millisecond starts the second reading.
        Run(59);
        EXPECT_EQ(Sent(), "") << "the caller's time between readings";
        Run(1);
        reading(point == 1 ? "+\r" : "-\r");
        // Read before the point is finished, while the event still describes it. S090 scales to
        // 57, so two readings add up to 114, at the closed point as well as at the open one. Flag
        // bit 0 records that the squelch was open.
        tuned.push_back(value_of(dev_->event_being_built.frequency));
        EXPECT_EQ(value_of(dev_->event_being_built.sample_count), 2);
        EXPECT_EQ(value_of(dev_->event_being_built.signal_sum), 114u) << "not squelch-gated";
        EXPECT_EQ(value_of(dev_->event_being_built.flags) & 1, point == 1 ? 1 : 0);
        Run(value_of(dev_->CmdDelay));
    }
    EXPECT_EQ(tuned, (std::vector<DWORD>{154000000, 154012500}));
    EXPECT_EQ(value_of(dev_->driver_state), 0) << "no sweep repeat: done at the high limit";

    // Step 0 with sweep repeat stays on the low limit until a break.
    sweep.step = 0;
    // In a sweep request lockout_counter turns the repeat on and dwell counts readings, so one
    // block carries different meanings here than in a memory write. Step 0 sends ST 100, but the
    // frequency does not move.
    sweep.dwell = 1;
    sweep.lockout_counter = 1;
    ASSERT_EQ(Op(DRV_SPECTRUM, &sweep), SCAN_OK);
    for (const char* command : {"MA000\r", "ST 100\r", "RM AM\r", "MUN\r"}) {
        EXPECT_EQ(Sent(), command);
        Reply("OK\r");
        Run(1);
    }
    for (int point = 0; point < 3; ++point) {
        Run(1);
        EXPECT_EQ(Sent(), "RF01540000 25K\r") << point;
        Reply("OK\r");
        Run(11);
        reading("-\r");
        Run(value_of(dev_->CmdDelay));
    }
    // The break arrives between two points. It is looked at after a point has been completed, so
    // one more full point is tuned and read before the sweep stops.
    ASSERT_EQ(Op(DRV_BREAK), SCAN_OK);
    Run(1);
    EXPECT_EQ(Sent(), "RF01540000 25K\r") << "the point under way is finished";
    Reply("OK\r");
    Run(11);
    reading("-\r");
    Run(value_of(dev_->CmdDelay));
    EXPECT_EQ(value_of(dev_->driver_state), 0) << "the break ends it before the next point";
    EXPECT_EQ(value_of(dev_->stop_request), 0);
    EXPECT_EQ(value_of(dev_->last_message), DWORD(WM_SCAN_DEVICE_DONE));
}

// ---- Scan hooks of an ordinary scan ----------------------------------------------------------

TEST_F(UnidenTtDevice, TheChannelHookTunesThenSetsTheToneThenTakesTheChannel) {
    Open();
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    scan_vfo_record block = Vfo(154445000, 3);
    block.id.value = 1000;
    block.id.system = 4;
    block.lockup = 70;
    // The hook number is the base plus the engine mode. 0xFFFF means that the channel is not ready
    // and the engine has to call again; 0 means it has been taken.
    const int hook = DRV_SCAN_MODE_BASE + SCAN_MODE_NEXT;
    EXPECT_EQ(Op(hook, &block, engine.get()), 0xFFFF);
    EXPECT_EQ(Sent(), "RF01544450 5K\r");
    EXPECT_EQ(Op(hook, &block, engine.get()), 0xFFFF) << "the tune's reply is awaited";
    Reply("OK\r");
    // The tone waits for the answer to the tune, so the hook sends one command per call and relies
    // on being called repeatedly with the same block.
    EXPECT_EQ(Op(hook, &block, engine.get()), 0xFFFF);
    EXPECT_EQ(Sent(), "CS012\r");
    Reply("OK\r");
    // Plants an open squelch and a reply bit as leftovers of the previous channel. The hook must
    // clear both, or the new channel would appear active before it had been sampled.
    dev_->squelch_open = 255;
    dev_->link_control_1 = UNIDEN_TT_REPLY_SQUELCH;
    EXPECT_EQ(Op(hook, &block, engine.get()), 0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(value_of(dev_->current_vfo.channel_number), 3);
    EXPECT_EQ(value_of(dev_->squelch_open), 0) << "a new channel starts closed";
    EXPECT_EQ(value_of(dev_->link_control_1), 0u);
    EXPECT_EQ(value_of(dev_->status_word), 1);
    // The block's lockup of 70 delays the first sample, counted from the call that took the
    // channel and not from the one that sent the tune.
    EXPECT_EQ(value_of(engine->next_sample_tick), clock_.Tick() + 70);

    dev_->driver_state = UNIDEN_TT_STATE_MEM_READ;
    EXPECT_EQ(Op(hook, &block, engine.get()), 0xFFFF) << "busy with a command";
    dev_->driver_state = 0;

    // The BC245 has no tone command: a new tone is not waited for.
    dev_->driver_area[UNIDEN_TT_AREA_MODEL_KIND] = UNIDEN_TT_KIND_BC245;
    // The frequency is the one already tuned, so no tune is sent either, and the hook takes the
    // channel on its first call.
    block.id.value = 1035;
    EXPECT_EQ(Op(hook, &block, engine.get()), 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(UnidenTtDevice, TheSampleHooksPollTheScannerAndFoldItsReadingsIntoTheEngine) {
    Open();
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    // Starts at the top of the range, so that the first reading lowers it; a minimum left at 0
    // could not follow the readings.
    engine->signal_min = 255;
    engine->mode = SCAN_MODE_DWELL;
    engine->current.id.value = 1234;
    const int dwell = DRV_SCAN_MODE_BASE + SCAN_MODE_DWELL;
    EXPECT_EQ(Op(dwell, nullptr, engine.get()), 1) << "an observation is still wanted";
    EXPECT_EQ(Sent(), "SQ\r");
    EXPECT_EQ(value_of(engine->current.id.value), 0u) << "the dwell hook clears the expected ID";
    Reply("+\r");
    // The return value says whether observations are still needed. ObsReqd is 1 after the
    // handshake, so the one "+" reply satisfies it.
    EXPECT_EQ(Op(dwell, nullptr, engine.get()), 0) << "ObsReqd observations taken";
    EXPECT_EQ(value_of(dev_->sample_counter), 1);
    EXPECT_EQ(value_of(dev_->squelch_sample_counter), 1);

    // A hit polls squelch, window and signal in turn, at most every 200 ms.
    engine->mode = SCAN_MODE_HIT;
    // The turns are 201 ms apart to get past the polling interval. Just the third one is answered
    // with a signal line, matching the SG poll of that turn.
    const int hit = DRV_SCAN_MODE_BASE + SCAN_MODE_HIT;
    std::vector<std::string> polls;
    for (int turn = 0; turn < 3; ++turn) {
        Run(201);
        Op(hit, nullptr, engine.get());
        polls.push_back(Sent());
        Reply(turn == 2 ? "S090 F01544450\r" : "+\r");
    }
    EXPECT_EQ(polls, (std::vector<std::string>{"SQ\r", "WI\r", "SG\r"}));
    // The engine's statistics move when the hook is called and not when the reply arrives, so this
    // call folds in the 57 from S090.
    EXPECT_EQ(Op(hit, nullptr, engine.get()), 57) << "the signal reading while the squelch is open";
    EXPECT_EQ(value_of(engine->avg_signal), 57);
    EXPECT_EQ(value_of(engine->signal_obs), 1u);
    EXPECT_EQ(value_of(engine->signal_sum), 57u);
    EXPECT_EQ(Sent(), "") << "not 200 ms since the last poll";

    // No reply for 250 ms: the squelch is asked again.
    Run(201);
    Op(hit, nullptr, engine.get());
    EXPECT_EQ(Sent(), "SQ\r");
    Run(100);
    Op(hit, nullptr, engine.get());
    EXPECT_EQ(Sent(), "");
    // 100 + 151 ms make 251 since the unanswered SQ, just over the limit. The same query is sent
    // again and the rotation does not move on to WI.
    Run(151);
    Op(hit, nullptr, engine.get());
    EXPECT_EQ(Sent(), "SQ\r");

    dev_->current_id.value = 4321;
    EXPECT_EQ(Op(DRV_SECOND_MODE_BASE + SCAN_MODE_HIT, nullptr, engine.get()), 4321)
        << "a second device answers the current ID";
}

TEST_F(UnidenTtDevice, AMeasurementEngineTakesItsSampleFromTheSquelchReply) {
    Open();
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    engine->kind = ENGINE_KIND_MEAS;
    engine->mode = SCAN_MODE_HIT;
    engine->signal_min = 255;
    const int hit = DRV_SCAN_MODE_BASE + SCAN_MODE_HIT;
    EXPECT_EQ(Op(hit, nullptr, engine.get()), 0);
    EXPECT_EQ(Sent(), "SQ\r") << "only the squelch is polled";
    // The squelch reply carries no level, so the sample is whatever signal the device read last;
    // it is planted here.
    dev_->signal = 80;
    Reply("+\r");
    EXPECT_EQ(Op(hit, nullptr, engine.get()), 80);
    EXPECT_EQ(value_of(engine->avg_signal), 80);
    EXPECT_EQ(value_of(engine->signal_obs), 1u);
    Run(300);
    // sample_counter has reached ObsReqd, so the hook keeps returning the finished result and
    // polls no more, however much time passes.
    EXPECT_EQ(Op(hit, nullptr, engine.get()), 80) << "ObsReqd observations: done";
    EXPECT_EQ(Sent(), "");

    // A closed squelch ends the measurement with nothing heard.
    dev_->sample_counter = 0;
    // The reset counter lets a new measurement begin on the same engine, which still holds the 80
    // from before. The closed squelch has to wipe those statistics, and it sets signal_obs to
    // ObsReqd so that the measurement counts as complete.
    Op(hit, nullptr, engine.get());
    Sent();
    Reply("-\r");
    EXPECT_EQ(Op(hit, nullptr, engine.get()), 0);
    EXPECT_EQ(value_of(engine->avg_signal), 0);
    EXPECT_EQ(value_of(engine->signal_sum), 0u);
    EXPECT_EQ(value_of(engine->signal_max), 0);
    EXPECT_EQ(value_of(engine->signal_obs), DWORD(value_of(dev_->ObsReqd)));
}

TEST_F(UnidenTtDevice, AMeasuredSamplesExtremesAreThoseOfItsReadings) {
    Open();
    auto engine = std::make_unique<scan_engine>();
    std::memset(engine.get(), 0, sizeof(scan_engine));
    engine->kind = ENGINE_KIND_MEAS;
    engine->mode = SCAN_MODE_HIT;
    const int hit = DRV_SCAN_MODE_BASE + SCAN_MODE_HIT;
    for (const LevelSequence& sequence : RecordedLevelSequences()) {
        SCOPED_TRACE(sequence.what);
        StartLevelSequence(engine.get(), sequence);
        // The number of required observations is matched to the sequence, so that every level is
        // sampled and the measurement ends with the last one.
        dev_->ObsReqd = WORD(sequence.levels.size());
        dev_->sample_counter = 0;
        for (BYTE level : sequence.levels) {
            dev_->signal = level; // the squelch reply carries no level: the last one read
            Reply("+\r");
            Op(hit, nullptr, engine.get());
            // Moves past the 200 ms polling interval before the next level is fed in.
            Run(300);
        }
        ExpectStatisticsOfTheReadings(*engine, sequence);
        // Discards the polls sent during this sequence, so they do not pile up into the next.
        Sent();
    }
}

// ---- Pass-through command routines on an engine record -------------------------------------

class UnidenTtPassThrough : public UnidenTtDevice {
protected:
    void SetUp() override {
        // The base fixture has to be set up first. Most of these tests do not run the handshake
        // and call the routines directly on the record.
        UnidenTtDevice::SetUp();
        engine_ = std::make_unique<scan_engine>();
        std::memset(engine_.get(), 0, sizeof(scan_engine));
    }

    void Queue(BYTE op, BYTE arg = 0, std::int32_t id = 0, WORD index = 0, std::int32_t value = 0) {
        engine_command_block command{};
        command.op = op;
        command.arg = arg;
        command.id = id;
        command.index = index;
        command.value = value;
        // Accepting a command is all that is checked here. Key commands are stored in the engine's
        // deferred table and carried out by the routines Keys steps through; the ID list commands
        // 34 and 35 show their effect without that.
        ASSERT_EQ(uniden_tt_engine_command(dev_.get(), engine_.get(), &command), SCAN_OK);
    }

    // Runs the command routine until the command is done; the keys it sent, one per step.
    std::vector<std::string> Keys(DWORD (*routine)(scan_engine*, device*)) {
        std::vector<std::string> keys;
        // A finished command clears its entry, which ends the loop when the table has run empty.
        // The bound of 20 steps keeps a command that does not finish from hanging the test. Steps
        // that send nothing are left out of the result.
        for (int i = 0; i < 20 && engine_->deferred[0].op != 0; ++i) {
            routine(engine_.get(), dev_.get());
            const std::string key = Sent();
            if (!key.empty()) keys.push_back(key);
        }
        return keys;
    }

    std::unique_ptr<scan_engine> engine_;
};

TEST_F(UnidenTtPassThrough, QueuedCommandsBecomeKeySequences) {
    using Keys_t = std::vector<std::string>;
    // The last argument of Keys selects the model family, and the same operation turns into
    // different keys on each. Digits are typed one per step: 12345 becomes five KEY02 commands. A
    // number above 9 is reduced to its last digit, so 13 gives KEY02 3.
    Queue(36, 14, 0, 5);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"KEY02 5\r"}));
    Queue(41, 0, 12345, 0x5);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"KEY07\r", "KEY02 1\r", "KEY02 2\r", "KEY02 3\r",
                                                       "KEY02 4\r", "KEY02 5\r", "KEY04\r", "SB AC\r"}));
    Queue(36, 1);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"KEY10\r", "KEY02 1\r"}));
    Queue(36, 7, 0, 13);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"KEY10\r", "KEY02 3\r"}));
    Queue(36, 7, 0, 13);
    EXPECT_EQ(Keys(uniden_tt_command_kinds12), (Keys_t{"KEY09H\r", "KEY02 3\r"}));
    Queue(36, 7, 0, 3);
    EXPECT_EQ(Keys(uniden_tt_command_bct8), (Keys_t{"SV3\r"}));
    Queue(36, 8);
    dev_->driver_area[UNIDEN_TT_AREA_MODEL_KIND] = UNIDEN_TT_KIND_PRO2052;
    EXPECT_EQ(Keys(uniden_tt_command_kinds03), (Keys_t{"LON\r"}));
    // The value is a bank mask with bit 0 for A: 0x80005 has bits 0, 2 and 19, which are A, C and
    // T. The BCT8 below is given six bits and names five banks, A to E.
    Queue(31, 0, 0x80005);
    EXPECT_EQ(Keys(uniden_tt_command_kinds03), (Keys_t{"SB ACT\r"})) << "banks A-T on these models";
    Queue(31, 0, 0x3F);
    EXPECT_EQ(Keys(uniden_tt_command_bct8), (Keys_t{"SB ABCDE\r"}));
    Queue(ECMD_RESUME);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"KEY00\r"}));
    EXPECT_EQ(value_of(engine_->mode), SCAN_MODE_NEXT);
    // Three commands wait together, and a single Keys call works them off in the order they were
    // queued.
    Queue(37, 2);
    Queue(38, 1);
    Queue(39, 9);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), (Keys_t{"PR+\r", "CTN\r", "DSF\r"}));
    // The unserved command still leaves the table: the request queued after it yields one KEY07 on
    // the BCT8 routine, not two.
    Queue(ECMD_ID_HOLD);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47), Keys_t{}) << "not served on these models";
    Queue(ECMD_ID_HOLD);
    EXPECT_EQ(Keys(uniden_tt_command_bct8), (Keys_t{"KEY07\r"}));
}

// The scanner reports a call while no engine follows it (its engine let it go for a memory
// transfer and has not taken it back yet): the engine that takes it follows the call it is on,
// a talk-group call as one, rather than polling it as a quiet scan until it ends unlogged.
TEST_F(UnidenTtPassThrough, AnEngineTakingTheScannerFollowsTheCallItReportedMeanwhile) {
    struct Case {
        const char* reports;
        BYTE note; // left by the engine that let the scanner go
        BYTE mode;
    } cases[] = {
        {"+\r", UNIDEN_TT_NOTE_NONE, SCAN_MODE_DWELL},
        {"ID S 012345 08510125\r", UNIDEN_TT_NOTE_NONE, SCAN_MODE_VOICE_HIT},
        {"+\r", UNIDEN_TT_NOTE_SQUELCH_CLOSED, SCAN_MODE_DWELL}, // the close of an earlier call
        {"+\r-\r", UNIDEN_TT_NOTE_NONE, SCAN_MODE_NEXT},         // over before the engine came
        {"", UNIDEN_TT_NOTE_NONE, SCAN_MODE_NEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reports);
        Open();
        std::memset(engine_.get(), 0, sizeof(scan_engine));
        // Written after Open, so that the handshake cannot replace it. A note of an earlier close
        // must not outweigh the "+" that follows, since the squelch is open when the engine
        // arrives.
        dev_->driver_area[UNIDEN_TT_AREA_NOTIFICATION] = c.note;
        Reply(c.reports);
        // This is the engine's first step on the device. The mode it picks depends on the state
        // the reports left behind: open squelch gives DWELL, a talk-group ID gives VOICE_HIT, and
        // a call that has already ended gives NEXT.
        EXPECT_EQ(uniden_tt_engine_step(dev_.get(), engine_.get(), nullptr), SCAN_OK);
        EXPECT_EQ(value_of(engine_->mode), c.mode);
        Op(DRV_CLOSE);
        Sent();
    }
}

TEST_F(UnidenTtPassThrough, AFollowRequestTunesTheScanner) {
    // The command sent is rounded to 01544400, but the record keeps the requested 154437500, so
    // the engine goes on with the frequency it asked for.
    dev_->requested_vfo.frequency = 154437500;
    Queue(ECMD_SET_MODE, SCAN_MODE_FOLLOW);
    EXPECT_EQ(Keys(uniden_tt_command_kinds47),
              (std::vector<std::string>{"MA000\r", "KEY07\r", "RF01544400\r", "MUA\r", "MD\r"}));
    EXPECT_EQ(value_of(engine_->mode), SCAN_MODE_FOLLOW);
    EXPECT_EQ(value_of(dev_->current_vfo.frequency), 154437500u);
    engine_command_block other{};
    other.op = ECMD_SET_MODE;
    // Mode 3 is not a request this driver serves itself; DRV_NOT_HANDLED hands the decision back
    // to the caller.
    other.arg = 3;
    EXPECT_EQ(uniden_tt_engine_command(dev_.get(), engine_.get(), &other), DRV_NOT_HANDLED);
}

TEST_F(UnidenTtPassThrough, ARawTextGoesOutALineAtATimeAndIsReleased) {
    // The text is kept in a table apart from the command block, which carries just a handle. The
    // held count has to return to 0 on every way out, whether the text has been sent or was
    // refused.
    ASSERT_EQ(uniden_tt_queue_raw_text(dev_.get(), engine_.get(), "TA C 005\rTA C 006\r"), SCAN_OK);
    EXPECT_EQ(uniden_raw_texts_held(), 1);
    EXPECT_EQ(value_of(engine_->deferred[0].op), 40);
    EXPECT_LT(DWORD(value_of(engine_->deferred[0].value)) & 0xFF, 101u) << "a handle, not an address";
    // A step that sends a line returns 500, and the step after it moves to the next line without
    // sending. The step that finds no more text returns 0, clears the entry and releases the text.
    EXPECT_EQ(uniden_tt_command_kinds47(engine_.get(), dev_.get()), 500u);
    EXPECT_EQ(Sent(), "TA C 005\r");
    uniden_tt_command_kinds47(engine_.get(), dev_.get()); // more text
    EXPECT_EQ(uniden_tt_command_kinds47(engine_.get(), dev_.get()), 500u);
    EXPECT_EQ(Sent(), "TA C 006\r");
    EXPECT_EQ(uniden_tt_command_kinds47(engine_.get(), dev_.get()), 0u);
    EXPECT_EQ(value_of(engine_->deferred[0].op), 0);
    EXPECT_EQ(uniden_raw_texts_held(), 0);

    // A full table refuses the text and keeps nothing of it.
    engine_command_block filler{};
    filler.op = ECMD_MARK_CHANNEL;
    // Fills the deferred table until a push fails, which leaves no entry for the raw text.
    while (engine_deferred_push(engine_.get(), &filler) >= 0) {
    }
    EXPECT_EQ(uniden_tt_queue_raw_text(dev_.get(), engine_.get(), "MD\r"), SCAN_E_FULL);
    EXPECT_EQ(uniden_raw_texts_held(), 0);
    const std::string too_long(UNIDEN_TT_LINE_SIZE, 'A');
    EXPECT_EQ(uniden_tt_queue_raw_text(dev_.get(), engine_.get(), too_long.c_str()), SCAN_E_BAD_ARGUMENT);
}

TEST_F(UnidenTtPassThrough, IdListWordsFollowCommandsAndTheScanner) {
    // The index 13 stands for bank 3. 0x205 lands in the low bits of the word, and 0x8000 marks it
    // as set here and not yet confirmed by the scanner.
    Queue(34, 0, 0x205, 13); // bank 3
    EXPECT_EQ(value_of(dev_->status_words[3]), WORD(0x8205));
    dev_->status_words[3] |= 0x3C00; // kept bits
    // A new list replaces the list bits and leaves the planted 0x3C00 alone: 0x8000 | 0x3C00 |
    // 0x0001 is 0xBC01.
    Queue(34, 0, 0x001, 3);
    EXPECT_EQ(value_of(dev_->status_words[3]), WORD(0xBC01));
    Queue(35, 1, 0, 3);
    EXPECT_EQ(value_of(dev_->status_words[3]) & 0x1800, 0x1800);

    // The lower part of the number splits in tens: 42 is bank 4, column 2, so bit 2 of word 4
    // changes. With the high flag the bit is set, and without it the bit is cleared.
    uniden_tt_trunk_watch(dev_.get(), 0x8000000 | 42); // bank 4, column 2
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x8004));
    uniden_tt_trunk_watch(dev_.get(), 42);
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x8000));

    // The list functions take no bank argument and work on the current one, so it is chosen before
    // a list is handed over.
    uniden_tt_set_current_bank(dev_.get(), 4);
    dev_->link_control_1 = UNIDEN_TT_REPLY_BANK;
    dev_->status_words[4] = 0x8003;
    // The pending word 0x8003 survives a differing list, which may have been read before the
    // change took effect. A matching list drops 0x8000. After that the scanner has the say, and a
    // list that differs is copied and marked with 0x4000.
    uniden_tt_take_id_list(dev_.get(), 0x0001);
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x8003)) << "not what the PC set: still pending";
    uniden_tt_take_id_list(dev_.get(), 0x0003);
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x0003)) << "confirmed";
    uniden_tt_take_id_list(dev_.get(), 0x0010);
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x4010)) << "taken from the scanner";

    // The wanted ID-scan state is kept until the scanner shows it.
    dev_->link_control_1 = UNIDEN_TT_REPLY_MODE | UNIDEN_TT_REPLY_TRUNK_SYSTEM | UNIDEN_TT_REPLY_BANK;
    // The wish is 0x1800. Once the scanner shows ID scan, 0x0800 gives way to 0x2000 while 0x1000
    // stays, making 0x3000. From then on the word follows the scanner, so a cleared flag takes
    // both bits away.
    dev_->status_words[4] = UNIDEN_TT_IDS_WANT_SCAN | UNIDEN_TT_IDS_WANTED_UNCONFIRMED;
    dev_->status_flags = 0;
    uniden_tt_sync_id_lists(dev_.get());
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x1800));
    dev_->status_flags = UNIDEN_TT_STATUS_ID_SCAN;
    uniden_tt_sync_id_lists(dev_.get());
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x3000));
    dev_->status_flags = 0;
    uniden_tt_sync_id_lists(dev_.get());
    EXPECT_EQ(value_of(dev_->status_words[4]), WORD(0x0000)) << "confirmed: follows the scanner";
}

} // namespace
