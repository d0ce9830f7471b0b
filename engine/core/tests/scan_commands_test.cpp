/*
 * Tests of the commands an engine accepts: each test loads a scan program, usually the same one of
 * three channels, sets the engine's state by hand, executes command blocks and reads the result
 * back from engine fields, channel records and program memory. Two tables cover the single-effect
 * commands and the lock-out rules by channel type; the other tests follow state through several
 * calls, for pass-through, the deferred queue, joined engines, auxiliary devices and the
 * dispatcher. State must be set after the load, since the load supplies the engine being written
 * to. The table tests free all engines after each row, so that every row starts on a newly loaded
 * one.
 */
#include "core/dispatcher.h"
#include "core/scan_commands.h"
#include "core/scan_select.h"
#include "scan_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The three list frequencies differ so that a command can name the current one and miss the
// others, as the skip cases do with kF2 and kF3.
constexpr DWORD kF1 = 145500000;
constexpr DWORD kF2 = 146000000;
constexpr DWORD kF3 = 146500000;
// Base and spacing of the range in channel 1. Map bits count steps from the base: kRangeLow + 5 *
// kRangeStep is 430062500 and belongs to bit 5.
constexpr DWORD kRangeLow = 430000000;
constexpr DWORD kRangeStep = 12500;

// The default index 0xFFFF addresses no channel, which leaves the command to go by its id. Channel
// 0 therefore has to be given as an explicit index of 0, and an id of 0 means that no id is given.
engine_command_block Command(int op, BYTE arg = 0, int32_t id = 0, int32_t value = 0, WORD index = 0xFFFF) {
    engine_command_block block{};
    block.op = BYTE(op);
    block.arg = arg;
    block.id = id;
    block.value = value;
    block.index = index;
    return block;
}

// Adds a fixed program, further engines for the join tests, and readers for program memory. The
// readers are needed because a lock-out is kept in the token list or in a bit map and not in an
// engine field.
class ScanCommandsTest : public ScanFixture {
public:
    // Channel 0: a list of three entries tagged 1-3; channel 1: a range with a heard map tagged
    // 7; channel 2: a single frequency tagged 9.
    static ScanProgramBuilder MixedProgram(BYTE kind = ENGINE_KIND_NORMAL) {
        ScanProgramBuilder builder;
        builder.Kind(kind);
        // In each entry the tag stands before the yield token that closes it. YieldTokenOf depends
        // on this order to match the two.
        builder.AddTokenChannel(TokenList()
                                    .Frequency(kF1)
                                    .Tag(1)
                                    .Yield()
                                    .Frequency(kF2)
                                    .Tag(2)
                                    .Yield()
                                    .Frequency(kF3)
                                    .Tag(3)
                                    .Yield()
                                    .End());
        // The range runs 64 steps, up to 430800000, so the steps 3, 5 and 9 used by the tests all
        // lie inside it. This channel type has a heard map beside its skip map, and the tests read
        // both.
        const int range = builder.AddRange(kRangeLow, kRangeLow + 64 * kRangeStep, kRangeStep, 20,
                                           CHANNEL_TYPE_RANGE_HEARD);
        // A range or single channel carries its tag in the template record, where a list carries
        // one tag for each entry among its tokens.
        builder.Channel(range).template_record.channel_tag = 7;
        const int single = builder.AddSingle(121500000);
        builder.Channel(single).template_record.channel_tag = 9;
        return builder;
    }

    void LoadMixed(BYTE kind = ENGINE_KIND_NORMAL) {
        Load(MixedProgram(kind));
        // Cases expect hold to turn 255 or to stay 0, so it has to start from a known 0.
        engine_->hold = 0;
    }

    // Another engine on the same devices, loaded with `builder`; answers its record.
    scan_engine* LoadAnother(const ScanProgramBuilder& builder, WORD* handle_out = nullptr) {
        // The image belongs to the test object, so its pages outlive this call, and the unique_ptr
        // keeps its address fixed when the vector grows. TearDown frees the engines before this
        // member is destroyed.
        others_.push_back(std::make_unique<ScanProgramImage>(builder.Build()));
        const WORD handle = engine_alloc(others_.back()->Pages());
        EXPECT_FALSE(scan_status_is_error(handle));
        // Only the main device is set, the same device 1 that Load uses by default. The notify
        // window stays 0, where Load points it at sink_.
        scan_engine record{};
        record.main_handle = 1;
        EXPECT_EQ(engine_setup(handle, &record), SCAN_OK);
        EXPECT_EQ(engine_load_program(handle, others_.back()->Program()), SCAN_OK);
        if (handle_out != nullptr) *handle_out = handle;
        return engine_from_handle(handle);
    }

    // The block is taken by value, so changes the engine makes to it are lost here. A test that
    // wants to see them calls engine_execute_command with its own block.
    WORD Execute(scan_engine* engine, engine_command_block block) {
        return engine_execute_command(engine, &block);
    }
    WORD Execute(engine_command_block block) { return Execute(engine_, block); }

    // The yield token of the entry tagged `tag` in channel 0's list.
    BYTE YieldTokenOf(scan_engine* engine, DWORD tag) {
        // Walks the list from its first token and remembers the last tag seen until a yield token
        // closes the entry. The answer is 0 when the list ends, or an address does not resolve,
        // before the tag is found.
        scan_channel* channel = program_channel(engine, 0);
        const DWORD list = channel->token_list;
        DWORD entry_tag = 0;
        for (DWORD at = list;;) {
            const BYTE* token = static_cast<const BYTE*>(program_address(engine, at, 1));
            if (token == nullptr || *token == TOKEN_END) return 0;
            // The four tag bytes directly follow the token byte and need not be aligned, hence the
            // copy.
            if (*token == TOKEN_TAG) std::memcpy(&entry_tag, token + 1, 4);
            // Locked and temporarily locked entries must pass this check as well, because the
            // tests compare the returned token with those values.
            if (token_is_yield(*token)) {
                if (entry_tag == tag) return *token;
                // Without this reset an entry that has no tag would inherit the tag of the entry
                // before it.
                entry_tag = 0;
            }
            // Tokens differ in length, so the walk moon by the length of the current one; a fixed
            // step would take operand bytes for tokens.
            at += scan_token_length(token, 64);
        }
    }

    bool MapBit(scan_engine* engine, DWORD map, DWORD frequency) {
        // The frequency must not lie below kRangeLow, or the unsigned subtraction wraps round.
        const DWORD bit = (frequency - kRangeLow) / kRangeStep;
        // The bits begin 8 bytes after the map's address, lowest bit first. Step 9 is bit 9, which
        // is found in the byte at map + 9 under bit 1.
        const BYTE* byte = static_cast<const BYTE*>(program_address(engine, map + 8 + bit / 8, 1));
        // An address that does not resolve reads as a clear bit.
        return byte != nullptr && (*byte >> (bit % 8) & 1) != 0;
    }

    // The engine is on `tag`/`frequency` of channel `index`, in `mode`.
    void PutOn(scan_engine* engine, DWORD index, int32_t tag, DWORD frequency, int mode) {
        // The position is written straight into the engine without running a step, so a test can
        // choose a state that no signal has led to.
        engine->channel_index = WORD(index);
        engine->current.channel_tag = tag;
        engine->current.frequency = frequency;
        engine->mode = BYTE(mode);
        // Both start values differ from what ending a hit leaves behind, end_hit 255 and
        // next_delay 0, so a change and the lack of one can both be seen.
        engine->end_hit = 0;
        engine->next_delay = 50;
    }

    std::vector<std::unique_ptr<ScanProgramImage>> others_;
};

// ---- One command, one effect --------------------------------------------------------------------

struct simple_case {
    const char* name;
    engine_command_block block;
    // Runs after PutOn and may therefore override the mode or position; null when the common start
    // state will do.
    std::function<void(scan_engine&)> prepare;
    WORD status;
    // Receives the engine and main device 1, as some commands write to the device and not to the
    // engine.
    std::function<void(scan_engine&, device&)> check;
};

TEST_F(ScanCommandsTest, EachCommandChangesWhatItNames) {
    // Every case starts on tag 2 at kF2 of channel 0, in hit mode, with the device's ObsReqd at 5.
    // Ids and frequencies in the blocks are chosen to match or miss that position.
    const std::vector<simple_case> cases = {
        {"set mode", Command(ECMD_SET_MODE, SCAN_MODE_FOLLOW),
         [](scan_engine& e) { e.mode = SCAN_MODE_DWELL; }, SCAN_OK,
         [](scan_engine& e, device&) {
             // The mode that was left is the dwell set by the preparation, not the hit mode set by
             // PutOn.
             EXPECT_EQ(ScanValue(e.previous_mode), SCAN_MODE_DWELL);
             EXPECT_EQ(ScanValue(e.mode), SCAN_MODE_FOLLOW);
             EXPECT_EQ(ScanValue(e.next_delay), 0u);
             EXPECT_EQ(ScanValue(e.mode_notice), 255);
         }},
        {"resume without id ends the hit", Command(ECMD_RESUME), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // With an id of 0 the command is unconditional; the next two cases show that a given
             // id has to match the current tag, 2.
             EXPECT_EQ(ScanValue(e.end_hit), 255);
             EXPECT_EQ(ScanValue(e.next_delay), 0u);
         }},
        {"resume of another tag keeps the hit", Command(ECMD_RESUME, 0, 5), nullptr, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.end_hit), 0); }},
        {"resume of the current tag in a voice call", Command(ECMD_RESUME, 0, 2),
         [](scan_engine& e) { e.mode = SCAN_MODE_VOICE_HIT; }, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.end_hit), 255); }},
        {"kind", Command(ECMD_SET_KIND, ENGINE_KIND_PEER), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             EXPECT_EQ(ScanValue(e.kind), ENGINE_KIND_PEER);
             // Changing the kind also ends the hit in progress.
             EXPECT_EQ(ScanValue(e.end_hit), 255);
         }},
        {"priority mode", Command(ECMD_SET_PRIORITY_MODE, 2), nullptr, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.priority_mode), 2); }},
        {"priority threshold", Command(ECMD_SET_PRIORITY_THRESHOLD, 40), nullptr, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.priority_threshold), 40); }},
        {"pause", Command(ECMD_PAUSE), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // An engine of the normal kind is held at once, and the measurement stop stays
             // unused.
             EXPECT_EQ(ScanValue(e.hold), 255);
             EXPECT_EQ(ScanValue(e.meas_stop), 0);
         }},
        {"pause of a measurement engine stops at the end of the pass", Command(ECMD_PAUSE),
         [](scan_engine& e) { e.kind = ENGINE_KIND_MEAS; }, SCAN_OK,
         [](scan_engine& e, device&) {
             // A measurement engine keeps running for now: hold stays 0, while the stop and the
             // period close are only requested.
             EXPECT_EQ(ScanValue(e.hold), 0);
             EXPECT_EQ(ScanValue(e.meas_stop), 255);
             EXPECT_EQ(ScanValue(e.period_close), 255);
         }},
        {"unpause starts a new period and pass", Command(ECMD_UNPAUSE),
         [](scan_engine& e) {
             // Nonzero values in all three fields, so that each reset shows.
             e.hold = 255;
             e.step_count = 7;
             e.step_time_sum = 700;
         },
         SCAN_OK,
         [](scan_engine& e, device&) {
             EXPECT_EQ(ScanValue(e.hold), 0);
             EXPECT_EQ(ScanValue(e.step_count), 0u);
             EXPECT_EQ(ScanValue(e.step_time_sum), 0u);
             // Virtual time does not move while the command runs, so the recorded ticks can be
             // compared exactly.
             EXPECT_EQ(ScanValue(e.period_start_tick), engine_tick_now());
             EXPECT_EQ(ScanValue(e.pass_start_tick), engine_tick_now());
             EXPECT_EQ(ScanValue(e.pass_first_tick), engine_tick_now());
             // The new pass and the new period have to share one start time.
             EXPECT_EQ(ScanValue(e.pass_start_time), ScanValue(e.period_start_time));
             EXPECT_NE(ScanValue(e.pass_start_precise), 0u);
         }},
        {"unpause withdraws a measurement stop not reached yet", Command(ECMD_UNPAUSE),
         [](scan_engine& e) {
             e.kind = ENGINE_KIND_MEAS;
             e.meas_stop = 255;
         },
         SCAN_OK,
         [](scan_engine& e, device&) {
             // Here hold was 0 all along; what the command takes back is the pending stop.
             EXPECT_EQ(ScanValue(e.hold), 0);
             EXPECT_EQ(ScanValue(e.meas_stop), 0);
         }},
        {"unpause with measurement stop", Command(ECMD_UNPAUSE_MEAS_STOP),
         [](scan_engine& e) { e.hold = 255; }, SCAN_OK,
         [](scan_engine& e, device&) {
             // The engine runs again but with the stop already requested, which is the difference
             // from a plain unpause.
             EXPECT_EQ(ScanValue(e.hold), 0);
             EXPECT_EQ(ScanValue(e.meas_stop), 255);
         }},
        {"close period", Command(ECMD_CLOSE_PERIOD), nullptr, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.period_close), 255); }},
        {"client byte", Command(ECMD_SET_CLIENT_BYTE, 0x5A), nullptr, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.client_byte), 0x5A); }},
        {"samples per record and observations", Command(ECMD_SET_MEAS_PER_SAMPLE, 255, 0, 0, 12), nullptr,
         SCAN_OK,
         [](scan_engine& e, device& main) {
             EXPECT_EQ(ScanValue(e.meas_per_sample), 255);
             // The block's index field carries the observation count here and does not address a
             // channel.
             EXPECT_EQ(ScanValue(main.ObsReqd), 12);
         }},
        {"samples per record, observations kept", Command(ECMD_SET_MEAS_PER_SAMPLE, 0, 0, 0, 0),
         [](scan_engine& e) { e.meas_per_sample = 255; }, SCAN_OK,
         [](scan_engine& e, device& main) {
             EXPECT_EQ(ScanValue(e.meas_per_sample), 0);
             // An index of 0 leaves the device's count alone, so the 5 set before the case is
             // still there.
             EXPECT_EQ(ScanValue(main.ObsReqd), 5);
         }},
        {"clear id", Command(ECMD_CLEAR_ID), [](scan_engine& e) { e.current_id = ScanId(77, 6); }, SCAN_OK,
         [](scan_engine& e, device&) {
             // An id has two parts, and both must be cleared.
             EXPECT_EQ(ScanValue(e.current_id.value), 0u);
             EXPECT_EQ(ScanValue(e.current_id.system), 0);
         }},
        {"or flags", Command(ECMD_OR_FLAGS, 0, 0, 0x30000), [](scan_engine& e) { e.hit_flags = 0x1; },
         SCAN_OK, [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.hit_flags), 0x30001u); }},
        {"skip the current hit", Command(ECMD_SKIP_HIT, 0, 2, int32_t(kF2)), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // The hit is skipped because both the id 2 and the frequency kF2 match the current
             // position.
             EXPECT_EQ(ScanValue(e.hit_flags), 0x100000u);
             EXPECT_EQ(ScanValue(e.end_hit), 255);
         }},
        {"skip of another frequency", Command(ECMD_SKIP_HIT, 0, 0, int32_t(kF3)), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // A frequency that is not the current one is no error: the status is SCAN_OK and
             // nothing changes.
             EXPECT_EQ(ScanValue(e.hit_flags), 0u);
             EXPECT_EQ(ScanValue(e.end_hit), 0);
         }},
        {"id hold off", Command(ECMD_ID_HOLD, 0), [](scan_engine& e) { e.id_hold = 255; }, SCAN_OK,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.id_hold), 0); }},
        {"id hold outside a call", Command(ECMD_ID_HOLD, 1),
         [](scan_engine& e) {
             e.mode = SCAN_MODE_DWELL;
             e.current_id = ScanId(77, 6);
         },
         ECMD_REFUSED, [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.id_hold), 0); }},
        {"id hold on a filtered channel in a call", Command(ECMD_ID_HOLD, 1),
         [](scan_engine& e) {
             e.current_id = ScanId(77, 6);
             // This flag is what separates the case from the refused one on an unfiltered channel,
             // which has the same id and mode.
             program_channel(&e, 0)->chan_flags = 0x800;
         },
         SCAN_OK,
         [](scan_engine& e, device&) {
             EXPECT_EQ(ScanValue(e.id_hold), 255);
             // The id being held is copied into the channel, here the 77 set in the preparation.
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->hit_id.value), 77u);
         }},
        {"id hold on an unfiltered channel", Command(ECMD_ID_HOLD, 1),
         [](scan_engine& e) { e.current_id = ScanId(77, 6); }, ECMD_REFUSED,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(e.id_hold), 0); }},
        {"filter open for a tag", Command(ECMD_SET_ID_FILTER_OPEN, 1, 7), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // Tag 7 belongs to channel 1 alone, so channel 0 must stay as it was.
             EXPECT_EQ(ScanValue(program_channel(&e, 1)->chan_flags) & 0x1000, 0x1000u);
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->chan_flags) & 0x1000, 0u);
         }},
        {"filter closed everywhere", Command(ECMD_SET_ID_FILTER_OPEN, 0, -1),
         [](scan_engine& e) {
             for (DWORD i = 0; i < 3; ++i)
                 program_channel(&e, i)->chan_flags = 0x1800;
         },
         SCAN_OK,
         [](scan_engine& e, device&) {
             for (DWORD i = 0; i < 3; ++i)
                 EXPECT_EQ(ScanValue(program_channel(&e, i)->chan_flags), 0x800u) << i;
         }},
        {"mark one channel", Command(ECMD_MARK_CHANNEL, 0, 0, 0, 0),
         [](scan_engine& e) { program_channel(&e, 0)->active = 0; }, SCAN_OK,
         [](scan_engine& e, device&) {
             // Marking sets the two bits of 0xC and switches the list on again, after the
             // preparation had switched it off.
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->chan_flags), 0xCu);
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->active), 255);
             EXPECT_EQ(ScanValue(program_channel(&e, 1)->chan_flags), 0u);
         }},
        {"mark a channel past the last", Command(ECMD_MARK_CHANNEL, 0, 0, 0, 3), nullptr, SCAN_E_BAD_ARGUMENT,
         [](scan_engine& e, device&) { EXPECT_EQ(ScanValue(program_channel(&e, 0)->chan_flags), 0u); }},
        {"switch off by index ends the current hit", Command(ECMD_FLAG_CLEAR, 0, 0, 0, 0), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // A list is switched off through its active field. The hit ends too because channel 0
             // is the current channel.
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->active), 0);
             EXPECT_EQ(ScanValue(e.end_hit), 255);
         }},
        {"switch off a range and a single by tag", Command(ECMD_FLAG_CLEAR, 0, -1), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->active), 0);
             // A range and a single are switched through the lockout counter in their template
             // record, and the range's active field stays at 255.
             EXPECT_EQ(ScanValue(program_channel(&e, 1)->template_record.lockout_counter), 255);
             EXPECT_EQ(ScanValue(program_channel(&e, 1)->active), 255);
             EXPECT_EQ(ScanValue(program_channel(&e, 2)->template_record.lockout_counter), 255);
         }},
        {"switch on by tag", Command(ECMD_FLAG_SET, 0, 9),
         [](scan_engine& e) { program_channel(&e, 2)->template_record.lockout_counter = 255; }, SCAN_OK,
         [](scan_engine& e, device&) {
             EXPECT_EQ(ScanValue(program_channel(&e, 2)->template_record.lockout_counter), 0);
             // Switching a channel on does not disturb the hit in progress.
             EXPECT_EQ(ScanValue(e.end_hit), 0);
         }},
        {"an id of none switches nothing", Command(ECMD_FLAG_CLEAR, 0, 0), nullptr, SCAN_OK,
         [](scan_engine& e, device&) {
             // An id of 0 with no index selects no channel, and the command still answers SCAN_OK.
             EXPECT_EQ(ScanValue(program_channel(&e, 0)->active), 255);
             EXPECT_EQ(ScanValue(program_channel(&e, 1)->template_record.lockout_counter), 0);
         }},
    };
    for (const simple_case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadMixed();
        // The device outlives the engines, so a count written by an earlier case would otherwise
        // carry over.
        Device(1).ObsReqd = 5;
        // The common position comes first and the case's own preparation second, so the latter
        // wins where both write a field.
        PutOn(engine_, 0, 2, kF2, SCAN_MODE_HIT);
        if (c.prepare) c.prepare(*engine_);
        EXPECT_EQ(Execute(c.block), c.status);
        c.check(*engine_, Device(1));
        engine_free_all();
    }
}

TEST_F(ScanCommandsTest, MarkAllAsksEveryListForRecheckPasses) {
    ScanProgramBuilder builder;
    for (int i = 0; i < 3; ++i)
        builder.AddTokenChannel(TokenList().Frequency(kF1 + DWORD(i) * 100000).Yield().End());
    Load(builder);
    // Switched off beforehand so that the command can be seen to switch each list on again.
    for (DWORD i = 0; i < 3; ++i)
        Channel(i)->active = 0;
    EXPECT_EQ(Execute(Command(ECMD_MARK_ALL)), SCAN_OK);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(ScanValue(Channel(i)->chan_flags), 0xCu) << i;
        EXPECT_EQ(ScanValue(Channel(i)->active), 255) << i;
    }
}

TEST_F(ScanCommandsTest, UnknownOpsAreRefusedWithTheirCheckRecorded) {
    LoadMixed();
    for (int op : {0, 4, 5, 14, 28, 30, 32, 36, 42, 255}) {
        // Clears the recorded error, or the line left by the previous op would satisfy the check
        // below.
        engine_set_error(0, 0);
        // The refusal uses this status although a block is passed.
        EXPECT_EQ(Execute(Command(op)), SCAN_E_NULL_BUFFER) << op;
        EXPECT_NE(engine_error_line(), 0u) << op;
    }
}

// ---- Lock-out rules ---------------------------------------------------------------------------------

TEST_F(ScanCommandsTest, LockingOutARangeFrequencyByTagMarksItsSkipMap) {
    LoadMixed();
    const DWORD frequency = kRangeLow + 5 * kRangeStep;
    // The engine is put on the very frequency that gets locked out, so the command has to act on
    // the hit as well as on the map.
    PutOn(engine_, 1, 7, frequency, SCAN_MODE_HIT);
    // No index is given; the range is found through its tag 7 alone.
    EXPECT_EQ(Execute(Command(ECMD_LOCKOUT, 0, 7, int32_t(frequency))), SCAN_OK);
    EXPECT_TRUE(MapBit(engine_, Channel(1)->skip_map, frequency));
    // The frequency was the one being heard: the hit ends, flagged as locked out.
    EXPECT_EQ(ScanValue(engine_->end_hit), 255);
    EXPECT_EQ(ScanValue(engine_->hit_flags) & 0x2, 0x2u);

    EXPECT_EQ(Execute(Command(ECMD_UNLOCK, 0, 7, int32_t(frequency))), SCAN_OK);
    EXPECT_FALSE(MapBit(engine_, Channel(1)->skip_map, frequency));
}

TEST_F(ScanCommandsTest, LockOutRulesByChannelType) {
    struct lockout_case {
        const char* name;
        engine_command_block block;
        WORD status;
        std::function<void(ScanCommandsTest&, scan_engine&)> check;
    };
    // Step 9 falls in the second byte of the map and is not the frequency the engine is on.
    const DWORD other = kRangeLow + 9 * kRangeStep;
    // Id 44 appears twice on purpose: an addressed list that lacks it answers SCAN_OK, while a
    // search without an index that finds it nowhere answers SCAN_E_EMPTY.
    const std::vector<lockout_case> cases = {
        {"list entry by tag", Command(ECMD_LOCKOUT, 0, 3), SCAN_OK,
         [](ScanCommandsTest& t, scan_engine& e) {
             EXPECT_EQ(t.YieldTokenOf(&e, 3), TOKEN_LOCKED);
             EXPECT_EQ(t.YieldTokenOf(&e, 2), TOKEN_YIELD);
         }},
        {"list entry in the addressed channel", Command(ECMD_LOCKOUT, 0, 1, 0, 0), SCAN_OK,
         [](ScanCommandsTest& t, scan_engine& e) { EXPECT_EQ(t.YieldTokenOf(&e, 1), TOKEN_LOCKED); }},
        {"list channel without an id", Command(ECMD_LOCKOUT, 0, 0, 0, 0), SCAN_E_BAD_ARGUMENT, nullptr},
        {"list channel without the id", Command(ECMD_LOCKOUT, 0, 44, 0, 0), SCAN_OK, nullptr},
        {"no channel and no id", Command(ECMD_LOCKOUT, 0, 0), SCAN_E_BAD_ARGUMENT, nullptr},
        {"an id no list holds", Command(ECMD_LOCKOUT, 0, 44), SCAN_E_EMPTY, nullptr},
        {"range frequency of another tag", Command(ECMD_LOCKOUT, 0, 3, int32_t(other), 1),
         SCAN_E_BAD_ARGUMENT,
         [other](ScanCommandsTest& t, scan_engine& e) {
             // The range is tagged 7, so id 3 contradicts the addressed channel, and the map must
             // stay untouched.
             EXPECT_FALSE(t.MapBit(&e, program_channel(&e, 1)->skip_map, other));
         }},
        {"range frequency heard", Command(ECMD_HEARD_MARK, 0, 0, int32_t(other), 1), SCAN_OK,
         [other](ScanCommandsTest& t, scan_engine& e) {
             // Marking as heard works without an id and writes the heard map only.
             EXPECT_TRUE(t.MapBit(&e, program_channel(&e, 1)->heard_map, other));
             EXPECT_FALSE(t.MapBit(&e, program_channel(&e, 1)->skip_map, other));
         }},
        {"single frequency", Command(ECMD_LOCKOUT, 0, 9), SCAN_OK,
         [](ScanCommandsTest&, scan_engine& e) { EXPECT_EQ(ScanValue(program_channel(&e, 2)->active), 0); }},
        {"unknown channel type", Command(ECMD_LOCKOUT, 0, 1, 0, 0), SCAN_E_BAD_ARGUMENT, nullptr},
    };
    for (const lockout_case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadMixed();
        // Tag 99 and frequency 1000 are not in the program, so no case can match the current
        // signal.
        PutOn(engine_, 2, 99, 1000, SCAN_MODE_DWELL);
        // The bad type has to be written after the load and is tied to the case by its name;
        // renaming the case means changing this line too.
        if (std::string(c.name) == "unknown channel type") Channel(0)->chan_type = 6;
        EXPECT_EQ(Execute(c.block), c.status);
        if (c.check) c.check(*this, *engine_);
        // None of these was the signal being heard.
        EXPECT_EQ(ScanValue(engine_->end_hit), 0);
        engine_free_all();
    }
}

TEST_F(ScanCommandsTest, LockingOutTheCurrentListEntryEndsTheHit) {
    LoadMixed();
    // Hang mode is used here to show that a hit ends from there as it does from hit mode.
    PutOn(engine_, 0, 2, kF2, SCAN_MODE_HANG);
    EXPECT_EQ(Execute(Command(ECMD_LOCKOUT, 0, 2, 0, 0)), SCAN_OK);
    EXPECT_EQ(YieldTokenOf(engine_, 2), TOKEN_LOCKED);
    EXPECT_EQ(ScanValue(engine_->end_hit), 255);
    // Compared as a whole value: the lock-out flag is the only one set.
    EXPECT_EQ(ScanValue(engine_->hit_flags), 0x2u);

    EXPECT_EQ(Execute(Command(ECMD_UNLOCK, 0, 2, 0, 0)), SCAN_OK);
    EXPECT_EQ(YieldTokenOf(engine_, 2), TOKEN_YIELD);
}

TEST_F(ScanCommandsTest, ATemporaryLockOutMarksTheIdAndEndsItsHit) {
    LoadMixed();
    PutOn(engine_, 0, 2, kF2, SCAN_MODE_HIT);
    // A temporary lock-out needs an id, and the refused call leaves the entry to the next one.
    EXPECT_EQ(Execute(Command(ECMD_TEMP_LOCKOUT, 0, 0)), SCAN_E_BAD_ARGUMENT);
    EXPECT_EQ(Execute(Command(ECMD_TEMP_LOCKOUT, 0, 2)), SCAN_OK);
    // The mark replaces the entry's yield token, as a lasting lock-out does, but with a value of
    // its own; the hit flag differs too, 0x4 in place of 0x2.
    EXPECT_EQ(YieldTokenOf(engine_, 2), TOKEN_TEMP_FIRST);
    EXPECT_EQ(ScanValue(engine_->end_hit), 255);
    EXPECT_EQ(ScanValue(engine_->hit_flags), 0x4u);
}

TEST_F(ScanCommandsTest, ASlaveForgetsTheHitsOfALockedOutTag) {
    LoadMixed(ENGINE_KIND_SLAVE);
    // The tags run 5, 6, 5, 6, so the entries to drop are not neighbours and the list has to close
    // up twice.
    for (int i = 0; i < 4; ++i) {
        engine_->hit_list[i].frequency = kF1 + DWORD(i);
        engine_->hit_list[i].channel_tag = i % 2 == 0 ? 5 : 6;
    }
    PutOn(engine_, 0, 1, kF1, SCAN_MODE_DWELL);
    // Messages posted before the command are counted first and subtracted below.
    const std::size_t before = Posted(WM_SCAN_HIT_LIST);
    EXPECT_EQ(Execute(Command(ECMD_LOCKOUT, 0, 5)), SCAN_OK); // no channel holds 5: nothing else
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST) - before, 2u);
    // The two entries of tag 6 move up to slots 0 and 1, and the slot behind them reads frequency
    // 0, which marks it as free.
    EXPECT_EQ(ScanValue(engine_->hit_list[0].channel_tag), 6);
    EXPECT_EQ(ScanValue(engine_->hit_list[1].channel_tag), 6);
    EXPECT_EQ(ScanValue(engine_->hit_list[2].frequency), 0u);
}

// ---- Pass-through ------------------------------------------------------------------------------------

TEST_F(ScanCommandsTest, APassThroughDeviceAnswersCommandsFirst) {
    LoadMixed();
    // This flag turns pass-through on; the driver is then asked before the engine handles the
    // command.
    engine_->engine_flags |= 0x4;
    // An arbitrary value, to show that the driver's answer comes back unchanged and the engine
    // leaves its own field alone.
    driver_.SetAnswer(DRV_ENGINE_COMMAND, 0x1234);
    EXPECT_EQ(Execute(Command(ECMD_SET_CLIENT_BYTE, 9)), 0x1234);
    EXPECT_EQ(ScanValue(engine_->client_byte), 0);
    EXPECT_EQ(driver_.CountOf(DRV_ENGINE_COMMAND), 1);

    // With this answer the driver declines, and the command takes effect in the engine as usual.
    driver_.SetAnswer(DRV_ENGINE_COMMAND, DRV_NOT_HANDLED);
    EXPECT_EQ(Execute(Command(ECMD_SET_CLIENT_BYTE, 9)), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->client_byte), 9);

    // Without pass-through the device is not asked.
    engine_->engine_flags &= ~DWORD(0x4);
    EXPECT_EQ(Execute(Command(ECMD_SET_CLIENT_BYTE, 3)), SCAN_OK);
    // The count stays at the two calls made while pass-through was on.
    EXPECT_EQ(driver_.CountOf(DRV_ENGINE_COMMAND), 2);
}

// ---- Deferred commands -------------------------------------------------------------------------------

TEST_F(ScanCommandsTest, DeferredCommandsQueueInOrderUpToOneHundred) {
    LoadMixed();
    // The argument carries each block's place in the queue, so the pops below can check the order.
    // A push returns the slot it filled.
    for (int i = 0; i < SCAN_DEFERRED_SLOTS; ++i) {
        const engine_command_block block = Command(ECMD_SET_CLIENT_BYTE, BYTE(i));
        EXPECT_EQ(engine_deferred_push(engine_, &block), i);
    }
    const engine_command_block extra = Command(ECMD_PAUSE);
    // A full queue answers -1 and must not overwrite a waiting command.
    EXPECT_EQ(engine_deferred_push(engine_, &extra), -1);

    engine_command_block out{};
    engine_deferred_pop(engine_, &out);
    EXPECT_EQ(ScanValue(out.arg), 0);
    // A pop moves the rest up by one, which leaves the last slot empty with op 0.
    EXPECT_EQ(ScanValue(engine_->deferred[SCAN_DEFERRED_SLOTS - 1].op), 0);
    // The freed slot takes the next push, behind the others.
    EXPECT_EQ(engine_deferred_push(engine_, &extra), SCAN_DEFERRED_SLOTS - 1);
    for (int i = 1; i < SCAN_DEFERRED_SLOTS; ++i) {
        engine_deferred_pop(engine_, &out);
        EXPECT_EQ(ScanValue(out.arg), i);
    }
    engine_deferred_pop(engine_, &out);
    EXPECT_EQ(ScanValue(out.op), ECMD_PAUSE);
    // Popping an empty queue hands back a block with op 0, and 0 is not a valid command.
    engine_deferred_pop(engine_, &out);
    EXPECT_EQ(ScanValue(out.op), 0);
}

// ---- Joined engines ----------------------------------------------------------------------------------

TEST_F(ScanCommandsTest, JoinedEnginesShareLockOutsPausesAndPriorities) {
    LoadMixed();
    WORD search_handle = 0;
    scan_engine* search = LoadAnother(MixedProgram(), &search_handle);
    // The roles follow the argument order: the first engine becomes the slave and the second the
    // search engine.
    ASSERT_EQ(engine_join(engine_, search, handle_, search_handle), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->kind), ENGINE_KIND_SLAVE);
    EXPECT_EQ(ScanValue(search->kind), ENGINE_KIND_SEARCH);
    EXPECT_EQ(ScanValue(engine_->joined_handle), search_handle);
    EXPECT_EQ(ScanValue(search->joined_handle), handle_);
    EXPECT_EQ(ScanValue(engine_->end_hit), 255);
    EXPECT_EQ(ScanValue(search->end_hit), 255);
    // Each engine must find the other, because shared commands travel in both directions below.
    EXPECT_EQ(engine_joined(engine_), search);
    EXPECT_EQ(engine_joined(search), engine_);

    // The lock-out addresses the search engine's range by index; the slave finds its own range
    // by the tag alone, and drops its hits of that tag.
    const DWORD frequency = kRangeLow + 3 * kRangeStep;
    engine_->hit_list[0].frequency = frequency;
    engine_->hit_list[0].channel_tag = 7;
    engine_command_block block = Command(ECMD_LOCKOUT, 0, 7, int32_t(frequency), 1);
    EXPECT_EQ(engine_execute_command(search, &block), SCAN_OK);
    // The caller's own block is changed: its index of 1 comes back as 0xFFFF.
    EXPECT_EQ(ScanValue(block.index), 0xFFFF);
    EXPECT_TRUE(MapBit(search, program_channel(search, 1)->skip_map, frequency));
    EXPECT_TRUE(MapBit(engine_, program_channel(engine_, 1)->skip_map, frequency));
    EXPECT_EQ(ScanValue(engine_->hit_list[0].frequency), 0u);
    // A list entry is marked in the search engine only: a slave takes its frequencies from its
    // hit list.
    EXPECT_EQ(Execute(search, Command(ECMD_LOCKOUT, 0, 3)), SCAN_OK);
    EXPECT_EQ(YieldTokenOf(search, 3), TOKEN_LOCKED);
    EXPECT_EQ(YieldTokenOf(engine_, 3), TOKEN_YIELD);

    // Here the slave passes the command to the search engine; the priority mode below goes the
    // other way.
    EXPECT_EQ(Execute(Command(ECMD_PAUSE)), SCAN_OK);
    EXPECT_EQ(ScanValue(search->hold), 255);
    EXPECT_EQ(Execute(search, Command(ECMD_SET_PRIORITY_MODE, 2)), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->priority_mode), 2);
    EXPECT_EQ(Execute(search, Command(ECMD_FLAG_CLEAR, 0, 9)), SCAN_OK);
    EXPECT_EQ(ScanValue(program_channel(engine_, 2)->template_record.lockout_counter), 255);
    // Not shared: the client byte.
    EXPECT_EQ(Execute(search, Command(ECMD_SET_CLIENT_BYTE, 4)), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->client_byte), 0);

    EXPECT_EQ(engine_sever(engine_, search), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->kind), ENGINE_KIND_NORMAL);
    EXPECT_EQ(ScanValue(search->kind), ENGINE_KIND_NORMAL);
    EXPECT_EQ(ScanValue(engine_->joined_handle), 0);
    // After the sever the pause set earlier stays on the former partner, since only engine_
    // receives this command.
    EXPECT_EQ(Execute(Command(ECMD_UNPAUSE)), SCAN_OK);
    EXPECT_EQ(ScanValue(search->hold), 255);
}

TEST_F(ScanCommandsTest, AFreedPartnersHandleNeverReachesTheEngineThatReusesIt) {
    LoadMixed();
    WORD search_handle = 0;
    scan_engine* search = LoadAnother(MixedProgram(), &search_handle);
    ASSERT_EQ(engine_join(engine_, search, handle_, search_handle), SCAN_OK);
    // Only the partner is freed, so engine_ lives on after the engine it was joined to is gone.
    ASSERT_EQ(engine_free(search_handle), SCAN_OK);

    WORD reused = 0;
    scan_engine* unrelated = LoadAnother(MixedProgram(), &reused);
    // An assertion that stops the test: unless the handle is given out again, the checks below
    // would prove nothing.
    ASSERT_EQ(reused, search_handle);
    // The handle names a live engine again, yet the join must not be taken to mean that engine.
    EXPECT_EQ(engine_joined(engine_), nullptr);
    EXPECT_EQ(Execute(Command(ECMD_PAUSE)), SCAN_OK);
    EXPECT_EQ(Execute(Command(ECMD_LOCKOUT, 0, 3)), SCAN_OK);
    EXPECT_EQ(Execute(Command(ECMD_SET_PRIORITY_THRESHOLD, 9)), SCAN_OK);
    EXPECT_EQ(ScanValue(unrelated->hold), 0);
    EXPECT_EQ(YieldTokenOf(unrelated, 3), TOKEN_YIELD);
    // 127 is the threshold a newly loaded engine has here, so the 9 sent to engine_ did not
    // arrive.
    EXPECT_EQ(ScanValue(unrelated->priority_threshold), 127);
}

// ---- Auxiliary devices -------------------------------------------------------------------------------

TEST_F(ScanCommandsTest, AuxiliaryDevicesAttachOnceAndAtMostThirtyTwo) {
    LoadMixed();
    EXPECT_EQ(engine_attach_aux_device(engine_, &Device(2)), SCAN_OK);
    // A second attach of the same device is refused and must not take another slot or raise the
    // count.
    EXPECT_EQ(engine_attach_aux_device(engine_, &Device(2)), SCAN_E_ALREADY);
    EXPECT_EQ(ScanValue(engine_->aux_devices[0]), 2u);
    EXPECT_EQ(ScanValue(engine_->aux_count), 1u);

    // Fill the other 31 slots with a stand-in handle, then a further device finds none free.
    for (int i = 1; i < SCAN_AUX_DEVICES; ++i)
        engine_->aux_devices[i] = 100 + DWORD(i);
    EXPECT_EQ(engine_attach_aux_device(engine_, &Device(3)), SCAN_E_FULL);

    // Detaching a device that was never attached is an error.
    EXPECT_EQ(engine_detach_aux_device(engine_, &Device(3)), SCAN_E_NOT_AVAILABLE);
    EXPECT_EQ(engine_detach_aux_device(engine_, &Device(2)), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->aux_devices[0]), 0u);
    EXPECT_EQ(ScanValue(engine_->aux_count), 0u);
    // The freed slot 0 is the only free one and is used again.
    EXPECT_EQ(engine_attach_aux_device(engine_, &Device(3)), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->aux_devices[0]), 3u);
}

TEST_F(ScanCommandsTest, TheDispatcherRoutesCommandsJoinsAndAttachments) {
    LoadMixed();
    WORD other_handle = 0;
    scan_engine* other = LoadAnother(MixedProgram(), &other_handle);
    engine_command_block block = Command(ECMD_SET_CLIENT_BYTE, 6);
    // The request names the function, the engine handle, a second number and a pointer; commands
    // pass their block through the pointer.
    EXPECT_EQ(scan_api_dispatch({API_ENGINE_COMMAND, handle_, 0, &block}), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->client_byte), 6);
    // No engine has handle 9, so the request fails before any engine is touched.
    EXPECT_EQ(scan_api_dispatch({API_ENGINE_COMMAND, 9, 0, &block}), SCAN_E_BAD_HANDLE);

    // For a join the second number is the partner's handle, and the engine named first becomes the
    // slave.
    EXPECT_EQ(scan_api_dispatch({API_ENGINE_JOIN, handle_, other_handle, nullptr}), SCAN_OK);
    EXPECT_EQ(ScanValue(engine_->kind), ENGINE_KIND_SLAVE);
    EXPECT_EQ(ScanValue(other->kind), ENGINE_KIND_SEARCH);
    // A bad partner handle leaves the join in place, so the sever after it still succeeds.
    EXPECT_EQ(scan_api_dispatch({API_ENGINE_SEVER, handle_, 9, nullptr}), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(scan_api_dispatch({API_ENGINE_SEVER, handle_, other_handle, nullptr}), SCAN_OK);
    EXPECT_EQ(ScanValue(other->joined_handle), 0);

    // The dispatcher takes a device by its handle, where the direct call takes the device record.
    EXPECT_EQ(scan_api_dispatch({API_AUX_ATTACH, handle_, 3, nullptr}), SCAN_OK);
    EXPECT_EQ(scan_api_dispatch({API_AUX_ATTACH, handle_, 3, nullptr}), SCAN_E_ALREADY);
    // The fixture has devices 1 to 3 only, so 7 is refused as a bad handle and not as a device
    // that is already attached.
    EXPECT_EQ(scan_api_dispatch({API_AUX_ATTACH, handle_, 7, nullptr}), SCAN_E_BAD_HANDLE);
    EXPECT_EQ(scan_api_dispatch({API_AUX_DETACH, handle_, 3, nullptr}), SCAN_OK);
    EXPECT_EQ(scan_api_dispatch({API_AUX_DETACH, handle_, 3, nullptr}), SCAN_E_NOT_AVAILABLE);
}

} // namespace
