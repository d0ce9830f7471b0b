// The signal data recorder's log: its lines carry the pass number in place of the ID, air time
// and flags, its table is its own, and it keeps its files and settings apart from the radio
// window's history log of the same rig.
#include "scopes/signal_rec_log.h"

#include "logs/tests/log_test_fixture.h"

#include "mfc/tests/ui_environment.h"

#include "dravik/dbase_table.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace history_log_test;

class SignalRecLogTest : public LogTest {};

TEST_F(SignalRecLogTest, RecorderLinesCarryTheCycleAndNoIdAirTimeOrFlags) {
    Enable("REC Recorder", {"ASCII", "Comma"});
    {
        CSignalRecLog log;
        log.Start("REC");
        scan_history_record record = Record(0x10 | 0x1);
        log.LogEntry("Veltrim", &rig_, record, "Tower");
    }
    EXPECT_EQ(FileContents(Doc("REC Recorder Log.txt")),
              "    7 Veltrim       SIM-1            145.500000 0100 0020 0200 "
              "Tower                 1/02/2025 03:04:05 \n");
    EXPECT_EQ(FileContents(Doc("REC Recorder Log.csv")),
              "7,\"Veltrim\",\"SIM-1\",145500000,100,20,200,\"Tower\",01/02/2025,03:04:05\n");
}

TEST_F(SignalRecLogTest, RecorderIdentKeepsTheLowFiveDigitsOfALargeCycleCount) {
    Enable("BIG Recorder", {"Database"});
    {
        CSignalRecLog log;
        log.Start("BIG");
        scan_history_record record = Record();
        record.count = 1234567;
        log.LogEntry("Veltrim", &rig_, record, "Tower");
    }
    CDBaseTable table;
    ASSERT_TRUE(table.Open(Doc("BIG Recorder Log.dbf"), true));
    ASSERT_EQ(table.FieldCount(), kRecorderFieldsWithoutGps);
    EXPECT_EQ(table.GetFieldValue(0, "CYCLE"), "34567");
    EXPECT_EQ(table.GetFieldValue(0, "IDENT"),
              "SIM-1                                   000145500000345672025010203");
    EXPECT_EQ(table.GetFieldValue(0, "SIGNALAVG"), "100.0");
}

// A history log's table where the recorder's belongs is refused by its layout, not written into.
TEST_F(SignalRecLogTest, AHistoryTableIsRefusedAsTheRecordersAndTheOtherFormsGoOn) {
    CSignalRecLog log;
    ExpectTableRefused(log, "CHK", "CHK Recorder",
                       MakeTable("history.dbf", HistoryLogDbf, kHistoryFieldsWithoutGps));
}

TEST_F(SignalRecLogTest, TheRecorderAndTheRadioWindowLogTheSameRigToFilesOfTheirOwn) {
    // Both logs of rig SIM-1 on at once, every form each: neither writes into the other's files.
    Enable("SIM-1", {"ASCII", "Comma", "Binary", "Database"});
    Enable(("SIM-1" + std::string(kRecorderLogSuffix)).c_str(), {"ASCII", "Comma", "Binary", "Database"});
    DialogRecorder boxes;
    {
        CHistLog history;
        CSignalRecLog recorder;
        history.Start("SIM-1");
        recorder.Start("SIM-1");
        EXPECT_EQ(recorder.m_name, "SIM-1 Recorder");
        for (int i = 0; i < 3; ++i) {
            scan_history_record record = Record();
            history.LogEntry("Veltrim", &rig_, record, "History");
            record = Record();
            recorder.LogEntry("Veltrim", &rig_, record, "Recorder");
        }
        EXPECT_EQ(history.StatusText(), "Logging: ASCII, Comma Delimited, Binary, dBASE");
        EXPECT_EQ(recorder.StatusText(), "Logging: ASCII, Comma Delimited, Binary, dBASE");
        // A restart keeps the recorder's own section.
        recorder.Start(recorder.m_name.c_str());
        EXPECT_EQ(recorder.m_name, "SIM-1 Recorder");
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;
    for (const char* extension : {".txt", ".csv"}) {
        const std::string history = FileContents(Doc(std::string("SIM-1 Log") + extension));
        const std::string recorder = FileContents(Doc(std::string("SIM-1 Recorder Log") + extension));
        EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 3);
        EXPECT_EQ(history.find("Recorder"), std::string::npos) << history;
        EXPECT_EQ(std::count(recorder.begin(), recorder.end(), '\n'), 3);
        EXPECT_EQ(recorder.find("History"), std::string::npos) << recorder;
    }
    EXPECT_EQ(FileContents(Doc("SIM-1 Log.bin")).size(), 3 * 106u);
    EXPECT_EQ(FileContents(Doc("SIM-1 Recorder Log.bin")).size(), 3 * 106u);
    CDBaseTable history, recorder;
    ASSERT_TRUE(history.Open(Doc("SIM-1 Log.dbf")));
    ASSERT_TRUE(recorder.Open(Doc("SIM-1 Recorder Log.dbf")));
    EXPECT_EQ(history.FieldIndex("AIRTIME"), 11);
    EXPECT_EQ(recorder.FieldIndex("CYCLE"), 2);
    EXPECT_EQ(history.RecordCount(), 3);
    EXPECT_EQ(recorder.RecordCount(), 3);
}

} // namespace
