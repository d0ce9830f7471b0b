// The grid control: cells and headings, calls outside the grid, each cell type's notification
// and value, editing accepted and refused, selection, sheets and tabs, hints, an owner-drawn
// type, and printing a range onto pages.
#include "../../mfc/tests/ui_environment.h"

#include "grid/ug_ctrl.h"
#include "grid/ug_internal.h"
#include "mfc/dc.h"
#include "testing/ui/screenshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Notice {
    long id;
    int col;
    long row;
    long msg;
    std::string text;
    bool operator==(const Notice&) const = default;
};

class TestGrid : public CUGCtrl {
public:
    std::vector<Notice> notices;
    std::vector<std::string> clicks;
    std::string refuse; // text OnEditFinish refuses
    bool refuseStart = false;
    bool refuseDrop = false;
    bool allowDrag = true;

    void OnSetup() override {
        SetNumberCols(4);
        SetNumberRows(5);
        for (int col = 0; col < 4; ++col)
            QuickSetText(col, -1, ("C" + std::to_string(col)).c_str());
        for (long row = 0; row < 5; ++row)
            QuickSetText(-1, row, std::to_string(row + 1).c_str());
    }
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override {
        std::string text = msg == GRID_NOTIFY_DROPLIST_SELECT ? *reinterpret_cast<CString*>(param) : "";
        notices.push_back({id, col, row, msg, text});
        return msg == GRID_NOTIFY_DROPLIST_SELECT ? !refuseDrop : TRUE;
    }
    int OnEditStart(int, long, QWidget**) override { return !refuseStart; }
    int OnEditFinish(int, long, QWidget*, CString& text, BOOL cancelled) override {
        if (cancelled) return TRUE;
        if (text == refuse) return FALSE;
        text = "<" + text + ">";
        return TRUE;
    }
    int OnHint(int col, long row, int section, CString* text) override {
        if (col != 1 || section != UG_GRID) return FALSE;
        *text = "hint " + std::to_string(row);
        return TRUE;
    }
    void OnLClicked(int col, long row, int updn, RECT*, POINT*, int processed, UINT) override {
        clicks.push_back("L " + std::to_string(col) + "," + std::to_string(row) + (updn ? " down" : " up") +
                         (processed ? " processed" : ""));
    }
    void OnSH_LClicked(int, long row, int updn, RECT*, POINT*, BOOL) override {
        clicks.push_back("SH " + std::to_string(row) + (updn ? " down" : " up"));
    }
    int OnSH_DragOver(long from, long row) override {
        clicks.push_back("drag " + std::to_string(from) + ">" + std::to_string(row));
        return allowDrag;
    }
    void OnCB_LClicked(int, RECT*, POINT*, BOOL) override { clicks.push_back("CB"); }
    void OnTabSelected(long id) override {
        clicks.push_back("tab " + std::to_string(id));
        CUGCtrl::OnTabSelected(id);
    }
};

// Draws a filled circle and counts the clicks it takes.
class DotType : public CUGCellType {
public:
    int draws = 0;
    std::vector<int> presses;
    void OnDraw(CDC* dc, RECT* rect, int, long, CUGCell*, int, int) override {
        ++draws;
        CBrush brush(RGB(200, 0, 0));
        CBrush* old = dc->SelectObject(&brush);
        dc->Ellipse(rect);
        dc->SelectObject(old);
    }
    BOOL OnLClicked(int, long, int updn, RECT*, POINT*) override {
        presses.push_back(updn);
        return TRUE;
    }
};

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Host", "", WS_POPUP, CRect(0, 0, 420, 260), nullptr, 0));
        ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 240), &parent, 1234));
        parent.GetWidget()->show();
        view = grid.GetTableView();
        ASSERT_NE(view, nullptr);
        view->resize(400, 240);
        ProcessPendingEvents();
    }
    QPoint Center(int col, long row) {
        return view->visualRect(view->model()->index(int(row), col)).center();
    }
    QPoint ButtonPoint(int col, long row) {
        const QRect rect = view->visualRect(view->model()->index(int(row), col));
        return QPoint(rect.right() - 3, rect.center().y());
    }
    void Click(QPoint point) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point); }
    void SetType(int col, long row, int type, long ex = 0, const char* label = "") {
        CUGCell cell;
        grid.GetCell(col, row, &cell);
        cell.SetCellType(type);
        cell.SetCellTypeEx(ex);
        cell.SetLabelText(label);
        ASSERT_EQ(grid.SetCell(col, row, &cell), UG_SUCCESS);
    }

    CWnd parent;
    TestGrid grid;
    QTableView* view = nullptr;
};

TEST_F(GridTest, CellsAndHeadingsAnswerInsideAndErrorsOutside) {
    EXPECT_EQ(grid.GetNumberCols(), 4);
    EXPECT_EQ(grid.GetNumberRows(), 5);
    EXPECT_EQ(grid.QuickGetText(2, -1), "C2");
    EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), "C2");
    EXPECT_EQ(view->model()->headerData(4, Qt::Vertical).toString(), "5");
    // Two heading rows, the upper one joined over every column.
    ASSERT_EQ(grid.SetTH_NumberRows(2), UG_SUCCESS);
    grid.QuickSetText(0, -2, "Bank A");
    ASSERT_EQ(grid.JoinCells(0, -2, 3, -2), UG_SUCCESS);
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), "Bank A\nC0");
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), "\nC1");
    EXPECT_EQ(grid.JoinCells(0, -2, 4, -2), UG_ERROR);

    CUGCell cell;
    cell.SetText("x");
    cell.SetParam(LONG_PTR(&grid)); // a pointer survives the round trip whole
    ASSERT_EQ(grid.SetCell(3, 4, &cell), UG_SUCCESS);
    CUGCell back;
    ASSERT_EQ(grid.GetCell(3, 4, &back), UG_SUCCESS);
    EXPECT_EQ(reinterpret_cast<TestGrid*>(back.GetParam()), &grid);
    EXPECT_EQ(view->model()->index(4, 3).data().toString(), "x");

    struct Outside {
        int col;
        long row;
    };
    for (Outside o : {Outside{4, 0}, Outside{0, 5}, Outside{-2, 0}, Outside{0, -3}, Outside{99, 99999}}) {
        SCOPED_TRACE(std::to_string(o.col) + "," + std::to_string(o.row));
        EXPECT_EQ(grid.GetCell(o.col, o.row, &cell), UG_ERROR);
        EXPECT_EQ(grid.SetCell(o.col, o.row, &cell), UG_ERROR);
        EXPECT_EQ(grid.QuickSetText(o.col, o.row, "no"), UG_ERROR);
        EXPECT_EQ(grid.GotoCell(o.col, o.row), UG_ERROR);
        EXPECT_EQ(grid.RedrawCell(o.col, o.row), UG_ERROR);
        EXPECT_FALSE(grid.IsSelected(o.col, o.row));
    }
    EXPECT_EQ(grid.DeleteRow(5), UG_ERROR);
    EXPECT_EQ(grid.SetSheetNumber(1), UG_ERROR);
    EXPECT_EQ(grid.SetCurrentTab(7), UG_ERROR);
    EXPECT_EQ(grid.GetCell(3, 0, 0, &cell), UG_ERROR) << "a sheet that does not exist";

    // Rows inserted and deleted move their cells with them.
    grid.QuickSetText(0, 2, "two");
    ASSERT_EQ(grid.InsertRow(1), UG_SUCCESS);
    EXPECT_EQ(grid.QuickGetText(0, 3), "two");
    ASSERT_EQ(grid.DeleteRow(0), UG_SUCCESS);
    EXPECT_EQ(grid.QuickGetText(0, 2), "two");
    EXPECT_EQ(grid.AppendRow(), UG_SUCCESS);
    EXPECT_EQ(view->model()->rowCount(), 6);
}

TEST_F(GridTest, AHeadingCellAnnouncesOnlyItsOwnHeaderSections) {
    // A long grid fills a side heading a row: announcing the whole side each time made it
    // quadratic (a minute for a group of 80,000 channels).
    struct Announced {
        Qt::Orientation orientation;
        int first, last;
        bool operator==(const Announced&) const = default;
    };
    std::vector<Announced> announced;
    QObject::connect(view->model(), &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation orientation, int first, int last) {
                         announced.push_back({orientation, first, last});
                     });
    struct Case {
        int col;
        long row;
        Announced expected;
    } cases[] = {
        {-1, 3, {Qt::Vertical, 3, 3}},
        {-1, 0, {Qt::Vertical, 0, 0}},
        {2, -1, {Qt::Horizontal, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        announced.clear();
        ASSERT_EQ(grid.QuickSetText(c.col, c.row, "new"), UG_SUCCESS);
        EXPECT_EQ(announced, std::vector<Announced>{c.expected});
        EXPECT_EQ(
            view->model()->headerData(c.col < 0 ? int(c.row) : c.col, c.expected.orientation).toString(),
            "new");
    }
}

TEST_F(GridTest, CellsSetInABulkUpdateAreAnnouncedOnceAtItsEnd) {
    // A signal a cell made filling 50,000 rows a matter of seconds.
    int cellSignals = 0, sideSignals = 0;
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged, [&] { ++cellSignals; });
    QObject::connect(view->model(), &QAbstractItemModel::headerDataChanged,
                     [&](Qt::Orientation orientation) { sideSignals += orientation == Qt::Vertical; });
    grid.BeginBulkUpdate();
    grid.BeginBulkUpdate(); // nested: only the outer end shows the cells
    for (long row = 0; row < grid.GetNumberRows(); ++row) {
        grid.QuickSetText(-1, row, std::to_string(row * 10).c_str());
        for (int col = 0; col < grid.GetNumberCols(); ++col)
            grid.QuickSetText(col, row, ("r" + std::to_string(row)).c_str());
    }
    grid.RedrawRow(2);
    grid.EndBulkUpdate();
    EXPECT_EQ(cellSignals + sideSignals, 0);
    grid.EndBulkUpdate();
    EXPECT_EQ(cellSignals, 1);
    EXPECT_EQ(sideSignals, 1);
    EXPECT_EQ(view->model()->index(4, 3).data().toString(), "r4");
    EXPECT_EQ(view->model()->headerData(4, Qt::Vertical).toString(), "40");
    // Outside a bulk update every cell is announced again, and an unmatched end does nothing.
    grid.EndBulkUpdate();
    cellSignals = 0;
    grid.QuickSetText(1, 1, "single");
    EXPECT_EQ(cellSignals, 1);
}

TEST_F(GridTest, EditAcceptedStoresTheHooksTextAndRefusalKeepsTheEditor) {
    ASSERT_EQ(grid.GotoCell(1, 2), UG_SUCCESS);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    auto* edit = qobject_cast<QLineEdit*>(grid.GetEditWidget());
    ASSERT_NE(edit, nullptr);
    grid.refuse = "bad";
    edit->setText("bad");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.GetEditWidget(), edit) << "a refused text keeps the editor open";
    EXPECT_EQ(edit->text(), "bad");
    EXPECT_EQ(grid.QuickGetText(1, 2), "");
    edit->setText("good");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.GetEditWidget(), nullptr);
    EXPECT_EQ(grid.QuickGetText(1, 2), "<good>");

    // Escape leaves the cell as it was; a refused start opens nothing.
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    qobject_cast<QLineEdit*>(grid.GetEditWidget())->setText("dropped");
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Escape);
    EXPECT_EQ(grid.QuickGetText(1, 2), "<good>");
    ProcessPendingEvents();
    grid.refuseStart = true;
    EXPECT_EQ(grid.StartEdit(), UG_ERROR);
    EXPECT_EQ(grid.GetEditWidget(), nullptr);

    // A read-only cell is never edited.
    grid.refuseStart = false;
    CUGCell cell;
    grid.GetCell(0, 0, &cell);
    cell.SetReadOnly(TRUE);
    grid.SetCell(0, 0, &cell);
    grid.GotoCell(0, 0);
    EXPECT_EQ(grid.StartEdit(), UG_ERROR);
}

TEST_F(GridTest, TabEndsAnEditOnTheNextCellSoTheNextTextFillsThatCell) {
    // Typed as an operator fills a row: name, Tab, frequency. Staying on the cell after Tab,
    // the frequency replaced the name.
    view->setColumnHidden(2, true);
    ASSERT_EQ(grid.GotoCell(1, 2), UG_SUCCESS);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    QTest::keyClicks(grid.GetEditWidget(), "Tower");
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Tab);
    EXPECT_EQ(grid.GetEditWidget(), nullptr);
    EXPECT_EQ(grid.QuickGetText(1, 2), "<Tower>");
    EXPECT_EQ(grid.GetCurrentCol(), 3) << "the hidden column is passed over";
    EXPECT_EQ(grid.GetCurrentRow(), 2);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    QTest::keyClicks(grid.GetEditWidget(), "118.3");
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Backtab);
    EXPECT_EQ(grid.QuickGetText(1, 2), "<Tower>");
    EXPECT_EQ(grid.QuickGetText(3, 2), "<118.3>");
    EXPECT_EQ(grid.GetCurrentCol(), 1) << "Shift+Tab goes back, over the hidden column";

    // A refused text keeps the editor on its cell; the last cell of the grid ends the walk.
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    grid.refuse = "bad";
    qobject_cast<QLineEdit*>(grid.GetEditWidget())->setText("bad");
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Tab);
    EXPECT_NE(grid.GetEditWidget(), nullptr);
    EXPECT_EQ(grid.GetCurrentCol(), 1);
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Escape);
    ProcessPendingEvents();
    const int lastCol = grid.GetNumberCols() - 1;
    const long lastRow = grid.GetNumberRows() - 1;
    ASSERT_EQ(grid.GotoCell(lastCol, lastRow), UG_SUCCESS);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    QTest::keyClick(grid.GetEditWidget(), Qt::Key_Tab);
    EXPECT_EQ(grid.GetCurrentCol(), lastCol);
    EXPECT_EQ(grid.GetCurrentRow(), lastRow);
}

TEST_F(GridTest, CellTypesNotifyWithTheirValues) {
    SetType(0, 0, GRID_CELL_CHECKBOX, GRID_EXT_CHECK_LABEL, "Lockout");
    SetType(1, 0, GRID_CELL_BUTTON);
    SetType(2, 0, GRID_CELL_BROWSE);
    SetType(3, 0, GRID_CELL_DROPLIST, 0, "FM\nAM\nUSB\n");
    CUGCell cell;

    Click(Center(0, 0));
    Click(Center(0, 0));
    grid.GetCell(0, 0, &cell);
    EXPECT_EQ(cell.GetNumber(), 0);
    Click(Center(1, 0));
    grid.GetCell(1, 0, &cell);
    EXPECT_EQ(cell.GetBorder(), GRID_BORDER_RAISED);
    Click(Center(2, 0)); // the text part: no notice
    Click(ButtonPoint(2, 0));
    Click(Center(3, 0));
    auto* combo = qobject_cast<QComboBox*>(grid.GetEditWidget());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(grid.QuickGetText(3, 0), "USB");
    EXPECT_EQ(grid.GetEditWidget(), nullptr);

    const std::vector<Notice> expected{
        {GRID_CELL_CHECKBOX, 0, 0, GRID_NOTIFY_CHECK_CHANGED, ""},
        {GRID_CELL_CHECKBOX, 0, 0, GRID_NOTIFY_CHECK_CHANGED, ""},
        {GRID_CELL_BUTTON, 1, 0, GRID_NOTIFY_BUTTON_CLICK, ""},
        {GRID_CELL_BROWSE, 2, 0, GRID_NOTIFY_BROWSE, ""},
        {GRID_CELL_DROPLIST, 3, 0, GRID_NOTIFY_DROPLIST_SELECT, "USB"},
    };
    EXPECT_EQ(grid.notices, expected);
    EXPECT_EQ(grid.clicks.front(), "L 0,0 down processed");

    // A refused choice leaves the text; an editable list ends in OnEditFinish.
    grid.refuseDrop = true;
    grid.GotoCell(3, 0);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    combo = qobject_cast<QComboBox*>(grid.GetEditWidget());
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    EXPECT_EQ(grid.QuickGetText(3, 0), "USB");
    ProcessPendingEvents();
    SetType(3, 1, GRID_CELL_DROPLIST, GRID_EXT_DROPLIST_EDITABLE, "FM\nAM\n");
    grid.GotoCell(3, 1);
    ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
    combo = qobject_cast<QComboBox*>(grid.GetEditWidget());
    ASSERT_TRUE(combo && combo->isEditable());
    combo->setEditText("NFM");
    EXPECT_TRUE(grid.EndEdit());
    EXPECT_EQ(grid.QuickGetText(3, 1), "<NFM>");
}

TEST_F(GridTest, SelectionEnumeratesRowByRow) {
    int col = -9;
    long row = -9;
    EXPECT_EQ(grid.EnumFirstSelected(&col, &row), UG_ERROR) << "nothing selected";
    grid.SelectRange(0, 3, 3, 3);
    grid.SelectRange(1, 1, 1, 1);
    std::vector<std::pair<long, int>> seen;
    for (int rc = grid.EnumFirstSelected(&col, &row); rc == UG_SUCCESS;
         rc = grid.EnumNextSelected(&col, &row))
        seen.emplace_back(row, col);
    const std::vector<std::pair<long, int>> expected{{1, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(grid.IsSelected(2, 3));
    grid.ClearSelections();
    EXPECT_FALSE(grid.IsSelected(2, 3));
}

TEST_F(GridTest, SideHeadingClicksAndRowDrag) {
    QWidget* side = view->verticalHeader()->viewport();
    const auto rowPoint = [&](int r) {
        return QPoint(5, view->verticalHeader()->sectionViewportPosition(r) + 3);
    };
    grid.QuickSetText(0, 0, "first");
    QTest::mousePress(side, Qt::LeftButton, {}, rowPoint(0));
    QMouseEvent move(QEvent::MouseMove, rowPoint(1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(side, &move);
    QTest::mouseRelease(side, Qt::LeftButton, {}, rowPoint(1));
    EXPECT_EQ(grid.QuickGetText(0, 1), "first") << "the dragged row moved";
    const std::vector<std::string> expected{"SH 0 down", "drag 0>1", "SH 1 up"};
    EXPECT_EQ(grid.clicks, expected);

    grid.allowDrag = false;
    QTest::mousePress(side, Qt::LeftButton, {}, rowPoint(1));
    QMouseEvent back(QEvent::MouseMove, rowPoint(0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(side, &back);
    QTest::mouseRelease(side, Qt::LeftButton, {}, rowPoint(0));
    EXPECT_EQ(grid.QuickGetText(0, 1), "first") << "a refused drag moves nothing";

    grid.clicks.clear();
    auto* corner = view->findChild<QAbstractButton*>();
    ASSERT_NE(corner, nullptr);
    corner->click();
    EXPECT_EQ(grid.clicks, std::vector<std::string>{"CB"});
}

TEST_F(GridTest, SheetsKeepTheirCellsAndTabsSwitchThem) {
    ASSERT_EQ(grid.SetNumberSheets(2), UG_SUCCESS);
    grid.QuickSetText(0, 0, "sheet 0");
    ASSERT_EQ(grid.SetSheetNumber(1), UG_SUCCESS);
    grid.SetNumberCols(2);
    grid.SetNumberRows(7);
    grid.QuickSetText(0, 0, "sheet 1");
    grid.AddTab("Channels", 0);
    grid.AddTab("Users", 1);
    EXPECT_EQ(grid.GetNumberTabs(), 2);
    EXPECT_EQ(grid.GetCurrentTab(), 0);
    EXPECT_TRUE(grid.clicks.empty()) << "tabs added by code select nothing";

    ASSERT_EQ(grid.SetSheetNumber(0), UG_SUCCESS);
    EXPECT_EQ(grid.QuickGetText(0, 0), "sheet 0");
    EXPECT_EQ(grid.GetNumberRows(), 5);
    CUGCell cell;
    ASSERT_EQ(grid.GetCell(1, 0, 0, &cell), UG_SUCCESS);
    EXPECT_EQ(cell.Text(), "sheet 1");

    // The operator's tab click reaches OnTabSelected, whose default shows the sheet.
    auto* tabs = grid.GetWidget()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(grid.clicks, std::vector<std::string>{"tab 1"});
    EXPECT_EQ(grid.GetSheetNumber(), 1);
    EXPECT_EQ(view->model()->rowCount(), 7);
    EXPECT_EQ(grid.SetCurrentTab(0), UG_SUCCESS);
    EXPECT_EQ(grid.GetCurrentTab(), 0);
}

TEST_F(GridTest, HintsComeFromTheHook) {
    EXPECT_EQ(grid.HintAt(1, 3, UG_GRID), "hint 3");
    EXPECT_EQ(grid.HintAt(0, 3, UG_GRID), "");
    EXPECT_EQ(grid.HintAt(1, 99, UG_GRID), "") << "no hint outside the grid";
}

TEST_F(GridTest, OwnerDrawnTypeDrawsAndTakesClicks) {
    DotType dot;
    const int type = grid.AddCellType(&dot);
    EXPECT_GE(type, GRID_FIRST_USER_CELL_TYPE);
    EXPECT_EQ(grid.GetCellType(type), &dot);
    SetType(2, 1, type);
    grid.SetColWidth(2, 40);
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_GT(dot.draws, 0);
    EXPECT_EQ(shot.pixelColor(Center(2, 1)), QColor(200, 0, 0));
    Click(Center(2, 1));
    EXPECT_EQ(dot.presses, (std::vector<int>{1, 0}));
    EXPECT_EQ(grid.clicks.back(), "L 2,1 up processed");
}

TEST_F(GridTest, OverlappingTextRunsIntoEmptyCellsOnlyWhenEnabled) {
    grid.SetColWidth(0, 40);
    grid.QuickSetText(0, 1, "A long channel name");
    const QRect next = view->visualRect(view->model()->index(1, 1)).adjusted(1, 1, -1, -1);
    const auto inkIn = [&](const QRect& area) {
        const QImage shot = view->viewport()->grab().toImage();
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(shot.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_GT(inkIn(next), 0) << "the text runs on";
    grid.EnableCellOverLap(FALSE);
    grid.RedrawAll();
    EXPECT_EQ(inkIn(next), 0);
}

TEST_F(GridTest, AButtonTooNarrowForItsPathShowsTheFileName) {
    const QFontMetrics metrics(QApplication::font());
    const QString path = "Scanning/County/Fire Department/Districts North.qwg";
    const int narrow =
        metrics.horizontalAdvance("Districts North.qwg") + metrics.horizontalAdvance("...") + 4;
    const QString shown = FittedButtonText(metrics, path, narrow);
    EXPECT_TRUE(shown.endsWith("Districts North.qwg")) << shown.toStdString();
    EXPECT_FALSE(shown.startsWith("Scanning")) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), narrow);
    EXPECT_EQ(FittedButtonText(metrics, "Fire.qwg", 200), "Fire.qwg") << "a text that fits is left whole";
}

TEST_F(GridTest, PrintLaysRangesOutOnPagesAndDrawsThem) {
    grid.SetNumberRows(60);
    for (long row = 0; row < 60; ++row) {
        grid.QuickSetText(-1, row, std::to_string(row + 1).c_str());
        for (int col = 0; col < 4; ++col)
            grid.QuickSetText(col, row, ("r" + std::to_string(row) + "c" + std::to_string(col)).c_str());
    }
    for (int col = 0; col < 4; ++col)
        grid.SetColWidth(col, 90);
    grid.SetRowHeight(0, 20);
    struct Case {
        int width, height, endCol;
        long endRow;
        int pages;
    };
    // Pages of 400 px less 2 x 24 px margins hold 3 columns of 90 beside the heading and
    // 16 rows of 20 below it: 4 columns by 60 rows take 2 x 4 pages.
    for (Case c : {Case{400, 400, 3, 59, 8}, Case{400, 400, 2, 13, 1}, Case{800, 1600, 3, 59, 1},
                   Case{400, 400, 3, 0, 2}}) {
        QImage page(c.width, c.height, QImage::Format_RGB32);
        QPainter painter(&page);
        CDC dc(&painter);
        EXPECT_EQ(grid.PrintInit(&dc, nullptr, 0, 0, c.endCol, c.endRow), c.pages)
            << c.width << "x" << c.height << " to " << c.endCol << "," << c.endRow;
    }
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        CDC dc(&painter);
        ASSERT_EQ(grid.PrintInit(&dc, nullptr, 0, 0, 3, 59), 8);
        EXPECT_EQ(grid.PrintPage(&dc, 0), UG_ERROR);
        EXPECT_EQ(grid.PrintPage(&dc, 9), UG_ERROR);
        EXPECT_EQ(grid.PrintPage(&dc, 3), UG_SUCCESS) << "rows 16-31, columns 0-2";
    }
    QLabel label;
    label.setPixmap(QPixmap::fromImage(page));
    label.resize(page.size());
    ExpectScreenshot(&label, "grid_print_page3");
}

// Counts the pure blue pixels (the joined heading's text colour) in `area` of `image`.
int BluePixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 160 && c.red() < 90 && c.green() < 90) ++count;
        }
    return count;
}

TEST_F(GridTest, JoinedHeadingIsDrawnAcrossItsColumnsOnScreenAndOnPaper) {
    for (int col = 0; col < 4; ++col)
        grid.SetColWidth(col, 80);
    ASSERT_EQ(grid.SetTH_NumberRows(2), UG_SUCCESS);
    ASSERT_EQ(grid.SetTH_Height(40), UG_SUCCESS);
    ASSERT_EQ(grid.JoinCells(0, -2, 3, -2), UG_SUCCESS);
    CUGCell cell;
    grid.GetCell(0, -2, &cell);
    cell.SetText("File name: MONITORED-FREQUENCIES.QWG [Receiver]");
    cell.SetTextColor(RGB(0, 0, 255));
    cell.SetAlignment(GRID_ALIGN_LEFT);
    grid.SetCell(0, -2, &cell);
    ProcessPendingEvents();

    // The title runs past the first column into the second and third; the column headings below
    // it stay in their own columns.
    QHeaderView* header = view->horizontalHeader();
    const QImage screen = header->grab().toImage();
    const int upper = header->height() / 2;
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE("column " + std::to_string(col));
        EXPECT_GT(BluePixels(screen, QRect(header->sectionViewportPosition(col) + 2, 0, 76, upper)), 0);
    }
    EXPECT_EQ(BluePixels(screen, QRect(0, upper, screen.width(), screen.height() - upper)), 0);
    ExpectScreenshot(header, "grid_joined_heading");

    // On paper the second column's page part carries the title too.
    grid.SetNumberRows(3);
    QImage page(800, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        CDC dc(&painter);
        ASSERT_EQ(grid.PrintInit(&dc, nullptr, 0, 0, 3, 2), 1);
        ASSERT_EQ(grid.PrintPage(&dc, 1), UG_SUCCESS);
    }
    const int side = view->verticalHeader()->width();
    const int margin = 96 / 4;
    EXPECT_GT(BluePixels(page, QRect(margin + std::max(side, 30) + 82, margin, 76, 20)), 0);
}

} // namespace
