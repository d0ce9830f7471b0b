// The traffic analyzer's detail and summary tables: one detail record per channel and hour,
// one summary record mirroring the statistics, the key, refused layouts, and what a database
// error does. Values are read back with shapelib itself.
#include "logs/traffic_dbf.h"

#include "testing/temporary_home.h"

#include "dravik/scan_app.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// The first second of an hour, so kHour + 3599 still falls in hour 14 and kHour + 3600 is the
// first second of hour 15.
constexpr uint32_t kHour = 1773151200; // 2026-03-10 14:00:00 UTC

// Makes the history record of one hit, with air time and aperture in milliseconds; the tables hold
// both in seconds. The sample arguments default to zero, which makes a hit without signal
// observations.
scan_history_record Hit(uint32_t start, uint32_t airMs, uint32_t spanMs, uint32_t obs = 0, uint32_t sum = 0,
                        uint8_t min = 0, uint8_t max = 0) {
    scan_history_record r{};
    r.frequency = 155'340'000;
    r.start_time = start;
    r.air_ms = airMs;
    r.span_ms = spanMs;
    r.count = 1;
    r.obs_count = obs;
    r.obs_sum = sum;
    r.min = min;
    r.max = max;
    return r;
}

// Levels read as the average raw sample.
const TrafficSignalScale kRaw{[](uint32_t sum, uint32_t count) { return int(count ? sum / count : sum); }, 0,
                              255};

// A table read back through the shared reader (shapelib underneath): field values by name.
class Readback {
public:
    explicit Readback(const std::string& path) { table_.Open(path, true); }
    // Giving -1 for a table that did not open keeps a failed open apart from an empty table, so a
    // check for 0 records also proves that the file could be read.
    int Records() const { return table_.IsOpen() ? table_.RecordCount() : -1; }
    int Fields() const { return table_.IsOpen() ? table_.FieldCount() : -1; }
    std::string Text(int record, const char* name) const {
        const int field = table_.FieldIndex(name);
        if (field < 0 || table_.FieldType(field) != 'C') return table_.GetFieldValue(record, name);
        return table_.GetFieldValue(record, name);
    }
    double Number(int record, const char* name) const {
        return std::strtod(table_.GetFieldValue(record, name).c_str(), nullptr);
    }

private:
    CDBaseTable table_;
};

class TrafficDbfTest : public TemporaryHomeTest {
protected:
    // The expected hours and days hold for UTC, so the zone is fixed before any table is written;
    // tzset makes the C library take up the new TZ. The documents folder must exist as well,
    // because the first write creates its table there.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        std::filesystem::create_directories(std::filesystem::path(Doc("x")).parent_path());
    }
    std::string Doc(const std::string& name) { return CScanApp::GetScanApp()->MakeDocPath(name); }

    DialogRecorder dialogs_;
};

// The first two hits lie in hour 14 and share a record: calls, air time and samples add up and the
// extremes widen, while aperture and average are those of the latest hit. The third, one second
// later, falls in hour 15 and opens the second record.
TEST_F(TrafficDbfTest, HitsOfOneHourAccumulateInOneDetailRecordAndANewHourStartsAnother) {
    std::string path = Doc("TRAFFIC.DBF");
    TrafficDbfFile detail(TrafficTableKind::Detail);
    detail.WriteDetail(path, "SIM-1", "Fire dispatch channel north",
                       Hit(kHour + 10, 2500, 2500, 4, 400, 90, 110), kRaw);
    detail.WriteDetail(path, "SIM-1", "Fire dispatch channel north",
                       Hit(kHour + 3599, 1500, 1500, 2, 300, 80, 170), kRaw);
    detail.WriteDetail(path, "SIM-1", "Fire dispatch channel north", Hit(kHour + 3600, 1000, 0), kRaw);
    // A failed write would have emptied the path, so an unchanged path shows that recording is
    // still on.
    ASSERT_EQ(path, Doc("TRAFFIC.DBF"));
    ASSERT_TRUE(detail.IsOpen());
    detail.Close();

    Readback table(path);
    ASSERT_EQ(table.Records(), 2);
    EXPECT_EQ(table.Text(0, "RADIO"), "SIM-1");
    // The field holds 20 characters; the rest of the name is cut off.
    EXPECT_EQ(table.Text(0, "NAME"), "Fire dispatch channe");
    EXPECT_DOUBLE_EQ(table.Number(0, "FREQUENCY"), 155.34);
    EXPECT_EQ(table.Number(0, "CALLS"), 2);
    EXPECT_DOUBLE_EQ(table.Number(0, "AIRTIME"), 4.0);
    EXPECT_DOUBLE_EQ(table.Number(0, "APERTURE"), 1.5); // the latest record's
    // Summed air time over the latest aperture, 4.0 s / 1.5 s = 2.6667, kept to three decimals.
    EXPECT_DOUBLE_EQ(table.Number(0, "ERLANG"), 2.667);
    EXPECT_EQ(table.Number(0, "SIGSUM"), 700);
    EXPECT_EQ(table.Number(0, "SIGOBS"), 6);
    EXPECT_EQ(table.Number(0, "SIGAVG"), 150); // the latest record alone: 300 / 2
    EXPECT_EQ(table.Number(0, "SIGMIN"), 80);
    EXPECT_EQ(table.Number(0, "SIGMAX"), 170);
    EXPECT_EQ(table.Number(0, "HOUR"), 14);
    EXPECT_EQ(table.Number(0, "JULIAN"), 69);
    EXPECT_EQ(table.Number(0, "MONTH"), 3);
    EXPECT_EQ(table.Number(0, "DAY"), 10);
    EXPECT_EQ(table.Number(0, "YEAR"), 2026);

    // The next hour: its own record; no samples leave the levels 0, no aperture gives ERLANG 0.
    EXPECT_EQ(table.Number(1, "HOUR"), 15);
    EXPECT_EQ(table.Number(1, "CALLS"), 1);
    EXPECT_EQ(table.Number(1, "ERLANG"), 0);
    EXPECT_EQ(table.Number(1, "SIGMIN"), 0);
    EXPECT_EQ(table.Number(1, "SIGMAX"), 0);
    // The whole key comes back from the field: 40 characters of rig name, 12 of frequency, 4 of
    // year, 3 for the day of the year and 2 of hour.
    EXPECT_EQ(table.Text(1, "IDENT").size(), 61u);
    EXPECT_TRUE(dialogs_.Boxes().empty());
}

// 30'000 ms in an aperture of 2000 ms is 15 Erlangs, more than the field's 9.999. The second hit
// makes it 31 s over 1 s, which does not fit either; two calls in a single record show that the
// first write left a record the second could find and update.
TEST_F(TrafficDbfTest, AnOverflowingErlangIsStoredAsTheFieldsLargestAndRecordingGoesOn) {
    std::string path = Doc("TRAFFIC.DBF");
    TrafficDbfFile detail(TrafficTableKind::Detail);
    detail.WriteDetail(path, "SIM-1", "A", Hit(kHour, 30'000, 2000), kRaw); // 15 Erlangs
    detail.WriteDetail(path, "SIM-1", "A", Hit(kHour + 1, 1000, 1000), kRaw);
    EXPECT_EQ(path, Doc("TRAFFIC.DBF"));
    detail.Close();
    Readback table(path);
    ASSERT_EQ(table.Records(), 1);
    EXPECT_DOUBLE_EQ(table.Number(0, "ERLANG"), 9.999);
    EXPECT_EQ(table.Number(0, "CALLS"), 2);
    EXPECT_TRUE(dialogs_.Boxes().empty());
}

// The rig name is padded with blanks or cut to 40 characters, so the parts after it keep their
// places in the key whatever the rig is called.
TEST_F(TrafficDbfTest, IdentIsSixtyOneCharactersForAnyRigName) {
    struct Case {
        std::string rig;
        std::string head;
    } cases[] = {
        {"SIM-1", "SIM-1" + std::string(35, ' ')},
        {std::string(50, 'R'), std::string(40, 'R')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rig);
        // The last second of hour 14, which must still give the key of that hour.
        const std::string ident = TrafficIdent(c.rig, 155'340'000, kHour + 59 * 60 + 59);
        EXPECT_EQ(ident, c.head + "000155340000" + "2026" + "069" + "14");
    }
}

// The totals' start tells the records apart: the second write has the same start and overwrites
// the first, so TOTCALLS reads 6, while a start one day later adds a record and leaves the old one
// as it was.
TEST_F(TrafficDbfTest, SummaryMirrorsTheBlocksAndANewTotalsStartMakesANewRecord) {
    std::string path = Doc("SUMMARY.DBF");
    TrafficDbfFile summary(TrafficTableKind::Summary);
    TrafficChannelStats stats;
    stats.totals = {kHour, 5, 12'500, 3'600'000, 240, 900, 9, 40, 220};
    stats.peak = {kHour + 3600, 3, 7'200, 3'600'000, 230, 300, 3, 60, 200};
    summary.WriteSummary(path, "SIM-1", "Ops", 155'340'000, stats, kRaw);
    stats.totals.calls = 6;
    summary.WriteSummary(path, "SIM-1", "Ops", 155'340'000, stats, kRaw);
    stats.totals.start = kHour + 86400; // after a reset
    summary.WriteSummary(path, "SIM-1", "Ops", 155'340'000, stats, kRaw);
    summary.Close();

    Readback table(path);
    ASSERT_EQ(table.Fields(), 32);
    ASSERT_EQ(table.Records(), 2);
    EXPECT_EQ(table.Number(0, "TOTCALLS"), 6);
    EXPECT_DOUBLE_EQ(table.Number(0, "TOTAIRTIME"), 12.5);
    EXPECT_EQ(table.Number(0, "TOTCYCLES"), 240);
    EXPECT_EQ(table.Number(0, "TOTSIGAVG"), 100);
    EXPECT_EQ(table.Number(0, "TOTSIGMIN"), 40);
    EXPECT_EQ(table.Number(0, "TOTSIGMAX"), 220);
    EXPECT_EQ(table.Number(0, "SHOUR"), 14);
    EXPECT_EQ(table.Number(0, "PKHOUR"), 15);
    EXPECT_EQ(table.Number(0, "PKCALLS"), 3);
    EXPECT_DOUBLE_EQ(table.Number(0, "PKAPERTURE"), 3600);
    EXPECT_DOUBLE_EQ(table.Number(0, "PKERLANG"), 0.002);
    EXPECT_EQ(table.Number(0, "PKSIGAVG"), 100);
    EXPECT_EQ(table.Number(1, "SDAY"), 11);
}

// Each case offers a valid table of the other kind, so only the field layout can be the ground for
// refusal. Open alone keeps the path for a detail table but empties it for a summary table; a
// failed write empties it for both.
TEST_F(TrafficDbfTest, ATableOfAnotherLayoutIsRefusedWithTheOrganizationMessage) {
    struct Case {
        TrafficTableKind kind;
        const od_fld* otherFields;
        int otherCount;
        const char* title;
        bool pathKept;
    } cases[] = {
        {TrafficTableKind::Detail, TrafficSummaryDbf, kTrafficSummaryFields, "Traffic Detail Database", true},
        {TrafficTableKind::Summary, TrafficDetailDbf, kTrafficDetailFields, "Traffic Summary Database",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        dialogs_.Clear();
        const std::string other = Doc("OTHER.DBF");
        std::filesystem::remove(other);
        ASSERT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(other.c_str(), c.otherFields, c.otherCount, 0), 0);
        std::string path = other;
        TrafficDbfFile file(c.kind);
        file.Open(path);
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_EQ(dialogs_.Boxes()[0].caption, c.title);
        EXPECT_NE(dialogs_.Boxes()[0].text.find("not in the correct format for the Traffic Analyzer"),
                  std::string::npos);
        EXPECT_EQ(path.empty(), !c.pathKept);
        EXPECT_FALSE(IsTrafficTable(other, c.kind));
        EXPECT_TRUE(IsTrafficTable(other, c.kind == TrafficTableKind::Detail ? TrafficTableKind::Summary
                                                                             : TrafficTableKind::Detail));

        // A write tries once more, tells again, and then turns the recording off.
        path = other;
        if (c.kind == TrafficTableKind::Detail)
            file.WriteDetail(path, "SIM-1", "A", Hit(kHour, 1000, 1000), kRaw);
        else
            file.WriteSummary(path, "SIM-1", "A", 1, TrafficChannelStats{}, kRaw);
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(dialogs_.Boxes().size(), 2u);
        Readback table(other);
        // The refused table can still be read and has gained no record.
        EXPECT_EQ(table.Records(), 0);
    }
}

// Plain text under a table's name cannot be opened as one; a single write is enough to give the
// message and empty the path.
TEST_F(TrafficDbfTest, ADamagedFileIsReportedAndRecordingTurnedOff) {
    std::string path = Doc("BROKEN.DBF");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("not a table", f);
        std::fclose(f);
    }
    TrafficDbfFile detail(TrafficTableKind::Detail);
    detail.WriteDetail(path, "SIM-1", "A", Hit(kHour, 1000, 1000), kRaw);
    EXPECT_TRUE(path.empty());
    EXPECT_FALSE(detail.IsOpen());
    ASSERT_EQ(dialogs_.Boxes().size(), 1u);
    EXPECT_NE(dialogs_.Boxes()[0].text.find("TrafficView"), std::string::npos);
}

// A table that cannot be made (its folder removed) stops that recording with one box that
// says why, not silently.
TEST_F(TrafficDbfTest, ATableThatCannotBeMadeIsReportedOnceAndRecordingTurnedOff) {
    for (TrafficTableKind kind : {TrafficTableKind::Detail, TrafficTableKind::Summary}) {
        dialogs_.Clear();
        // SetUp makes the documents folder but no GONE below it, so creating the table fails with
        // ENOENT, whose text the box must carry. The write empties path, so this copy keeps the
        // name for the caption check.
        const std::string wanted = Doc("GONE/TRAFFIC.DBF");
        std::string path = wanted;
        TrafficDbfFile file(kind);
        // The first write fails, reports and empties the path; the second finds the empty path and
        // must stay silent, which leaves one box after two writes.
        for (int write = 0; write < 2; ++write) {
            if (kind == TrafficTableKind::Detail)
                file.WriteDetail(path, "SIM-1", "A", Hit(kHour, 1000, 1000), kRaw);
            else
                file.WriteSummary(path, "SIM-1", "A", 1, TrafficChannelStats{}, kRaw);
        }
        EXPECT_TRUE(path.empty());
        EXPECT_FALSE(file.IsOpen());
        ASSERT_EQ(dialogs_.Boxes().size(), 1u);
        EXPECT_NE(dialogs_.Boxes()[0].text.find(std::strerror(ENOENT)), std::string::npos)
            << dialogs_.Boxes()[0].text;
        EXPECT_NE(dialogs_.Boxes()[0].caption.find(wanted), std::string::npos) << dialogs_.Boxes()[0].caption;
    }
}

// The rule looks at the file name, not its folders. SUMMARY1 fills the eight characters exactly,
// TRAFFICDETAIL has 13, and MY DATA is short enough but holds a blank. A blank in a folder name
// does no harm, and the extension may be in lower case.
TEST_F(TrafficDbfTest, FileNamesKeepToEightDotThree) {
    struct Case {
        const char* path;
        bool accepted;
    } cases[] = {
        {"/home/op/TRAFFIC.DBF", true},        {"/home/op/SUMMARY1.dbf", true},
        {"/home/op/TRAFFICDETAIL.DBF", false}, {"/home/op/MY DATA.DBF", false},
        {"/home/my folder/DATA.DBF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsTrafficFileName83(c.path), c.accepted);
    }
}

} // namespace
