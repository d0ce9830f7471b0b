// History records of finished hits, the hit time limit, DTMF records, the SEARCH-to-SLAVE hit
// list and the order of ID records, on loaded engines and virtual time.
#include "core/scan_history.h"

#include "core/scan_select.h"
#include "core/tests/scan_fixture.h"
#include "core/trace.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <string>

namespace {

// Builds hits by writing the engine's fields directly, so no scan steps have to run before a
// record is posted. Each test posts through the function under test, then reads the record back
// with History(), which also empties the queue, and counts messages through the sink.
class ScanHistoryTest : public ScanFixture {
protected:
    // A hit in progress on `frequency`, long enough to be logged by default.
    void SetHit(DWORD frequency, int tag, DWORD air_ms = 1200) {
        // The mode has to be a hit mode because the limit check is tested on hits set up here too.
        // A test that wants another mode sets it after this call.
        engine_->mode = BYTE(SCAN_MODE_HIT);
        engine_->current.frequency = frequency;
        engine_->current.channel_tag = tag;
        engine_->air_time = air_ms;
        // The start lies exactly the air time back, so span and air time agree, 1200 ms each by
        // default. Tests that need them apart overwrite the start tick afterwards.
        engine_->hit_start_tick = Tick() - air_ms;
        engine_->last_seen_tick = Tick();
        // Flags are cleared here, so a test has to set its own hit flags after SetHit, not before.
        engine_->hit_flags = 0;
    }

    // Forgets the messages so far, those still queued included.
    void ClearMessages() {
        // Pumping comes first: a message still queued would otherwise arrive after the clear and
        // be counted in the next case.
        sink_.Pump();
        sink_.Clear();
    }

    // Counts the set bits over a map in program memory. An address that does not resolve counts as
    // 0 bits, so the tests that rely on this also expect a count of 1 somewhere.
    int CountBits(DWORD map_address, DWORD size) {
        const auto* bytes = static_cast<const BYTE*>(program_address(engine_, map_address, size));
        int bits = 0;
        for (DWORD i = 0; bytes != nullptr && i < size; ++i)
            bits += __builtin_popcount(bytes[i]);
        return bits;
    }
};

// Every source field gets a value of its own, so a field copied from the wrong place shows up as a
// wrong number. The post is made without a channel, which must not keep the record from being
// queued.
TEST_F(ScanHistoryTest, RecordCarriesTheHitAndIsAnnounced) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder, 1, 2);
    SetHit(145500000, 77, 1500);
    // Moves the start back to 4000 ms while the air time stays 1500, which separates the record's
    // span (start to now) from its air time.
    engine_->hit_start_tick = Tick() - 4000;
    // Both start times are set; the record must carry this one, and the alternative counts only
    // when this is 0.
    engine_->acquire_time = 1700000000;
    engine_->start_time_alt = 1600000000;
    engine_->signal_obs = 12;
    engine_->signal_sum = 960;
    engine_->signal_min = 70;
    engine_->signal_max = 90;
    engine_->hit_start_precise = 0x0123456789ABCDEFull;
    engine_->current_id = ScanId(4321, 4);
    // Copies 16 characters and no terminator, so the check below compares a fixed length instead
    // of a C string.
    std::memcpy(engine_->info_text, "Tower           ", 16);
    std::memcpy(engine_->extra_text_1, "one", 4);
    std::memcpy(engine_->extra_text_2, "two", 4);

    scan_history_post(engine_, nullptr, slot_);

    sink_.Pump();
    ASSERT_EQ(sink_.Count(WM_SCAN_HISTORY), 1u);
    // The message names the engine by its handle, so a client can tell which queue to read.
    EXPECT_EQ(sink_.Messages().back().wParam, WPARAM(handle_));
    const auto records = History();
    ASSERT_EQ(records.size(), 1u);
    const scan_history_record& r = records[0];
    EXPECT_EQ(ScanValue(r.frequency), 145500000u);
    EXPECT_EQ(ScanValue(r.tag), 77);
    EXPECT_EQ(ScanValue(r.start_time), 1700000000u);
    EXPECT_EQ(ScanValue(r.air_ms), 1500u);
    EXPECT_EQ(ScanValue(r.obs_count), 12u);
    EXPECT_EQ(ScanValue(r.obs_sum), 960u);
    EXPECT_EQ(ScanValue(r.flags), HIT_FLAG_SECOND_DEVICE); // the engine has a second device
    EXPECT_EQ(ScanValue(r.span_ms), 4000u);
    EXPECT_EQ(ScanValue(r.count), 1u);
    EXPECT_EQ(ScanValue(r.start_precise), 0x0123456789ABCDEFull);
    const scan_id_record id = r.id;
    EXPECT_EQ(ScanValue(id.value), 4321u);
    EXPECT_EQ(ScanValue(id.system), 4);
    EXPECT_EQ(ScanValue(r.min), 70);
    EXPECT_EQ(ScanValue(r.max), 90);
    EXPECT_EQ(std::string(r.info_text, 16), "Tower           ");
    EXPECT_STREQ(r.text_1, "one");
    EXPECT_STREQ(r.text_2, "two");
}

// Covers the two fallbacks of a record: the alternative start time when no acquire time is known,
// and the air time as span when the start tick is not in the past.
TEST_F(ScanHistoryTest, StartTimeFallsBackAndSpanUsesAirTimeWhenTheStartLiesAhead) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder);
    SetHit(145500000, 5, 800);
    engine_->acquire_time = 0;
    engine_->start_time_alt = 1600000000;
    // With the start 50 ms ahead, now minus start would wrap to 4294967246 ms in unsigned
    // arithmetic; the record must show the air time of 800 instead.
    engine_->hit_start_tick = Tick() + 50;

    scan_history_post(engine_, nullptr, slot_);

    const auto records = History();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ScanValue(records[0].start_time), 1600000000u);
    EXPECT_EQ(ScanValue(records[0].span_ms), 800u);
    EXPECT_EQ(ScanValue(records[0].flags), 0u); // no second device
}

// Runs one hit per row through the rules that decide whether it is logged and which flags reach
// the record. The minimum air time is 500 ms, or 250 ms for systems 6 and 8, and the short-hits
// setting or a hit ended on request gets round it.
TEST_F(ScanHistoryTest, LoggingRules) {
    struct Case {
        const char* name;
        BYTE system;
        DWORD air_ms;
        int tag;
        // Flags on the engine when the hit is posted; the record's flags can differ, since some
        // bits only steer the logging.
        DWORD hit_flags;
        bool short_hits;
        bool logged;
        // Flags expected in the record, checked only when one was logged.
        DWORD record_flags;
    };
    // In the suppression rows 0x1000000 alone blocks the record. 0x13000000 adds 0x2000000 and
    // 0x10000000; the hit is then logged and only 0x2000000 is left in the record. In the
    // client-bit rows 0x21000 becomes 0x20000 and 0x41000 becomes 0x40000, so 0x1000 goes in both.
    const Case cases[] = {
        {"300 ms conventional below the 500 ms minimum", 0, 300, 5, 0, false, false, 0},
        {"300 ms on EDACS wide (250 ms minimum)", 6, 300, 5, 0, false, true, 0},
        {"300 ms on EDACS narrow", 8, 300, 5, 0, false, true, 0},
        {"200 ms on EDACS", 6, 200, 5, 0, false, false, 0},
        {"at the minimum", 0, 500, 5, 0, false, true, 0},
        {"time limit alone does not make a short hit worth logging", 0, 100, 5, 0x1, false, false, 0},
        {"ended on request with the time limit", 0, 100, 5, 0x1001, false, true, 0x1001},
        {"short hits log whatever the air time", 0, 100, 5, 0, true, true, 0},
        {"no air time and no tag", 0, 0, 0, 0x1001, true, false, 0},
        {"no air time but a tag", 0, 0, 9, 0, true, true, 0},
        {"suppressed by the client", 0, 1000, 5, 0x1000000, false, false, 0},
        {"suppression lifted", 0, 1000, 5, 0x13000000, false, true, 0x2000000},
        {"client bit drops ended-on-request", 0, 1000, 5, 0x21000, false, true, 0x20000},
        {"other client bit drops it too", 0, 1000, 5, 0x41000, false, true, 0x40000},
    };
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to run before the case's flags are stored, because it sets them to 0.
        SetHit(145500000, c.tag, c.air_ms);
        // SetHit leaves the system alone, so it is written for each row; otherwise a row would
        // inherit the 250 ms minimum from the one before.
        engine_->current.id.system = c.system;
        engine_->hit_flags = c.hit_flags;
        // Assigned in both directions, so that a row with short hits does not leave the setting on
        // for the next.
        engine_->engine_flags = c.short_hits ? ENGINE_FLAG_SHORT_HITS_BIT : 0;
        ClearMessages();

        scan_history_post(engine_, nullptr, slot_);

        const auto records = History();
        // Reading the queue also empties it, which lets every row expect exactly 0 or 1 record.
        EXPECT_EQ(records.size(), c.logged ? 1u : 0u);
        EXPECT_EQ(Posted(WM_SCAN_HISTORY), c.logged ? 1u : 0u);
        if (!records.empty()) {
            EXPECT_EQ(ScanValue(records[0].flags), c.record_flags);
        }
    }
}

// Fills the history pool to the last node and posts once more. The extra record is lost, the trace
// says so, and the client still gets a message for it.
TEST_F(ScanHistoryTest, FullQueueLosesTheRecordWithATraceLineAndScanningGoesOn) {
    TemporaryVeltrimHome home;
    const std::string path = home.Root() + "/trace.txt";
    // The trace has to be open before the failing post, since the line checked below is written at
    // that moment.
    ASSERT_EQ(trace_control(TRACE_OPEN, path.c_str()), 1);
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder);
    for (unsigned i = 0; i < HISTORY_POOL_NODES; ++i) {
        // Each hit has the default 1200 ms, well over the minimum, so each post takes one node.
        // Nothing reads the queue in between.
        SetHit(145500000 + i, 5);
        scan_history_post(engine_, nullptr, slot_);
    }
    // A frequency clearly apart from the queued ones, so the trace line can be tied to the lost
    // record.
    SetHit(146000000, 5);
    scan_history_post(engine_, nullptr, slot_);
    // Closed before the file is read back below.
    trace_close();

    EXPECT_EQ(History().size(), std::size_t(HISTORY_POOL_NODES));
    // One message more than there are records: a client must cope with a message that has no
    // record behind it.
    EXPECT_EQ(Posted(WM_SCAN_HISTORY), std::size_t(HISTORY_POOL_NODES) + 1);
    const std::string text = FileContents(path);
    EXPECT_NE(text.find("History queue failed  146000000."), std::string::npos) << text;
}

TEST_F(ScanHistoryTest, HeardRangeIsMarkedSoTheSearchDoesNotStopThereAgain) {
    ScanProgramBuilder builder;
    const int heard = builder.AddRange(430000000, 430250000, 12500, 10, CHANNEL_TYPE_RANGE_HEARD);
    const int plain = builder.AddRange(440000000, 440250000, 12500, 10, CHANNEL_TYPE_RANGE);
    // Puts the range's cursor two steps of 12500 above its lower end, on the frequency of the hits
    // below.
    builder.Channel(heard).template_record.frequency = 430025000;
    Load(builder);
    scan_channel* heard_channel = Channel(heard);
    scan_channel* plain_channel = Channel(plain);
    // Both values are taken from the loaded channel, as the map is addressed in program memory and
    // not by a pointer.
    const DWORD heard_map = heard_channel->heard_map;
    const DWORD map_size = heard_channel->map_size;

    SetHit(430025000, 3);
    // The plain range comes first, on the same frequency, to show that the channel passed in
    // decides about the marking and not the hit alone.
    scan_history_post(engine_, plain_channel, slot_);
    EXPECT_EQ(CountBits(heard_map, map_size), 0);
    SetHit(430025000, 3);
    scan_history_post(engine_, heard_channel, slot_);
    EXPECT_EQ(CountBits(heard_map, map_size), 1);
    EXPECT_EQ(map_test(engine_, heard_channel), 1); // the range cursor's bit
}

// ---- Hit time limit ------------------------------------------------------------------------

TEST_F(ScanHistoryTest, TimeLimitEndsTheHitOnceSinceStartOrAirTimeReachesIt) {
    // Each row gives the limit and two clocks, time since the start and air time. Either one
    // reaching the limit is enough to end the hit.
    struct Case {
        const char* name;
        // In seconds, while the clocks are in milliseconds; 0 switches the limit off, even after
        // 100000 ms.
        BYTE limit_s;
        DWORD since_start_ms;
        DWORD air_ms;
        // The mode when the check runs. It applies in the hang and in a voice call too, but the
        // voice call ends without a record.
        int mode;
        int ended;
        bool history;
    };
    // The limit of 2 s is reached at exactly 2000 ms. In the next row only 1000 ms have passed
    // since the start, but 2500 ms of air time end the hit.
    const Case cases[] = {
        {"no limit", 0, 100000, 100000, SCAN_MODE_HIT, 0, false},
        {"both below", 2, 1500, 1400, SCAN_MODE_HIT, 0, false},
        {"since start reached", 2, 2000, 800, SCAN_MODE_HIT, 1, true},
        {"air time reached", 2, 1000, 2500, SCAN_MODE_HIT, 1, true},
        {"in the hang", 2, 3000, 1000, SCAN_MODE_HANG, 1, true},
        {"voice call: ended without a record", 2, 3000, 1000, SCAN_MODE_VOICE_HIT, 1, false},
    };
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes first, as it sets the mode and start tick that the next lines replace with the
        // row's values.
        SetHit(145500000, 5, c.air_ms);
        engine_->mode = BYTE(c.mode);
        engine_->current.hit_limit = c.limit_s;
        engine_->hit_start_tick = Tick() - c.since_start_ms;
        // Reset for each row, so that a notice found afterwards comes from this call.
        engine_->mode_notice = 0;

        EXPECT_EQ(scan_hit_check_limit(engine_, Channel(0), slot_), c.ended);

        EXPECT_EQ(Mode(), c.ended ? SCAN_MODE_NEXT : c.mode);
        const auto records = History();
        ASSERT_EQ(records.size(), c.history ? 1u : 0u);
        if (c.history) {
            EXPECT_EQ(ScanValue(records[0].flags) & HIT_FLAG_TIME_LIMIT, HIT_FLAG_TIME_LIMIT);
        }
        // Clients are notified of the mode change only if the hit ended; a check that changes
        // nothing leaves the notice off.
        EXPECT_EQ(ScanValue(engine_->mode_notice), c.ended ? SCAN_FLAG_ON : 0);
    }
}

// Programs with flag 0x4 judge a hit by its number of observations. Without a limit two
// observations end it; with one, the time must have run out as well.
TEST_F(ScanHistoryTest, CountBasedHitsEndAfterTwoObservationsOrAtTheLimit) {
    struct Case {
        BYTE limit_s;
        DWORD since_start_ms;
        DWORD observations;
        int ended;
    };
    // With a 2 s limit, 5 observations at 1000 ms are not enough and at 2000 ms they are. The last
    // row has the time but only 1 observation, so the hit goes on.
    const Case cases[] = {
        {0, 50, 1, 0}, {0, 50, 2, 1}, {2, 1000, 5, 0}, {2, 2000, 5, 1}, {2, 2000, 1, 0},
    };
    ScanProgramBuilder builder;
    builder.Flags(0x4).AddSingle(145500000);
    Load(builder);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.limit_s) << " s, " << c.since_start_ms << " ms, "
                                        << c.observations << " observations");
        SetHit(145500000, 5, 40);
        engine_->current.hit_limit = c.limit_s;
        engine_->hit_start_tick = Tick() - c.since_start_ms;
        engine_->signal_obs = c.observations;
        EXPECT_EQ(scan_hit_check_limit(engine_, Channel(0), slot_), c.ended);
        EXPECT_EQ(Mode(), c.ended ? SCAN_MODE_NEXT : SCAN_MODE_HIT);
        // Drops whatever the row queued, so records do not pile up over the rows.
        History();
    }
}

// A start tick ahead of now must not look like a very old hit. The check starts the hit afresh
// from now and leaves it running.
TEST_F(ScanHistoryTest, TicksAheadOfNowRestartTheHitRatherThanEndingIt) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder);
    SetHit(145500000, 5, 0);
    engine_->current.hit_limit = 1;
    // The start is 2147483647 ms ahead, so now minus start gives 2147483649 unsigned, far over the
    // 1000 ms limit. Only a check for ticks ahead of now keeps the hit alive.
    engine_->hit_start_tick = Tick() + 0x80000000u - 1; // far "ahead": a wrapped subtraction would be huge
    engine_->last_seen_tick = Tick() + 500;
    // Set to 0 so that the value found afterwards must come from the restart.
    engine_->acquire_time = 0;

    EXPECT_EQ(scan_hit_check_limit(engine_, Channel(0), slot_), 0);
    EXPECT_EQ(ScanValue(engine_->hit_start_tick), Tick());
    EXPECT_EQ(ScanValue(engine_->last_seen_tick), Tick());
    EXPECT_NE(ScanValue(engine_->acquire_time), 0u);
    EXPECT_NE(ScanValue(engine_->hit_start_precise), 0u);
    EXPECT_EQ(Mode(), SCAN_MODE_HIT);
}

// A time limit on a token-list channel that keeps IDs and allows temporary lock-outs marks the
// list entry. Both engine kinds get the mark, but only a SLAVE also switches its channel off.
TEST_F(ScanHistoryTest, TimeLimitGivesAKeptIdATemporaryLockOut) {
    for (const BYTE kind : {BYTE(ENGINE_KIND_NORMAL), BYTE(ENGINE_KIND_SLAVE)}) {
        SCOPED_TRACE(int(kind));
        ScanProgramBuilder builder;
        const int list = builder.AddTokenChannel(TokenList().Frequency(851000000).Tag(4100).Yield().End());
        builder.Channel(list).chan_flags = CHANNEL_FLAG_KEEP_ID | CHANNEL_FLAG_ID_TEMP_LOCKOUT;
        Load(builder);
        // Set after loading, since the program is built the same way for both kinds.
        engine_->kind = kind;
        scan_channel* channel = Channel(list);
        channel->active = SCAN_FLAG_ON;
        // Frequency and tag match the list's single entry, which is how the lock-out can find it.
        // The 3000 ms exceed the 2 s limit set next.
        SetHit(851000000, 4100, 3000);
        engine_->current.hit_limit = 2;

        // A caller cannot take 0 to mean that the hit goes on; the mode below shows that it ended.
        EXPECT_EQ(scan_hit_check_limit(engine_, channel, slot_), 0); // ended, yet answers 0

        EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
        EXPECT_EQ(ScanValue(engine_->hit_flags) & HIT_FLAG_LIMIT_TEMP_LOCKOUT, HIT_FLAG_LIMIT_TEMP_LOCKOUT);
        const auto records = History();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(ScanValue(records[0].flags) & HIT_FLAG_LIMIT_TEMP_LOCKOUT, HIT_FLAG_LIMIT_TEMP_LOCKOUT);
        // The list entry now carries the first temporary lock-out count.
        const auto* list_bytes = static_cast<const BYTE*>(program_address(engine_, channel->token_list, 11));
        // Asks for 11 bytes because the byte checked next is at index 10.
        ASSERT_NE(list_bytes, nullptr);
        EXPECT_EQ(list_bytes[10], TOKEN_TEMP_FIRST);
        EXPECT_EQ(ScanValue(channel->active), kind == ENGINE_KIND_SLAVE ? 0 : SCAN_FLAG_ON);
        // The next kind starts from a new load, without the lock-out and the channel state left by
        // this one.
        engine_free_all();
    }
}

// When the hit's flags include 0x4, reaching the limit marks the frequency in the range's skip
// map. That is a skip and not a lock-out, and the hit flags keep the two apart.
TEST_F(ScanHistoryTest, TimeLimitOnAFlaggedRangeSkipsTheFrequencyFromNowOn) {
    ScanProgramBuilder builder;
    const int range = builder.AddRange(430000000, 430250000, 12500, 10);
    builder.Channel(range).template_record.channel_tag = 12;
    Load(builder);
    scan_channel* channel = Channel(range);
    // The engine must name the range as its current channel, because the test never ran a
    // selection that would have set it.
    engine_->channel_index = WORD(range);
    // Four steps of 12500 above the range's lower end, so the frequency has a bit of its own in
    // the map.
    SetHit(430050000, 12, 3000);
    engine_->current.hit_limit = 2;
    engine_->current.flags = 0x4;

    EXPECT_EQ(scan_hit_check_limit(engine_, channel, slot_), 1);

    const DWORD flags = engine_->hit_flags;
    EXPECT_EQ(flags & (HIT_FLAG_RANGE_SKIPPED | HIT_FLAG_TIME_LIMIT),
              HIT_FLAG_RANGE_SKIPPED | HIT_FLAG_TIME_LIMIT);
    EXPECT_EQ(flags & HIT_FLAG_LOCKED_OUT, 0u);
    // The hit ended inside the check, so no request to end it may be left over for the next one.
    EXPECT_EQ(ScanValue(engine_->end_hit), 0);
    // Exactly one bit: neighbouring frequencies stay in the search.
    EXPECT_EQ(CountBits(channel->skip_map, channel->map_size), 1);
    EXPECT_EQ(Mode(), SCAN_MODE_NEXT);
}

// ---- DTMF ------------------------------------------------------------------------------------

TEST_F(ScanHistoryTest, DtmfDigitsArePostedOnceAndCleared) {
    // Digits are collected on the engine and handed over as one record. Posting must also clear
    // the digits, their tick and the device's status bit, or the same digits would go out again.
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder, 1, 2);
    engine_->current.frequency = 145500000;
    engine_->current.channel_tag = 31;
    // The count of 5 includes the terminator.
    std::memcpy(engine_->dtmf_digits, "123#", 5);
    engine_->dtmf_tick = Tick();
    // A second bit is set beside the DTMF one, to show that the post clears its own bit and leaves
    // the rest of the word.
    Device(2).status_word = WORD(DEVICE_STATUS_DTMF | 0x1);

    scan_dtmf_post(engine_, Channel(0), slot_);

    scan_dtmf_record record{};
    ASSERT_EQ(engine_dtmf_pop(engine_, &record), 1);
    EXPECT_EQ(ScanValue(record.frequency), 145500000u);
    EXPECT_EQ(ScanValue(record.channel_tag), 31u);
    EXPECT_NE(ScanValue(record.time_stamp), 0u);
    EXPECT_STREQ(record.digits, "123#");
    // The queue held one record only; 0 is how the pop reports an empty queue.
    EXPECT_EQ(engine_dtmf_pop(engine_, &record), 0);
    EXPECT_EQ(engine_->dtmf_digits[0], 0);
    EXPECT_EQ(ScanValue(engine_->dtmf_tick), 0u);
    EXPECT_EQ(ScanValue(Device(2).status_word), 0x1);
    sink_.Pump();
    ASSERT_EQ(sink_.Count(WM_SCAN_DTMF), 1u);
    EXPECT_EQ(sink_.Messages().back().wParam, WPARAM(handle_));
}

TEST_F(ScanHistoryTest, FullDtmfQueueDropsTheRecordSilently) {
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    Load(builder, 1, 2);
    // Runs one time more than the pool has nodes, because the bound is included.
    for (unsigned i = 0; i <= DTMF_POOL_NODES; ++i) {
        // Digits are written again for each round, since a post clears them.
        std::memcpy(engine_->dtmf_digits, "9", 2);
        scan_dtmf_post(engine_, nullptr, slot_);
    }
    scan_dtmf_record record{};
    unsigned queued = 0;
    while (engine_dtmf_pop(engine_, &record) == 1)
        ++queued;
    EXPECT_EQ(queued, DTMF_POOL_NODES);
    // As with history records, the message goes out even when the record found no room.
    EXPECT_EQ(Posted(WM_SCAN_DTMF), std::size_t(DTMF_POOL_NODES) + 1);
}

// ---- Hit list --------------------------------------------------------------------------------

class HitListTest : public ScanHistoryTest {
protected:
    // Builds the pair the hit list needs: a loaded SLAVE that owns the list and a SEARCH engine
    // that offers hits to it. Each names the other's handle, and an offer needs that link from
    // both sides.
    void SetUp() override {
        ScanHistoryTest::SetUp();
        ScanProgramBuilder builder;
        // Four ranges of 250 kHz, starting 1 MHz apart from 430 MHz, give the slave the channels 0
        // to 3.
        for (int i = 0; i < 4; ++i)
            builder.AddRange(430000000 + i * 1000000, 430250000 + i * 1000000, 12500, 10);
        slave_ = Load(builder);
        // Saved now, while the fixture's handle still stands for the engine just loaded.
        slave_handle_ = handle_;
        search_handle_ = engine_alloc(engine_pages_for_length(0x4000));
        // The SEARCH engine gets a bare record and no program, as these tests fill in its current
        // hit by hand.
        scan_engine record{};
        record.main_handle = 1;
        ASSERT_EQ(engine_setup(search_handle_, &record), SCAN_OK);
        search_ = engine_from_handle(search_handle_);
        slave_->kind = BYTE(ENGINE_KIND_SLAVE);
        slave_->joined_handle = WORD(search_handle_);
        search_->kind = BYTE(ENGINE_KIND_SEARCH);
        search_->joined_handle = WORD(slave_handle_);
        // Busy dwelling, so that an offer does not make the slave step at once; the test for a
        // waiting slave changes this.
        slave_->mode = BYTE(SCAN_MODE_DWELL);
    }

    // The SEARCH engine's hit on `frequency` opens (or closes) `ms_ago` before now.
    void Offer(DWORD frequency, int tag, bool closed = false, signed char priority = 0, WORD channel = 1) {
        // Starts from an empty record, so nothing is carried over from the last offer.
        search_->current = scan_vfo_record{};
        search_->current.frequency = frequency;
        search_->current.channel_tag = tag;
        search_->current.priority = priority;
        search_->channel_index = channel;
        search_->last_seen_tick = Tick();
        search_->hit_flags = closed ? HIT_FLAG_SEARCH_CLOSED : HIT_FLAG_SEARCH_OPENED;
        hit_list_offer(search_);
        // Moves the clock on after each offer, so a later one has a later tick and the order by
        // time is clear.
        clock_.Advance(10);
    }

    // Stops at the first entry with frequency 0, which marks the end of the list. Entries behind a
    // gap would not be seen, so the order checks also prove the list is packed.
    std::vector<int> Tags() {
        std::vector<int> tags;
        for (int i = 0; i < SCAN_HIT_LIST_SIZE && ScanValue(slave_->hit_list[i].frequency) != 0; ++i)
            tags.push_back(ScanValue(slave_->hit_list[i].channel_tag));
        return tags;
    }

    scan_engine* slave_ = nullptr;
    scan_engine* search_ = nullptr;
    WORD slave_handle_ = 0;
    WORD search_handle_ = 0;
};

TEST_F(HitListTest, OpenHitsEnterNewestFirstAndClosedOnesLeave) {
    const DWORD first_seen = Tick();
    // Offered from channel 2 and not the default 1, to tell the index stored in the entry from a
    // constant.
    Offer(430000000, 1, false, 0, 2);
    Offer(431000000, 2);
    Offer(432000000, 3);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2, 1}));
    const scan_vfo_record oldest = slave_->hit_list[2];
    EXPECT_EQ(ScanValue(oldest.frequency), 430000000u);
    EXPECT_EQ(ScanValue(oldest.source_tick), first_seen);
    EXPECT_EQ(ScanValue(oldest.low_limit), 2u); // the SEARCH engine's channel index
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 3u);
    // Unlike history and DTMF messages, this one carries 0 and not the engine's handle.
    EXPECT_EQ(sink_.Messages().back().wParam, WPARAM(0));

    Offer(431000000, 2); // already listed: nothing changes, nothing is posted
    EXPECT_EQ(Tags(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 3u);

    Offer(431000000, 2, true);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1}));
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 4u);
    // A close for a hit that is not listed leaves the list alone but still posts, so the total
    // goes to 5.
    Offer(439000000, 99, true); // not listed: only announced
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1}));
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 5u);
}

// Offers an older hit with priority 5 against a newer one with 3. Mode 1 puts the older one first;
// mode 0 goes by time and puts it last.
TEST_F(HitListTest, PriorityModeOrdersByPriorityAheadOfAge) {
    slave_->priority_mode = 1;
    Offer(430000000, 1, false, 3);
    // An older sighting with a higher priority.
    search_->current = scan_vfo_record{};
    search_->current.frequency = 431000000;
    search_->current.channel_tag = 2;
    search_->current.priority = 5;
    // Stamped by hand because Offer would use the present tick, and the entry has to be older than
    // the first one.
    search_->last_seen_tick = Tick() - 1000;
    search_->hit_flags = HIT_FLAG_SEARCH_OPENED;
    hit_list_offer(search_);
    EXPECT_EQ(Tags(), (std::vector<int>{2, 1}));

    slave_->priority_mode = 0; // by time only: the same older sighting goes last
    // Takes tag 2 out first, because offering a listed hit again changes nothing and would not
    // sort it anew.
    Offer(431000000, 2, true);
    search_->hit_flags = HIT_FLAG_SEARCH_OPENED;
    search_->current.frequency = 431000000;
    search_->current.channel_tag = 2;
    // Has to be set again, since the closing offer cleared the whole record.
    search_->current.priority = 5;
    search_->last_seen_tick = Tick() - 1000;
    hit_list_offer(search_);
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2}));
}

// The new head must exceed both the threshold and the slave's current priority, and the mode must
// be 2 or 3. Mode 1 only sorts the list.
TEST_F(HitListTest, PreEmptionEndsTheSlaveHitForAHeadAboveThresholdAndCurrentPriority) {
    struct Case {
        BYTE priority_mode;
        BYTE threshold;
        signed char current_priority;
        signed char offered;
        bool preempts;
    };
    // Offered 5 beats threshold 4 and current 3. It fails against threshold 5 and against current
    // 5, so equal is not enough, and 100 stays below threshold 127.
    const Case cases[] = {
        {2, 4, 3, 5, true},  {2, 5, 3, 5, false}, {2, 4, 5, 5, false},
        {1, 4, 3, 5, false}, {3, 4, 3, 5, true},  {2, 127, 3, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << int(c.priority_mode) << " threshold " << int(c.threshold) << " current "
                     << int(c.current_priority) << " offered " << int(c.offered));
        // Emptied for each row, or the hit would already be listed and the offer would do nothing.
        std::memset(slave_->hit_list, 0, sizeof slave_->hit_list);
        slave_->priority_mode = c.priority_mode;
        slave_->priority_threshold = c.threshold;
        slave_->current.priority = c.current_priority;
        slave_->end_hit = 0;
        // A delay left at 50 shows that the slave was not disturbed; pre-emption cuts it to 0 so
        // that the next step comes without waiting.
        slave_->next_delay = 50;
        Offer(431000000, 2, false, c.offered);
        EXPECT_EQ(ScanValue(slave_->end_hit), c.preempts ? SCAN_FLAG_ON : 0);
        EXPECT_EQ(ScanValue(slave_->next_delay), c.preempts ? 0u : 50u);
    }
}

TEST_F(HitListTest, SlaveWaitingForAHitStepsAtOnce) {
    const engine_slot* slot = engine_slot_at(engine_slot_number(slave_));
    ASSERT_NE(slot, nullptr);
    // In this mode the slave is between hits, so a new entry should be taken up without waiting
    // for its timer.
    slave_->mode = BYTE(SCAN_MODE_NEXT);
    clock_.Advance(5000);
    Offer(430000000, 1);
    ASSERT_NE(slot->step_timer, nullptr);
    // Offer moved the clock on by 10 ms after the hit went in, so the timer is compared with the
    // tick of the offer itself.
    EXPECT_EQ(slot->step_timer->due_tick, Tick() - 10 + ENGINE_ARMED_STEP_MS);
}

TEST_F(HitListTest, AHundredAndFirstHitPushesTheLastEntryOut) {
    // Offers one hit more than the list holds. Frequencies are 12500 apart, so none counts as
    // already listed.
    for (int tag = 1; tag <= SCAN_HIT_LIST_SIZE + 1; ++tag)
        Offer(430000000 + DWORD(tag) * 12500, tag);
    const std::vector<int> tags = Tags();
    ASSERT_EQ(tags.size(), std::size_t(SCAN_HIT_LIST_SIZE));
    EXPECT_EQ(tags.front(), SCAN_HIT_LIST_SIZE + 1);
    EXPECT_EQ(tags.back(), 2); // the oldest, tag 1, is gone
}

TEST_F(HitListTest, WithoutAJoinedEngineOffersAreDropped) {
    search_->joined_handle = 0;
    Offer(430000000, 1);
    // A handle that leads nowhere must be handled like a missing one: no entry and no message.
    search_->joined_handle = 9; // names no engine
    Offer(430000000, 1);
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 0u);
}

TEST_F(HitListTest, AnEngineReusingTheSlavesHandleGetsNoOffers) {
    // The slave's slot now holds an engine that was never joined to this SEARCH engine.
    slave_->joined_handle = 0;
    // The SEARCH engine still names this handle, so the slave's own fields are what has to stop
    // the offer.
    slave_->kind = BYTE(ENGINE_KIND_NORMAL);
    Offer(430000000, 1);
    EXPECT_TRUE(Tags().empty());
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 0u);
}

TEST_F(HitListTest, LockOutRemovesEveryEntryWithTheTag) {
    Offer(430000000, 1);
    Offer(431000000, 2);
    Offer(432000000, 3);
    ClearMessages();
    // Answers 1 because an entry was taken out; the entries below it move up.
    EXPECT_EQ(hit_list_remove_tag(slave_, 2), 1);
    EXPECT_EQ(Tags(), (std::vector<int>{3, 1}));
    // Tag 0 matches nothing and posts nothing, which is why the count below stays at 1.
    EXPECT_EQ(hit_list_remove_tag(slave_, 0), 0);
    EXPECT_EQ(Posted(WM_SCAN_HIT_LIST), 1u);
    EXPECT_EQ(ScanValue(slave_->hit_list[SCAN_HIT_LIST_SIZE - 1].frequency), 0u);
}

TEST_F(HitListTest, SlaveTakesTheHeadIntoItsChannelAndCurrent) {
    // The two minimums lie on either side of the hit's times: a lockup of 10 is raised to 40,
    // while a dwell of 500 already exceeds 300.
    Device(1).MinLockup = 40;
    Device(1).MinDwell = 300;
    scan_channel* channel = Channel(2);
    channel->chan_flags = CHANNEL_FLAG_ID_FILTER;
    channel->tone_hang_ms = 1500;
    channel->id_hold_ms = 4000;
    // Old values of the channel's last use, set so that their reset by the take can be seen.
    channel->cursor = 77;
    channel->last_emit = 88;
    search_->current = scan_vfo_record{};
    search_->current.frequency = 432050000;
    search_->current.channel_tag = 7;
    search_->current.modulation = MOD_AM;
    search_->current.lockup = 10;
    search_->current.dwell = 500;
    std::memcpy(search_->current.info_text, "Airport", 8);
    // Chooses which of the slave's channels receives the hit, so it must match the one prepared
    // above.
    search_->channel_index = 2;
    search_->last_seen_tick = Tick();
    search_->hit_flags = HIT_FLAG_SEARCH_OPENED;
    hit_list_offer(search_);
    // Flags of an earlier hit, which must not carry over to the new one.
    slave_->hit_flags = 0x1234;

    scan_vfo_record out{};
    ASSERT_EQ(scan_slave_take_hit(slave_, &Device(1), &out), 1);

    EXPECT_EQ(ScanValue(slave_->channel_index), 2);
    EXPECT_EQ(ScanValue(channel->cursor), 0u);
    EXPECT_EQ(ScanValue(channel->last_emit), 0u);
    EXPECT_EQ(ScanValue(channel->template_record.frequency), 432050000u);
    EXPECT_EQ(ScanValue(slave_->current.frequency), 432050000u);
    EXPECT_EQ(ScanValue(slave_->current.lockup), 40); // raised to the minimum
    EXPECT_EQ(ScanValue(slave_->current.dwell), 500); // above it already
    EXPECT_EQ(ScanValue(slave_->current.hang), 1500);
    EXPECT_EQ(ScanValue(slave_->id_hold_ms), 4000u);
    EXPECT_STREQ(slave_->info_text, "Airport");
    EXPECT_EQ(ScanValue(channel->last_freq), 432050000u);
    EXPECT_EQ(ScanValue(channel->last_mod), MOD_AM);
    EXPECT_EQ(ScanValue(slave_->hit_flags), 0u);
    EXPECT_EQ(ScanValue(out.frequency), 432050000u);
    EXPECT_EQ(Tags(), (std::vector<int>{7})); // stays until the SEARCH engine closes it
}

TEST_F(HitListTest, SlaveTakesNothingFromAnEmptyListOrForAChannelItLacks) {
    scan_vfo_record out{};
    EXPECT_EQ(scan_slave_take_hit(slave_, &Device(1), &out), 0);
    // The entry is listed, but its channel index is one past the last the slave has, so the take
    // must refuse it and leave the output as it was.
    Offer(430000000, 1, false, 0, 4); // the slave's program has channels 0..3
    EXPECT_EQ(scan_slave_take_hit(slave_, &Device(1), &out), 0);
    EXPECT_EQ(ScanValue(out.frequency), 0u);
}

// ---- ID order ----------------------------------------------------------------------------------

scan_id_record Parts(std::uint32_t value, std::uint8_t system, std::uint8_t p1, std::uint8_t p2,
                     std::uint8_t p3, std::uint8_t valid = 1, std::uint16_t flags = 0) {
    // Adds the three parts to a plain ID. They are valid by default, and a row passes 0 for IDs
    // whose parts must be ignored.
    scan_id_record id = ScanId(value, system, flags);
    id.part1 = p1;
    id.part2 = p2;
    id.part3 = p3;
    id.parts_valid = valid;
    return id;
}

// The order goes by system, then bit 0 of the flags, then the parts for system 1 when both IDs
// have them, and otherwise the value.
TEST(ScanRecordCompare, OrdersBySystemUnitBitThenPartsOrValue) {
    struct Case {
        const char* name;
        scan_id_record a;
        scan_id_record b;
        int expected;
    };
    // System 200 would be negative as a signed byte and sort below 3, and 0x80000000 likewise as a
    // signed value. With parts 1, 2, 3 against 1, 2, 4 the first ID is lower although its value is
    // 500 against 100.
    const Case cases[] = {
        {"equal", ScanId(100, 4), ScanId(100, 4), 0},
        {"system first", ScanId(900, 2), ScanId(100, 3), -1},
        {"system is unsigned", ScanId(1, 200), ScanId(1, 3), 1},
        {"group before unit", ScanId(900, 3, 0), ScanId(100, 3, 1), -1},
        {"only bit 0 of the flags counts", ScanId(100, 3, 0x8), ScanId(100, 3, 0), 0},
        {"value unsigned", ScanId(0x80000000u, 3), ScanId(5, 3), 1},
        {"system 1 parts: part3 decides", Parts(500, 1, 1, 2, 3), Parts(100, 1, 1, 2, 4), -1},
        {"system 1 parts: part1 before part2", Parts(1, 1, 2, 0, 0), Parts(1, 1, 1, 9, 9), 1},
        {"system 1 parts equal, values differ", Parts(500, 1, 1, 2, 3), Parts(100, 1, 1, 2, 3), 0},
        {"one without parts: values compared", Parts(500, 1, 1, 2, 3), Parts(100, 1, 1, 2, 4, 0), 1},
        {"parts ignored outside system 1", Parts(100, 2, 9, 9, 9), Parts(200, 2, 1, 1, 1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan_record_compare(&c.a, &c.b), c.expected);
        // The swapped call must give the opposite sign, since a sort depends on both directions
        // agreeing.
        EXPECT_EQ(scan_record_compare(&c.b, &c.a), -c.expected);
    }
}

} // namespace
