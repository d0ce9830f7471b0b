/*
 * Checks how the engine picks the next frequency to listen to and how it decides whether a
 * received ID or a channel grant is followed. A test builds a small program, loads it, and then
 * drives one layer: the token walker of list channels, the range stepper, the selector that goes
 * round the channels, or the ID and grant matching. The state lives in the engine and in the
 * loaded program, so calls within a test build on one another: a cursor, lockout byte or flag left
 * by one call decides what the next one gives. The two tests that load a program per case free the
 * engine between them.
 */
#include "core/alarm_thread.h"
#include "core/scan_select.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kF1 = 145500000;
constexpr DWORD kF2 = 145600000;
constexpr DWORD kF3 = 145700000;

class ScanSelectTest : public ScanFixture {
protected:
    // The alarm level is set without naming an engine, so it would outlast the test; it goes back
    // to 0 first. The base TearDown must be called by hand, because an override replaces it.
    void TearDown() override {
        alarm_set_level(0);
        ScanFixture::TearDown();
    }

    device* Main() { return &Device(1); }
    // The list channel's next record in a normal walk; the result code in *result.
    scan_vfo_record Next(DWORD index, int* result = nullptr, int peek = 0) {
        // The record is zeroed first, so a call that yields nothing hands back zeros unless the
        // walker itself wrote to it; callers that care must look at the result code.
        scan_vfo_record out{};
        const int r = token_next(engine_, Main(), &out, Channel(index), peek);
        if (result != nullptr) *result = r;
        return out;
    }
    // Frequencies of one full pass of a list channel (up to its end token).
    std::vector<DWORD> Pass(DWORD index, int peek = 0) {
        std::vector<DWORD> frequencies;
        // The bound of 50 keeps a list that fails to reach its end token from hanging the test.
        for (int i = 0; i < 50; ++i) {
            int result = 0;
            const scan_vfo_record record = Next(index, &result, peek);
            // Any result but a record stops the pass, so a list switched off for a bad token looks
            // like a short pass here. After a normal end the cursor is back at 0, and the next
            // Pass starts at the top.
            if (result != TOKEN_RESULT_RECORD) break;
            frequencies.push_back(record.frequency);
        }
        return frequencies;
    }
    // Selected frequencies of `count` selections with advance.
    std::vector<DWORD> Select(int count) {
        std::vector<DWORD> frequencies;
        for (int i = 0; i < count; ++i) {
            scan_vfo_record out{};
            // A failed selection is recorded as 0, which keeps the result at `count` entries and
            // makes the failure visible in the comparison. The last argument, 255, asks for the
            // advancing form; the look-ahead test passes 0 instead.
            frequencies.push_back(scan_select_channel(engine_, Main(), &out, 255) ? out.frequency : 0);
        }
        return frequencies;
    }
    BYTE ListByte(DWORD index, DWORD offset) {
        // Reads the byte in the loaded program, not in the builder's copy, so marks and counts
        // that the engine writes into the list show up. The offset counts from the start of the
        // channel's token list.
        return *static_cast<BYTE*>(program_address(engine_, Channel(index)->token_list + offset, 1));
    }
};

// ---- The token language ---------------------------------------------------------------------

struct TokenCase {
    const char* name;
    // Raw bytes as they stand in the list, the token first and its operands after it, low byte
    // first. A case may hold several tokens in a row.
    std::vector<std::uint8_t> tokens;
    std::size_t offset; // in the yielded record
    // Its length also sets how many record bytes are compared, so a case can cover bytes beyond
    // the operand, such as the zeros that widening adds.
    std::vector<std::uint8_t> expected;
};

// The step tokens are checked by arithmetic: token 18 with operand 10 gives 10 * 5000 = 50000 =
// 0xC350, stored as 50 C3 00 00, and token 21 with operand 1 gives 800000000 + 12500. A text ends
// at the character whose high bit is set; the bit is removed and a 0 follows. The one operand of
// token 11 lands in both byte 89 and byte 90, while token 76 writes byte 90 alone.
TEST_F(ScanSelectTest, ValueTokensWriteTheirFieldsOfTheYieldedRecord) {
    const std::vector<TokenCase> cases = {
        {"modulation", {11}, 89, {11, 11}},
        {"frequency", {17, 0x40, 0x42, 0x0F, 0x00}, 0, {0x40, 0x42, 0x0F, 0x00}},
        {"5 kHz steps", {18, 10, 0}, 0, {0x50, 0xC3, 0x00, 0x00}},
        {"5 kHz above 300 MHz", {19, 1, 0}, 0, {0x88, 0xB6, 0xE1, 0x11}},
        {"12.5 kHz steps", {20, 2, 0}, 0, {0xA8, 0x61, 0x00, 0x00}},
        {"12.5 kHz above 800 MHz", {21, 1, 0}, 0, {0xD4, 0x38, 0xAF, 0x2F}},
        {"dwell", {25, 0x34, 0x12}, 62, {0x34, 0x12}},
        {"hang", {26, 0x78, 0x56}, 66, {0x78, 0x56}},
        {"ID widened", {29, 0xCD, 0xAB}, 32, {0xCD, 0xAB, 0, 0}},
        {"ID", {30, 1, 2, 3, 4}, 32, {1, 2, 3, 4}},
        {"hit limit", {31, 9}, 88, {9}},
        {"signal window", {37, 20, 38, 90}, 106, {20, 90}},
        {"outputs", {39, 1, 40, 2, 41, 3}, 108, {1, 2, 3}},
        {"priority", {42, 7}, 112, {7}},
        {"flags widened", {43, 0x81}, 28, {0x81, 0}},
        {"flags", {44, 0x01, 0x80}, 28, {0x01, 0x80}},
        {"info bytes",
         {46, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'},
         113,
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}},
        {"text", {55, 'H', 'i' | 0x80}, 113, {'H', 'i', 0}},
        {"tag", {56, 0x10, 0x20, 0x30, 0x40}, 20, {0x10, 0x20, 0x30, 0x40}},
        {"ID flags and system", {58, 0x09, 0x00, 59, 6}, 36, {0x09, 0x00, 0, 0, 0, 0, 6}},
        {"channel number widened", {60, 200}, 68, {200, 0}},
        {"channel number", {61, 0x2C, 0x01}, 68, {0x2C, 0x01}},
        {"model words", {67, 1, 0, 73, 7, 0}, 70, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0}},
        {"eight bytes", {75, 1, 2, 3, 4, 5, 6, 7, 8}, 98, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"byte 90", {76, 5}, 90, {5}},
    };
    for (const TokenCase& test : cases) {
        SCOPED_TRACE(test.name);
        TokenList list;
        list.Frequency(kF1); // an entry of frequency 0 would repeat the channel's last (none)
        // The case's bytes follow the leading frequency, so in the frequency cases the later token
        // overwrites kF1.
        for (std::uint8_t byte : test.tokens)
            list.U8(byte);
        list.Yield().End();
        ScanProgramBuilder builder;
        builder.AddTokenChannel(list);
        Load(builder);
        int result = -1;
        const scan_vfo_record record = Next(0, &result);
        ASSERT_EQ(result, TOKEN_RESULT_RECORD);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        // Comparing raw bytes at a fixed offset ties the test to the record's layout as well as to
        // the token's meaning; moving a field breaks the cases that look at it.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes + test.offset, bytes + test.offset + test.expected.size()),
                  test.expected);
        // The next case loads a new program, so this one's engine is released first.
        engine_free_all();
    }
}

TEST_F(ScanSelectTest, EachEntryStartsFromTheTemplateAndTheListEndsWithItsEndToken) {
    ScanProgramBuilder builder;
    const int channel = builder.AddTokenChannel(
        TokenList().Frequency(kF1).Dwell(300).Tag(1).Yield().Frequency(kF2).Tag(2).Yield().End());
    // The template is what a field falls back to when the entry has no token for it: the first
    // entry's 300 replaces the 99, and the second entry, which has no dwell, gets 99 again.
    builder.Channel(channel).template_record.dwell = 99;
    Load(builder);

    const scan_vfo_record first = Next(0);
    const scan_vfo_record second = Next(0);
    EXPECT_EQ(ScanValue(first.dwell), 300);
    EXPECT_EQ(ScanValue(second.dwell), 99); // not carried over from the first entry
    EXPECT_EQ(ScanValue(second.channel_tag), 2);
    int result = -1;
    // The third call meets the end token. It gives no record but rewinds the cursor, which is why
    // the full pass below sees both entries again.
    Next(0, &result);
    EXPECT_EQ(result, TOKEN_RESULT_END);
    EXPECT_EQ(ScanValue(Channel(0)->cursor), 0u);
    EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF1, kF2}));
}

TEST_F(ScanSelectTest, InvalidTokensSwitchTheChannelOffAndMarkingReportsThem) {
    // Three values the walker does not accept as tokens, one of them the largest a byte can hold.
    for (std::uint8_t bad : {std::uint8_t(16), std::uint8_t(77), std::uint8_t(255)}) {
        SCOPED_TRACE(int(bad));
        ScanProgramBuilder builder;
        builder.AddTokenChannel(
            TokenList().Frequency(kF1).Tag(5).Yield().U8(bad).Frequency(kF2).Yield().End());
        Load(builder);
        int result = -1;
        EXPECT_EQ(ScanValue(Next(0, &result).frequency), kF1);
        // The entry before the bad byte was still given normally; only the call that runs into it
        // switches the channel off, sets flag 0x1 and rewinds the cursor.
        Next(0, &result);
        EXPECT_EQ(result, TOKEN_RESULT_NO_LIST);
        EXPECT_EQ(ScanValue(Channel(0)->active), 0);
        EXPECT_EQ(ScanValue(Channel(0)->chan_flags) & 0x1u, 0x1u);
        EXPECT_EQ(ScanValue(Channel(0)->cursor), 0u);
        // Marking walks the whole list: a tag after the bad token cannot be reached.
        EXPECT_EQ(token_mark(engine_, 6, TOKEN_LOCKED), SCAN_E_BAD_CHANNEL_LIST);
        // Tag 5 stands before the bad byte, so the search succeeds before reaching it, even though
        // the channel has been switched off.
        EXPECT_EQ(token_mark(engine_, 5, TOKEN_LOCKED), SCAN_OK);
        engine_free_all();
    }
}

TEST_F(ScanSelectTest, OneFrequencyIsYieldedOncePerPassByTwoEntries) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(1).Yield().Frequency(kF1).Tag(2).Yield().End());
    Load(builder);
    EXPECT_EQ(Select(3), (std::vector<DWORD>{kF1, kF1, kF1}));
    EXPECT_EQ(ScanValue(engine_->current.channel_tag), 0); // selection leaves current alone
    // Each selection got the first entry: the second one repeats the frequency just given.
    scan_channel* channel = Channel(0);
    // An entry takes 5 bytes for the frequency, 5 for the tag and 1 for the yield, so offset 10 is
    // the first entry's yield token; the second one's would be 21.
    EXPECT_EQ(ScanValue(channel->last_emit), ScanValue(channel->token_list) + 10);
}

TEST_F(ScanSelectTest, TemporaryLockOutPassesTheEntryFourTimesAndPeeksNeverCount) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(1).Yield().Frequency(kF2).Tag(2).Yield().End());
    Load(builder);
    // The mark overwrites the entry's yield token in place. The return value 1 says that the tag
    // was found.
    EXPECT_EQ(token_mark_channel(engine_, Channel(0), 2, TOKEN_TEMP_FIRST), 1);
    const DWORD yield_offset = 21; // tag 2's yield token
    // The byte itself is the counter. It starts at 49, each real pass raises it by one, and after
    // the fourth it is 53, the value at which the entry is given again.
    for (int pass = 1; pass <= 4; ++pass) {
        SCOPED_TRACE(pass);
        // The peeking pass still walks to the end of the list and leaves out the locked entry;
        // what it must not do is raise the count, so the byte is read before and after the real
        // pass.
        EXPECT_EQ(Pass(0, 1), (std::vector<DWORD>{kF1})); // a peek changes nothing
        EXPECT_EQ(ListByte(0, yield_offset), 48 + pass);
        EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF1}));
        EXPECT_EQ(ListByte(0, yield_offset), 49 + pass);
    }
    int result = -1;
    // This call takes the first entry, so that the one after it reaches tag 2 for the fifth time.
    Next(0, &result);
    const scan_vfo_record fifth = Next(0, &result);
    ASSERT_EQ(result, TOKEN_RESULT_RECORD);
    EXPECT_EQ(ScanValue(fifth.frequency), kF2);
    // The record carries the count along, so the code that handles a hit can tell that this entry
    // is coming back from a temporary lockout.
    EXPECT_EQ(ScanValue(fifth.lockout_counter), 53);
}

TEST_F(ScanSelectTest, MarkAllUnlocksEveryYieldedEntryOverTwoPasses) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(1).Locked().Frequency(kF2).Tag(2).Yield().End());
    Load(builder);
    EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF2})); // locked: passed over
    // Both bits are set to start the unlocking. The first full pass clears 0x4 and leaves 0x8, the
    // second clears 0x8, and the locked entry is given in both.
    Channel(0)->chan_flags = Channel(0)->chan_flags | 0xC;
    EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF1, kF2}));
    EXPECT_EQ(ScanValue(Channel(0)->chan_flags) & 0xCu, 0x8u);
    EXPECT_EQ(ListByte(0, 10), TOKEN_YIELD); // unlocked by the re-check pass
    EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF1, kF2}));
    EXPECT_EQ(ScanValue(Channel(0)->chan_flags) & 0xCu, 0u);
    // With both bits gone the first entry still comes, which shows that the list itself was
    // changed and not merely overridden by the flags.
    EXPECT_EQ(Pass(0), (std::vector<DWORD>{kF1, kF2}));
}

TEST_F(ScanSelectTest, MarkingFindsTheTaggedEntryInTheProgramsLists) {
    ScanProgramBuilder builder;
    // The single channel comes first, so the search has to get past a channel without a list
    // before it finds the tag in channel 1.
    builder.AddSingle(kF3);
    const int list = builder.AddTokenChannel(
        TokenList().Frequency(kF1).Tag(1).Yield().Frequency(kF2).Tag(2).Yield().End());
    Load(builder);
    // Marking an entry also switches its channel back on: active goes from 0 to 255.
    Channel(list)->active = 0;
    EXPECT_EQ(token_mark(engine_, 2, TOKEN_LOCKED), SCAN_OK);
    EXPECT_EQ(ScanValue(Channel(list)->active), 255);
    EXPECT_EQ(Pass(list), (std::vector<DWORD>{kF1}));
    // A tag found nowhere in sound lists gives SCAN_E_EMPTY, unlike the bad-list error that a
    // broken list causes.
    EXPECT_EQ(token_mark(engine_, 9, TOKEN_LOCKED), SCAN_E_EMPTY);
    EXPECT_EQ(token_mark_channel(engine_, Channel(0), 2, TOKEN_LOCKED), 0); // not a list channel
}

// ---- Ranges, maps and single frequencies ------------------------------------------------------

TEST_F(ScanSelectTest, RangeVisitRunsTenStepsAndWrapsAtTheUpperBound) {
    ScanProgramBuilder builder;
    // The upper bound is not part of the range: 100000 to 150000 in steps of 10000 makes six.
    builder.AddRange(100000, 160000, 10000, 3); // six frequencies, three steps asked
    Load(builder);
    std::vector<DWORD> frequencies;
    scan_vfo_record out{};
    for (int i = 0; i < 9; ++i) {
        // The step is taken before the frequency is given, so the first result is 110000 and the
        // lower bound comes only after the wrap, as the sixth.
        ASSERT_EQ(range_next(engine_, Main(), &out, Channel(0)), 0);
        frequencies.push_back(out.frequency);
    }
    // Nine calls give a frequency and the tenth ends the visit with 2, although the channel asked
    // for three steps.
    EXPECT_EQ(range_next(engine_, Main(), &out, Channel(0)), 2);
    EXPECT_EQ(frequencies,
              (std::vector<DWORD>{110000, 120000, 130000, 140000, 150000, 100000, 110000, 120000, 130000}));
}

TEST_F(ScanSelectTest, SkipMapBitsAreSteppedOverAndTheUpperBoundIsExclusive) {
    ScanProgramBuilder builder;
    builder.AddRange(100000, 160000, 10000, 20, 3);
    Load(builder);
    scan_channel* channel = Channel(0);
    map_set(engine_, channel, 120000, channel->skip_map);
    map_set(engine_, channel, 130000, channel->heard_map);
    map_set(engine_, channel, 160000, channel->skip_map); // the bound itself: nothing
    const BYTE* skip =
        static_cast<const BYTE*>(program_address(engine_, channel->skip_map, channel->map_size));
    // The map's bits begin at byte 8. Frequency 120000 is step (120000 - 100000) / 10000 = 2,
    // hence bit 2, 0x04. Had the bound 160000 been accepted, it would have been step 6 and added
    // 0x40.
    EXPECT_EQ(skip[8], 0x04);
    // Six steps per visit (the range's size); skipped and heard frequencies use steps up.
    std::vector<DWORD> frequencies;
    scan_vfo_record out{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(range_next_unheard(engine_, Main(), &out, channel), 0);
        frequencies.push_back(out.frequency);
    }
    // 110000, 140000 and 150000 come out, while 120000 (skip map) and 130000 (heard map) are
    // passed over. That uses five of the six steps, so the next call ends the visit.
    EXPECT_EQ(frequencies, (std::vector<DWORD>{110000, 140000, 150000}));
    EXPECT_EQ(range_next_unheard(engine_, Main(), &out, channel), 2);
    map_clear(engine_, channel, 120000, channel->skip_map);
    EXPECT_EQ(skip[8], 0x00);
}

TEST_F(ScanSelectTest, ARefusedRangeFrequencyIsReplacedByTheDevicesChoice) {
    ScanProgramBuilder builder;
    builder.AddRange(100000, 200000, 10000, 20, 5);
    Load(builder);
    // The driver refuses 110000 and offers 150000 in its place.
    driver_.RejectFrequency(110000, 150000);
    scan_vfo_record out{};
    ASSERT_EQ(range_next(engine_, Main(), &out, Channel(0)), 0);
    EXPECT_EQ(ScanValue(out.frequency), 150000u);
    ASSERT_EQ(range_next(engine_, Main(), &out, Channel(0)), 0);
    // The range goes on from the frequency that was really used, 150000 + 10000, not from the
    // refused one; 120000 to 140000 are left out.
    EXPECT_EQ(ScanValue(out.frequency), 160000u);
    Channel(0)->template_record.lockout_counter = 255; // locked
    // For a range the lockout sits in the template, and -1 tells it apart from 2, the normal end
    // of a visit.
    EXPECT_EQ(range_next(engine_, Main(), &out, Channel(0)), -1);
}

TEST_F(ScanSelectTest, SingleFrequencyIsGivenOnceThenTheNextChannelComes) {
    ScanProgramBuilder builder;
    builder.AddSingle(kF1);
    builder.AddSingle(kF2);
    Load(builder);
    EXPECT_EQ(Select(4), (std::vector<DWORD>{kF1, kF2, kF1, kF2}));
    EXPECT_EQ(ScanValue(engine_->engine_flags) & 0x1u, 0x1u);
}

TEST_F(ScanSelectTest, AChannelOfAnUnknownTypeIsPassedOver) {
    ScanProgramBuilder builder;
    // No channel handler takes type 9. Selection must go on to the next channel rather than fail
    // or stay here, so both selections give kF2.
    builder.AddChannel(9);
    builder.AddSingle(kF2);
    Load(builder);
    EXPECT_EQ(Select(2), (std::vector<DWORD>{kF2, kF2}));
}

TEST_F(ScanSelectTest, NothingSelectableFailsAfterTwoPassesWithA97MsDelay) {
    ScanProgramBuilder builder;
    for (DWORD f : {kF1, kF2, kF3})
        builder.AddSingle(f);
    Load(builder);
    // Switching the channels off after loading leaves a program that has channels but nothing to
    // select.
    for (DWORD i = 0; i < 3; ++i)
        Channel(i)->active = 0;
    scan_vfo_record out{};
    EXPECT_EQ(scan_select_channel(engine_, Main(), &out, 255), 0);
    EXPECT_EQ(ScanValue(engine_->next_delay), 97u);
}

TEST_F(ScanSelectTest, SelectionAppliesDeviceMinimumsAndRoundTrip) {
    ScanProgramBuilder builder;
    const int channel = builder.AddSingle(kF1);
    // The channel's own dwell of 5 lies below the device's minimum of 40, so the selected record
    // must come out with 40.
    builder.Channel(channel).template_record.dwell = 5;
    Load(builder);
    Main()->MinLockup = 20;
    Main()->MinDwell = 40;
    Main()->round_trip = 50;
    // A leftover flag from an earlier hit, set to show that a selection clears the hit flags.
    engine_->hit_flags = 0x20;
    scan_vfo_record out{};
    ASSERT_EQ(scan_select_channel(engine_, Main(), &out, 255), 1);
    // The lockup is the device's minimum plus the round trip plus a fixed 5, here 75.
    EXPECT_EQ(ScanValue(out.lockup), 20 + 50 + 5);
    EXPECT_EQ(ScanValue(out.dwell), 40);
    EXPECT_EQ(ScanValue(engine_->hit_flags), 0u);
    EXPECT_EQ(ScanValue(engine_->channel_index), 0);
    EXPECT_EQ(ScanValue(Channel(0)->last_freq), kF1);
}

TEST_F(ScanSelectTest, LookAheadChangesNeitherTheEngineNorTheLists) {
    ScanProgramBuilder builder;
    // Token 49 stands where the yield would be: it is the first value of the temporary lockout
    // count, so a real pass would raise it to 50.
    builder.AddTokenChannel(TokenList().Frequency(kF1).Tag(1).Token(49).Frequency(kF2).Tag(2).Yield().End());
    builder.AddSingle(kF3);
    Load(builder);
    const WORD index = engine_->channel_index;
    const BYTE* program = reinterpret_cast<const BYTE*>(engine_program(engine_));
    // The whole loaded program is copied, because lockout counts are kept in its list bytes; any
    // write by the look-ahead shows up in the comparison at the end.
    const std::vector<std::uint8_t> before(program, program + engine_program(engine_)->length);
    scan_vfo_record out{};
    ASSERT_EQ(scan_select_channel(engine_, Main(), &out, 0), 1);
    EXPECT_EQ(ScanValue(out.frequency), kF2); // the counting entry is passed over, but not counted
    EXPECT_EQ(ScanValue(engine_->channel_index), index);
    EXPECT_EQ(ScanValue(engine_->engine_flags), 0u);
    EXPECT_EQ(std::vector<std::uint8_t>(program, program + engine_program(engine_)->length), before);
}

// ---- ID matching ------------------------------------------------------------------------------

struct IdCase {
    const char* name;
    DWORD chan_flags;
    BYTE required_system;
    BYTE stay;
    // In the hold rows this is the ID being held. With system 2 the value must match as well, so
    // 101 is refused against 100; with system 4 only the system counts, so 88 is accepted against
    // 100.
    scan_id_record held;     // the channel's hit_id
    // The last row's 0xFFFFFFFE stands for any value, and only the system, 3, has to match.
    scan_id_record expected; // current's expected ID
    scan_id_record id;
    int accepted;
    // Compared only in rows that accept; in the others it has no effect.
    DWORD followed_value; // expected ID value of the record to follow
};

// Flag 0x800 turns on the channel's ID list and required system, and 0x1000 on top of it also lets
// unlisted IDs through. So 1234 is refused from system 5 although its value is listed, and 55 from
// system 4 is refused with 0x800 but accepted with 0x1800.
TEST_F(ScanSelectTest, IdMatchingTable) {
    const std::vector<IdCase> cases = {
        {"filter: other system", 0x800, 4, 0, {}, {}, ScanId(1234, 5), 0, 0},
        {"filter: listed", 0x800, 4, 0, {}, {}, ScanId(1234, 4), 1, 1234},
        {"filter: listed, locked out", 0x800, 4, 0, {}, {}, ScanId(77, 4), 0, 77},
        {"filter: not listed", 0x800, 4, 0, {}, {}, ScanId(55, 4), 0, 55},
        {"filter open: not listed", 0x1800, 4, 0, {}, {}, ScanId(55, 4), 1, 55},
        {"hold: any on conventional", 0, 0, 255, ScanId(9, 0), {}, ScanId(1, 3), 1, 1},
        {"hold: same talk group", 0, 0, 255, ScanId(100, 2), {}, ScanId(100, 2), 1, 100},
        {"hold: other talk group", 0, 0, 255, ScanId(100, 2), {}, ScanId(101, 2), 0, 101},
        {"hold: same tone system", 0, 0, 255, ScanId(100, 4), {}, ScanId(88, 4), 1, 88},
        {"hold: other tone system", 0, 0, 255, ScanId(100, 4), {}, ScanId(88, 5), 0, 88},
        {"any ID of the system", 0, 0, 0, {}, ScanId(0xFFFFFFFE, 3), ScanId(42, 3), 1, 42},
    };
    ScanProgramBuilder builder;
    const int single = builder.AddSingle(kF1);
    // The list holds one plain entry and one with flag 0x08, which makes 77 a listed ID that is
    // still refused.
    builder.SetIdList(single, {ScanId(1234, 4), ScanId(77, 4, 0x08)});
    Load(builder);
    for (const IdCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The rows share one loaded program, so the inputs are all written anew before each call
        // and no row depends on the one before.
        scan_channel* channel = Channel(0);
        channel->chan_flags = test.chan_flags;
        channel->required_system = test.required_system;
        channel->hit_id = test.held;
        engine_->stay = test.stay;
        engine_->current.id = test.expected;
        scan_vfo_record out{};
        EXPECT_EQ(scan_id_match(engine_, Main(), &out, channel, &test.id), test.accepted);
        if (test.accepted) {
            EXPECT_EQ(ScanValue(out.id.value), test.followed_value);
        }
    }
}

TEST_F(ScanSelectTest, ListChannelAcceptsAnIdAnEntryOnTheCurrentFrequencyExpects) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList()
                                .Frequency(kF1)
                                .Tag(1)
                                .ExpectedId(500)
                                .IdSystem(4)
                                .Yield()
                                .Frequency(kF1)
                                .Tag(2)
                                .ExpectedId(600)
                                .IdSystem(4)
                                .Yield()
                                .Frequency(kF2)
                                .Tag(3)
                                .Yield()
                                .End());
    Load(builder);
    // Matching looks only at entries on the frequency the engine is on now, so this picks the
    // first two entries.
    engine_->current.frequency = kF1;
    scan_vfo_record out{};
    scan_id_record id = ScanId(600, 4);
    ASSERT_EQ(scan_id_match(engine_, Main(), &out, Channel(0), &id), 1);
    EXPECT_EQ(ScanValue(out.channel_tag), 2);
    // An entry here has 5 + 5 + 5 + 2 + 1 = 18 bytes, so the second yield token is at 17 + 18 =
    // 35. The match leaves last_emit on the entry that accepted the ID, not on the first one of
    // that frequency.
    EXPECT_EQ(ScanValue(Channel(0)->last_emit), ScanValue(Channel(0)->token_list) + 35);
    // Neither entry on kF1 expects 700, so it is refused; the same ID is accepted below once the
    // frequency is kF2.
    id = ScanId(700, 4);
    EXPECT_EQ(scan_id_match(engine_, Main(), &out, Channel(0), &id), 0);
    engine_->current.frequency = kF2; // an entry expecting nothing accepts every ID
    EXPECT_EQ(scan_id_match(engine_, Main(), &out, Channel(0), &id), 1);
    EXPECT_EQ(ScanValue(out.channel_tag), 3);
}

// A grant's third value is read either as a logical channel number, looked up in the list, or as a
// frequency in Hz. The number stored in an entry is one less than the one granted: grant 5 finds
// the entry numbered 4 (kF2), and grant 7 the one numbered 6 (kF3). 255 means followed, 0 means
// ignored.
TEST_F(ScanSelectTest, GrantsFollowLogicalChannelsOrFrequencies) {
    ScanProgramBuilder builder;
    builder.AddTokenChannel(TokenList()
                                .Frequency(kF1)
                                .Tag(1)
                                .ChannelNumber(0)
                                .Yield()
                                .Frequency(kF2)
                                .Tag(2)
                                .ChannelNumber(4)
                                .Yield()
                                .Frequency(kF3)
                                .Tag(3)
                                .ChannelNumber(6)
                                .Yield()
                                .End());
    builder.Channel(0).entry_count = 10; // logical channel numbers up to 10
    Load(builder);
    scan_channel* channel = Channel(0);
    scan_vfo_record control{};
    // Takes the first entry, kF1 with tag 1, as the control channel before any grant comes; the
    // frequency grant below reuses its record.
    ASSERT_EQ(token_next_cached(engine_, Main(), &control, channel, 0), TOKEN_RESULT_RECORD);

    const scan_id_record edacs = ScanId(321, 6);
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &edacs, 5, channel), 255);
    EXPECT_EQ(ScanValue(engine_->current.frequency), kF2);
    EXPECT_EQ(ScanValue(engine_->current.id.value), 321u);
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &edacs, 4, channel), 0); // no entry numbered 3

    // The same call again within 500 ms of its end is ignored.
    engine_->grant_end_tick = Tick();
    engine_->grant_end_channel = 7;
    engine_->grant_end_id = 321;
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &edacs, 7, channel), 0);
    // One millisecond past the 500, so the same grant now counts as a new call.
    clock_.Advance(501);
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &edacs, 7, channel), 255);
    EXPECT_EQ(ScanValue(engine_->current.frequency), kF3);

    const scan_id_record motorola = ScanId(100, 2);
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &motorola, 851012500, channel), 255);
    // No list entry has this frequency. The grant supplies it, and the other fields come from the
    // control channel's record.
    EXPECT_EQ(ScanValue(engine_->current.frequency), 851012500u);
    EXPECT_EQ(ScanValue(engine_->current.channel_tag), 1);                     // the control channel's record
    EXPECT_EQ(scan_follow_grant(engine_, Main(), &motorola, kF1, channel), 0); // the control channel
}

} // namespace
