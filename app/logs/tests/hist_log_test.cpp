// The history log: the exact lines of each form, the dBASE tables, the move to a new day's
// files and what happens when a form cannot be written.
#include "log_test_fixture.h"
#include "logs/hist_log.h"

#include "mfc/tests/ui_environment.h"
#include "testing/small_filesystem.h"
#include "testing/virtual_clock_fixture.h"

#include "dravik/dbase_table.h"
#include "win/dialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace history_log_test;

// Sends the queued Qt events first, then picks the recorded boxes with this caption, in the order
// they appeared. Without the flush a notice still in the queue would be missing from the count, so
// a test that expects exactly one box could pass or fail on timing. Call it while the recorder is
// alive.
std::vector<DialogRecorder::Box> BoxesCaptioned(const DialogRecorder& boxes, const std::string& caption) {
    // The notices wait for the event loop.
    QCoreApplication::sendPostedEvents();
    std::vector<DialogRecorder::Box> shown;
    for (const DialogRecorder::Box& box : boxes.Boxes())
        if (box.caption == caption) shown.push_back(box);
    return shown;
}

// Runs each case through a fresh log and compares whole files, so a change in column width, order
// or padding shows up. A case with a null text is a GPS case: only the end of its lines is
// compared, through the altitude, and the expected csv is then not read at all.
TEST_F(LogTest, EachEntryBecomesTheExactLinesOfTheTextAndCommaForms) {
    struct Case {
        const char* what;
        uint32_t flags;
        bool gps;
        int32_t altitude;
        const char* label;
        const char* name;
        const char* text;
        const char* csv;
    } cases[] = {
        {"plain hit", 0, false, 0, "Veltrim", "Tower",
         "Veltrim       SIM-1            145.500000 0100 0020 0200 Tower                 1/02/2025 03:04:05 "
         "00012.345\n",
         "\"Veltrim\",\"SIM-1\",145500000,100,20,200,\"Tower\",01/02/2025,03:04:05,   12.345,\"\"\n"},
        {"ID and flag words in order", 0x10 | 0x4 | 0x1 | 0x100000 | 0x2000000, false, 0, "Veltrim", "Tower",
         "Veltrim       SIM-1            145.500000      123.4 0100 0020 0200 Tower                 "
         "1/02/2025 "
         "03:04:05 00012.345 T/O DSK TLK SAD\n",
         "\"Veltrim\",\"SIM-1\",145500000,\"123.4\",100,20,200,\"Tower\",01/02/2025,03:04:05,   12.345,\"T/O "
         "DSK "
         "TLK SAD \"\n"},
        {"cleaning, quoting and cutting", 0, false, 0, "  A very long label,\"x  ",
         " Name,\"with \"quotes\" and more text ",
         "A very long l SIM-1            145.500000 0100 0020 0200 Name  with \"quotes\"   1/02/2025 "
         "03:04:05 "
         "00012.345\n",
         "\"A very long label  x\",\"SIM-1\",145500000,100,20,200,\"Name  with \"\"quotes\"\" and more "
         "text\",01/02/2025,03:04:05,   12.345,\"\"\n"},
        {"GPS columns", 0, true, 1234, "Veltrim", "Tower", nullptr, nullptr},
        {"GPS altitude between 0 and -1 m keeps its sign", 0, true, -5, "Veltrim", "Tower", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // GPS presence and the current fix are set before the log is made, so the log sees them
        // from its construction on.
        SetGpsPresent(c.gps);
        const gps_fix fix = Fix(c.altitude);
        scan_gps_set_data(&fix);
        app_->WriteProfileStringA("SIM-1", "LogASCIIFile", "lines.txt");
        app_->WriteProfileStringA("SIM-1", "LogCommaFile", "lines.csv");
        Enable("SIM-1", {"ASCII", "Comma"});
        // The cases share two file names and the log appends to what it finds, so lines left from
        // the case before would break the exact comparison.
        std::filesystem::remove(Doc("lines.txt"));
        std::filesystem::remove(Doc("lines.csv"));
        {
            // The inner scope matters: there is no call to Stop, so the destructor must have put
            // the lines on disk before the files are read below.
            CHistLog log;
            log.Start("SIM-1");
            scan_history_record record = Record(c.flags);
            record.id.value = 1234;
            record.id.system = 4;
            log.LogEntry(c.label, &rig_, record, c.name);
        }
        const std::string text = FileContents(Doc("lines.txt"));
        const std::string csv = FileContents(Doc("lines.csv"));
        if (c.text) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(csv, c.csv);
            continue;
        }
        // The altitude counts tenths of a metre: 1234 gives 123.4 and -5 gives -0.5. Whole-number
        // division of -5 by 10 is 0, which has no sign, so the minus must be handled apart from
        // the digits. Both forms in the text file are seven characters wide, -0000.5 and 00123.4.
        const std::string metres = c.altitude < 0 ? " -0000.5" : " 00123.4";
        EXPECT_NE(text.find(metres + " 0012.3 0270.5\n"), std::string::npos) << text;
        const std::string csvMetres = c.altitude < 0 ? ",-0.5" : ",123.4";
        EXPECT_NE(csv.find(csvMetres + ",12.3,270.5\n"), std::string::npos) << csv;
        // Sixteen columns are separated by fifteen commas. The search above only proves the end of
        // the line, so this count catches a column lost or doubled before it.
        EXPECT_EQ(std::count(csv.begin(), csv.end(), ','), 15) << "11 columns and 5 of GPS: " << csv;
    }
}

// Writes one record with GPS off and one with GPS on, then reads the raw bytes back. The layout is
// the memory image of the record, followed by that of the fix when there is one, so a change to
// either structure changes the file format and fails here.
TEST_F(LogTest, BinaryRecordsAreTheRecordAndWithGpsItsFix) {
    for (bool gps : {false, true}) {
        SCOPED_TRACE(gps ? "GPS on" : "GPS off");
        SetGpsPresent(gps);
        const gps_fix fix = Fix(99);
        scan_gps_set_data(&fix);
        Enable("BIN", {"Binary"});
        std::filesystem::remove(Doc("BIN Log.bin"));
        scan_history_record record = Record(0x4);
        {
            CHistLog log;
            log.Start("BIN");
            log.LogEntry("Veltrim", &rig_, record, "Tower");
        }
        const std::string bytes = FileContents(Doc("BIN Log.bin"));
        // A record alone takes 106 bytes; the fix adds 36, which makes 142. The size is asserted
        // because the copy and the comparison below read from these bytes.
        ASSERT_EQ(bytes.size(), gps ? 142u : 106u);
        scan_history_record written{};
        std::memcpy(&written, bytes.data(), sizeof written);
        // The log adds 0x800 to the flags when a fix follows, so 0x4 is stored as 0x804. A reader
        // needs that bit to know whether the next record starts after 106 or 142 bytes.
        EXPECT_EQ(written.flags, gps ? 0x804u : 0x4u);
        EXPECT_EQ(written.frequency, 145500000u);
        if (gps) {
            EXPECT_EQ(std::memcmp(bytes.data() + 106, &fix, sizeof fix), 0);
        }
    }
}

// Logs one entry into a new table, then opens the table separately after the log is gone, so the
// values come from the file and not from the log's own state.
TEST_F(LogTest, HistoryTableHoldsTheEntryAndItsIdentity) {
    Enable("DB", {"Database"});
    {
        CHistLog log;
        log.Start("DB");
        // Asserted rather than expected: with the table off, nothing would be logged and the
        // checks below would fail without showing the cause.
        ASSERT_TRUE(log.m_databaseOn);
        scan_history_record record = Record(0x10);
        record.id.value = 0x1234;
        record.id.system = 1;
        log.LogEntry("Veltrim", &rig_, record, "A name longer than twenty");
    }
    CDBaseTable table;
    ASSERT_TRUE(table.Open(Doc("DB Log.dbf"), true)) << table.LastError();
    ASSERT_EQ(table.FieldCount(), kHistoryFieldsWithoutGps);
    ASSERT_EQ(table.RecordCount(), 1);
    // The values are compared as the strings the table gives back. The name is cut at 20
    // characters, JULIAN is the day of the year (2 January is 2), and IDENT joins the padded radio
    // name, the frequency in twelve digits, the ID code M1234 and the date down to the hour,
    // 2025010203. Minutes and seconds are not part of it.
    const std::pair<const char*, const char*> expected[] = {
        {"RADIO", "SIM-1"},
        {"FREQUENCY", "145.500000"},
        {"NAME", "A name longer than t"},
        {"YEAR", "2025"},
        {"JULIAN", "2"},
        {"MONTH", "1"},
        {"DAY", "2"},
        {"HOUR", "3"},
        {"MIN", "4"},
        {"SEC", "5"},
        {"AIRTIME", "12.345"},
        {"SIGNALAVG", "100"},
        {"SIGNALMIN", "20"},
        {"SIGNALMAX", "200"},
        {"IDENT", "SIM-1                                   000145500000M12342025010203"},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(table.GetFieldValue(0, field), value) << field;
}

// Checks the code that goes into IDENT, without a log or a file. The kind is taken from the
// record's system field and decides both the letter and the number base.
TEST_F(LogTest, IdentCodesFollowTheIdKind) {
    struct Case {
        uint8_t kind;
        uint32_t value;
        const char* code;
    } cases[] = {
        {1, 0x1ABCD, "MABCD"}, {2, 0xbeef, "MBEEF"}, {3, 0x12, "L0012"},
        {4, 42, "00042"},      {5, 0xFF, "10177"},   {11, 0x3FFFF, "P3FFFF"},
        {0, 5, "00000"},       {7, 5, "00000"},      {12, 5, "00000"},
    };
    for (const auto& c : cases) {
        scan_history_record record{};
        record.id.system = c.kind;
        record.id.value = c.value;
        EXPECT_EQ(IdentCode(record), c.code) << int(c.kind);
    }
}

// An existing table is accepted by its layout, not by its name alone. The two cases differ in what
// gives them away: one has a wrong number of fields, the other has the right number but one wrong
// name.
TEST_F(LogTest, TablesOfAnotherLayoutAreRefusedAndTheOtherFormsGoOn) {
    od_fld renamed[kHistoryFieldsWithoutGps];
    // The definition is copied before a name is changed, because the shared array describes the
    // tables that the other tests make.
    std::copy(HistoryLogDbf, HistoryLogDbf + kHistoryFieldsWithoutGps, renamed);
    std::strcpy(renamed[3].name, "TALKGROUP");
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"17 fields", MakeTable("17.dbf", HistoryLogDbf, 17)},
        {"a renamed field", MakeTable("renamed.dbf", renamed, kHistoryFieldsWithoutGps)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHistLog log;
        ExpectTableRefused(log, "CHK", "CHK", c.file);
    }
}

// The table's own width decides whether GPS values are stored, not whether GPS is on. A table made
// earlier with the GPS columns must go on being filled, and here it takes the current fix although
// the log has GPS off.
TEST_F(LogTest, AWideHistoryTableGetsGpsValuesWhileGpsIsOff) {
    const std::string path = Doc("wide.dbf");
    // The table is made before any log has run, so its folder has to be created here first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(app_->CreateDBaseFile(path.c_str(), HistoryLogDbf, kHistoryFieldsWithGps, 15), 0);
    const gps_fix fix = Fix(-5);
    scan_gps_set_data(&fix);
    app_->WriteProfileStringA("WIDE", "LogDatabaseFile", "wide.dbf");
    Enable("WIDE", {"Database"});
    {
        CHistLog log;
        ASSERT_FALSE(log.m_gpsOn);
        log.Start("WIDE");
        scan_history_record record = Record();
        log.LogEntry("Veltrim", &rig_, record, "Tower");
    }
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path, true));
    EXPECT_EQ(table.GetFieldValue(0, "LAT"), "38.50000000");
    // With eight decimals, as the latitude has, -123.25 would take 13 characters. The value gives
    // up one decimal and keeps its sign and all three whole digits.
    EXPECT_EQ(table.GetFieldValue(0, "LON"), "-123.2500000") << "a western longitude keeps its whole degrees";
    EXPECT_EQ(table.GetFieldValue(0, "ALT"), "-0.5");
    EXPECT_EQ(table.GetFieldValue(0, "HDG"), "270.5");
}

// Logs the same record twice with the clock moved past midnight in between. As the record does not
// change, the file name must follow the clock at the time of logging and not the time in the
// record.
TEST_F(LogTest, AnEntryOnANewLocalDayCommitsFirstAndDailyFilesMove) {
    ScopedVirtualClock clock;
    // The count of 100 ns steps from 1601, where Windows file times start, to 1970, where Unix
    // times start. Seconds since 1970 are multiplied by 10000000 and added to it.
    constexpr uint64_t k1601To1970 = 116444736000000000ull;
    // 71755 seconds are 19:55:55, which takes a start of 03:04:05 to 23:00:00 on the same day.
    clock.Clock().SetRealTime100ns(k1601To1970 + uint64_t(kStart + 71755) * 10000000ull); // 23:00:00
    Enable("DAY", {"ASCII"}, true);
    CHistLog log;
    log.Start("DAY");
    scan_history_record record = Record();
    log.LogEntry("Veltrim", &rig_, record, "Before");
    // The first entry is still waiting to be committed when the day changes. That is the state in
    // which moving to the new file too early could lose it or put it in the wrong day.
    EXPECT_TRUE(log.m_uncommitted);
    // The clock advances in milliseconds, so this is two hours. No Stop or Start comes between the
    // entries: the next LogEntry has to notice the new day by itself.
    clock.Advance(2 * 3600 * 1000); // 01:00 the next day
    log.LogEntry("Veltrim", &rig_, record, "After");
    log.Stop();
    const std::string first = FileContents(Doc("DAY Log 2025-01-02.txt"));
    const std::string second = FileContents(Doc("DAY Log 2025-01-03.txt"));
    EXPECT_NE(first.find("Before"), std::string::npos);
    EXPECT_EQ(first.find("After"), std::string::npos);
    EXPECT_NE(second.find("After"), std::string::npos);
}

// The text form cannot be opened, since no folder can be made under /proc, even by root. The log
// must tell this once at Start, leave the text file null, and still write the comma form.
TEST_F(LogTest, AnUnwritableFormIsReportedAndTheOthersGoOn) {
    app_->WriteProfileStringA("BAD", "LogASCIIFile", "/proc/no/such/folder/log.txt");
    Enable("BAD", {"ASCII", "Comma"});
    DialogRecorder boxes;
    CHistLog log;
    log.Start("BAD");
    EXPECT_EQ(log.m_textFile, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("/proc/no/such/folder/log.txt"), std::string::npos);
    scan_history_record record = Record();
    log.LogEntry("Veltrim", &rig_, record, "Tower");
    log.Stop();
    EXPECT_NE(FileContents(Doc("BAD Log.csv")).find("Tower"), std::string::npos);
}

// What holds a form's name is no file (a FIFO no program reads, one a program reads, a folder):
// the box says what is there and that nothing is written to it, not the system's bare "No such
// device or address"; the other forms go on.
TEST_F(LogTest, AFormWhoseNameHoldsNoFileSaysWhatIsThere) {
    // The two pipes need separate handling. Opening a FIFO for writing without waiting fails when
    // no program reads it, but succeeds when one does, so a log that relied on the error of the
    // open would write its lines into the second pipe.
    const struct {
        const char* name;
        const char* what;
        bool read;
    } cases[] = {
        {"pipe", "a named pipe (FIFO)", false},
        {"readpipe", "a named pipe (FIFO)", true},
        {"folder", "a folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string section = std::string("NOFILE") + c.name;
        const std::string path = Doc(section + " Log.txt");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (std::string(c.what) == "a folder")
            std::filesystem::create_directories(path);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        // O_NONBLOCK lets the reading end open at once although nothing writes yet; without it the
        // test would hang here. The descriptor stays open until the hit has been logged, so the
        // pipe has a reader all that time.
        const int reader = c.read ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        Enable(section.c_str(), {"ASCII", "Comma"});
        DialogRecorder boxes;
        LogOneHit(section.c_str());
        if (reader >= 0) ::close(reader);
        const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("\"" + path + "\" is " + c.what + ", not a file"), std::string::npos)
            << shown[0].text;
        EXPECT_EQ(shown[0].text.find("No such device"), std::string::npos) << shown[0].text;
        EXPECT_NE(FileContents(Doc(section + " Log.csv")).find("Tower"), std::string::npos)
            << "the other forms go on";
    }
}

// Another user, who may write the documents folder, put a link under each form's name, leading
// to a file of the user's. No form is written through it: each is named once with the link, and
// the file the link leads to keeps every byte.
TEST_F(LogTest, ALinkUnderALogsNameIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    const std::string mine = home_.Root() + "/mine/";
    std::filesystem::create_directories(mine);
    // The link for the database leads to a valid table of the right layout, so a refusal can only
    // come from the link and not from the contents.
    ASSERT_EQ(app_->CreateDBaseFile((mine + "table.dbf").c_str(), HistoryLogDbf, kHistoryFieldsWithoutGps, 0),
              0);
    const std::string documents = OpenDocumentsFolder();
    const std::pair<const char*, const char*> forms[] = {{"LINK Log.txt", "text.txt"},
                                                         {"LINK Log.csv", "comma.csv"},
                                                         {"LINK Log.bin", "binary.bin"},
                                                         {"LINK Log.dbf", "table.dbf"}};
    std::vector<std::string> before;
    for (const auto& [name, target] : forms) {
        // The table already exists and is left out here: opening it as a stream would empty it.
        if (std::string(target) != "table.dbf") std::ofstream(mine + target) << "the user's own file\n";
        before.push_back(FileContents(mine + target));
        ASSERT_EQ(::symlink((mine + target).c_str(), Doc(name).c_str()), 0);
        // lchown changes the owner of the link itself. chown would follow it and give away the
        // user's file, and the link would still be the user's own.
        ASSERT_EQ(::lchown(Doc(name).c_str(), 4242, 4242), 0);
    }
    Enable("LINK", {"ASCII", "Comma", "Binary", "Database"});
    DialogRecorder boxes;
    LogOneHit("LINK");
    const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
    ASSERT_EQ(shown.size(), std::size(forms)) << "each form named once";
    // Box i is matched with form i, so the notices must come in the order text, comma, binary,
    // table. A change in the order in which the log opens its forms fails here.
    for (size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(forms[i].first);
        EXPECT_NE(shown[i].text.find(Doc(forms[i].first)), std::string::npos) << shown[i].text;
        EXPECT_NE(shown[i].text.find("the symbolic link \"" + Doc(forms[i].first) + "\""), std::string::npos)
            << shown[i].text;
        // Compared inside EXPECT_TRUE so that a failure does not print the raw bytes of the binary
        // file and the table.
        EXPECT_TRUE(FileContents(mine + forms[i].second) == before[i])
            << "the file it leads to keeps every byte";
        // The link has to stay as well: removing it and making a new file in its place would keep
        // the target's bytes but still change what is in the folder.
        EXPECT_TRUE(std::filesystem::is_symlink(Doc(forms[i].first)));
    }
    const std::vector<DialogRecorder::Box> folders = BoxesCaptioned(boxes, "Files");
    ASSERT_EQ(folders.size(), 1u) << "the open folder is told once";
    EXPECT_NE(folders[0].text.find("\"" + documents + "\" belongs to another user"), std::string::npos)
        << folders[0].text;
}

// The user's own link at the table's name is the user's to follow, but a table is neither made
// through one that leads nowhere nor taken from one that leads to another file: each is told
// as a link, with where it leads, instead of "File exists" or a file "too short", and neither
// place is changed.
TEST_F(LogTest, ATablesNameThatIsALinkIsToldAsOneWithWhereItLeads) {
    const std::string elsewhere = Doc("elsewhere");
    // This also creates the documents folder above it, which the two links below need.
    std::filesystem::create_directories(elsewhere);
    const std::string notes = elsewhere + "/notes.txt";
    std::ofstream(notes) << "the user's own notes\n";
    const std::string nowhere = elsewhere + "/gone.dbf";
    ASSERT_EQ(::symlink(nowhere.c_str(), Doc("DANGLING Log.dbf").c_str()), 0);
    ASSERT_EQ(::symlink(notes.c_str(), Doc("NOTES Log.dbf").c_str()), 0);
    const struct {
        const char* section;
        std::string told;
    } cases[] = {
        {"DANGLING", "it is a symbolic link to \"" + nowhere + "\", which does not exist"},
        {"NOTES", "it is a symbolic link to \"" + notes + "\". The file is too short to be a dBASE table."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        Enable(c.section, {"Database"});
        DialogRecorder boxes;
        LogOneHit(c.section);
        const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find(Doc(std::string(c.section) + " Log.dbf")), std::string::npos)
            << shown[0].text;
        EXPECT_NE(shown[0].text.find(c.told), std::string::npos) << shown[0].text;
    }
    // A link that leads nowhere is the risky case for creating a table: a plain open with O_CREAT
    // follows it and makes the file at the far end.
    EXPECT_FALSE(std::filesystem::exists(nowhere)) << "nothing made where the link leads";
    EXPECT_EQ(FileContents(notes), "the user's own notes\n");
}

// The forms' files are named in a folder below the documents, and another user put a link under
// that folder's name, leading to a folder of the user's. No form is made there (nor the folder's
// own folders), each form is named with the link, and the operator reads once of the open
// documents folder, not of the folder the link leads to.
TEST_F(LogTest, ALinkAtAFolderOnALogsWayIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    const std::string mine = home_.Root() + "/mine";
    std::filesystem::create_directories(mine);
    const std::string documents = OpenDocumentsFolder();
    const std::string sub = Doc("sub");
    ASSERT_EQ(::symlink(mine.c_str(), sub.c_str()), 0);
    ASSERT_EQ(::lchown(sub.c_str(), 4242, 4242), 0);
    const char* keys[] = {"ASCII", "Comma", "Binary", "Database"};
    // The binary form names one more folder below the link. If missing folders were created before
    // the way was checked, "deeper" would appear in the user's folder and the emptiness check
    // would catch it.
    const char* names[] = {"sub/FOLDER Log.txt", "sub/FOLDER Log.csv", "sub/deeper/FOLDER Log.bin",
                           "sub/FOLDER Log.dbf"};
    for (size_t i = 0; i < std::size(keys); ++i)
        app_->WriteProfileStringA("FOLDER", (std::string("Log") + keys[i] + "File").c_str(), names[i]);
    Enable("FOLDER", {"ASCII", "Comma", "Binary", "Database"});
    DialogRecorder boxes;
    LogOneHit("FOLDER");
    EXPECT_TRUE(std::filesystem::is_empty(mine)) << "nothing is made where the link leads";
    const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
    ASSERT_EQ(shown.size(), std::size(names)) << "each form named once";
    for (const DialogRecorder::Box& box : shown)
        EXPECT_NE(box.text.find("the symbolic link \"" + sub + "\""), std::string::npos) << box.text;
    const std::vector<DialogRecorder::Box> folders = BoxesCaptioned(boxes, "Files");
    ASSERT_EQ(folders.size(), 1u) << "the open folder is told once";
    EXPECT_NE(folders[0].text.find("Files in \"" + documents + "\""), std::string::npos) << folders[0].text;
    EXPECT_EQ(folders[0].text.find(mine), std::string::npos) << "not the folder the link leads to";
}

// The text form is kept in a folder others may write: shared as /tmp is (the sticky bit set),
// or open to all without it. Another user made its file first, open to all, or linked a private
// file of the user's under its name. The log's lines never go into either: each keeps every
// byte, the operator is told which file and whose, and the other forms go on.
TEST_F(LogTest, AFileNotTheUsersOwnIsNeverAppendedTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    const std::string secret = home_.Root() + "/secret.txt";
    std::ofstream(secret) << "the user's secret\n";
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const struct {
        const char* folder;
        mode_t mode;
        bool hardLink;
        const char* told;
    } cases[] = {
        {"sticky", 01777, false, "belongs to another user (user id 4242)"},
        {"open", 0777, false, "belongs to another user (user id 4242)"},
        {"linked", 01777, true, "has 2 names"},
        {"linked-open", 0777, true, "has 2 names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string shared = home_.Root() + "/" + c.folder;
        std::filesystem::create_directories(shared);
        // The mode is set in a separate call because the umask can take bits away when a folder is
        // created. The same holds for the file's 0666 below.
        ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
        const std::string theirs = shared + "/scan.log";
        if (c.hardLink) {
            ASSERT_EQ(::link(secret.c_str(), theirs.c_str()), 0);
        } else {
            std::ofstream(theirs) << "the other user's\n";
            ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
            ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
        }
        const std::string before = FileContents(theirs);
        const std::string section = std::string("SHARED") + c.folder;
        app_->WriteProfileStringA(section.c_str(), "LogASCIIFile", theirs.c_str());
        Enable(section.c_str(), {"ASCII", "Comma"});
        DialogRecorder boxes;
        LogOneHit(section.c_str());
        EXPECT_EQ(FileContents(theirs), before);
        const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("\"" + theirs + "\" " + c.told), std::string::npos) << shown[0].text;
        EXPECT_NE(FileContents(Doc(section + " Log.csv")).find("Tower"), std::string::npos)
            << "the other forms go on";
        std::filesystem::remove(theirs); // the next case's hard link is the second name again
    }
}

// One Erase Logs on forms that are each another user's file: one box names every file kept and
// whose it is; the forms found unwritable again as the log restarts are not told once more.
TEST_F(LogTest, EraseOfAnotherUsersLogsIsToldInOneBox) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    const std::string shared = home_.Root() + "/shared";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    std::vector<std::string> theirs;
    for (const char* form : {"ASCII", "Comma", "Binary"}) {
        const std::string path = shared + "/" + form + ".log";
        std::ofstream(path) << "the other user's\n";
        ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
        app_->WriteProfileStringA("THEIRS", (std::string("Log") + form + "File").c_str(), path.c_str());
        theirs.push_back(path);
    }
    Enable("THEIRS", {"ASCII", "Comma", "Binary"});
    CHistLog log;
    {
        DialogRecorder starting;
        log.Start("THEIRS");
        // The result is dropped on purpose: the call sends the start notices while the first
        // recorder is still alive. Left in the queue, they would arrive in the second recorder and
        // break the count of one.
        BoxesCaptioned(starting, "Logging");
    }
    DialogRecorder boxes;
    log.Erase();
    const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
    ASSERT_EQ(shown.size(), 1u);
    for (const std::string& path : theirs) {
        EXPECT_NE(
            shown[0].text.find(path + ": the file \"" + path + "\" belongs to another user (user id 4242)"),
            std::string::npos)
            << shown[0].text;
        EXPECT_EQ(FileContents(path), "the other user's\n");
    }
    log.Stop();
}

// Erase Logs where another user's file has the text form's name, in a shared folder where the
// system itself would let root remove it: it stays as it is, named with whose it is, and the
// user's own forms go.
TEST_F(LogTest, EraseLeavesAnotherUsersFileAndSaysWhose) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    const std::string shared = home_.Root() + "/shared";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string theirs = shared + "/radio.log";
    std::ofstream(theirs) << "the other user's\n";
    ASSERT_EQ(::chown(theirs.c_str(), 4242, 4242), 0);
    struct stat before {};
    ASSERT_EQ(::stat(theirs.c_str(), &before), 0);
    app_->WriteProfileStringA("THEIRS", "LogASCIIFile", theirs.c_str());
    Enable("THEIRS", {"Comma"});
    CHistLog log;
    log.Start("THEIRS");
    scan_history_record record = Record();
    log.LogEntry("Veltrim", &rig_, record, "Before");
    DialogRecorder boxes;
    log.Erase();
    const std::vector<DialogRecorder::Box> shown = BoxesCaptioned(boxes, "Logging");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(theirs + ": the file \"" + theirs +
                                 "\" belongs to another user (user id 4242): it is left as it is"),
              std::string::npos)
        << shown[0].text;
    struct stat after {};
    ASSERT_EQ(::stat(theirs.c_str(), &after), 0);
    // The inode proves that this is still the same file. Deleting it and making another with the
    // same text would pass the comparison of contents below.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 4242u);
    EXPECT_EQ(FileContents(theirs), "the other user's\n");
    log.Stop();
    // "Before" was logged into this file ahead of the erase, so its absence shows that the user's
    // own file was really emptied or replaced.
    EXPECT_EQ(FileContents(Doc("THEIRS Log.csv")).find("Before"), std::string::npos)
        << "the user's own form went";
}

// Erase works on a running log and leaves it running: the entry after it needs no new Start, and
// it is the only one in both forms.
TEST_F(LogTest, EraseEmptiesTheFilesAndTheLogGoesOn) {
    Enable("ERASE", {"ASCII", "Database"});
    CHistLog log;
    log.Start("ERASE");
    scan_history_record record = Record();
    log.LogEntry("Veltrim", &rig_, record, "Before");
    log.Erase();
    EXPECT_TRUE(log.m_started);
    log.LogEntry("Veltrim", &rig_, record, "After");
    // The assertion guards the next line, which reads through the recordset. The count is taken
    // before Stop, while the log still has its table open.
    ASSERT_TRUE(log.m_databaseOn);
    EXPECT_EQ(log.m_recordset->RecordCount(), 1);
    log.Stop();
    const std::string text = FileContents(Doc("ERASE Log.txt"));
    EXPECT_EQ(text.find("Before"), std::string::npos);
    EXPECT_NE(text.find("After"), std::string::npos);
}

// A form's file that cannot go (here a folder in its place) is named with its reason, once;
// the others go and the log goes on.
TEST_F(LogTest, EraseSaysWhichFileItCouldNotDelete) {
    Enable("KEEP", {"Comma"});
    const std::string blocked = Doc("KEEP Log.txt");
    // The folder needs something in it. An empty one could simply be removed, and the expected
    // reason ENOTEMPTY would not arise.
    std::filesystem::create_directories(blocked + "/inside");
    CHistLog log;
    log.Start("KEEP");
    scan_history_record record = Record();
    log.LogEntry("Veltrim", &rig_, record, "Before");
    DialogRecorder boxes;
    log.Erase();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string text = boxes.Boxes()[0].text;
    EXPECT_NE(text.find(blocked + ": " + std::strerror(ENOTEMPTY)), std::string::npos) << text;
    EXPECT_EQ(text.find("KEEP Log.csv"), std::string::npos) << text;
    EXPECT_TRUE(log.m_started);
    log.LogEntry("Veltrim", &rig_, record, "After");
    log.Stop();
    const std::string csv = FileContents(Doc("KEEP Log.csv"));
    EXPECT_EQ(csv.find("Before"), std::string::npos);
    EXPECT_NE(csv.find("After"), std::string::npos);
}

// Fills a small disk under a running log and then gives the room back. Two things are checked:
// each form turns itself off with one message, and what is left in each file ends at a whole
// entry, so a later entry starts where a reader expects it.
TEST_F(LogTest, AFullDiskCutsEachFormBackToWholeEntriesAndSaysSoOncePerForm) {
    SmallFilesystem disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    SetGpsPresent(true);
    const gps_fix fix = Fix(1234);
    scan_gps_set_data(&fix);
    for (const auto& [key, file] : {std::pair{"ASCII", "full.txt"}, std::pair{"Comma", "full.csv"},
                                    std::pair{"Binary", "full.bin"}, std::pair{"Database", "full.dbf"}})
        app_->WriteProfileStringA("FULL", (std::string("Log") + key + "File").c_str(),
                                  disk.Path(file).c_str());
    Enable("FULL", {"ASCII", "Comma", "Binary", "Database"});
    DialogRecorder boxes;
    scan_history_record record = Record();
    {
        CHistLog log;
        log.Start("FULL");
        for (int i = 0; i < 5; ++i)
            log.LogEntry("Veltrim", &rig_, record, "Before");
        disk.Fill();
        // Space already set aside for a file can take a few more entries after the disk is full,
        // so a single one need not fail. Sixty binary records with a fix come to 60 * 142 = 8520
        // bytes. The status turns to off once no form is left.
        for (int i = 0; i < 60; ++i)
            log.LogEntry("Veltrim", &rig_, record, "During");
        EXPECT_EQ(log.StatusText(), "Logging off");
        ASSERT_EQ(boxes.Boxes().size(), 4u) << "one message for each form";
        for (const auto& box : boxes.Boxes()) {
            EXPECT_NE(box.text.find("No space left on device"), std::string::npos) << box.text;
            EXPECT_EQ(box.text.find("Status: 0x"), std::string::npos) << box.text;
        }
        const std::string textFailure = "The log file " + disk.Path("full.txt") + " cannot be written";
        const auto shown = boxes.Boxes();
        // The boxes are searched rather than read in order, because which form runs out of room
        // first depends on how much space its file had left.
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& box) {
            return box.text.find(textFailure) != std::string::npos;
        }));
        // With room again, the next start goes on after the last whole entry.
        disk.Release();
        log.Start("FULL");
        log.LogEntry("Veltrim", &rig_, record, "After");
    }
    // Still four: neither the new start nor the closing of the log adds a message.
    EXPECT_EQ(boxes.Boxes().size(), 4u);

    // Text lines are all of one width; comma-delimited ones all have the 16 columns of GPS.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> split;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            split.push_back(line);
        EXPECT_EQ(text.back(), '\n');
        EXPECT_GE(split.size(), 6u);
        EXPECT_NE(split.back().find("After"), std::string::npos)
            << "the entry written after, on its own line";
        return split;
    };
    const auto text = lines(FileContents(disk.Path("full.txt")));
    // A half-written line that was left in place would run into the next entry and be longer than
    // the first line.
    for (const std::string& line : text)
        EXPECT_EQ(line.size(), text.front().size()) << line;
    for (const std::string& line : lines(FileContents(disk.Path("full.csv")))) {
        // Lines of this form differ in length, so the start of the line and the number of columns
        // stand in for the width. Searching backwards from position 0 can only match at the very
        // start.
        EXPECT_EQ(line.rfind("\"Veltrim\",", 0), 0u) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 15) << line;
    }
    const std::string binary = FileContents(disk.Path("full.bin"));
    // Asserted because the loop below copies a record from each step of 142 bytes; a remainder
    // would make the last copy run past the end.
    ASSERT_EQ(binary.size() % 142, 0u) << "records with their fix, none cut";
    for (size_t at = 0; at < binary.size(); at += 142) {
        scan_history_record written{};
        std::memcpy(&written, binary.data() + at, sizeof written);
        // The frequency is the same in every entry, so a single record cut short would shift the
        // ones after it and show here as a wrong value.
        ASSERT_EQ(written.frequency, 145500000u) << "record " << at / 142;
    }
    CDBaseTable table;
    ASSERT_TRUE(table.Open(disk.Path("full.dbf"))) << table.LastError();
    ASSERT_GE(table.RecordCount(), 6);
    for (int i = 0; i < table.RecordCount(); ++i)
        EXPECT_EQ(table.GetFieldValue(i, "FREQUENCY"), "145.500000");
    EXPECT_EQ(table.GetFieldValue(table.RecordCount() - 1, "NAME"), "After");
}

// A name is outside text that ends up in two files. Each case logs one entry and counts the
// newlines, so a name that holds a line break cannot add a second line, and the comma form is
// checked for the way a spreadsheet would read the cell.
TEST_F(LogTest, NamesCannotForgeLinesOrFormulas) {
    Enable("NAMES", {"ASCII", "Comma"});
    struct Case {
        const char* name;
        const char* inText; // what the text line shows of it
        const char* inCsv;  // the quoted cell
    } cases[] = {
        {"Tower\nVeltrim       FORGED", "Tower Veltrim       ", "\"Tower Veltrim       FORGED\","},
        {"Esc\x1b[2Jape\tTab", "Esc [2Jape Tab", "\"Esc [2Jape Tab\","},
        {"=HYPERLINK(\"http://x\")", "=HYPERLINK(\"http://x", "\"'=HYPERLINK(\"\"http://x\"\")\","},
        {"+1", "+1  ", "\"'+1\","},
        {"-ALERT-", "-ALERT-", "\"'-ALERT-\","},
        {"@SUM(A1)", "@SUM(A1)", "\"'@SUM(A1)\","},
        {"A=B", "A=B ", "\"A=B\","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Doc("NAMES Log.txt"));
        std::filesystem::remove(Doc("NAMES Log.csv"));
        {
            CHistLog log;
            log.Start("NAMES");
            scan_history_record record = Record();
            log.LogEntry("Veltrim", &rig_, record, c.name);
        }
        const std::string text = FileContents(Doc("NAMES Log.txt")), csv = FileContents(Doc("NAMES Log.csv"));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1) << csv;
        EXPECT_NE(text.find(c.inText), std::string::npos) << text;
        EXPECT_NE(csv.find(c.inCsv), std::string::npos) << csv;
    }
}

// Characters that have a meaning in paths or are refused by Windows become one underscore each, so
// the length stays the same. Of the two leading dots only the first is replaced: "../a" gives
// "_._a", which can neither climb a folder nor be hidden. An empty name gets the fixed stem "Log",
// so that a file name never starts without one.
TEST_F(LogTest, RigNamesBecomeSafeFileNames) {
    EXPECT_EQ(CLog::FileStem("../a/b\\c:d*e?f\"g<h>i|j"), "_._a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(CLog::FileStem(""), "Log");
}

} // namespace
