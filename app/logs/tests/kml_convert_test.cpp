// The KML Export Tool: the colour ramp, the WGS-84 scale, the log line reader, and whole
// conversions of comma-delimited logs and journals into KML that parses.
#include "logs/kml_convert.h"

#include "mfc/tests/ui_environment.h"
#include "testing/file_contents.h"
#include "testing/hang_guard.h"
#include "testing/heap_bytes.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "logs/hist_log.h"
#include "mfc/range_controls.h"
#include "mfc/refusal.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/history_events.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "shell/MainFrm.h"
#include "toolkit/status_bar.h"
#include "win/dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A history log line with GPS columns (16 fields, 17 with an ID).
std::string HistoryLine(uint32_t hz, int level, const std::string& name, double latitude, double longitude,
                        bool id = false) {
    // The name goes between its quotes as it stands, so it must hold no quote of its own.
    // Positions are streamed with six significant digits: 38.0 is written as 38, 38.018 in full,
    // and 38.00012 as 38.0001.
    std::ostringstream line;
    line << "\"Veltrim\",\"R1\"," << hz << "," << (id ? "\"123.4\"," : "") << level << ",-90,-40,\"" << name
         << "\",01/02/2025,03:04:05,   12.345,\"\"," << latitude << "," << longitude << ",12.3,4.5,90.0\n";
    return line.str();
}

// Folders by name and their placemark count, after checking the document parses.
std::map<std::string, int> Folders(const std::string& kml) {
    QXmlStreamReader xml(QByteArray::fromStdString(kml));
    std::map<std::string, int> folders;
    std::string folder;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("Folder")) {
            // The reader moves to the folder's first child and takes its text as the name, so the
            // export has to write the name before anything else in a folder.
            xml.readNextStartElement();
            folder = xml.readElementText().toStdString();
            // The bare lookup creates the entry with a count of zero, so a folder without
            // placemarks still shows in the size of the map.
            folders[folder];
        } else if (xml.name() == QLatin1String("Placemark")) {
            // The name is not cleared at the folder's end: a placemark counts for the last folder
            // opened, or under an empty name if none came before it.
            ++folders[folder];
        }
    }
    // Malformed XML also ends the loop above, so the error has to be asked for here; without this
    // a broken document would pass as one with fewer folders.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return folders;
}

// A full history line of 16 fields with two more behind it, 18 in all, one past the longest form
// with an ID. The line feed is taken off first so that the additions stay on the same line.
std::string Eighteen() {
    std::string line = HistoryLine(145500000, -70, "Eighteen", 38.3, -77.3);
    line.pop_back();
    return line + ",extra,more\n";
}

// How many times `path` was opened while `action` ran, as the kernel tells it. Its closes are
// watched too: the kernel folds an event into the same one still unread before it.
int OpensDuring(const std::string& path, const std::function<void()>& action) {
    // Non-blocking, so that the reading loop below ends once the queue is empty instead of waiting
    // for another event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The watch is set on the file itself, so it must exist by now, and opens made while writing
    // it beforehand are not counted.
    EXPECT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0) << path;
    action();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0;
            // Events vary in length: a name of `len` bytes may follow the fixed part, and the next
            // event starts behind it.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    close(watch);
    return opens;
}

// A journal of `frequencies` entries, each with a position.
void WriteJournal(const std::string& path, int frequencies) {
    auto* tray = new Tray;
    for (int i = 0; i < frequencies; ++i) {
        auto* entry = new Log;
        entry->m_frequency = uint32_t(155000000 + 25000 * i);
        entry->m_name = "Entry";
        auto* fix = new Gps;
        // Positions are whole numbers of 11930464 to the degree: 38.0 degrees is stored as
        // 453357632. At that scale 180 degrees comes to 2147483520, which still fits a signed
        // 32-bit integer.
        fix->m_latitude = int32_t((38.0 + i * 0.1) * 11930464);
        fix->m_longitude = int32_t(-77.0 * 11930464);
        entry->AddObject(fix);
        tray->AddObject(entry);
    }
    ASSERT_EQ(WriteObjectFile(path, *tray), 0);
    delete tray;
}

// Lets the dialog take in what the conversion's thread posts until it has ended.
bool WaitForTheConversionsEnd(CKMLConvert& dialog) {
    // Call it on the window's thread, where the posted notices are delivered. After 60 seconds it
    // gives up and returns false, so a stuck conversion fails the test rather than hanging it.
    const QDeadlineTimer deadline(60000);
    while (dialog.Converting() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return !dialog.Converting();
}

// The fixture drives a dialog object directly, without showing it, and records the message boxes
// it raises. Sources and the output are named relative to the documents folder of a temporary
// home; the tests of the window itself open a second dialog through the main frame's hook.
class KmlConvertTest : public TemporaryHomeTest {
protected:
    // Returns the name, not the full path, so the result can be handed straight to Convert or
    // MakeDocPath. The folders on the way are made first, since a fresh home may lack them.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a conversion can open the file.
        std::ofstream(path, std::ios::binary) << text;
        return name;
    }
    void Convert(const std::string& source, bool expectOk = true) {
        convert.m_source = source;
        convert.m_destination = "out.kml";
        EXPECT_EQ(convert.Convert(), expectOk ? TRUE : FALSE);
        // Checked after failures as well as successes: each way out of a conversion has to end the
        // busy period it began.
        EXPECT_FALSE(CScanApp::GetScanApp()->InBusyPeriod());
    }
    std::string Output() { return FileContents(CScanApp::GetScanApp()->MakeDocPath("out.kml")); }

    DialogRecorder boxes;
    CKMLConvert convert;
};

TEST(KmlColourTest, LevelsFollowTheRamp) {
    // The colours are in KML's order of alpha, blue, green, red: 0xffff0000 at -110 is opaque blue
    // and 0xff0000ff at -30 opaque red. Levels past either end hold the end's colour, as -200 does
    // that of -130 and 20 that of 9.
    const std::pair<int, uint32_t> cases[] = {
        {-200, 0xff000000}, {-130, 0xff000000}, {-110, 0xffff0000}, {-90, 0xffffff00},
        {-70, 0xff0fff00},  {-69, 0xff03ff00},  {-68, 0xfff7ff00},  {-50, 0xff00ff00},
        {-30, 0xff0000ff},  {9, 0xffea00ff},    {20, 0xffea00ff},
    };
    for (const auto& [level, colour] : cases)
        EXPECT_EQ(KmlLevelColour(level), colour) << level;
}

TEST(KmlColourTest, Wgs84ScaleAtTheEquatorMidLatitudeAndPole) {
    // On the ellipsoid a degree of latitude grows towards the pole while one of longitude shrinks
    // to nothing. The tolerance of one metre tells it from a sphere: 111319.5 times the cosine of
    // 45 degrees is about 78715, some 132 m short of the 78847 expected.
    const struct {
        double latitude, perDegreeLatitude, perDegreeLongitude;
    } cases[] = {{0, 110574.3, 111319.5}, {45, 111132.0, 78847.0}, {90, 111694.0, 0.0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(MetersPerDegreeLatitude(c.latitude), c.perDegreeLatitude, 1.0) << c.latitude;
        EXPECT_NEAR(MetersPerDegreeLongitude(c.latitude), c.perDegreeLongitude, 1.0) << c.latitude;
    }
}

TEST(KmlLogLineTest, FieldsHonourQuotesAndRefuseEmptyOnesInside) {
    std::vector<std::string> fields;
    // A comma inside quotes belongs to the field and a doubled quote stands for one. The quoted
    // empty field counts as the fourth, while the nothing after the last comma adds no fifth.
    ASSERT_TRUE(SplitLogLine("\"a,b\",\"say \"\"hi\"\"\",3,\"\",", &fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"a,b", "say \"hi\"", "3", ""}))
        << "trailing empty not counted";
    // An empty field without quotes is refused at the start or in the middle of a line, where
    // dropping it would shift the meaning of the fields behind it.
    EXPECT_FALSE(SplitLogLine("1,,3", &fields));
    EXPECT_FALSE(SplitLogLine(",1", &fields));
    EXPECT_FALSE(SplitLogLine(std::string(30, ','), &fields));
    EXPECT_FALSE(SplitLogLine("\"open", &fields));
    EXPECT_FALSE(SplitLogLine(std::string("1") + std::string(25, ',') + "x", &fields)) << "26 fields";
}

TEST_F(KmlConvertTest, ALogBecomesOneFolderPerFrequencyAndSkipsUnusableLines) {
    // The second layout a log may have: 15 fields with a number in front and neither a duration
    // nor the quoted empty field, so the position stands in fields 11 and 12 instead of 12 and 13.
    const std::string recorder =
        "7,\"Veltrim\",\"R1\",155000000,-60,-90,-40,\"Rec, one\",01/02/2025,03:04:05,"
        "38.2,-77.2,1.0,2.0,3.0\n";
    // Three usable lines, one in each layout, then four to be skipped: one with 18 fields, one
    // with two, one of the right length whose frequency is no number, and one cut after 60
    // characters, in the middle of its date and without a line feed.
    Write("log.csv", HistoryLine(145500000, -70, "A & <B>", 38.0, -77.0) +
                         HistoryLine(146000000, -50, "With ID", 38.1, -77.1, true) + recorder + Eighteen() +
                         "garbage,line\n" + "\"V\",\"R1\",abc,-70,-90,-40,\"N\",d,t,1,\"\",38,-77,1,1,1\n" +
                         HistoryLine(147000000, -70, "No line feed", 38.4, -77.4).substr(0, 60));
    Convert("log.csv");
    const std::string kml = Output();
    const auto folders = Folders(kml);
    EXPECT_EQ(folders.size(), 3u);
    // A folder is named by its frequency in MHz with four decimals: 145500000 Hz becomes 145.5000.
    EXPECT_EQ(folders.at("145.5000"), 1);
    EXPECT_EQ(folders.at("146.0000"), 1);
    EXPECT_EQ(folders.at("155.0000"), 1);
    EXPECT_NE(kml.find("<description>A &amp; &lt;B&gt;</description>"), std::string::npos);
    EXPECT_NE(kml.find("<description>Rec, one</description>"), std::string::npos)
        << "a comma in a quoted name";
    EXPECT_NE(kml.find("<color>ff0fff00</color>"), std::string::npos);
    // KML puts the longitude before the latitude, the reverse of the order in the log.
    EXPECT_NE(kml.find("<coordinates>-77.000000,38.000000,300.000000</coordinates>"), std::string::npos);
    // The first line feed must follow a carriage return directly, and the equal counts below
    // extend that to the rest: a lone line feed further down would upset the balance.
    EXPECT_EQ(kml.find('\n'), kml.find("\r\n") + 1) << "lines end in CR LF";
    EXPECT_EQ(std::count(kml.begin(), kml.end(), '\n'), std::count(kml.begin(), kml.end(), '\r'));
    EXPECT_EQ(convert.m_progressFrequencies, "Frequencies processed: 3 of 3");
    EXPECT_EQ(convert.m_progressPoints, "Data points processed: 3 (3)")
        << "each unusable line once: the source is read once";
    // Unusable lines are passed over without a box as long as something usable remains.
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The export names itself by its file name: the folders of the operator's own disk (the home
// folder's name among them) stay out of a file made to be passed on.
TEST_F(KmlConvertTest, TheExportCarriesNoFolderOfTheOperatorsDisk) {
    const std::string folder = home_.Root() + "/private/exports";
    std::filesystem::create_directories(folder);
    Write("log.csv", HistoryLine(145500000, -70, "A", 38.0, -77.0));
    // One absolute destination and one relative to the documents folder. The folder "trips" is not
    // made here, so the conversion has to create it.
    for (const std::string& destination : {folder + "/trip.kml", std::string("trips/trip.kml")}) {
        SCOPED_TRACE(destination);
        convert.m_source = CScanApp::GetScanApp()->MakeDocPath("log.csv");
        convert.m_destination = destination;
        ASSERT_EQ(convert.Convert(), TRUE);
        // An absolute destination has to come through MakeDocPath unchanged, or this would read
        // another file than the one just written.
        const std::string kml = FileContents(CScanApp::GetScanApp()->MakeDocPath(destination));
        EXPECT_NE(kml.find("<Document><name>trip.kml</name>"), std::string::npos) << kml.substr(0, 400);
        EXPECT_EQ(kml.find(home_.Root()), std::string::npos);
        EXPECT_EQ(kml.find("trips/"), std::string::npos);
    }
}

TEST_F(KmlConvertTest, PositionsAreReadInEveryFormTheLogsWrite) {
    struct Case {
        const char* latitude;
        const char* longitude;
        const char* coordinates; // empty: the line is skipped
    } cases[] = {
        {"N 38 15.000", "W 077 15.000", "-77.250000,38.250000"},
        {"S 33 52.500", "E 151 12.600", "151.210000,-33.875000"},
        {"S 00 30.000", "W 000 30.000", "-0.500000,-0.500000"},
        {"38.25", "-77.25", "-77.250000,38.250000"},
        {"N 38 60.000", "W 077 15.000", ""},  // minutes run to 59.999
        {"E 038 15.000", "W 077 15.000", ""}, // a longitude's letter on the latitude
        {"N 91 00.000", "W 077 15.000", ""},
        {"N -38 15.000", "W 077 15.000", ""},
        {"N 38.5 15.000", "W 077 15.000", ""},
        {"N 38", "W 077 15.000", ""},
    };
    // Minutes are sixtieths of a degree: N 38 15.000 is 38 + 15/60 = 38.25, and S 33 52.500 is
    // -(33 + 52.5/60) = -33.875. Each case is a log of one line, so a position that is refused
    // leaves nothing to export and the conversion as a whole fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + " " + c.longitude);
        std::string line = HistoryLine(145500000, -70, "P", 0, 0);
        // The zero coordinates are streamed as plain 0, which makes ",0,0," a mark to search for;
        // its five characters are replaced by the case's pair with the commas put back.
        line.replace(line.find(",0,0,"), 5, std::string(",") + c.latitude + "," + c.longitude + ",");
        Write("positions.csv", line);
        boxes.Clear();
        Convert("positions.csv", *c.coordinates != 0);
        // After a refused position out.kml may still hold the previous case's export, so the
        // output is looked at for accepted positions alone.
        if (*c.coordinates) {
            EXPECT_NE(Output().find(std::string("<coordinates>") + c.coordinates), std::string::npos);
        }
    }
}

TEST_F(KmlConvertTest, ARadioLogWithAGpsFixExportsPlacemarksAtTheFix) {
    // Pins the local time zone so that the log's date and time do not depend on the machine; tzset
    // makes the C library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    SetGpsPresent(true);
    gps_fix fix{};
    fix.latitude = int32_t(48.1173 * 11930464);
    fix.longitude = int32_t(-11.5167 * 11930464);
    fix.valid = 255;
    scan_gps_set_data(&fix);
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("GPS-1", "LogComma", 1);
    app->WriteProfileStringA("GPS-1", "LogCommaFile", "gps.csv");
    Rig rig{"GPS-1", 1, Radio::CreateRadio(1)};
    {
        // The log object lives in a block of its own, so that it is destroyed, and done with
        // gps.csv, before the file is read back below.
        CHistLog log;
        log.Start("GPS-1");
        for (const auto& [hz, name] : {std::pair{145500000u, "Tower"}, std::pair{146000000u, "=Ground"}}) {
            // The second entry is logged a few km further north.
            if (hz == 146000000u) fix.latitude = int32_t(48.2 * 11930464);
            // The fix is handed over again before each entry, so the second one is logged with the
            // changed latitude.
            scan_gps_set_data(&fix);
            scan_history_record record{};
            record.frequency = hz;
            // 2 January 2025, 03:04:05 UTC, the same moment HistoryLine writes.
            record.start_time = 1735787045;
            record.obs_count = 1;
            record.obs_sum = 100;
            log.LogEntry("Veltrim", &rig, record, name);
        }
    }
    // The receiver's state outlives this test, so it is put back before the checks, some of which
    // can end the test early.
    SetGpsPresent(false);
    scan_gps_set_data(nullptr);
    // The log keeps degrees and minutes: 0.1173 of a degree times 60 is 7.038 minutes. Read back,
    // 48 + 7.038/60 gives the 48.117300 looked for below.
    ASSERT_NE(FileContents(app->MakeDocPath("gps.csv")).find("N 48 07.038"), std::string::npos);
    Convert("gps.csv");
    const std::string kml = Output();
    const auto folders = Folders(kml);
    EXPECT_EQ(folders.at("145.5000"), 1);
    EXPECT_EQ(folders.at("146.0000"), 1);
    // Counts the folders that hold placemarks, so a folder without any would not upset the result.
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const auto& f) { return f.second > 0; }), 2);
    // The fix to the thousandth of a minute the log keeps.
    EXPECT_NE(kml.find("<coordinates>-11.516700,48.117300,"), std::string::npos) << kml;
    EXPECT_NE(kml.find("<coordinates>-11.516700,48.200000,"), std::string::npos) << kml;
    EXPECT_NE(kml.find("<description>=Ground</description>"), std::string::npos) << "the name as logged";
}

TEST_F(KmlConvertTest, AFailedWriteKeepsTheOldOutputAndSaysWhy) {
    // A separate small disk lets the output run out of space while the source, in the temporary
    // home, stays readable. Where it cannot be mounted the test is skipped, not failed.
    SmallFilesystem disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string destination = disk.Path("out.kml");
    std::ofstream(destination) << "the old export";
    std::string log;
    // Steps of 1 kHz still differ in the four decimals of a folder name (145.5000, 145.5010 and so
    // on), so 40 lines make 40 folders.
    for (int i = 0; i < 40; ++i)
        log += HistoryLine(145500000 + 1000 * i, -70, "Point", 38.0 + i * 0.01, -77.0);
    Write("big.csv", log);
    // Filled after the old export was written, so that the file to be kept exists in full before
    // space runs out.
    disk.Fill();
    convert.m_source = "big.csv";
    convert.m_destination = destination;
    EXPECT_FALSE(convert.Convert());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Unable to Create Output File");
    EXPECT_NE(boxes.Boxes()[0].text.find("No space left on device"), std::string::npos)
        << boxes.Boxes()[0].text;
    // The old text survives because the new document must not touch the destination until it has
    // been written in full.
    EXPECT_EQ(FileContents(destination), "the old export");
    disk.Release();
    boxes.Clear();
    // The same dialog object is used again: a failed conversion must leave nothing behind that
    // spoils the next one.
    EXPECT_TRUE(convert.Convert());
    EXPECT_EQ(Folders(FileContents(destination)).size(), 40u);
}

// The export names a folder below the documents, and someone else's link sits under that
// folder's name in the open documents folder, leading to a folder of the user's: neither the
// folders of the export nor the export are made there, and the refusal names the link.
TEST_F(KmlConvertTest, AnExportIsNeverWrittenThroughALinkAtAFolderOnTheWay) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    const std::string mine = home_.PathInside("mine/x");
    // Taking off the last two characters, "/x", leaves the folder that the link will lead to.
    const std::string mineFolder = mine.substr(0, mine.size() - 2);
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    // Trailing slashes are cut so that the link's path, built from this, is spelled as the refusal
    // is expected to quote it.
    const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
    // This also creates the documents folder, which has to exist before the link can be put into
    // it.
    Write("log.csv", HistoryLine(145500000, -70, "Point", 38.0, -77.0));
    const std::string sub = documents + "/exports";
    ASSERT_EQ(::symlink(mineFolder.c_str(), sub.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the folder
    // behind it.
    ASSERT_EQ(::lchown(sub.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(documents.c_str(), 0777), 0);
    convert.m_source = "log.csv";
    // The folder "made" does not exist yet, so the conversion would have to create it beyond the
    // link before it could write the file: both steps are put to the test.
    convert.m_destination = sub + "/made/out.kml";
    EXPECT_FALSE(convert.Convert());
    EXPECT_TRUE(std::filesystem::is_empty(mineFolder)) << "nothing is made where the link leads";
    bool refused = false;
    for (const DialogRecorder::Box& box : boxes.Boxes())
        refused |= box.caption == "Unable to Create Output File" &&
                   box.text.find("the symbolic link \"" + sub + "\"") != std::string::npos;
    EXPECT_TRUE(refused) << (boxes.Boxes().empty() ? std::string("no box") : boxes.Boxes().back().text);
}

TEST_F(KmlConvertTest, TheDistanceFilterMeasuresFromTheLastKeptPointAcrossFolders) {
    // 0.001 degrees of latitude further north is about 150 m away at 77 degrees west (the
    // longitude scale changes with the latitude too); 0.018 degrees a few km.
    Write("log.csv", HistoryLine(145500000, -70, "A1", 38.0, -77.0) +
                         HistoryLine(145500000, -70, "A2", 38.001, -77.0) +
                         HistoryLine(146000000, -70, "B1", 38.018, -77.0));
    // Metres. A1 has no point before it and is kept; A2 falls short of the limit and is dropped;
    // B1, about 2 km on, is kept in its own folder.
    convert.m_minDistance = 300;
    Convert("log.csv");
    const auto folders = Folders(Output());
    EXPECT_EQ(folders.at("145.5000"), 1) << "A2 lies within 300 m of A1";
    EXPECT_EQ(folders.at("146.0000"), 1);
}

TEST_F(KmlConvertTest, AWindowGivenBackwardsIsSwappedAndKeepsItsEnds) {
    Write("log.csv", HistoryLine(162400000, -70, "In", 38.0, -77.0) +
                         HistoryLine(162550000, -70, "Edge", 38.1, -77.0) +
                         HistoryLine(170000000, -70, "Out", 38.2, -77.0));
    convert.m_useWindow = 1;
    // The start is above the stop on purpose. The two lines that are kept lie exactly on the ends,
    // 162400000 and 162550000 Hz, so an end treated as outside would lose a folder.
    convert.m_startMHz = 162.55;
    convert.m_stopMHz = 162.4;
    Convert("log.csv");
    // The swap is made in the dialog's own members, not just in a copy used for the filter.
    EXPECT_DOUBLE_EQ(convert.m_startMHz, 162.4);
    EXPECT_EQ(Folders(Output()).size(), 2u);
}

TEST_F(KmlConvertTest, The101stFrequencyStopsTheReadingWithWhatWasReadKept) {
    std::string log;
    for (int i = 0; i < 120; ++i)
        log += HistoryLine(140000000 + 12500 * i, -70, "F", 30.0 + i * 0.1, -77.0);
    Write("log.csv", log);
    // Reaching the limit is not a failure: one box is shown, Convert still returns TRUE, and the
    // first 100 of the 120 frequencies are in the output.
    Convert("log.csv");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Too Many Frequencies");
    EXPECT_EQ(Folders(Output()).size(), 100u);
}

TEST_F(KmlConvertTest, AJournalOfNotesOnlyCentresOnTheWholeEarth) {
    auto* tray = new Tray;
    auto* entry = new Log;
    entry->m_frequency = 155000000;
    auto* note = new Note;
    note->m_id = 7;
    note->m_info = "Seen <here>";
    note->m_latitude = int32_t(38.5 * 11930464);
    note->m_longitude = int32_t(-77.5 * 11930464);
    entry->AddObject(note);
    tray->AddObject(entry);
    ASSERT_EQ(WriteObjectFile(CScanApp::GetScanApp()->MakeDocPath("day.qwj"), *tray), 0);
    delete tray;
    Convert("day.qwj");
    // The note has coordinates of its own, yet it does not count as a position. With none counted
    // the view falls back to its widest range and the LookAt element is left out.
    EXPECT_EQ(convert.m_positionCount, 0u);
    EXPECT_NEAR(convert.m_viewRange, 44.7e6, 0.1e6);
    const std::string kml = Output();
    // The note's id becomes the placemark's id and its text the name, with the angle brackets
    // escaped.
    EXPECT_NE(kml.find("<Placemark id='7'><name>Seen &lt;here&gt;</name>"), std::string::npos) << kml;
    EXPECT_EQ(kml.find("<LookAt>"), std::string::npos);
    // Called for its check that the document parses; the counts do not matter here.
    Folders(kml);
}

TEST_F(KmlConvertTest, SourcesWithoutUsableDataAreReportedAndTheBusyPeriodEnds) {
    // A well-formed object file whose outermost object is a Range, not the Tray a journal is
    // written as: it opens without trouble but has nothing to convert.
    auto* range = new Range;
    ASSERT_EQ(WriteObjectFile(CScanApp::GetScanApp()->MakeDocPath("range.qwj"), *range), 0);
    delete range;
    Write("empty.csv", "garbage\n");
    // A folder whose name ends like a journal's, so the name alone must not decide that the source
    // can be read.
    std::filesystem::create_directories(CScanApp::GetScanApp()->MakeDocPath("trips.qwj"));
    const std::pair<const char*, const char*> cases[] = {
        {"missing.csv", "Unable to Open Source File"},
        {"", "Unable to Open Source File"}, // nothing chosen: the documents folder itself
        {"trips.qwj", "Unable to Open Source File"},
        {"range.qwj", "No Data in Source File"},
        {"empty.csv", "No Data Points"},
    };
    for (const auto& [source, caption] : cases) {
        SCOPED_TRACE(source);
        boxes.Clear();
        Convert(source, false);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "one box, no second contrary one";
        EXPECT_EQ(boxes.Boxes()[0].caption, caption);
    }
}

// What cannot be read as a file, or is too large to, is refused at once: a FIFO at a log's or a
// journal's name (its open would wait for a writer for good), a 3 GB log without a line feed,
// and /dev/zero behind a link.
TEST_F(KmlConvertTest, ASourceThatIsNoFileOrTooLargeIsRefusedAtOnce) {
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    std::filesystem::create_directories(folder);
    for (const char* fifo : {"radio.csv", "trip.qwj"})
        ASSERT_EQ(mkfifo(CScanApp::GetScanApp()->MakeDocPath(fifo).c_str(), 0600), 0);
    // 3 GiB, or 3221225472 bytes, against a limit of 1024 MB. Extending an empty file writes no
    // data, so the test stays quick; the cast comes first because 3 << 30 does not fit a 32-bit
    // int.
    ASSERT_EQ(truncate(CScanApp::GetScanApp()->MakeDocPath(Write("huge.csv", "")).c_str(), off_t(3) << 30),
              0);
    // The check has to look at what the link leads to: the device never comes to an end and holds
    // no line feed, so reading up to one would go on for good.
    ASSERT_EQ(symlink("/dev/zero", CScanApp::GetScanApp()->MakeDocPath("zero.csv").c_str()), 0);
    const std::pair<const char*, const char*> sources[] = {
        {"radio.csv", "it is not a file but a named pipe"},
        {"trip.qwj", "it is not a file but a named pipe"},
        {"huge.csv", "it is larger than the 1024 MB a source may be"},
        {"zero.csv", "it is not a file but a named pipe, a socket or a device"},
    };
    for (const auto& [source, why] : sources) {
        SCOPED_TRACE(source);
        boxes.Clear();
        {
            // The guard covers the conversion alone, so a hang is reported against the source that
            // caused it.
            HangGuard guard(std::string("converting ") + source);
            Convert(source, false);
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "the refusal alone, no \"No Data Points\" after it";
        EXPECT_EQ(boxes.Boxes()[0].caption, "Unable to Open Source File");
        EXPECT_NE(boxes.Boxes()[0].text.find(why), std::string::npos) << boxes.Boxes()[0].text;
    }
}

// The source is read once, whatever the number of frequencies it holds: a log, and a journal.
TEST_F(KmlConvertTest, TheSourceIsReadOnceHoweverManyFrequenciesItHolds) {
    for (const bool journal : {false, true}) {
        SCOPED_TRACE(journal ? "a journal" : "a log");
        // The first element is for the source with one frequency, the second for the one with
        // five; the comparison below serves as the index.
        int opens[2] = {};
        for (const int frequencies : {1, 5}) {
            const std::string name = journal ? "day.qwj" : "trip.csv";
            const std::string path = CScanApp::GetScanApp()->MakeDocPath(name);
            std::filesystem::remove(path);
            if (journal) {
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                WriteJournal(path, frequencies);
            } else {
                std::string log;
                for (int i = 0; i < frequencies; ++i)
                    log += HistoryLine(145500000 + 25000 * i, -70, "P", 38.0 + i * 0.1, -77.0);
                Write(name, log);
            }
            // Watched from here on, after the source has been written, so that the opens counted
            // are those of the conversion.
            opens[frequencies == 5] = OpensDuring(path, [&] { Convert(name); });
            EXPECT_EQ(Folders(Output()).size(), size_t(frequencies));
        }
        EXPECT_EQ(opens[1], opens[0]) << "five frequencies, opened as often as one";
        if (!journal) {
            // A log is opened exactly once. For a journal the test asks just that the number of
            // opens does not grow with the frequencies.
            EXPECT_EQ(opens[0], 1);
        }
    }
}

// Convert hands the work to a thread of its own: the window goes on taking messages, shows how
// far the conversion has come, and its Cancel stops it, leaving the old output as it was and no
// part of a new one, whether the source is being read or the new file written; a conversion let
// run then writes the whole file.
TEST_F(KmlConvertTest, AConversionRunsOffTheWindowsThreadAndCancelStopsItWritingNothing) {
    // The notices earlier tests left waiting come first, and are theirs.
    QCoreApplication::processEvents();
    boxes.Clear();
    std::string log;
    // 20 frequencies in turn, 150 points each, so that there are many reports still to come after
    // the first folder has been written.
    for (int i = 0; i < 3000; ++i)
        log += HistoryLine(145500000 + 25000 * (i % 20), -70 + i % 30, "P", 38.0 + i * 0.01, -77.0);
    Write("trip.csv", log);
    const std::string destination = CScanApp::GetScanApp()->MakeDocPath("trip.kml");
    const std::string folder = std::filesystem::path(destination).parent_path().string();
    const auto entries = [&] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++count;
        return count;
    };
    // Held at the first report (the source open, none of it read), or at the first one past the
    // first folder, whose placemarks are in the new file by then.
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "cancelled while the output is written"
                             : "cancelled while the source is read");
        // Written anew on each pass, since the pass before ends by replacing it with a complete
        // export.
        std::ofstream(destination) << "the old export";
        std::mutex lock;
        std::condition_variable changed;
        bool held = false, released = false;
        std::thread::id worker;
        // Runs on the conversion's thread and stops it there until the test lets go. Progress is
        // in thousandths, the writing taking the upper half, so a report above 500 means that part
        // of the output has been made.
        SetKmlExportObserver([&](int permille) {
            std::unique_lock<std::mutex> hold(lock);
            if (held || (writing && permille <= 500)) return;
            held = true;
            worker = std::this_thread::get_id();
            changed.notify_all();
            // The lock is given up while waiting, which lets the test see `held` and set
            // `released`. The limit of 60 seconds frees the thread even if a failed check means
            // nobody ever does.
            changed.wait_for(hold, std::chrono::seconds(60), [&] { return released; });
        });
        bool seen = false;
        // Registered before the hook below opens the dialog. If the callback never ran its checks
        // would be skipped in silence, which is what `seen` guards against.
        WhenShown<CKMLConvert>([&](CKMLConvert& dialog) {
            seen = true;
            dialog.SetDlgItemText(IDC_KML_SOURCE, "trip.csv");
            dialog.SetDlgItemText(IDC_KML_DESTINATION, "trip.kml");
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KML_CONVERT, BN_CLICKED), 0);
            {
                std::unique_lock<std::mutex> hold(lock);
                // This blocks the window's thread without handling messages, so the conversion has
                // to reach its report without waiting for the window. The condition is tested
                // first, so a report made before this line is not missed.
                ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(60), [&] { return held; }));
            }
            EXPECT_NE(worker, std::this_thread::get_id()) << "the source is read on the window's thread";
            EXPECT_TRUE(dialog.Converting());
            EXPECT_FALSE(dialog.GetDlgItem(IDC_KML_CONVERT)->IsWindowEnabled());
            if (writing) {
                EXPECT_EQ(entries(), 3u) << "the source, the old export and the new one being written";
            }
            // Sent while the conversion is held, and before it is released, so the request to stop
            // is in place by the time it moves on; the other way round it might finish first.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            {
                std::lock_guard<std::mutex> hold(lock);
                released = true;
            }
            changed.notify_all();
            ASSERT_TRUE(WaitForTheConversionsEnd(dialog));
            EXPECT_TRUE(dialog.m_cancelled);
            EXPECT_TRUE(dialog.IsWindowVisible()) << "Cancel stopped the conversion, not the dialog";
            EXPECT_EQ(FileContents(destination), "the old export");
            EXPECT_EQ(entries(), 2u) << "the source and the old export, no temporary left";
            // Cancelling is the user's own choice, so no box may announce it as an error; the line
            // on the dialog, checked next, is all that tells of it.
            for (const DialogRecorder::Box& box : boxes.Boxes())
                ADD_FAILURE() << box.caption << ": " << box.text;
            CString told;
            dialog.GetDlgItemText(IDC_KML_PROGRESS_POINTS, told);
            EXPECT_EQ(std::string(told), "Cancelled: the output file was not written.");

            // Let run, it ends with the whole file and its bar full.
            SetKmlExportObserver(nullptr);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KML_CONVERT, BN_CLICKED), 0);
            ASSERT_TRUE(WaitForTheConversionsEnd(dialog));
            EXPECT_FALSE(dialog.m_cancelled);
            EXPECT_TRUE(dialog.GetDlgItem(IDC_KML_CONVERT)->IsWindowEnabled());
            EXPECT_EQ(Folders(FileContents(destination)).size(), 20u);
            auto* bar = dynamic_cast<CProgressCtrl*>(dialog.GetDlgItem(IDC_KML_PROGRESS_BAR));
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->GetPos(), 1000);
            dialog.GetDlgItemText(IDC_KML_PROGRESS_FREQUENCIES, told);
            EXPECT_EQ(std::string(told), "Frequencies processed: 20 of 20");
            // With no conversion running the same button now closes the dialog, which lets the
            // hook return.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        CMainFrame::kmlExportHook();
        // The observer refers to variables of this pass. A failed assertion leaves just the
        // callback and may skip the reset inside it, so it is removed here before they go out of
        // scope.
        SetKmlExportObserver(nullptr);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

// The document is several times the size of its source and goes to the file as it is made: while
// the folders are made the heap holds the positions collected and a piece of the output, never
// the output itself.
TEST_F(KmlConvertTest, TheOutputGoesToTheFileAsItIsMadeNotHeldWhole) {
    std::string log;
    // With six digits written the latitudes advance in steps of 0.0001, so about ten lines in a
    // row share one position.
    for (int i = 0; i < 40000; ++i)
        log += HistoryLine(145500000 + 25000 * (i % 20), -70 + i % 30, "P", 38.0 + i * 1e-5, -77.0);
    Write("long.csv", log);
    // The test's own copy of the source, several megabytes, is given back so that it does not blur
    // the heap figures.
    log.clear();
    log.shrink_to_fit();
    // No minimum distance: with a larger one the many points at the same place would be dropped
    // and the output would be too small to prove anything.
    convert.m_minDistance = 0;
    // Measured on the conversion's thread at each of its reports: from the first report of the
    // folders, with the source's positions held, to the last.
    size_t start = 0, peak = 0;
    SetKmlExportObserver([&](int permille) {
        if (permille < 500) return;
        const size_t now = HeapBytesInUse();
        // The first figure serves as the base and is also taken into the peak, so the peak is
        // never below it and the unsigned subtraction at the end cannot wrap.
        if (!start) start = now;
        peak = std::max(peak, now);
    });
    Convert("long.csv");
    SetKmlExportObserver(nullptr);
    const uintmax_t written = std::filesystem::file_size(CScanApp::GetScanApp()->MakeDocPath("out.kml"));
    EXPECT_EQ(convert.m_keptPoints, 40000u);
    // Makes sure the test means something: the output must be over 16 MiB, eight times the 2 MiB
    // the heap may grow by, so holding it whole could not go unnoticed.
    ASSERT_GT(written, uintmax_t(16) << 20);
    ASSERT_GT(start, 0u);
    EXPECT_LT(peak - start, size_t(2) << 20) << "of an output of " << written << " bytes";
}

TEST_F(KmlConvertTest, TheDialogKeepsItsOptionsAndOpensFromTheToolsCommand) {
    ASSERT_TRUE(CMainFrame::kmlExportHook);
    // Stored before the dialog opens, as it fills its fields from the profile. The option is kept
    // in tenths: 1234 is shown as 123.4, and the scale of 2.5 typed below is stored as 25.
    CScanApp::GetScanApp()->WriteProfileInt("KMLExportOptions", "MinDist", 1234);
    bool seen = false;
    WhenShown<CKMLConvert>([&](CKMLConvert& dialog) {
        seen = true;
        CString distance;
        dialog.GetDlgItemText(IDC_KML_MIN_DISTANCE, distance);
        EXPECT_EQ(std::string(distance), "123.4");
        // Taken before a field is changed, so the picture shows the dialog as it opened with the
        // stored option.
        ExpectScreenshot(dialog.GetWidget(), "kml_convert");
        for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
            ADD_FAILURE() << problem;
        for (const std::string& problem : LintDialogWindow(dialog))
            ADD_FAILURE() << problem;
        dialog.SetDlgItemText(IDC_KML_SCALE, "2.5");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CMainFrame::kmlExportHook();
    EXPECT_TRUE(seen);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("KMLExportOptions", "Scale", 0), 25);
    // A field nobody touched must come back from its text unchanged, without losing the tenth.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("KMLExportOptions", "MinDist", 0), 1234);
}

// A destination typed with another extension is refused: the chooser comes again, and the
// main frame's status bar says why.
TEST_F(KmlConvertTest, ADestinationWithoutTheKmlExtensionIsRefusedWithTheReason) {
    // The program, whose main frame shows the reasons.
    CVeltrimApp app;
    HostFrame main;
    ASSERT_TRUE(main.Open(600, 300));
    CToolkitStatusBar status;
    ASSERT_TRUE(status.Create(&main));
    app.m_pMainWnd = &main;
    int choosers = 0;
    // The count runs on for the whole program, so the test compares with its value from before.
    const unsigned refusalsBefore = RefusalsShown();
    unsigned refusalsWhenAskedAgain = 0;
    std::string shownWhenAskedAgain;
    WhenShown<CKMLConvert>([&](CKMLConvert& dialog) {
        WhenFileDialogShown([&](QFileDialog* chooser) {
            ++choosers;
            TypeFileName(chooser, CScanApp::GetScanApp()->MakeDocPath("out.txt"));
            // QFileDialog makes accept protected while QDialog leaves it public; the call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(chooser)->accept();
            // Set up after the first chooser has been accepted, for the one that follows the
            // refusal. Rejecting that one ends the asking, and the button's message returns.
            WhenFileDialogShown([&](QFileDialog* again) {
                ++choosers;
                // The refusal's few seconds on the status bar may be over on a busy machine: the
                // kit's record of it does not expire.
                refusalsWhenAskedAgain = RefusalsShown() - refusalsBefore;
                shownWhenAskedAgain = LastRefusal();
                again->reject();
            });
        });
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KML_CHOOSE_DESTINATION, BN_CLICKED), 0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CMainFrame::kmlExportHook();
    // The program must not go on pointing to a main window that is about to be destroyed.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    EXPECT_EQ(choosers, 2) << "the chooser did not come again";
    EXPECT_EQ(refusalsWhenAskedAgain, 1u);
    EXPECT_EQ(shownWhenAskedAgain, "Destination refused: the name of a KML file ends in \".kml\"");
}

// Both choosers open where the program keeps its documents: on a fresh profile in the documents
// folder itself with nothing typed, else in the folder of the stored path with its name typed.
TEST_F(KmlConvertTest, TheChoosersOpenInTheDocumentsFolderUnderTheirOwnTitles) {
    const std::string documents = CScanApp::GetScanApp()->MakeDocPath("");
    std::filesystem::create_directories(documents + "/trips");
    struct Case {
        UINT button;
        std::string stored, title, folder, typed;
    } const cases[] = {
        {IDC_KML_CHOOSE_SOURCE, "", "Select Source File", documents, ""},
        {IDC_KML_CHOOSE_DESTINATION, "", "Select Destination File", documents, ""},
        {IDC_KML_CHOOSE_SOURCE, "trips/monday.csv", "Select Source File", documents + "/trips", "monday.csv"},
        {IDC_KML_CHOOSE_DESTINATION, "trips/monday.kml", "Select Destination File", documents + "/trips",
         "monday.kml"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.title + " with \"" + each.stored + "\"");
        const char* key = each.button == IDC_KML_CHOOSE_SOURCE ? "SourceFile" : "DestFile";
        // Both paths are blanked first, so that a case starts without what the one before it
        // stored under the other key.
        CScanApp::GetScanApp()->WriteProfileStringA("KMLExportOptions", "SourceFile", "");
        CScanApp::GetScanApp()->WriteProfileStringA("KMLExportOptions", "DestFile", "");
        CScanApp::GetScanApp()->WriteProfileStringA("KMLExportOptions", key, each.stored.c_str());
        std::string title, folder, typed;
        WhenShown<CKMLConvert>([&](CKMLConvert& dialog) {
            WhenFileDialogShown([&](QFileDialog* chooser) {
                title = chooser->windowTitle().toStdString();
                folder = chooser->directory().absolutePath().toStdString();
                if (auto* box = chooser->findChild<QLineEdit*>("fileNameEdit"))
                    typed = box->text().toStdString();
                // The chooser has to be closed for the button's message to return; the dialog can
                // then be cancelled and the hook comes back.
                chooser->reject();
            });
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(each.button, BN_CLICKED), 0);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        CMainFrame::kmlExportHook();
        EXPECT_EQ(title, each.title);
        // The expected folder is brought into normal form, since joining the parts may leave
        // doubled slashes that the chooser's absolute path does not show.
        EXPECT_EQ(folder, std::filesystem::weakly_canonical(each.folder).string());
        EXPECT_EQ(typed, each.typed);
    }
}

} // namespace
