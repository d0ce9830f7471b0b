// The history list: 51 rows at most, newest on top, the column flags, the name rules, tuning by
// double-click in kHz and MHz mode, and widths kept under the profile name.
#include "logs/hist_view.h"
#include "logs/logs_module.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "toolkit/status_bar.h"

#include "dravik/object.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/print_info.h"
#include "radio/RadioFrame.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <QFile>
#include <QPrinter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

namespace {

// The tests fill a history view with records and compare its cells, profile entries, tune messages
// and printed page with fixed values. Each view is a child of the fixture's frame; rows go in
// through AddEntry, and double clicks are sent to the frame as list notifications. The frame keeps
// the frequency of a tune message instead of passing it on, so a tune can be checked without a
// radio. Dates compare as constants because the time zone is set to UTC before a view is opened.
class TuneFrame : public HostFrame {
public:
    std::vector<WPARAM> tuned;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_RADIO_TUNE) {
            tuned.push_back(wParam);
            return 0;
        }
        return HostFrame::DefWindowProc(message, wParam, lParam);
    }
};

class HistViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The expected date and time cells are UTC. The C library rereads TZ at tzset, so the two
        // calls belong together and come before a row is formatted.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(frame.Open(760, 300));
    }
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
    }
    // The flags are set before the window is created, so the columns are built from them. A failed
    // Create gives null, which the callers assert on before they use the view.
    CHistView* Open(DWORD flags = 0) {
        auto* view = new CHistView;
        view->m_columnFlags = flags;
        if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 760, 300), &frame, 5000))
            return nullptr;
        view->OnInitialUpdate();
        return view;
    }
    // Reads the headings from the Qt header under the list control. The control has one column
    // more than m_columnCount, the filler, which is checked here but left out of the result.
    // Without a tree widget the result is empty, and the caller's comparison fails.
    std::vector<std::string> Headings(CHistView* view) {
        std::vector<std::string> headings;
        auto* tree = qobject_cast<QTreeWidget*>(view->GetListCtrl().GetWidget());
        if (!tree) return headings;
        for (int column = 0; column < view->m_columnCount; ++column)
            headings.push_back(tree->headerItem()->text(column).toStdString());
        EXPECT_EQ(view->GetListCtrl().GetColumnCount(), view->m_columnCount + 1) << "and the filler";
        return headings;
    }
    // Fields not set here are zero through the braces. The air time of 12345 ms is expected as
    // "12.3" seconds, and the two flag bits as "T/O TLK" under Events.
    scan_history_record Record(uint32_t hz) {
        scan_history_record record{};
        record.frequency = hz;
        record.start_time = 1735787045; // 2025-01-02 03:04:05 UTC
        record.air_ms = 12345;
        record.flags = 0x4 | 0x1;
        record.count = 3;
        return record;
    }
    // Sends the frame the notification a list control would send. The ID 5000 is the one Open gave
    // the view, so both must change together. The row is passed on unchecked, which lets a test
    // click below the last row.
    void DoubleClick(CHistView* view, int row) {
        NMITEMACTIVATE note{};
        note.hdr.hwndFrom = view->m_hWnd;
        note.hdr.idFrom = 5000;
        note.hdr.code = NM_DBLCLK;
        note.iItem = row;
        frame.SendMessage(WM_NOTIFY, 5000, LPARAM(&note));
    }

    TuneFrame frame;
    Rig vhf{"SIMVHF-1", 1, Radio::CreateRadio(1)};
};

TEST_F(HistViewTest, ColumnFlagsChooseTheColumns) {
    CHistView* all = Open();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Headings(all), (std::vector<std::string>{"Frequency", "ID", "Sig", "Name", "Date", "Time",
                                                       "Air Time", "Events"}));
    // With these flags the second heading is "Cycle" in place of "ID", and "Air Time" and "Events"
    // are gone: six columns instead of eight.
    CHistView* recorder = Open(0x80000007);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(Headings(recorder),
              (std::vector<std::string>{"Frequency", "Cycle", "Sig", "Name", "Date", "Time"}));
}

TEST_F(HistViewTest, TheNewestHitIsOnTopAndThe52ndEntryDropsTheOldest) {
    CHistView* view = Open();
    ASSERT_NE(view, nullptr);
    Object channel(OBJECT_TYPE_LOG);
    // The blanks around both names must be trimmed before they are joined with a comma: "Tower,
    // Ground".
    channel.m_name = "  Tower ";
    channel.m_info = "Ground  ";
    Object user(OBJECT_TYPE_LOG);
    user.m_name = "Unit 7";
    // The last hit, i = 51, is 145000000 + 51 * 12500 = 145637500 Hz and shows on top as 145.6375.
    // Row 50 is then i = 1, at 145.0125, because i = 0 was dropped. Only the last hit has a
    // channel; the others read "Manually Tuned".
    for (int i = 0; i < 52; ++i)
        view->AddEntry(Record(145000000 + 12500 * i), i == 51 ? &channel : nullptr, nullptr, &vhf);
    CListCtrl& list = view->GetListCtrl();
    EXPECT_EQ(list.GetItemCount(), 51);
    EXPECT_EQ(std::string(list.GetItemText(0, 0)), "145.6375");
    EXPECT_EQ(std::string(list.GetItemText(0, 3)), "Tower, Ground");
    EXPECT_EQ(std::string(list.GetItemText(1, 3)), "Manually Tuned");
    EXPECT_EQ(std::string(list.GetItemText(1, 1)), "") << "no ID";
    EXPECT_EQ(std::string(list.GetItemText(50, 0)), "145.0125") << "the first entry fell off";
    EXPECT_EQ(std::string(list.GetItemText(0, 4)), "2025/01/02");
    EXPECT_EQ(std::string(list.GetItemText(0, 5)), "03:04:05");
    EXPECT_EQ(std::string(list.GetItemText(0, 6)), "12.3");
    EXPECT_EQ(std::string(list.GetItemText(0, 7)), "T/O TLK");
    // With both objects given, the user's name takes the place of the channel's name, while the
    // channel's information stays behind it.
    view->AddEntry(Record(146000000), &channel, &user, &vhf);
    EXPECT_EQ(std::string(list.GetItemText(0, 3)), "Unit 7, Ground");
    ExpectScreenshot(frame.GetWidget(), "history_list");
}

TEST_F(HistViewTest, ADoubleClickTunesInTheRowsUnit) {
    Rig hf{"SIMHF-2", 2, Radio::CreateRadio(1)};
    hf.radio->capabilities = RADIO_CAP_HF;
    for (int mhz : {1, 0}) {
        SCOPED_TRACE(mhz ? "MHz" : "kHz");
        // The mode is written before the view opens and the row is added, so the row is formatted
        // in the mode under test.
        CScanApp::GetScanApp()->WriteProfileInt("Settings", "HFFreqDisplayMHz", mhz);
        frame.tuned.clear();
        CHistView* view = Open();
        ASSERT_NE(view, nullptr);
        view->AddEntry(Record(7050000), nullptr, nullptr, &hf);
        EXPECT_EQ(std::string(view->GetListCtrl().GetItemText(0, 0)), mhz ? "7.050000" : "7050.000");
        // Added second, the VHF row is row 0 and the HF row moves to row 1. The clicks on 1 and
        // then 0 therefore give 7050000 before 145500000. In kHz mode "145.5000" taken as kHz
        // would be 145500 Hz, a thousand times too low.
        view->AddEntry(Record(145500000), nullptr, nullptr, &vhf);
        DoubleClick(view, 1);
        DoubleClick(view, 0);
        EXPECT_EQ(frame.tuned, (std::vector<WPARAM>{7050000, 145500000}))
            << "a VHF row keeps its MHz in kHz mode";
    }
}

// A double-click that tunes nothing beeps and says why in the main frame's status bar.
TEST_F(HistViewTest, ADoubleClickThatTunesNothingSaysWhy) {
    // The program, whose main frame shows the reasons.
    CVeltrimApp app;
    CToolkitStatusBar status;
    ASSERT_TRUE(status.Create(&frame));
    app.m_pMainWnd = &frame;
    CHistView* view = Open();
    ASSERT_NE(view, nullptr);
    view->AddEntry(Record(0), nullptr, nullptr, &vhf);
    // The text is read from the cell, so the expected message quotes a zero frequency just as the
    // list shows it.
    const std::string zero(view->GetListCtrl().GetItemText(0, 0));
    const struct {
        const char* name;
        int row;
        std::string shown;
    } cases[] = {
        {"no row", 5, "Nothing to tune: double-click a row of the history"},
        {"a row without a frequency", 0, "Tune refused: \"" + zero + "\" is not a frequency"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts the count of beeps at zero.
        DialogRecorder beeps;
        DoubleClick(view, c.row);
        EXPECT_TRUE(frame.tuned.empty());
        EXPECT_EQ(beeps.MessageBeeps().size(), 1u);
        EXPECT_EQ(MainStatusMessage(), c.shown);
    }
    // The frame belongs to the fixture and outlives the local program object, so the pointer is
    // cleared before that object is destroyed.
    app.m_pMainWnd = nullptr;
}

TEST_F(HistViewTest, ColumnWidthsComeBackUnderTheSameProfileName) {
    CHistView* view = Open();
    ASSERT_NE(view, nullptr);
    view->GetListCtrl().SetColumnWidth(3, 222);
    // The width must be in the profile once the window is gone, since the next view takes it from
    // there. The old view is not touched after this call.
    view->DestroyWindow();
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("History", "ColumnWidth3", 0), 222);
    CHistView* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetListCtrl().GetColumnWidth(3), 222);
}

} // namespace

namespace {

// Each cell takes its column's alignment, on a row added before or after the columns; the view
// shows the history list's icon.
TEST_F(HistViewTest, CellsAlignAsTheirColumnsAndTheViewHasTheHistoryIcon) {
    InstallLogsWindows();
    CHistView* view = Open();
    ASSERT_NE(view, nullptr);
    view->AddEntry(Record(145500000), nullptr, nullptr, &vhf);
    auto* tree = qobject_cast<QTreeWidget*>(view->GetListCtrl().GetWidget());
    ASSERT_NE(tree, nullptr);
    const struct {
        const char* heading;
        Qt::Alignment alignment;
    } columns[] = {{"Frequency", Qt::AlignRight}, {"ID", Qt::AlignHCenter},   {"Sig", Qt::AlignHCenter},
                   {"Name", Qt::AlignLeft},       {"Date", Qt::AlignHCenter}, {"Time", Qt::AlignHCenter},
                   {"Air Time", Qt::AlignRight},  {"Events", Qt::AlignLeft}};
    for (int column = 0; column < int(std::size(columns)); ++column) {
        SCOPED_TRACE(columns[column].heading);
        // Alignments are compared by column index, so the heading is checked first: a moved column
        // stops the test here instead of being compared with another column's alignment.
        ASSERT_EQ(tree->headerItem()->text(column).toStdString(), columns[column].heading);
        // The mask drops the vertical part of the alignment, which the table does not give.
        EXPECT_EQ(Qt::Alignment(tree->topLevelItem(0)->textAlignment(column)) & Qt::AlignHorizontal_Mask,
                  columns[column].alignment);
    }
    EXPECT_NE(view->GetIcon(TRUE), nullptr);
    EXPECT_EQ(view->GetIcon(FALSE), view->GetIcon(TRUE));
}

// Printing paints the list as it shows onto one page; the printing flag holds only meanwhile.
TEST_F(HistViewTest, PrintingPaintsTheListOnOnePage) {
    CHistView* view = Open();
    ASSERT_NE(view, nullptr);
    for (int row = 0; row < kHistoryRows; ++row)
        view->AddEntry(Record(145500000 + 12500 * row), nullptr, nullptr, &vhf);
    const std::string pdf = std::string(getenv("VELTRIM_HOME")) + "/history.pdf";
    CPrintInfo info;
    // Output goes to a PDF file in the temporary home, so no real printer is needed and the pages
    // can be counted from the bytes.
    info.GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
    info.GetPrinter()->setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->PrintPages(info.GetPrinter(), &info));
    EXPECT_FALSE(view->m_printing);
    EXPECT_EQ(view->m_printPage, 1);
    EXPECT_GT(view->m_printRight, view->m_printLeft);
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each page is a "/Type /Page" object; the page tree is "/Type /Pages".
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 1)
        << "one page: the list as it shows";
}

} // namespace
