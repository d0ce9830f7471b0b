// Hit logging: texts of hits without a channel, skipped records, channel statistics and the
// 20 recent logs, lock-out bytes, the search range's lock-out map, DTMF, GPS and note
// attachments, the History pane and the history log (both rigs' queues are drained).
#include "radio_view_fixture.h"
#include "testing/by_value.h"

#include "engine/scan_api.h"
#include "radio/RadioFrame.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace radio_view_test;

namespace {

// A stand-in for the History pane: the view reaches the pane through its role alone.
class HistoryPaneDouble : public CView, public CHistoryPane {
public:
    // Called for each row the view adds. While it is empty, hits are silently dropped.
    std::function<void(Log* entry, Rig* rig)> addHit;
    void LearnJournal(const std::string&, const std::string&) override {}
    void AddHit(Log* entry, Rig* rig) override {
        if (addHit) addHit(entry, rig);
    }
    void ClearHistory() override {}

protected:
    // CView leaves OnDraw pure virtual, so the double needs a body to be created at all.
    void OnDraw(CDC*) override {}
};

// A record with a frequency, a time and an air time, so the view takes it as a real hit.
// Everything not set here is zero, including the flags and the texts.
scan_history_record Hit(uint32_t tag, uint32_t start = 1000, uint32_t airMs = 1500) {
    scan_history_record record{};
    record.frequency = 145500000;
    record.tag = int32_t(tag);
    record.start_time = start;
    record.air_ms = airMs;
    record.obs_count = 3;
    record.obs_sum = 300;
    return record;
}

// Collects the channel's logs in list order, newest first. The pointers are borrowed from the
// channel: a further hit may push out the oldest log, so fetch them again after logging.
std::vector<Log*> RecentLogs(Object* channel) {
    std::vector<Log*> logs;
    for (Object* child : channel->List(channel->ListFor(OBJECT_TYPE_LOG)))
        if (auto* log = dynamic_cast<Log*>(child)) logs.push_back(log);
    return logs;
}

class RadioViewLogging : public RadioViewFixture {
protected:
    void SetUp() override {
        // The base class comes first, since the callback below compares against the rig it
        // creates.
        RadioViewFixture::SetUp();
        frame.UsePane(static_cast<CHistoryPane*>(&historyPane));
        // The view has to pass its own rig with every row, even for a record drained from another
        // rig's queue.
        historyPane.addHit = [this](Log* log, Rig* from) {
            EXPECT_EQ(from, rig);
            historyRows.push_back(log->m_name);
            attachments.push_back(log->List().size());
        };
        // The engine's stored fix, as the GPS receiver leaves it.
        scan_gps_set_data(nullptr);
    }
    void TearDown() override {
        scan_gps_set_data(nullptr);
        // The pane is a member of this class and is destroyed before the base class's frame, so
        // the frame must let go of it here.
        frame.UsePane(static_cast<CHistoryPane*>(nullptr));
        RadioViewFixture::TearDown();
    }
    HistoryPaneDouble historyPane;
    std::vector<std::string> historyRows;
    std::vector<std::size_t> attachments;
};

TEST(RadioViewTexts, HitsWithoutAChannelTidyTheRadiosTexts) {
    struct Case {
        const char* a;
        const char* b;
        const char* c;
        const char* text;
    };
    // Empty texts are left out together with their comma, outer blanks are trimmed and a run of
    // blanks shrinks to one: "X", "", "Z" gives "X, Z".
    const Case cases[] = {
        {"X", "", "Z", "X, Z"},
        {"", "", "", ""},
        {"A  B", "C", "D", "A B, C, D"},
        {" Unit 7", "North ", "Gate", "Unit 7, North, Gate"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TidyRadioTexts(c.a, c.b, c.c), c.text) << c.a << "|" << c.b << "|" << c.c;
    // Sixteen characters without a terminator are read within their field.
    char full[16];
    std::memset(full, 'W', sizeof full);
    EXPECT_EQ(TidyRadioTexts(full, "", full), std::string(16, 'W') + ", " + std::string(16, 'W'));
}

TEST_F(RadioViewLogging, EmptyRecordsAreIgnoredAndUnknownChannelsGoToTheHistoryAsTheRadiosText) {
    // Start time and air time both zero make the record empty. It is dropped even though a channel
    // is passed, so neither the pane nor the hit count changes.
    scan_history_record empty = Hit(kTagA, 0, 0);
    view->LogHit(&empty, channelA, nullptr);
    EXPECT_TRUE(historyRows.empty());
    EXPECT_EQ(channelA->m_hits, 0u);

    scan_history_record unknown = Hit(0);
    // Copied without a terminator; the zeros from Hit() end the text. The record has no channel to
    // name it, so its own two texts become the row.
    std::memcpy(unknown.info_text, "Pager", 5);
    std::memcpy(unknown.text_2, "North", 5);
    view->LogHit(&unknown, nullptr, nullptr);
    EXPECT_EQ(historyRows, std::vector<std::string>{"Pager, North"});
}

TEST_F(RadioViewLogging, AChannelCountsItsHitsAndKeepsItsTwentyNewestLogs) {
    // One hit more than the channel keeps. The starts run from 1001 to 1021 at 100 ms each: the
    // totals count all 21 hits (2100 ms), while the log that started at 1001 is dropped.
    for (uint32_t i = 1; i <= 21; ++i) {
        scan_history_record record = Hit(kTagA, 1000 + i, 100);
        view->LogHit(&record, channelA, nullptr);
    }
    EXPECT_EQ(channelA->m_hits, 21u);
    EXPECT_EQ(channelA->m_airTime, 2100u);
    EXPECT_EQ(channelA->m_lastTime, 1021);
    const std::vector<Log*> logs = RecentLogs(channelA);
    ASSERT_EQ(logs.size(), 20u);
    EXPECT_EQ(logs.front()->m_startTime, 1021); // newest first
    EXPECT_EQ(logs.back()->m_startTime, 1002);  // the oldest went
    // A log carries the channel's hit count as it stood after that hit, not the number of logs
    // kept.
    EXPECT_EQ(logs.front()->m_hits, 21u);
    EXPECT_EQ(logs.front()->m_name, "Tower");
    EXPECT_EQ(ByValue(logs.front()->m_channel.frequency), 145500000u);
    EXPECT_EQ(historyRows.size(), 21u);
}

TEST_F(RadioViewLogging, LockOutFlagsSetTheChannelsByteTemporaryLast) {
    struct Case {
        uint32_t flags;
        uint32_t channelFlags;
        BYTE lockout;
    };
    // Later rules win over earlier ones: 0x2 locks out with 0xFF, 0x8 sets 0xFF or 0 depending on
    // the channel's own 0x400 flag, and 0x4 sets 1 even together with 0x2.
    const Case cases[] = {
        {0x2, 0, 0xFF}, {0x4, 0, 1}, {0x2 | 0x4, 0, 1}, {0x8, 0x400, 0xFF}, {0x2 | 0x8, 0, 0}, {0, 0, 0x55},
    };
    for (const Case& c : cases) {
        // A value no rule writes, so the last case, without flags, shows that the byte is left
        // alone.
        channelA->m_lockout = 0x55;
        channelA->m_flags = c.channelFlags;
        scan_history_record record = Hit(kTagA);
        record.flags = c.flags;
        view->LogHit(&record, channelA, nullptr);
        EXPECT_EQ(channelA->m_lockout, ByValue(c.lockout)) << std::hex << c.flags;
    }
}

TEST_F(RadioViewLogging, ARangeHitLockedOutSetsItsStepsBitWithinTheMap) {
    range->parm.low_limit = 118000000;
    range->parm.step = 25000;
    range->parm.high_limit = 118000000 + 16 * 25000; // 16 steps: a whole number of map bytes
    struct Case {
        DWORD frequency;
        int byte; // -1: no bit anywhere
        BYTE bit;
    };
    // The bit number is the distance from the lower limit in steps. Step 9 is byte 9 / 8 = 1 and
    // bit 9 % 8 = 1, behind the 8 bytes that precede the map. The upper limit would be step 16,
    // one past the last bit.
    const Case cases[] = {
        {118000000 + 9 * 25000, 8 + 1, 1 << 1},
        {118000000, 8, 1},
        {118000000 + 16 * 25000, -1, 0}, // the upper limit is past the map
        {117000000, -1, 0},              // below the range
    };
    for (const Case& c : cases) {
        Blob* map = scan_fetch_blob(range, 53420000, 255, 8 + 2);
        ASSERT_NE(map, nullptr);
        // The range keeps one map for all cases, so it is cleared before each and a bit from the
        // previous case cannot be mistaken for this one's.
        std::fill(map->m_data.begin(), map->m_data.end(), 0);
        scan_history_record record = Hit(kTagRange);
        record.frequency = c.frequency;
        record.flags = 0x2;
        view->LogHitOn(&record, range, nullptr);
        // A frequency outside the map must not make it grow either.
        ASSERT_EQ(map->Size(), 8u + 2u);
        for (uint32_t i = 0; i < map->Size(); ++i)
            EXPECT_EQ(map->Data()[i], int(i) == c.byte ? c.bit : 0) << c.frequency << " byte " << i;
    }
    // A zero step touches nothing and fetches no map.
    range->DestroyList(range->ListFor(OBJECT_TYPE_BLOB));
    range->parm.step = 0;
    scan_history_record record = Hit(kTagRange);
    record.flags = 0x2;
    view->LogHitOn(&record, range, nullptr);
    // The old map was destroyed above, so finding none here shows that the hit did not create a
    // new one.
    EXPECT_EQ(scan_fetch_blob(range, 53420000, 0, 0), nullptr);
}

TEST_F(RadioViewLogging, DtmfGpsAndNotesAreAttachedToTheNextHitOnly) {
    scan_dtmf_record first{};
    std::memcpy(first.digits, "123", 3);
    scan_dtmf_record second{};
    std::memcpy(second.digits, "#45", 3);
    view->AppendDecoderText(&first);
    view->AppendDecoderText(&second);
    // The log takes the waiting note over, which is why the view's list is expected to be empty
    // afterwards.
    view->m_notes.push_back(new Note);
    gps_fix gps{};
    gps.valid = 255;
    gps.latitude = 123456;
    scan_gps_set_data(&gps);
    scan_history_record record = Hit(kTagA);
    view->LogHit(&record, channelA, nullptr);
    Log* log = RecentLogs(channelA).front();
    ASSERT_EQ(log->List().size(), 3u);
    // The attachments have a fixed order: the position, the decoder's digits from both records as
    // one text, then the notes.
    auto* position = dynamic_cast<Gps*>(log->List()[0]);
    auto* digits = dynamic_cast<Dtmf*>(log->List()[1]);
    ASSERT_TRUE(position && digits);
    EXPECT_EQ(position->m_latitude, 123456);
    EXPECT_EQ(digits->m_digits, "123#45");
    EXPECT_TRUE(dynamic_cast<Note*>(log->List()[2]));
    // LogHit writes to the record it is given: the flag is set when something was attached and
    // stays clear for the bare hit below.
    EXPECT_TRUE(record.flags & 0x400000);
    EXPECT_TRUE(view->m_notes.empty());

    gps.valid = 0; // no fix: no position
    scan_gps_set_data(&gps);
    scan_history_record next = Hit(kTagA, 2000);
    // The digits and the note went with the first hit, so without a valid fix nothing is left to
    // attach.
    view->LogHit(&next, channelA, nullptr);
    EXPECT_TRUE(RecentLogs(channelA).front()->List().empty());
    EXPECT_FALSE(next.flags & 0x400000);
}

TEST_F(RadioViewLogging, DrainedRecordsAreLoggedOrSkippedAndNamedInTheHistoryLog) {
    std::vector<std::string> entries;
    TheRadioServices().makeScanLogger = [&](Rig*) -> std::unique_ptr<CScanLogger> {
        auto logger = std::make_unique<ScanLoggerStandIn>();
        logger->logHit = [&](Rig* from, const scan_history_record& record, const std::string& name) {
            // Marks entries from the other rig, so the list shows which queue each record was
            // drained from.
            entries.push_back(name + (from == rig ? "" : " (second rig)") + " @" +
                              std::to_string(record.start_time));
        };
        return logger;
    };
    frame.StartScanLog();
    Rig second("SIM", 2, Radio::CreateRadio(5));
    struct Case {
        uint32_t tag;
        uint32_t flags;
        BYTE slotLog;
        Rig* source;
        // Both lists are cumulative and are compared in full after each record, so a skipped
        // record shows as no change in either.
        std::vector<std::string> entriesSoFar;
        std::vector<std::string> rowsSoFar;
    };
    const Case cases[] = {
        {kTagA, 0, 0xFF, rig, {"Tower @1"}, {"Tower"}},
        {kTagA, 0x20, 0xFF, rig, {"Tower @1"}, {"Tower"}}, // drained, not logged
        {kTagA, 0x40, 0xFF, rig, {"Tower @1"}, {"Tower"}},
        {kTagA, 0, 0, rig, {"Tower @1"}, {"Tower", "Tower"}}, // the slot does not log history
        {4242, 0, 0, rig, {"Tower @1", "Manually Tuned @5"}, {"Tower", "Tower", ""}},
        {kTagB,
         0,
         0xFF,
         &second,
         {"Tower @1", "Manually Tuned @5", "Marine 16 (second rig) @6"},
         {"Tower", "Tower", "", "Marine 16"}},
    };
    // Counted up before use, so a start time is also the case's number: "Manually Tuned @5" comes
    // from the fifth record.
    uint32_t start = 0;
    for (const Case& c : cases) {
        // This switch affects the history log alone: the fourth record still gets its row in the
        // pane. The fifth has a tag no channel carries, so no slot can hold it back; it is logged
        // as manually tuned, and its row is empty because the record has no texts.
        slot->m_log = c.slotLog;
        scan_history_record record = Hit(c.tag, ++start);
        record.flags = c.flags;
        view->HandleHistoryRecord(c.source, record);
        EXPECT_EQ(entries, c.entriesSoFar) << start;
        EXPECT_EQ(historyRows, c.rowsSoFar) << start;
    }
    // The logger writes into this test's local list, so logging has to stop before the list goes
    // out of scope.
    frame.StopScanLog();
}

TEST_F(RadioViewLogging, AUsersTextsNameTheLogTheChannelsSecondStandingIn) {
    scan_history_record record = Hit(kTagA);
    view->LogHit(&record, channelA, user);
    const Log* log = RecentLogs(channelA).front();
    // The user's name replaces "Tower". The fixture's user has no second text, so the channel's
    // "Airport" fills that place.
    EXPECT_EQ(log->m_name, "Dispatch");
    EXPECT_EQ(log->m_info, "Airport");
}

} // namespace
