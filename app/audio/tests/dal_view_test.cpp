// The "Audio Index" grid on a real recording file: one row per segment with its columns, the
// right click's frequency in Hz, invert edits written into the file (and refused when out of
// range), rows that come later or are given up, and headers numbered past the file.
#include "../../shell/tests/ui_environment.h"

#include "audio/dal_view.h"

#include "dravik/scan_app.h"
#include "shell/audio_rec.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/status_message.h"

#include "mfc/dc.h"
#include "mfc/print_info.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// These tests drive the index grid over a file of three two-second segments, written through the
// recorder's own file object. Binding the view to the recorder fills the grid; edits go from the
// grid through that file object into segment headers, and the tests read the headers back to
// confirm them. Play requests end in a recorder that only notes the position. This helper makes
// the record each segment starts from, with the frequency at byte 4, the text at byte 53 and zeros
// elsewhere.
dal Record(DWORD hz, const char* text) {
    dal record{};
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), text);
    return record;
}

// A recorder that notes where it was sent instead of playing.
class GotoRecorder : public CAudioRec {
public:
    using CAudioRec::CAudioRec;
    // The base class is not called, so nothing plays. TRUE tells the caller that the move
    // succeeded.
    BOOL OnGotoSegment(DWORD position, BYTE flag) override {
        gone.push_back(position);
        lastFlag = flag;
        return TRUE;
    }
    std::vector<DWORD> gone;
    BYTE lastFlag = 0;
};

class DalViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        TemporaryHomeTest::SetUp();
        CAudioFile& file = *rec.File();
        ASSERT_EQ(file.Open(CScanApp::GetScanApp()->MakeDocPath("index.qwq"), PcmFormat(8000, 8)),
                  AUDIO_FILE_OK);
        const std::vector<BYTE> audio(8000 * 2, 0x55); // two seconds
        // The last two lie on either side of the HF limit: 30000000 Hz still counts as HF and
        // 30000001 Hz does not. Only the first segment gets a text.
        const DWORD frequencies[] = {155475000, 30000000, 30000001};
        DWORD number = 1;
        for (DWORD hz : frequencies) {
            ASSERT_EQ(file.SegmentStart(Record(hz, number == 1 ? "County Fire" : ""), number), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentAppend(audio.data(), DWORD(audio.size())), AUDIO_FILE_OK);
            file.SegmentEnd();
            ++number;
        }
        ASSERT_TRUE(frame.Open(800, 400));
        view = new CDALView;
        ASSERT_TRUE(
            view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 780, 380), &frame, 1, nullptr));
        // The file must be complete by now, because the tests expect its three rows as soon as the
        // view is bound.
        view->Bind(&rec, nullptr);
    }
    // The window goes and the events still pending are run while the temporary home exists; only
    // then is the home taken down.
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
        TemporaryHomeTest::TearDown();
    }
    // Column 9 holds the header's position in the file as decimal text. The value comes from the
    // header read at that position, not from the grid's Invert cell, so it shows whether an edit
    // really got through.
    WORD InvertOnDisk(long row) {
        wlseg header{};
        const DWORD position = DWORD(std::strtoul(view->m_grid.QuickGetText(9, row), nullptr, 10));
        EXPECT_TRUE(rec.File()->ReadHeader(position, &header));
        return WORD(GetField(header, wlseg_field::Invert));
    }
    GotoRecorder rec{"I_AudioRecorder", "I"};
    HostFrame frame;
    CDALView* view = nullptr;
};

TEST_F(DalViewTest, OneRowPerSegmentWithItsColumns) {
    CDALGrid& grid = view->m_grid;
    ASSERT_EQ(grid.GetNumberRows(), 3);
    // Column -1 is the row heading and counts from 1, while rows count from 0.
    EXPECT_EQ(std::string(grid.QuickGetText(-1, 0)), "1");
    EXPECT_EQ(std::string(grid.QuickGetText(0, 0)), ">>>");
    EXPECT_EQ(std::string(grid.QuickGetText(1, 0)), "155.4750");
    EXPECT_EQ(std::string(grid.QuickGetText(1, 1)), "30.000000") << "30 MHz exactly is HF";
    EXPECT_EQ(std::string(grid.QuickGetText(1, 2)), "30.0000");
    EXPECT_EQ(std::string(grid.QuickGetText(3, 0)), "Auto");
    EXPECT_EQ(std::string(grid.QuickGetText(7, 0)), "0:02");
    EXPECT_EQ(std::string(grid.QuickGetText(8, 0)), "County Fire");
    // The frequency comes from the segment and not from the cell's text, which may be rounded: row
    // 2 shows 30.0000 for 30000001 Hz.
    EXPECT_EQ(grid.RowFrequency(1), 30000000u) << "a right click tunes the segment's own Hz";
}

TEST_F(DalViewTest, InvertEditsAreWrittenAndOutOfRangeValuesRefused) {
    CDALGrid& grid = view->m_grid;
    const struct {
        const char* typed;
        bool accepted;
        WORD onDisk;
    } cases[] = {
        {"None", true, 0xFFFF}, {"1500", true, 1500}, {"70000", false, 1500},
        {"0", false, 1500},     {"abc", false, 1500}, {"Auto", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WORD value = 0;
        const BOOL parsed = CDALGrid::ParseInvert(c.typed, &value);
        EXPECT_EQ(parsed != FALSE, c.accepted);
        if (parsed) {
            EXPECT_TRUE(grid.SetSegmentInvert(1, value));
        }
        EXPECT_EQ(InvertOnDisk(1), c.onDisk);
    }
    EXPECT_FALSE(grid.SetSegmentInvert(7, 100)) << "no such row";
    EXPECT_EQ(grid.GetNumberRows(), 3);
}

TEST_F(DalViewTest, LaterRowsDiscardedRowsAndImpossibleNumbers) {
    CDALGrid& grid = view->m_grid;
    wlseg header{};
    ASSERT_TRUE(rec.File()->ReadHeader(rec.File()->SegmentPositions()[0], &header));
    // Number 5 belongs in row 4, so the grid grows from three rows to five and row 3 stays empty
    // until its own header comes.
    SetField(header, wlseg_field::Number, 5);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 5);
    EXPECT_EQ(std::string(grid.QuickGetText(1, 3)), "") << "row 4 waits for its header";
    // A discarded last segment takes its row away, but the empty row before it stays, which leaves
    // four.
    SetField(header, wlseg_field::Discarded, 1);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 4) << "the last row given up goes";
    // A discarded segment in the middle cannot lose its row without moving the later ones off
    // their numbers, so the row stays with its cells emptied.
    SetField(header, wlseg_field::Number, 2);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(std::string(grid.QuickGetText(1, 1)), "") << "an earlier one is blanked";
    EXPECT_EQ(std::string(grid.QuickGetText(0, 1)), ">>>");
    // The discard mark is cleared first, so that the huge number alone decides the next result.
    SetField(header, wlseg_field::Discarded, 0);
    SetField(header, wlseg_field::Number, 0x7FFFFFFF);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 4) << "a number the file cannot hold adds nothing";
}

TEST_F(DalViewTest, ColumnsAreTypedAndOnlyInvertAndMarkMayBeChanged) {
    CDALGrid& grid = view->m_grid;
    // Only columns 3 and 4, the Invert list and the Mark box, accept changes; the other eight are
    // read-only.
    const struct {
        int col;
        int type;
        bool readOnly;
    } columns[] = {{0, GRID_CELL_BUTTON, true},    {1, GRID_CELL_TEXT, true},      {2, GRID_CELL_TEXT, true},
                   {3, GRID_CELL_DROPLIST, false}, {4, GRID_CELL_CHECKBOX, false}, {5, GRID_CELL_TEXT, true},
                   {6, GRID_CELL_TEXT, true},      {7, GRID_CELL_TEXT, true},      {8, GRID_CELL_TEXT, true},
                   {9, GRID_CELL_TEXT, true}};
    for (const auto& c : columns) {
        SCOPED_TRACE(c.col);
        CUGCell cell;
        ASSERT_EQ(grid.GetCell(c.col, 0, &cell), UG_SUCCESS);
        EXPECT_EQ(cell.GetCellType(), c.type);
        EXPECT_EQ(cell.GetReadOnly() != FALSE, c.readOnly);
        EXPECT_NE(cell.GetHintId(), 0u);
    }
    CUGCell invert;
    grid.GetCell(3, 0, &invert);
    // The list's choices are one string, with a newline after each choice, the last included.
    EXPECT_EQ(std::string(invert.GetLabelText()), "Auto\nNone\n");
    EXPECT_NE(std::string(grid.HintAt(1, 0, UG_GRID)).find(" Right-click to tune."), std::string::npos);
}

TEST_F(DalViewTest, AChoiceFromTheInvertListIsWrittenToTheFile) {
    CDALGrid& grid = view->m_grid;
    // The chosen text travels as a pointer to a CString in the notice's last argument, so the
    // string must live through the call.
    CString chosen = "None";
    EXPECT_TRUE(grid.NotifyCellType(3, 2, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&chosen)));
    EXPECT_EQ(InvertOnDisk(2), 0xFFFF);
    chosen = "Auto";
    EXPECT_TRUE(grid.NotifyCellType(3, 2, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&chosen)));
    EXPECT_EQ(InvertOnDisk(2), 0);
}

TEST_F(DalViewTest, ColumnWidthsAreKeptUnderTheIndexsName) {
    int width = 333; // the operator drags the Info column wider
    // The width is stored as the drag ends, and the second view, created afterwards, starts with
    // it. Creating it earlier would not test the stored value.
    view->m_grid.OnColSized(8, &width);
    auto* second = new CDALView; // its window's end deletes it
    ASSERT_TRUE(
        second->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 780, 380), &frame, 2, nullptr));
    EXPECT_EQ(second->m_grid.GetColWidth(8), 333);
    second->DestroyWindow();
}

TEST_F(DalViewTest, APlayClickAndCommand27003GoToTheSameSegment) {
    CDALGrid& grid = view->m_grid;
    const DWORD second = rec.File()->SegmentPositions()[1];
    RECT rect{};
    POINT point{};
    // The third argument is 1 for the press and 0 for the release. Playing waits for the release,
    // so one click gives one request.
    grid.OnLClicked(0, 1, 1, &rect, &point, 0, 0);
    EXPECT_TRUE(rec.gone.empty()) << "the press alone does nothing";
    grid.OnLClicked(0, 1, 0, &rect, &point, 0, 0);
    ASSERT_EQ(rec.gone.size(), 1u);
    EXPECT_EQ(rec.gone[0], second);
    EXPECT_EQ(rec.lastFlag, 255);
    // The command has no row of its own and takes the grid's current one, so the row is set first.
    grid.GotoRow(1);
    view->SendMessage(WM_COMMAND, 27003, 0);
    ASSERT_EQ(rec.gone.size(), 2u);
    EXPECT_EQ(rec.gone[1], second);
    grid.OnLClicked(2, 1, 0, &rect, &point, 0, 0);
    EXPECT_EQ(rec.gone.size(), 2u) << "only the Play column plays";
}

TEST_F(DalViewTest, FindMovesToTheNextCellHoldingTheText) {
    // The search starts in the last row, so a match in row 0 proves that it wraps round.
    view->m_grid.GotoCell(0, 2);
    // The handler is set before the command is sent, because the dialog is modal and the command
    // returns only once it has closed.
    WhenShown<CFindTextDialog>([](CFindTextDialog& dialog) {
        dialog.GetDlgItem(1001)->SetWindowText("155.475");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->SendMessage(WM_COMMAND, 57636, 0);
    EXPECT_EQ(view->m_grid.GetCurrentRow(), 0) << "round from the last row";
    EXPECT_EQ(view->m_grid.GetCurrentCol(), 1);
}

// Each refusal of the index beeps and says why in the main window's status bar.
TEST_F(DalViewTest, RefusalsSayWhyInTheStatusBar) {
    auto* window = qobject_cast<QMainWindow*>(frame.GetWidget());
    ASSERT_NE(window, nullptr);
    window->setStatusBar(new QStatusBar);
    CWinApp app("Audio Index");
    // The status text goes to the application's main window, so a local application object points
    // at the frame. The pointer is cleared at the end of the test, before the frame goes.
    app.m_pMainWnd = &frame;
    CDALGrid& grid = view->m_grid;
    const struct {
        const char* action;
        std::function<void()> act;
        std::string reason;
    } cases[] = {
        {"an Invert value out of range",
         [&] {
             // 7000 fits in 16 bits and is still refused, while 1500 is accepted elsewhere, so the
             // upper limit lies between them and is not set by the field's size.
             CString typed = "7000";
             EXPECT_FALSE(grid.OnEditFinish(3, 1, nullptr, typed, FALSE));
         },
         CDALGrid::kInvertRefused},
        {"a row without a segment", [&] { EXPECT_FALSE(grid.SetSegmentInvert(7, 100)); },
         CDALGrid::kNoSegmentHeader},
        {"Play Selection without a selection",
         [&] {
             // Without this a selection left in the grid could give the command something to play.
             grid.ClearSelections();
             view->SendMessage(WM_COMMAND, 27875, 0);
             EXPECT_EQ(view->m_playSelection, 0);
         },
         CDALView::kNoSegmentsSelected},
        {"Find without a match",
         [&] {
             WhenShown<CFindTextDialog>([](CFindTextDialog& dialog) {
                 dialog.GetDlgItem(1001)->SetWindowText("Harbour Patrol");
                 dialog.SendMessage(WM_COMMAND, IDOK, 0);
             });
             view->SendMessage(WM_COMMAND, 57636, 0);
         },
         "\"Harbour Patrol\" is not in the audio index"},
    };
    DialogRecorder sounds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Cleared for each case, so the comparison below demands exactly one beep from that case
        // alone.
        sounds.Clear();
        c.act();
        EXPECT_EQ(sounds.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_EQ(MainStatusMessage(), c.reason);
    }
    // Row 1 was the target of the refused edit, and it still has 0, the value it was written with.
    EXPECT_EQ(InvertOnDisk(1), 0) << "nothing refused reached the file";
    app.m_pMainWnd = nullptr;
}

TEST_F(DalViewTest, PrintingPaginatesTheGridAndEndsWithTheFlagCleared) {
    QImage page(300, 200, QImage::Format_RGB32);
    QPainter painter(&page);
    CDC dc(&painter);
    CPrintInfo info;
    // The page count is worked out here, so it can be checked only after this call, and page 2 is
    // printed only because there is more than one.
    view->OnBeginPrinting(&dc, &info);
    EXPECT_TRUE(view->m_printing);
    EXPECT_GT(info.GetMaxPage(), 1u) << "ten columns do not fit a small page";
    info.m_nCurPage = 2;
    view->OnPrint(&dc, &info);
    EXPECT_EQ(view->m_printPage, 2);
    view->OnEndPrinting(&dc, &info);
    EXPECT_FALSE(view->m_printing);
}

// A grid that looks at the progress dialog while each row is added.
class WatchedGrid : public CDALGrid {
public:
    void AddSegmentRow(const wlseg* header) override {
        // The progress dialog exists only during a load, so rows added at other times are not
        // counted. Text and visibility are noted before the base class adds the row.
        if (m_progress) {
            ++seenWithProgress;
            text = std::string(m_progress->GetDlgItem(27604)->GetWindowText());
            gridHidden = !IsWindowVisible();
        }
        CDALGrid::AddSegmentRow(header);
    }
    int seenWithProgress = 0;
    std::string text;
    bool gridHidden = false;
};

TEST_F(DalViewTest, LoadingShowsTheFileInAProgressDialogThatGoesWhenDone) {
    // A child of a hidden frame never counts as visible. Without this line the grid would seem
    // hidden during the load whatever it did, and the later check that it is visible again would
    // fail.
    frame.ShowWindow(SW_SHOW);
    WatchedGrid grid;
    ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 77));
    grid.LoadSegments(rec.File());
    EXPECT_EQ(grid.seenWithProgress, 3);
    EXPECT_EQ(grid.text, "index.qwq") << "the path relative to the documents folder";
    EXPECT_TRUE(grid.gridHidden);
    EXPECT_EQ(grid.m_progress, nullptr);
    EXPECT_TRUE(grid.IsWindowVisible());
    EXPECT_EQ(grid.GetNumberRows(), 3);
    // This file object was never opened. Loading it clears the old rows, and the count of rows
    // seen stays at three because none is added.
    CAudioFile closed;
    grid.LoadSegments(&closed);
    EXPECT_EQ(grid.GetNumberRows(), 0) << "no file, no rows";
    EXPECT_EQ(grid.seenWithProgress, 3);
    // The grid is a local object, so its window is ended here, before the object itself goes.
    grid.DestroyWindow();
}

} // namespace
