// The scanning journal: rows from journal entries and history records, their order and groups,
// the lines under them, the day files they are appended to, the 1000-row limit, clearing, and
// tuning by double click.
#include "logs/enhancedlogview.h"
#include "logs/logs_module.h"

#include "mfc/tests/ui_environment.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/recording_printer.h"
#include "testing/ui/screenshot.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/object_record.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/dc.h"
#include "mfc/print_info.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "toolkit/print_table.h"
#include "win/dialogs.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The tests give a journal view log entries and history records, then compare the report's rows,
// the day files on disk and the message boxes with what is expected. A hit becomes a row and is
// also appended to the file of the day it started on; a view opened later loads the file of the
// day that the replaceable clock gives. Time zone and clock are therefore fixed before a view
// opens. Boxes are caught and answered by a recorder, and tune messages end in the frame. Later
// groups cover disks that fill up, files planted by another user, and printing.
class TuneFrame : public HostFrame {
public:
    std::vector<std::pair<WPARAM, scan_vfo_record>> tuned;
    // The block behind lParam is copied, since the sender's pointer need not stay valid after the
    // message. Returning 0 ends the handling here; other messages go on to the host frame.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RADIO_TUNE) {
            tuned.emplace_back(wParam, *reinterpret_cast<const scan_vfo_record*>(lParam));
            return 0;
        }
        return HostFrame::DefWindowProc(message, wParam, lParam);
    }
};

// The day has 75354 seconds left after this time, so the offsets of up to a few thousand seconds
// used below stay in the same day file.
constexpr int64_t kDay = 1735787045; // 2025-01-02 03:04:05 UTC

// The caller owns the entry. AddLog is given a borrowed pointer to a temporary that dies at the
// end of the statement, while a tray is given the entry with release(). One sample of 100 makes
// the mean signal 100.
std::unique_ptr<Log> Entry(uint32_t hz, int64_t start, const char* name = "Tower", uint32_t airMs = 1000) {
    auto log = std::make_unique<Log>();
    log->m_frequency = hz;
    log->m_startTime = start;
    log->m_name = name;
    log->m_duration = airMs;
    log->m_sampleCount = 1;
    log->m_sampleSum = 100;
    return log;
}

// stat follows links, so a link that leads to nothing counts as missing. Any other failure of stat
// also reads as missing.
bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class JournalViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // The clock is a static shared by the views and decides which day file is loaded at
        // opening, so it is set before the first Open.
        CEnhancedLogView::s_now = [] { return std::time_t(kDay); };
        ASSERT_TRUE(frame.Open(900, 400));
    }
    void TearDown() override {
        // A static outlives the test, so the replacement is taken out again before the next one.
        CEnhancedLogView::s_now = nullptr;
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
    }
    // The name goes into the file name, while the profile section stays the same for any name, so
    // views opened with different names share their settings. LearnJournal comes before Create and
    // OnInitialUpdate, so that the view knows both when it opens. Null means the window was not
    // created.
    CEnhancedLogView* Open(const std::string& name = "SIMVHF-1") {
        auto* view = new CEnhancedLogView;
        view->LearnJournal(name, "SIMVHF-1_EnhancedLog");
        if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame, 5000))
            return nullptr;
        view->OnInitialUpdate();
        return view;
    }
    // The captions of a column down the shown rows; group headings as "[caption]".
    static std::vector<std::string> Column(CEnhancedLogView* view, int item) {
        std::vector<std::string> shown;
        CXTPReportControl& report = view->GetReportCtrl();
        for (int i = 0; i < report.GetRows()->GetCount(); ++i) {
            CXTPReportRow* row = report.GetRows()->GetAt(i);
            // A group heading is asked for its group caption and a row for its record's item, so
            // the kind of row is tested first.
            shown.push_back(row->IsGroupRow()
                                ? "[" + std::string(row->GetGroupCaption()) + "]"
                                : std::string(row->GetRecord()->GetItem(item)->GetCaption(nullptr)));
        }
        return shown;
    }
    // Raises the header's own signal, which spares the tests the pixel position of a section. The
    // number is the column's, not the sort key's: column 0 gives key 1.
    static void ClickHeader(CEnhancedLogView* view, int column) {
        emit view->GetReportCtrl().View()->header()->sectionClicked(column);
    }
    // SendMessage returns after the click has been handled, so the tests can check its effect on
    // the next line.
    static void ClickTask(CEnhancedLogView* view, UINT id) {
        view->SendMessage(WM_XTP_TASKPANEL_NOTIFY, XTP_TPN_CLICK, LPARAM(view->m_taskPanel.FindItem(id)));
    }

    TuneFrame frame;
    std::unique_ptr<Radio> radio{Radio::CreateRadio(1)};
};

TEST_F(JournalViewTest, SortKeysOrderAndGroupTheRows) {
    // Grouping is turned off in the profile before the view opens, so that the columns read below
    // hold rows and no headings.
    CScanApp::GetScanApp()->WriteProfileInt("SIMVHF-1_EnhancedLog", "Group", 0);
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Reverse, 255) << "descending on a fresh profile";
    // Time and frequency rise together, so keys 0 and 1 give the same order, while the air time
    // falls as the frequency rises. The entries are not added in sorted order, so a view that did
    // not sort would fail.
    const struct {
        uint32_t hz;
        int64_t start;
        const char* name;
        uint32_t air;
    } entries[] = {{146000000, kDay + 20, "Bravo", 3000},
                   {145000000, kDay + 10, "Alpha", 5000},
                   {147000000, kDay + 30, "Charlie", 1000}};
    for (const auto& e : entries)
        view->AddLog(Entry(e.hz, e.start, e.name, e.air).get(), radio.get());
    // Sort keys and columns are numbered differently, so a case names both: key 3 is checked in
    // column 5 and key 4 in column 7.
    struct Case {
        int key;
        int reverse;
        int item;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {0, 0, 0, {"145.0000", "146.0000", "147.0000"}},
        {0, 255, 0, {"147.0000", "146.0000", "145.0000"}},
        {1, 0, 0, {"145.0000", "146.0000", "147.0000"}},
        {3, 255, 5, {"Charlie", "Bravo", "Alpha"}},
        {4, 0, 7, {"1.0", "3.0", "5.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The direction is set first, because SetSort is the call that orders the rows. It also
        // stores the key in the profile, which is checked below.
        view->Reverse = BYTE(c.reverse);
        view->SetSort(c.key);
        EXPECT_EQ(Column(view, c.item), c.shown);
        EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("SIMVHF-1_EnhancedLog", "Sort", -1), c.key);
    }
    // A key above 4 keeps the order.
    view->SetSort(9);
    EXPECT_EQ(view->Sort, 4);

    // Grouped by the sort column: a heading per frequency.
    ClickTask(view, ID_JOURNAL_GROUP);
    view->Reverse = 0;
    view->SetSort(1);
    // Three different frequencies make three headings with one row each, six in all. The first
    // heading is at index 0, so the lowest frequency's row is at index 1.
    EXPECT_EQ(Column(view, 0).size(), 6u);
    EXPECT_EQ(Column(view, 0)[1], "145.0000");
    // Icon 1 marks a choice that is on and icon 0 one that is off. Sorting by frequency must leave
    // the mark on time cleared.
    EXPECT_EQ(view->m_taskPanel.FindItem(ID_JOURNAL_GROUP)->GetIconIndex(), 1);
    EXPECT_EQ(view->m_taskPanel.FindItem(ID_JOURNAL_SORT_FREQUENCY)->GetIconIndex(), 1);
    EXPECT_EQ(view->m_taskPanel.FindItem(ID_JOURNAL_SORT_TIME)->GetIconIndex(), 0);
}

TEST_F(JournalViewTest, HeaderClicksSortReverseOrDoNothing) {
    CScanApp::GetScanApp()->WriteProfileInt("SIMVHF-1_EnhancedLog", "Group", 0);
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    for (uint32_t hz : {146000000u, 145000000u, 147000000u})
        view->AddLog(Entry(hz, kDay).get(), radio.get());
    // A known starting point: ascending by time. The clicks on columns without a sort key must
    // leave it as it is.
    view->Reverse = 0;
    view->SetSort(0);
    ClickHeader(view, 3); // "Sig": no sort key
    EXPECT_EQ(view->Sort, 0);
    ClickHeader(view, 7); // "Events"
    EXPECT_EQ(view->Sort, 0);
    // A click on another sortable column changes the key and keeps the direction, so the rows are
    // still ascending. The second click on the same column turns the order round.
    ClickHeader(view, 0); // "Freq"
    EXPECT_EQ(view->Sort, 1);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"145.0000", "146.0000", "147.0000"}));
    ClickHeader(view, 0);
    EXPECT_EQ(Column(view, 0), (std::vector<std::string>{"147.0000", "146.0000", "145.0000"}));
    ClickHeader(view, 2); // "ID" sorts by system and ID
    EXPECT_EQ(view->Sort, 2);
}

TEST_F(JournalViewTest, RowsShowTheEntrysFieldsAndAttachedLines) {
    // Of the kinds tried here only 12 has a system name; the others, among them 200, fall back to
    // "none".
    EXPECT_STREQ(JournalSystemName(12), "P25");
    EXPECT_STREQ(JournalSystemName(7), "none");
    EXPECT_STREQ(JournalSystemName(10), "none");
    EXPECT_STREQ(JournalSystemName(200), "none");

    Log entry;
    auto* digits = new Dtmf;
    digits->m_digits = "123#";
    entry.AddObject(digits);
    auto* gps = new Gps;
    // Zero is written as north and east. Altitude, speed and course are in tenths: -125 is -12.5
    // m, 505 is 50.5 km/h and 1800 is 180.0 degrees.
    gps->m_latitude = 0;
    gps->m_longitude = 0;
    gps->m_altitude = -125;
    gps->m_speed = 505;
    gps->m_course = 1800;
    entry.AddObject(gps);
    auto* event = new Note;
    // The flag decides how a note is written: an event starts with "EVENT:" and its number, and a
    // note with the position flag ends with its coordinates.
    event->m_flags = NOTE_FLAG_EVENT;
    event->m_eventNumber = 7;
    event->m_name = "Convoy";
    event->m_time = kDay;
    entry.AddObject(event);
    auto* note = new Note;
    note->m_flags = NOTE_FLAG_POSITION;
    note->m_name = "Rain";
    note->m_time = kDay + 1;
    // The full circle is 2^32 units, so 0x10000000 is a sixteenth of it: 360 / 16 = 22.5 degrees,
    // written as 22 degrees 30 minutes. The minus sign makes it south.
    note->m_latitude = -0x10000000; // 22.5 degrees south
    entry.AddObject(note);
    const std::string lines = JournalAttachedLines(entry);
    // The lines come in the order the objects were added. The bytes C2 B0 are the degree sign in
    // UTF-8; the literal is split after them or ends there, so no further hex digit can join the
    // escape.
    const std::string expected[] = {
        "DTMF: 123#", "GPS: N 00 00.000, E 000 00.000, -12.5 m, 50.5 km/h, 180.0\xC2\xB0",
        "EVENT: #7, Convoy, 2025/01/02 03:04:05",
        "NOTE: Rain, 2025/01/02 03:04:06, S 22 30.000, E 000 00.000, 0.0 m, 0.0 km/h, "
        "0.0\xC2\xB0"};
    std::string joined;
    // A line break stands between lines and not after the last one, so the text must match without
    // a trailing break.
    for (const std::string& line : expected)
        joined += (joined.empty() ? "" : "\n") + line;
    EXPECT_EQ(lines, joined);

    entry.m_frequency = 155000000;
    entry.m_trunkKind = 12;
    entry.m_name = "Dispatch";
    entry.m_info = "North";
    entry.m_startTime = kDay;
    entry.m_duration = 2500;
    entry.m_flags = 0x4;
    // The row is built without a view. It formats the fields set above, 2500 ms as "2.5" for
    // example, and puts the attached lines into its preview.
    CELogReportItem row(entry, radio.get());
    EXPECT_EQ(std::string(row.GetItem(2)->GetCaption(nullptr)), "P25");
    EXPECT_EQ(std::string(row.GetItem(3)->GetCaption(nullptr)), "none") << "an empty ID";
    EXPECT_EQ(std::string(row.GetItem(5)->GetCaption(nullptr)), "Dispatch, North");
    EXPECT_EQ(std::string(row.GetItem(6)->GetCaption(nullptr)), "2025/01/02 03:04:05");
    EXPECT_EQ(std::string(row.GetItem(7)->GetCaption(nullptr)), "2.5");
    EXPECT_EQ(std::string(row.GetItem(8)->GetCaption(nullptr)), "TLK");
    ASSERT_NE(row.GetItemPreview(), nullptr);
    EXPECT_EQ(std::string(row.GetItemPreview()->GetPreviewText()), joined);
    // The row keeps a channel block of its own with the entry's frequency.
    EXPECT_EQ(row.m_channel.frequency, 155000000u);

    // A radio that counts bars: (sum / count) / 42, at most 5.
    std::unique_ptr<Radio> bars(Radio::CreateRadio(1));
    bars->capabilities |= 0x200;
    entry.m_sampleCount = 2;
    // The mean is 260 / 2 = 130, and 130 / 42 is 3 in whole numbers, so three bars.
    entry.m_sampleSum = 2 * 130;
    CELogReportItem counted(entry, bars.get());
    EXPECT_EQ(std::string(counted.GetItem(4)->GetCaption(nullptr)), "3");
    EXPECT_EQ(counted.GetItem(4)->GetIconIndex(), 36);
    // The mean of 255 would give 255 / 42 = 6, which the limit brings down to 5.
    entry.m_sampleSum = 2 * 255;
    EXPECT_EQ(std::string(CELogReportItem(entry, bars.get()).GetItem(4)->GetCaption(nullptr)), "5");
}

TEST_F(JournalViewTest, TheInfoColumnJoinsOnlyTheNamesPresent) {
    struct Case {
        const char* name;
        const char* info;
        const char* shown;
    };
    // A scanner's hit carries its system, site and group in the information alone.
    const Case cases[] = {
        {"", "Dispatch, Fire Dispatch, County Fire", "Dispatch, Fire Dispatch, County Fire"},
        {"Tac 2", "", "Tac 2"},
        {"Tac 2", "North", "Tac 2, North"},
        {"", "", ""}};
    // The comma belongs between two names that are both there: a missing name or information
    // leaves no comma at either end, and with both missing the cell is empty.
    for (const Case& c : cases) {
        Log entry;
        entry.m_frequency = 155000000;
        entry.m_name = c.name;
        entry.m_info = c.info;
        CELogReportItem row(entry, radio.get());
        EXPECT_EQ(std::string(row.GetItem(5)->GetCaption(nullptr)), c.shown) << c.name << "|" << c.info;
    }
}

TEST_F(JournalViewTest, EntriesEitherSideOfMidnightGoToTwoDayFiles) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    const int64_t lastSecond = 1735862399; // 2025-01-02 23:59:59 UTC
    view->AddLog(Entry(145000000, lastSecond).get(), radio.get());
    // Two seconds later is 00:00:01 on 3 January. The clock still says 2 January, so the file must
    // follow the entry's own start time and not the time it is added.
    view->AddLog(Entry(146000000, lastSecond + 2).get(), radio.get());
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 2);
    const std::string first = view->JournalPath(lastSecond), second = view->JournalPath(lastSecond + 2);
    EXPECT_NE(first.find("Veltrim_SIMVHF-1_20250102.qwj"), std::string::npos) << first;
    EXPECT_NE(second.find("_20250103.qwj"), std::string::npos) << second;
    // The view's current path moves to the file of the last entry, and the profile's "LogFile" is
    // expected to hold the same path.
    EXPECT_EQ(view->m_journalPath, second);
    for (const std::string& path : {first, second}) {
        File file(path, FILE_MODE_READ);
        ASSERT_EQ(file.Status(), FILE_OK) << path;
        auto* tray = dynamic_cast<Tray*>(file.GetObject());
        ASSERT_NE(tray, nullptr);
        // The journal's label carries the type of the radio it was recorded with.
        EXPECT_EQ(tray->m_radioType, radio->type);
        EXPECT_EQ(tray->m_extension, "QWJ");
        ASSERT_EQ(tray->List().size(), 1u);
        EXPECT_EQ(tray->List()[0]->Type(), uint32_t(OBJECT_TYPE_LOG));
    }
    EXPECT_EQ(std::string(CScanApp::GetScanApp()->GetProfileStringA("SIMVHF-1_EnhancedLog", "LogFile", "")),
              second);

    // A new view loads today's file only.
    CEnhancedLogView::s_now = [=] { return std::time_t(lastSecond + 2); };
    // The lambda needs its own copy of the time, since the clock stays in place until TearDown,
    // after this function's locals are gone.
    CEnhancedLogView* reopened = Open();
    ASSERT_NE(reopened, nullptr);
    // With grouping on, the day's heading comes first, so the entry is the last line shown.
    EXPECT_EQ(Column(reopened, 0).back(), "146.0000");
    EXPECT_EQ(reopened->GetReportCtrl().GetRecords()->GetCount(), 1);
}

TEST_F(JournalViewTest, TheRadiosNameCannotLeadTheFileElsewhere) {
    // The name holds a step up to the parent folder and separators, which must not act as parts of
    // a path.
    CEnhancedLogView* view = Open("../up/and away");
    ASSERT_NE(view, nullptr);
    const std::string path = view->JournalPath(kDay);
    const std::string documents = CScanApp::GetScanApp()->MakeDocPath("");
    EXPECT_EQ(path.rfind(documents, 0), 0u) << path;
    // The search starts one character past the folder's name, which skips the separator that joins
    // it to the file name. Any further separator would mean a subfolder.
    EXPECT_EQ(path.find('/', documents.size() + 1), std::string::npos) << path;
}

TEST_F(JournalViewTest, The1001stRowPushesOutTheOldestWhateverItsSource) {
    // A day file of 1001 entries: loading keeps the newest 1000.
    {
        // This view is opened only to ask for the day's path. The file is written afterwards, so
        // it is the second view that loads it.
        CEnhancedLogView* maker = Open();
        ASSERT_NE(maker, nullptr);
        Tray tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
        tray.m_radioType = radio->type;
        // The loop includes kMaxRows itself, so there is one entry more than the view holds. All
        // have the same start time, so the oldest is the first in the file.
        for (int i = 0; i <= CEnhancedLogView::kMaxRows; ++i)
            tray.AddObject(Entry(145000000 + 1000 * i, kDay).release());
        ASSERT_EQ(WriteObjectFile(maker->JournalPath(kDay), tray), FILE_OK);
    }
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    CXTPReportRecords* records = view->GetReportCtrl().GetRecords();
    ASSERT_EQ(records->GetCount(), 1000);
    // Entry 0, at 145.0000, was left out and entry 1, 145001000 Hz, now comes first. Each later
    // hit moves the front on by one more: 145.0020, then 145.0030.
    EXPECT_EQ(records->GetAt(0)->GetItem(0)->GetCaption(nullptr), "145.0010");
    // A row from a history record pushes out the oldest as well.
    scan_history_record record{};
    record.start_time = uint32_t(kDay);
    record.frequency = 150000000;
    view->AddHistoryRecord(record, nullptr, nullptr, radio.get());
    ASSERT_EQ(records->GetCount(), 1000);
    EXPECT_EQ(records->GetAt(0)->GetItem(0)->GetCaption(nullptr), "145.0020");
    view->AddLog(Entry(151000000, kDay).get(), radio.get());
    ASSERT_EQ(records->GetCount(), 1000);
    EXPECT_EQ(records->GetAt(0)->GetItem(0)->GetCaption(nullptr), "145.0030");
    // Records stay in the order they were added, whatever order the rows are shown in, so the
    // newest is at index 999.
    EXPECT_EQ(records->GetAt(999)->GetItem(0)->GetCaption(nullptr), "151.0000");
    // The file keeps every entry.
    File file(view->JournalPath(kDay), FILE_MODE_READ);
    ASSERT_NE(file.GetObject(), nullptr);
    // The 1001 entries written above, the history record and the last log make 1003. The row limit
    // applies to the view and does not shorten the file.
    EXPECT_EQ(file.GetObject()->List().size(), 1003u);
}

TEST_F(JournalViewTest, ClearingAsksFirstAndCancelKeepsEverything) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    view->AddLog(Entry(145000000, kDay).get(), radio.get());
    // The path is copied here, since the checks after the clear need it and the view's own member
    // may have changed by then.
    const std::string path = view->m_journalPath;
    ASSERT_TRUE(Exists(path));
    // The recorder stands in for the message boxes. ScriptAnswer is given before the click,
    // because the box is answered while the click is being handled.
    DialogRecorder recorder;
    recorder.ScriptAnswer(IDCANCEL);
    ClickTask(view, ID_JOURNAL_CLEAR);
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 1);
    EXPECT_TRUE(Exists(path));
    recorder.ScriptAnswer(IDOK);
    ClickTask(view, ID_JOURNAL_CLEAR);
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 0);
    EXPECT_FALSE(Exists(path));
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Are You Sure?");
    EXPECT_EQ(boxes[0].text, "Are you sure you want to clear all recorded journal entries for this file?");
    EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONERROR));
    // One beep for each time the question was asked, whether it was cancelled or confirmed.
    EXPECT_EQ(recorder.MessageBeeps(), (std::vector<UINT>{MB_ICONERROR, MB_ICONERROR}));
}

// A journal that cannot be deleted keeps its rows in the view, since they are still in the file
// and would be back at the next opening; the operator reads why, once for the click.
TEST_F(JournalViewTest, AJournalThatCannotBeDeletedStaysShown) {
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    // The documents folder is put on a file system of its own, so it can be made read-only without
    // touching anything else. Where mounting is not possible the test is skipped.
    SmallFilesystem disk(64 * 1024, folder);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    view->AddLog(Entry(145000000, kDay).get(), radio.get());
    const std::string path = view->m_journalPath;
    ASSERT_TRUE(Exists(path));
    // A read-only mount refuses the deletion even to root, which a mere change of permissions
    // would not do.
    ASSERT_EQ(::mount(nullptr, disk.Root().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    DialogRecorder recorder;
    recorder.ScriptAnswer(IDOK);
    ClickTask(view, ID_JOURNAL_CLEAR);
    const bool kept = Exists(path);
    // What the click left on disk is noted first and the disk is made writable again before the
    // checks, so a failed check does not leave a read-only mount behind.
    ASSERT_EQ(::mount(nullptr, disk.Root().c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(kept);
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 1);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 2u) << "the question, then why the journal stays";
    EXPECT_NE(boxes[1].text.find("\"" + path + "\" cannot be deleted: Read-only file system"),
              std::string::npos)
        << boxes[1].text;

    // Writable again: the clear goes through.
    recorder.ScriptAnswer(IDOK);
    ClickTask(view, ID_JOURNAL_CLEAR);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 0);
    // The third box is the question for the second clear. A fourth would mean that the successful
    // clear had also reported an error.
    EXPECT_EQ(recorder.Boxes().size(), 3u);
}

// Clear deletes only the journal whose entries the view shows, and only a journal file of the
// documents folder: not the day before's that the stored "LogFile" still names, not a file a
// hand-edited "LogFile" names, not a file a link under the day's name leads to.
TEST_F(JournalViewTest, ClearDeletesOnlyTheJournalTheViewShows) {
    // Exactly one day later, so the time of day is the same and only the date in the file name
    // changes.
    const int64_t nextDay = kDay + 86400;
    const std::string victim = home_.Root() + "/victim-document.odt";
    // Each case says which hits exist, whether today's name is a link, and whether "LogFile" is
    // overwritten. The text in logFile only has to be non-empty; the path stored is that of the
    // document.
    const struct {
        const char* what;
        bool hitYesterday, hitToday, linkToday;
        const char* logFile; // "": as the journal left it
    } cases[] = {
        {"the next day before any hit", true, false, false, ""},
        {"a LogFile naming a document, no journal today", false, false, false, "victim"},
        {"a LogFile naming a document beside today's journal", false, true, false, "victim"},
        {"today's journal name a link to a document", false, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(victim) << "the operator's own document";
        CEnhancedLogView* maker = Open();
        ASSERT_NE(maker, nullptr);
        const std::string yesterday = maker->JournalPath(kDay), today = maker->JournalPath(nextDay);
        if (c.hitYesterday) maker->AddLog(Entry(145000000, kDay).get(), radio.get());
        // The clock still stands on the first day, but the entry's start time puts it into the
        // next day's file.
        if (c.hitToday) maker->AddLog(Entry(146000000, nextDay).get(), radio.get());
        // The document is rewritten as a readable journal, so that the link leads to something a
        // view could load. Its text is therefore not compared at the end of this case.
        if (c.linkToday) {
            Tray tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
            tray.m_radioType = radio->type;
            tray.AddObject(Entry(147000000, nextDay).release());
            ASSERT_EQ(WriteObjectFile(victim, tray), FILE_OK);
            ASSERT_EQ(symlink(victim.c_str(), today.c_str()), 0);
        }
        if (*c.logFile) {
            ASSERT_TRUE(CScanApp::GetScanApp()->WriteProfileStringA("SIMVHF-1_EnhancedLog", "LogFile",
                                                                    victim.c_str()));
        }
        const bool victimWasAJournal = c.linkToday;
        const std::string victimBefore = victimWasAJournal ? "" : "the operator's own document";

        // The view under test is opened on the next day, after the files, the link and the profile
        // entry are in place, since they are what it meets at opening.
        CEnhancedLogView::s_now = [=] { return std::time_t(nextDay); };
        CEnhancedLogView* view = Open();
        ASSERT_NE(view, nullptr);
        const int shown = view->GetReportCtrl().GetRecords()->GetCount();
        DialogRecorder recorder;
        recorder.ScriptAnswer(IDOK);
        ClickTask(view, ID_JOURNAL_CLEAR);
        // Only the question appears: having no journal to delete is not reported as an error.
        ASSERT_EQ(recorder.Boxes().size(), 1u);
        EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 0);
        EXPECT_TRUE(Exists(victim)) << "a file outside the journals was deleted";
        if (!victimWasAJournal) {
            std::ifstream in(victim);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, victimBefore);
        }
        // Yesterday's file must exist exactly when this case made one: it is neither deleted nor
        // created by the clear.
        EXPECT_EQ(Exists(yesterday), c.hitYesterday) << "another day's journal";
        if (c.hitToday) {
            EXPECT_EQ(shown, 1);
            EXPECT_FALSE(Exists(today)) << "the journal shown is deleted";
        }
        // The clock goes back so that the next case's first view opens on the same day as this
        // one's did.
        CEnhancedLogView::s_now = [] { return std::time_t(kDay); };
        // remove takes away the link itself and not what it leads to, and a path that does not
        // exist is no error.
        std::filesystem::remove(today);
        std::filesystem::remove(yesterday);
        std::filesystem::remove(victim);
        // A null value takes the entry out of the profile, so the next case does not inherit this
        // path.
        CScanApp::GetScanApp()->WriteProfileStringA("SIMVHF-1_EnhancedLog", "LogFile", nullptr);
    }
}

// A file under the day's name that is no journal (damaged, or of another kind) is left as it is;
// the operator is told once, and the day's entries go to a file beside it, where the journal
// finds them again.
TEST_F(JournalViewTest, AFileUnderTheDaysNameThatIsNoJournalIsLeftAndTheEntriesGoBesideIt) {
    // The bytes follow a fixed pattern, 7, 138, 13 and so on, so the damage is the same on every
    // run.
    const auto garbage = [](const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 4096; ++i)
            out.put(char((i * 131 + 7) & 0xFF));
    };
    const auto group = [](const std::string& path) {
        Group other;
        ASSERT_EQ(WriteObjectFile(path, other), FILE_OK);
    };
    // A null reason means that the status depends on how the damaged bytes happen to read; the
    // test then asks the file reader for it.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> day, second; // what sits under the names, if anything
        const char* reason;
        const char* kept; // the file the entries go to
    };
    // A journal whose second of three entries has a length running past the end: only the
    // label is read before an append, so the damage shows at the append.
    using Damage = std::function<void(std::string & bytes, size_t second, size_t third)>;
    const auto journalDamaged = [](Damage damage) {
        return [damage](const std::string& path) {
            std::string bytes;
            EncodeRecord(Tray(), &bytes);
            size_t second = 0, third = 0;
            for (int i = 0; i < 3; ++i) {
                // EncodeRecord appends to the string, so its size before the second and third
                // entries is where those entries start.
                if (i == 1) second = bytes.size();
                if (i == 2) third = bytes.size();
                EncodeRecord(*Entry(150000000 + uint32_t(i), kDay), &bytes);
            }
            damage(bytes, second, third);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    const auto damagedInside =
        journalDamaged([](std::string& bytes, size_t second, size_t) { bytes[second + 9] = char(0x7F); });
    // Damage the journal's own reader refuses, though the records' framing holds: a length a
    // few bytes too large, and fields garbled within a length that is right.
    const auto lengthTooLarge = journalDamaged([](std::string& bytes, size_t second, size_t third) {
        // The distance between the two entries less the header is the true length of the second
        // one's contents; 5 more makes it reach into the third entry's header.
        const uint32_t length = uint32_t(third - second - kRecordHeaderSize + 5);
        for (int i = 0; i < 4; ++i)
            bytes[second + 6 + size_t(i)] = char(length >> (8 * i));
    });
    const auto fieldsGarbled = journalDamaged([](std::string& bytes, size_t second, size_t third) {
        // The garbling starts behind the header, so the length stays right and the third entry is
        // still found where it should be.
        for (size_t i = second + kRecordHeaderSize; i < third; ++i)
            bytes[i] = char(0x5A ^ i);
    });
    const Case cases[] = {
        {"a damaged file", garbage, nullptr, FileStatusText(FILE_TRUNCATED), "_2.qwj"},
        {"a journal damaged before its last entry", damagedInside, nullptr, FileStatusText(FILE_BAD_LENGTH),
         "_2.qwj"},
        {"a second entry's length five bytes too large", lengthTooLarge, nullptr, nullptr, "_2.qwj"},
        {"a second entry's fields garbled", fieldsGarbled, nullptr, nullptr, "_2.qwj"},
        {"a file of another kind", group, nullptr, FileStatusText(FILE_WRONG_KIND), "_2.qwj"},
        {"a damaged file with another beside it", garbage, garbage, FileStatusText(FILE_TRUNCATED), "_3.qwj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnhancedLogView* view = Open();
        ASSERT_NE(view, nullptr);
        const std::string day = view->JournalPath(kDay);
        // The last four characters are ".qwj"; the files beside it are named by adding "_2" or
        // "_3" to what is left.
        const std::string stem = day.substr(0, day.size() - 4);
        // The file is planted after the view has opened, so the view first meets it when it
        // appends.
        c.day(day);
        if (c.second) c.second(stem + "_2.qwj");
        const std::string before = FileContents(day);
        // The box gives the reader's own reason: the writer judges the file as the reader does.
        std::string reason = c.reason ? c.reason : "";
        if (reason.empty()) {
            // The reader is asked for the same kind of object as a journal. The assertion keeps
            // the case honest: if the damage did not show, there would be no reason to compare.
            File reader(day, FILE_MODE_READ, OBJECT_TYPE_TRAY);
            reader.abandon();
            ASSERT_TRUE(IsDamagedFileStatus(reader.Status())) << "the reader reads the damaged journal";
            reason = FileStatusText(reader.Status());
        }

        DialogRecorder boxes;
        // Twenty hits and one box: after the first hit has moved the journal to the other file,
        // the rest must go there without another message.
        for (int i = 0; i < 20; ++i)
            view->AddLog(Entry(145000000 + uint32_t(i) * 12500, kDay + i).get(), radio.get());
        EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 20);
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "told once for the day";
        const std::string kept = stem + c.kept;
        const std::string text = boxes.Boxes()[0].text;
        EXPECT_NE(text.find("\"" + day + "\" cannot be used: " + reason), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + kept + "\""), std::string::npos) << text;
        EXPECT_TRUE(FileContents(day) == before) << "the file under the day's name keeps every byte";
        {
            File file(kept, FILE_MODE_READ, OBJECT_TYPE_TRAY);
            file.abandon();
            ASSERT_EQ(file.Status(), FILE_OK);
            EXPECT_EQ(file.GetObject()->List().size(), 20u);
        }
        EXPECT_EQ(view->m_journalPath, kept);
        // A new view has to find the other file without help from the first, passing over the
        // unusable one under the day's name.
        CEnhancedLogView* reopened = Open();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetReportCtrl().GetRecords()->GetCount(), 20)
            << "the day's entries are found again";
        // The names are removed so that the next case starts with an empty day; a case without a
        // third file is no error here.
        for (const std::string& path : {day, stem + "_2.qwj", stem + "_3.qwj"})
            std::filesystem::remove(path);
    }
}

// The documents folder belongs to another user, who may write it and put a link under the
// day's journal name. The journal never writes where the link leads: the link is left as it
// is, the operator reads once that the day's entries go beside it, and once that the folder
// is open to others.
TEST_F(JournalViewTest, ALinkUnderTheDaysNameIsLeftAndTheEntriesGoBesideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    // Trailing slashes are cut off, since the message below names the folder without them: "/a/b/"
    // becomes "/a/b".
    const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
    // The folder is given to a user other than the one running the test and opened to everyone,
    // the state in which a stranger could plant the link.
    ASSERT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(documents.c_str(), 0777), 0);
    const std::string mine = home_.PathInside("mine/x");
    std::string journal;
    EncodeRecord(Tray(), &journal);
    EncodeRecord(*Entry(150000000, kDay), &journal);
    // No value means the link leads to nothing; an empty string means it leads to a file that
    // exists and has no bytes.
    struct Case {
        const char* name;
        std::optional<std::string> target; // what the link leads to; none: nothing
    } cases[] = {
        {"a missing file", std::nullopt},
        {"an empty file of the user's", std::string()},
        {"a journal of the user's", journal},
    };
    // One recorder serves all three cases, because the message about the folder must come once for
    // the whole run. The count told marks the boxes that earlier cases have already accounted for.
    DialogRecorder boxes;
    int told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEnhancedLogView* view = Open();
        ASSERT_NE(view, nullptr);
        const std::string day = view->JournalPath(kDay);
        const std::string beside = day.substr(0, day.size() - 4) + "_2.qwj";
        // The last letter of the path, "x", is cut off and the case's name put in its place, so
        // each case has a target of its own in that folder.
        const std::string target = mine.substr(0, mine.size() - 1) + c.name;
        if (c.target) std::ofstream(target, std::ios::binary) << *c.target;
        ASSERT_EQ(::symlink(target.c_str(), day.c_str()), 0);
        // lchown changes the owner of the link itself; chown would follow it to the target, which
        // is missing in the first case.
        ASSERT_EQ(::lchown(day.c_str(), 4242, 4242), 0);

        for (int i = 0; i < 3; ++i)
            view->AddLog(Entry(145000000 + uint32_t(i) * 12500, kDay + i).get(), radio.get());
        ProcessPendingEvents();
        EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 3);
        // exists follows the link and so answers for the target: in the first case the journal
        // must not have created it. is_symlink below looks at the link itself.
        EXPECT_EQ(std::filesystem::exists(target), bool(c.target)) << "nothing is made where the link leads";
        if (c.target) {
            EXPECT_TRUE(FileContents(target) == *c.target) << "the file it leads to keeps every byte";
        }
        EXPECT_TRUE(std::filesystem::is_symlink(day));
        {
            File file(beside, FILE_MODE_READ, OBJECT_TYPE_TRAY);
            file.abandon();
            ASSERT_EQ(file.Status(), FILE_OK);
            EXPECT_EQ(file.GetObject()->List().size(), 3u) << "the entries go beside the link";
        }
        int journalBoxes = 0;
        const std::vector<DialogRecorder::Box> shown = boxes.Boxes();
        for (size_t i = size_t(told); i < shown.size(); ++i) {
            const std::string& text = shown[i].text;
            // The message about the folder has another caption and is counted after the loop.
            if (shown[i].caption != "Journal") continue;
            ++journalBoxes;
            EXPECT_NE(text.find("\"" + day + "\" cannot be used: " + FileStatusText(FILE_LINK_AT_NAME)),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("\"" + beside + "\""), std::string::npos) << text;
        }
        EXPECT_EQ(journalBoxes, 1) << "the link is named once";
        told = int(shown.size());
        CEnhancedLogView* reopened = Open();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetReportCtrl().GetRecords()->GetCount(), 3)
            << "the day's entries are found again";
        // Removes the link, not its target. The next case puts its own link under the same name.
        std::filesystem::remove(day);
        std::filesystem::remove(beside);
    }
    int folderBoxes = 0;
    for (const DialogRecorder::Box& box : boxes.Boxes())
        if (box.caption == "Files") {
            ++folderBoxes;
            EXPECT_NE(box.text.find("\"" + documents + "\" belongs to another user"), std::string::npos)
                << box.text;
        }
    EXPECT_EQ(folderBoxes, 1) << "the open folder is told once";
}

// Under the day's name in the documents folder, opened to others (with the sticky bit, as /tmp,
// or without), another user planted a journal of their own. It is not read as the operator's, nor
// appended to: it keeps every byte, the operator is told once which file and whose it is, and the
// day's entries go beside it.
TEST_F(JournalViewTest, AJournalNotTheUsersOwnIsLeftAndTheEntriesGoBesideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    const std::string folder = CScanApp::GetScanApp()->MakeDocPath("");
    const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
    // The planted file is a well-formed journal with one entry, so it can only be refused for its
    // owner and not for its contents.
    std::string theirs;
    EncodeRecord(Tray(), &theirs);
    EncodeRecord(*Entry(150000000, kDay), &theirs);
    const std::string secret = home_.PathInside("mine/private.qwj");
    struct Case {
        const char* name;
        mode_t folderMode;
        bool hardLink;
        const char* told;
    } cases[] = {
        {"another user's journal in a sticky folder", 01777, false, "belongs to another user (user id 4242)"},
        {"another user's journal in a folder open to all", 0777, false,
         "belongs to another user (user id 4242)"},
        // A hard link planted while the folder was open is set aside as the program closes it
        // (platform/win/tests/file_kit_test.cpp, app/tests/shared_folders_test.cpp); once closed,
        // nobody else can make one there.
    };
    DialogRecorder boxes;
    size_t told = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set again for each case, so the second does not start from what the first
        // left behind.
        ASSERT_EQ(::chmod(documents.c_str(), c.folderMode), 0);
        CEnhancedLogView* view = Open();
        ASSERT_NE(view, nullptr);
        const std::string day = view->JournalPath(kDay);
        const std::string beside = day.substr(0, day.size() - 4) + "_2.qwj";
        if (c.hardLink) {
            std::ofstream(secret, std::ios::binary | std::ios::trunc) << theirs;
            ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
            ASSERT_EQ(::link(secret.c_str(), day.c_str()), 0);
        } else {
            std::ofstream(day, std::ios::binary | std::ios::trunc) << theirs;
            // Anyone may read and write the file, so permissions cannot be what keeps the journal
            // from using it.
            ASSERT_EQ(::chmod(day.c_str(), 0666), 0);
            ASSERT_EQ(::chown(day.c_str(), 4242, 4242), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(day.c_str(), &before), 0);
        // A second view is opened now that the planted file is there, to check loading; the first
        // one opened before it and is used to check appending.
        CEnhancedLogView* shown = Open();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetReportCtrl().GetRecords()->GetCount(), 0)
            << "their entries are not shown as the operator's";
        for (int i = 0; i < 3; ++i)
            view->AddLog(Entry(145000000 + uint32_t(i) * 12500, kDay + i).get(), radio.get());
        ProcessPendingEvents();
        EXPECT_TRUE(FileContents(day) == theirs) << "the planted file keeps every byte";
        struct stat after {};
        ASSERT_EQ(::stat(day.c_str(), &after), 0);
        // The same inode shows that the file was left in place and not replaced by a copy with
        // equal bytes.
        EXPECT_EQ(after.st_ino, before.st_ino);
        {
            File file(beside, FILE_MODE_READ, OBJECT_TYPE_TRAY);
            file.abandon();
            ASSERT_EQ(file.Status(), FILE_OK);
            EXPECT_EQ(file.GetObject()->List().size(), 3u) << "the entries go beside it";
        }
        int journalBoxes = 0;
        const std::vector<DialogRecorder::Box> all = boxes.Boxes();
        for (size_t i = told; i < all.size(); ++i) {
            if (all[i].caption != "Journal") continue;
            ++journalBoxes;
            EXPECT_NE(all[i].text.find("\"" + day + "\" cannot be used: the file \"" + day + "\" " + c.told),
                      std::string::npos)
                << all[i].text;
            EXPECT_NE(all[i].text.find("\"" + beside + "\""), std::string::npos) << all[i].text;
            const std::string text = all[i].text;
            int left = 0;
            // The search leaves out the first letter, so "Left" and "left" both count. Moving on
            // by one after a match keeps the same place from being found again.
            for (size_t at = 0; (at = text.find("eft as it is", at)) != std::string::npos; ++at)
                ++left;
            EXPECT_EQ(left, 1) << "said once: " << text;
        }
        EXPECT_EQ(journalBoxes, 1) << "the file is named once";
        told = all.size();
        CEnhancedLogView* reopened = Open();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetReportCtrl().GetRecords()->GetCount(), 3) << "the day's own entries are found";
        std::filesystem::remove(day);
        std::filesystem::remove(beside);
    }
}

// The documents folder on a small disk of its own, and a journal view that has written one
// entry (145 MHz) there.
class JournalOnSmallDiskTest : public JournalViewTest {
protected:
    void SetUp() override {
        // The base SetUp opens the frame that the view needs as its parent. The disk was already
        // mounted when the fixture was constructed, so the view writes its first entry onto it.
        JournalViewTest::SetUp();
        if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
        view = Open();
        ASSERT_NE(view, nullptr);
        view->AddLog(Entry(145000000, kDay).get(), radio.get());
    }
    // The members after the base class are built in this order: the folder is covered by the small
    // disk first, then the recorder is ready before SetUp opens a view.
    SmallFilesystem disk{64 * 1024, CScanApp::GetScanApp()->MakeDocPath("")};
    DialogRecorder boxes;
    CEnhancedLogView* view = nullptr;
};

TEST_F(JournalOnSmallDiskTest, AFullDiskIsReportedOncePerEpisodeAndTheJournalResumes) {
    disk.Fill();
    for (int i = 0; i < 30; ++i)
        view->AddLog(Entry(146000000, kDay + i).get(), radio.get());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "one message for the whole episode";
    EXPECT_NE(boxes.Boxes()[0].text.find("No space left on device"), std::string::npos)
        << boxes.Boxes()[0].text;
    EXPECT_EQ(boxes.Boxes()[0].text.find("Status: 0x"), std::string::npos) << boxes.Boxes()[0].text;

    // Room again: the next hit goes in, and a second episode is a second message.
    disk.Release();
    view->AddLog(Entry(147000000, kDay + 100).get(), radio.get());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    {
        File file(view->JournalPath(kDay), FILE_MODE_READ);
        ASSERT_EQ(file.Status(), FILE_OK);
        const auto& entries = file.GetObject()->List();
        // The number of entries is not fixed, since a full disk may still take a hit or two in
        // space already set aside for the file. The first and the last entry are what count.
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(dynamic_cast<Log*>(entries.front())->m_frequency, 145000000u);
        EXPECT_EQ(dynamic_cast<Log*>(entries.back())->m_frequency, 147000000u);
    }
    // The successful hit ended the first episode, so filling the disk again must bring exactly one
    // new message.
    disk.Fill();
    for (int i = 0; i < 30; ++i)
        view->AddLog(Entry(148000000, kDay + 200 + i).get(), radio.get());
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    disk.Release();
}

// Hits the disk has room for only part of (a few KiB left, an entry crossing into space the
// disk no longer has): what part of the entry was written goes again, so the journal ends on
// its last whole entry; the operator reads why once; the next hit once there is room follows
// that entry.
TEST_F(JournalOnSmallDiskTest, AHitCutShortOnANearlyFullDiskLeavesTheJournalWhole) {
    disk.Fill(4096);
    // Each hit on a frequency of its own, until the disk refuses one, then a few more.
    uint32_t sent = 0;
    // Stops at the first message. The limit of 2000 ends the loop if the disk never fills, and the
    // next line then fails.
    for (; sent < 2000 && boxes.Boxes().empty(); ++sent)
        view->AddLog(Entry(146000000 + sent * 1000, kDay + sent).get(), radio.get());
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "the disk never ran out";
    EXPECT_NE(boxes.Boxes()[0].text.find("No space left on device"), std::string::npos)
        << boxes.Boxes()[0].text;
    for (uint32_t i = 0; i < 5; ++i)
        view->AddLog(Entry(150000000 + i * 1000, kDay + 3000 + i).get(), radio.get());
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "said once";

    // The journal's entries: the first hit, then each hit before the refused one, in order.
    const auto frequencies = [&] {
        File file(view->JournalPath(kDay), FILE_MODE_READ);
        EXPECT_EQ(file.Status(), FILE_OK);
        // The reader would mark an incomplete last record here, so a part of the refused entry
        // left in the file would show.
        EXPECT_FALSE(file.m_tornTail) << "no part of a refused entry is left";
        std::vector<uint32_t> read;
        if (file.GetObject())
            for (const Object* entry : file.GetObject()->List())
                if (const auto* log = dynamic_cast<const Log*>(entry)) read.push_back(log->m_frequency);
        return read;
    };
    std::vector<uint32_t> expected{145000000};
    // The loop above also counted the refused hit, so the last one is left out: if the tenth was
    // refused, sent is 10 and nine are expected. Writing i + 1 < sent avoids subtracting from an
    // unsigned zero.
    for (uint32_t i = 0; i + 1 < sent; ++i)
        expected.push_back(146000000 + i * 1000);
    EXPECT_EQ(frequencies(), expected);

    disk.Release();
    view->AddLog(Entry(147000000, kDay + 4000).get(), radio.get());
    // The new entry must follow the last whole one directly; the five hits made while the disk was
    // full are not added afterwards.
    expected.push_back(147000000);
    EXPECT_EQ(frequencies(), expected);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(JournalViewTest, ADoubleClickTunesToTheRowsChannel) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    scan_history_record record{};
    record.frequency = 162550000;
    record.start_time = uint32_t(kDay);
    // Without a channel the row has nothing but the frequency to tune to, so the step in its block
    // stays 0.
    view->AddHistoryRecord(record, nullptr, nullptr, radio.get());
    Chan channel;
    channel.parm.frequency = 155000000;
    // A step other than zero tells the channel's own block from one made up from the frequency.
    channel.parm.step = 12500;
    channel.m_name = "Fire";
    record.frequency = 155000000;
    view->AddHistoryRecord(record, nullptr, &channel, radio.get());
    // Sorted by rising frequency, the channel's row at 155 MHz is clicked before the one at 162.55
    // MHz, which fixes the order of the tune messages.
    view->Reverse = 0;
    view->SetSort(1);
    CXTPReportControl& report = view->GetReportCtrl();
    for (int i = 0; i < report.GetRows()->GetCount(); ++i) {
        CXTPReportRow* row = report.GetRows()->GetAt(i);
        // Grouping is on by default here, and a heading has no channel to tune to.
        if (row->IsGroupRow()) continue;
        XTP_NM_REPORTRECORDITEM note;
        note.hdr.hwndFrom = report.m_hWnd;
        note.hdr.idFrom = 100;
        note.hdr.code = NM_DBLCLK;
        note.pRow = row;
        view->SendMessage(WM_NOTIFY, 100, LPARAM(&note));
    }
    ASSERT_EQ(frame.tuned.size(), 2u);
    EXPECT_EQ(frame.tuned[0].first, 155000000u);
    EXPECT_EQ(frame.tuned[0].second.step, 12500u) << "the channel's block";
    EXPECT_EQ(frame.tuned[1].first, 162550000u);
    EXPECT_EQ(frame.tuned[1].second.step, 0u) << "frequency only";
}

TEST_F(JournalViewTest, Screenshot) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    auto entry = Entry(155340000, kDay, "Dispatch", 4200);
    auto* note = new Note;
    note->m_flags = NOTE_FLAG_EVENT;
    note->m_eventNumber = 3;
    note->m_name = "Convoy";
    note->m_time = kDay;
    entry->AddObject(note);
    view->AddLog(entry.get(), radio.get());
    view->AddLog(Entry(146520000, kDay + 60, "Simplex", 1500).get(), radio.get());
    // A scanner that reports its signal in bars shows them as a picture.
    std::unique_ptr<Radio> bars{Radio::CreateRadio(1)};
    bars->capabilities |= 0x200;
    auto strong = Entry(453100000, kDay + 120, "Yard", 2000);
    // Entry sets one sample, so the mean is 170, and 170 / 42 gives four bars.
    strong->m_sampleSum = 170;
    view->AddLog(strong.get(), bars.get());
    ProcessPendingEvents();
    ExpectScreenshot(frame.GetWidget(), "journal_view");
}

// Every attached line can be read: a row's GPS line and note together make its preview line
// twice as high as a row, not one line cut off.
// A window too short for the task panel gives it a scroll bar; the panel grows by its width, and
// every caption ("Show Attached Lines" the longest) stays whole beside it.
TEST_F(JournalViewTest, TheTaskPanelsCaptionsStayWholeBesideItsScrollBar) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    // Qt reports a widget as visible only if its parents are shown as well, and the checks below
    // depend on that.
    frame.ShowWindow(SW_SHOW);
    for (const int height : {400, 200}) {
        SCOPED_TRACE(height);
        view->MoveWindow(0, 0, 900, height);
        ProcessPendingEvents();
        auto* scroll = qobject_cast<QScrollArea*>(view->m_taskPanel.GetWidget());
        ASSERT_NE(scroll, nullptr);
        // Of the two heights only 200 is too short for the panel, so both layouts are checked.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), height == 200);
        int captions = 0;
        for (QToolButton* button : scroll->widget()->findChildren<QToolButton*>()) {
            if (button->text().isEmpty() || !button->isVisible()) continue;
            ++captions;
            SCOPED_TRACE(button->text().toStdString());
            // A button narrower than its size hint would have to cut its caption.
            EXPECT_GE(button->width(), button->sizeHint().width());
            // The button's right edge is converted to the viewport's coordinates, so a caption
            // running under the scroll bar is caught.
            EXPECT_LE(button->mapTo(scroll->viewport(), QPoint(button->width(), 0)).x(),
                      scroll->viewport()->width());
        }
        // Without this the test would also pass if no button had been found.
        EXPECT_GE(captions, 12);
        CRect report;
        view->GetReportCtrl().GetWindowRect(&report);
        // The rectangle comes in screen coordinates and is converted to the view's, where the
        // panel begins at 0; the report's left edge is then the panel's width.
        view->ScreenToClient(&report);
        EXPECT_EQ(report.left, scroll->width()) << "the report beside the panel";
    }
}

TEST_F(JournalViewTest, AllAttachedLinesShowUnderTheirRow) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    auto entry = Entry(155340000, kDay, "Dispatch", 4200);
    auto* fix = new Gps;
    // One degree is about 2^32 / 360 = 11930464 units, so this is 48 degrees north.
    fix->m_latitude = 11930464 * 48;
    fix->m_time = kDay;
    entry->AddObject(fix);
    auto* note = new Note;
    note->m_name = "Heard a test call";
    note->m_time = kDay;
    entry->AddObject(note);
    view->AddLog(entry.get(), radio.get());
    ProcessPendingEvents();
    QTreeView* tree = view->GetReportCtrl().View();
    QAbstractItemModel* model = tree->model();
    ASSERT_EQ(model->rowCount(), 3) << "the day, the row, its lines";
    const int row = tree->visualRect(model->index(1, 0)).height();
    const int lines = tree->visualRect(model->index(2, 0)).height();
    // Two attached lines need about two rows' height. The 4 pixels allow for the rows' own
    // margins: with rows of 18 pixels, at least 32.
    EXPECT_GE(lines, 2 * row - 4) << "row " << row << ", lines " << lines;
}

// The whole time stamp fits "Date/Time", whatever narrower width the column had or kept.
TEST_F(JournalViewTest, TheDateAndTimeAreNeverCutOff) {
    CScanApp::GetScanApp()->WriteProfileInt("SIMVHF-1_EnhancedLog", "ColumnWidth5", 40);
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    view->AddLog(Entry(155340000, kDay).get(), radio.get());
    CXTPReportControl& report = view->GetReportCtrl();
    CXTPReportColumn* time = report.GetColumns()->Find(6);
    ASSERT_NE(time, nullptr);
    // The width is measured in the report's own font, since the text's width depends on it.
    const QFontMetrics metrics(report.GetPaintManager()->m_fontText.GetQFont());
    ASSERT_EQ(report.GetRecords()->GetCount(), 1);
    const CString caption = report.GetRecords()->GetAt(0)->GetItem(time)->GetCaption(time);
    EXPECT_EQ(std::string(caption), "2025/01/02 03:04:05");
    // The column must be wider than the text and not just equal to it.
    EXPECT_GT(time->GetWidth(), metrics.horizontalAdvance(QString(caption)));
}

// Rows alternate between the scheme's two colours; the attached lines have their own.
TEST_F(JournalViewTest, RowsAndAttachedLinesTakeTheReportColours) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto entry = Entry(155340000 + 1000 * i, kDay + i);
        auto* digits = new Dtmf;
        digits->m_digits = "911";
        entry->AddObject(digits);
        view->AddLog(entry.get(), radio.get());
    }
    CXTPReportControl& report = view->GetReportCtrl();
    CXTPReportColumn* name = report.GetColumns()->Find(5);
    int rows = 0;
    for (int i = 0; i < report.GetRows()->GetCount(); ++i) {
        CXTPReportRow* row = report.GetRows()->GetAt(i);
        if (row->IsGroupRow()) continue;
        SCOPED_TRACE(i);
        // The colour goes by the row's own index modulo 2, not by the number of rows this loop has
        // counted.
        EXPECT_EQ(report.CellMetrics(row, name, FALSE).clrBackground, kReportRowColors[row->GetIndex() % 2]);
        EXPECT_EQ(report.CellMetrics(row, nullptr, TRUE).clrBackground, kReportPreviewColor);
        ++rows;
    }
    // Makes sure that both entries were compared and the loop did not skip them as headings.
    EXPECT_EQ(rows, 2);
}

// Every printed page has the header line over the report's own header and its number below.
TEST_F(JournalViewTest, PrintedPagesCarryTheHeaderLineAndTheirNumber) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 120; ++i)
        view->AddLog(Entry(155340000 + 1000 * i, kDay + i).get(), radio.get());
    // An hour after the entries' first time, so the header line must say 04:04:05.
    view->m_printTime = uint32_t(kDay + 3600);
    const PrintedTable table = view->PrintedRows();
    const std::string expected = CScanApp::GetScanApp()->ProductName() + " Session Log Report for " +
                                 CScanApp::GetScanApp()->ApplicationLabel() +
                                 "_SIMVHF-1_20250102.qwj - Printed 2025/01/02 04:04:05";
    EXPECT_EQ(table.title.toStdString(), expected);
    EXPECT_TRUE(table.pageNumbers);

    // A page drawn: ink in the header line's middle, under it the headings, and the number
    // centred at the foot.
    QImage page(1200, 800, QImage::Format_RGB32);
    // The page starts out white, so any pixel of another colour counts as ink below.
    page.fill(Qt::white);
    QPainter painter(&page);
    CDC dc(&painter);
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    info.m_nCurPage = 2;
    // The second page is drawn, so its existence is checked first: 120 rows must not fit on one
    // page.
    ASSERT_TRUE(PrintedPageExists(&dc, 2, table));
    PrintTablePage(&dc, &info, table);
    // The painter is ended before the pixels are read, so that everything drawn is in the image.
    painter.end();
    const auto inked = [&page](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (page.pixel(x, y) != qRgb(255, 255, 255)) return true;
        return false;
    };
    // The height of one line: the page is shared by the rows and three more lines, the header
    // line, the headings and the number. If 37 rows fitted, a line would be 800 / 40 = 20 pixels.
    const int line = page.height() / (PrintedRowsPerPage(&dc, table) + 3);
    // The page is 1200 wide, so its middle is at 600. Ink is looked for on both sides of it, and
    // the left edge must be empty, which tells a centred line from one starting at the margin.
    EXPECT_TRUE(inked(QRect(500, 0, 200, line))) << "the header line";
    EXPECT_FALSE(inked(QRect(0, 0, 150, line))) << "centred, not from the left";
    EXPECT_TRUE(inked(QRect(580, page.height() - line, 40, line))) << "the page number";
    // The foot holds nothing to the left of the number.
    EXPECT_FALSE(inked(QRect(0, page.height() - line, 500, line)));
}

// Printed as the print preview and the printer print it: on a printer's resolution every row
// reaches a page, once, and the pages follow each other without a gap.
TEST_F(JournalViewTest, EveryRowIsPrintedOnceAtThePrintersResolution) {
    CEnhancedLogView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 80; ++i)
        view->AddLog(Entry(155340000 + 1000 * i, kDay + i).get(), radio.get());
    const std::vector<std::string> frequencies = Column(view, 0);
    // The 80 hits are one second apart and fall on one day, so there is one heading.
    ASSERT_EQ(frequencies.size(), 81u) << "a day's heading and the rows";

    RecordingPrinter printer;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    ASSERT_TRUE(view->PrintPages(&printer, &info));
    const auto& pages = printer.Pages();
    ASSERT_EQ(pages.size(), 2u) << "81 rows need a second page";
    for (const std::string& frequency : frequencies) {
        if (frequency.front() == '[') continue;
        int printed = 0;
        // PageHas adds one for each page that shows the frequency: 0 would be a row lost between
        // pages and 2 a row repeated. The frequencies differ by 1 kHz and are written to 100 Hz,
        // so no two read the same.
        for (size_t page = 0; page < pages.size(); ++page)
            printed += printer.PageHas(page, QString::fromStdString(frequency));
        EXPECT_EQ(printed, 1) << frequency;
    }
    for (size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        // Pages are indexed from 0 but numbered from 1.
        EXPECT_TRUE(printer.PageHas(page, QString::number(page + 1))) << "its number";
        EXPECT_TRUE(printer.PageHas(page, "Freq")) << "the headings";
    }
}

} // namespace
