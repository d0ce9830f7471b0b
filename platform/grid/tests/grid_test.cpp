// The program's grid: column widths kept under its identity (and a saved layout that no longer
// fits), row selection by its number, hint strings from the resource chain, copy, cut and
// paste (and foreign clipboard data refused), find and replace (and their boxes), colours and
// ResetRow.
#include "../../mfc/tests/ui_environment.h"

#include "dravik/scan_app.h"
#include "grid/grid.h"
#include "grid/grid_find_dialog.h"
#include "mfc/resources.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr UINT kHintId = 61234;
void FillHints(CResourceModule& m) {
    m.AddString(kHintId, "Frequency in MHz");
}
// Built during static initialisation, so the hint string is registered before a test runs.
ResourceModuleRegistration hints("GridTest", &FillHints);

// A grid of three columns and four rows whose texts name their own place: row 2, column 1 holds
// "r2c1". After a copy, paste or replace a test can therefore tell where a value came from. Column
// 2 is read-only and column 0 alone has a hint.
class SheetGrid : public CGrid {
public:
    std::string refuse; // OnEditFinish refuses cells holding it
    void OnSetup() override {
        // The identity has to be set before the widths are restored, because it names the section
        // they are stored in.
        SetGridIdent("TestGrid");
        PreSetup();
        SetNumberCols(3);
        SetNumberRows(4);
        // The defaults differ by column (60, 61, 62), so a default width can be told from its
        // neighbour's and from a stored one.
        for (int col = 0; col < 3; ++col)
            RestoreColWidth(col, 60 + col);
        for (long row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col) {
                CUGCell cell;
                GetCell(col, row, &cell);
                cell.SetText(("r" + std::to_string(row) + "c" + std::to_string(col)).c_str());
                SetBackgroundCellColor(row, &cell);
                cell.SetReadOnly(col == 2);
                cell.SetHintId(col == 0 ? kHintId : 0);
                SetCell(col, row, &cell);
            }
        PostSetup();
    }
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override {
        // The refusal comes before the base class, so a refused text never gets as far as being
        // written. Any text containing the string is refused; an empty string refuses nothing.
        if (!refuse.empty() && text.find(refuse) != std::string::npos) return FALSE;
        return CGrid::OnEditFinish(col, row, edit, text, cancelled);
    }
};

// Each test gets a configuration file in its own temporary folder, so widths saved by one cannot
// reach another. Beeps are counted through the hook and add up over the whole test unless it
// resets them.
class CGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        CScanApp::GetScanApp()->SetConfigurationFile(Ini());
        SetMessageBeepHook([this](UINT) { ++beeps; });
        Make();
    }
    // The hook captures this fixture and has to go before the fixture does.
    void TearDown() override { SetMessageBeepHook({}); }
    // Builds a new grid and host over the same configuration file, so a second call within a test
    // stands for starting the program again. The grid is replaced before its parent.
    void Make() {
        grid = std::make_unique<SheetGrid>();
        parent = std::make_unique<CWnd>();
        ASSERT_TRUE(parent->CreateEx(0, "Host", "", WS_POPUP, CRect(0, 0, 400, 200), nullptr, 0));
        ASSERT_TRUE(grid->CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), parent.get(), 1234));
    }
    std::string Ini() const { return (home.path() + "/Veltrim.ini").toStdString(); }

    QTemporaryDir home;
    int beeps = 0;
    std::unique_ptr<CWnd> parent;
    std::unique_ptr<SheetGrid> grid;
};

TEST_F(CGridTest, ColumnWidthsRoundTripUnderTheIdentity) {
    EXPECT_EQ(grid->GetColWidth(1), 61) << "the default without a saved layout";
    // Resizing through the header is what a drag by the operator does; the next line expects the
    // width in the file at once, without closing the grid.
    grid->GetTableView()->horizontalHeader()->resizeSection(1, 133);
    EXPECT_EQ(GetPrivateProfileIntA("TestGrid", "Col1", 0, Ini().c_str()), 133u);
    Make();
    EXPECT_EQ(grid->GetColWidth(1), 133);
    EXPECT_EQ(grid->GetColWidth(0), 60);

    // A saved layout that no longer fits falls back to the defaults.
    WritePrivateProfileInt("TestGrid", "Col0", -5, Ini().c_str());
    WritePrivateProfileInt("TestGrid", "Col2", 999999, Ini().c_str());
    // The row height is read from a section named after the sheet, not from the grid's identity.
    WritePrivateProfileInt("Sheet0", "Height", 31, Ini().c_str());
    Make();
    EXPECT_EQ(grid->GetColWidth(0), 60);
    EXPECT_EQ(grid->GetColWidth(2), 62);
    EXPECT_EQ(grid->RestoreRowHeight(), 31);
    EXPECT_EQ(grid->GetRowHeight(3), 31) << "uniform rows";
}

TEST_F(CGridTest, RowNumberSelectsTheRowAndHintsComeFromTheResources) {
    QWidget* side = grid->GetTableView()->verticalHeader()->viewport();
    // The click lands 5 pixels into the row number and 3 below the top of row 2, using the
    // header's own scroll position.
    QTest::mouseClick(side, Qt::LeftButton, {},
                      QPoint(5, grid->GetTableView()->verticalHeader()->sectionViewportPosition(2) + 3));
    for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(grid->IsSelected(col, 2));
    EXPECT_FALSE(grid->IsSelected(0, 1));
    EXPECT_EQ(grid->HintAt(0, 1, UG_GRID), "Frequency in MHz");
    EXPECT_EQ(grid->HintAt(1, 1, UG_GRID), "");
    CUGCell cell;
    grid->GetCell(0, 1, &cell);
    // Row 1 is compared with row 2, one odd and one even, so the two must differ in shade.
    EXPECT_NE(cell.GetBackColor(), [&] {
        CUGCell even;
        grid->GetCell(0, 2, &even);
        return even.GetBackColor();
    }()) << "alternate rows are shaded";
}

TEST_F(CGridTest, CopyCutAndPasteThroughTheGridsOwnFormat) {
    // Corners are given as column, row, column, row: columns 0 to 2 of rows 0 and 1, six cells.
    grid->SelectRange(0, 0, 2, 1);
    // A non-zero argument cuts: the copied cells are emptied, except those that are read-only.
    grid->OnEditCopy(1);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(kGridClipboardFormat));
    EXPECT_EQ(data->text(), "r0c0\tr0c1\tr0c2\r\nr1c0\tr1c1\tr1c2\r\n");
    EXPECT_EQ(grid->QuickGetText(0, 0), "") << "cut";
    EXPECT_EQ(grid->QuickGetText(2, 0), "r0c2") << "read-only cells stay";

    grid->ClearSelections();
    grid->GotoCell(0, 2);
    // Six cells are on the clipboard and two of them fall on read-only column 2, which leaves four
    // written.
    EXPECT_EQ(grid->OnEditPaste(), 4) << "the read-only column takes nothing";
    EXPECT_EQ(grid->QuickGetText(0, 2), "r0c0");
    EXPECT_EQ(grid->QuickGetText(1, 3), "r1c1");
    EXPECT_EQ(grid->QuickGetText(2, 3), "r3c2");

    // A value the hook refuses is not written; foreign data and another version are refused.
    grid->refuse = "r1c0";
    grid->GotoCell(0, 0);
    // Of the four writable cells the one receiving "r1c0" is refused, so three are written. The
    // refused cell stays empty, as the cut left it, and the rest of the paste still goes through.
    EXPECT_EQ(grid->OnEditPaste(), 3);
    EXPECT_EQ(grid->QuickGetText(0, 1), "");
    QApplication::clipboard()->setText("plain\ttext\r\n");
    EXPECT_EQ(grid->OnEditPaste(), 0);
    auto* other = new QMimeData;
    QByteArray bytes;
    // A complete block of one cell, wrong only in its leading version number, so that the version
    // check alone can refuse it.
    QDataStream(&bytes, QIODevice::WriteOnly)
        << qint32(kGridClipboardVersion + 1) << qint32(1) << qint32(1) << QString("x");
    other->setData(kGridClipboardFormat, bytes);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(other);
    EXPECT_EQ(grid->OnEditPaste(), 0);
    // The count has run since SetUp, so it covers every paste in this test and not just the last.
    EXPECT_EQ(beeps, 2);
}

TEST_F(CGridTest, FindReplaceColourClearAndReset) {
    grid->GotoCell(0, 0);
    // The cell holds "r2c1": the search ignores case.
    ASSERT_EQ(grid->OnEditFind("R2C1"), UG_SUCCESS);
    EXPECT_EQ(grid->GetCurrentCol(), 1);
    EXPECT_EQ(grid->GetCurrentRow(), 2);
    // The search goes on from row 2, so it can reach row 0 only by passing the end and starting
    // again at the top.
    ASSERT_EQ(grid->OnEditFind("r0c0"), UG_SUCCESS) << "wraps round";
    EXPECT_EQ(grid->GetCurrentRow(), 0);
    EXPECT_EQ(grid->OnEditFind("absent"), UG_ERROR);

    // "c1" occurs once in each row, in column 1, which makes four replacements.
    EXPECT_EQ(grid->OnEditReplace("c1", "-one", TRUE), 4);
    EXPECT_EQ(grid->QuickGetText(1, 3), "r3-one");
    EXPECT_EQ(grid->OnEditReplace("c2", "x", TRUE), 0) << "read-only cells keep their text";

    grid->SelectRange(0, 1, 0, 1);
    // The argument selects a colour by number and is no colour value itself: 7 comes out as the
    // orange checked below.
    grid->OnEditChangeColor(7);
    CUGCell cell;
    grid->GetCell(0, 1, &cell);
    EXPECT_EQ(cell.GetTextColor(), RGB(255, 128, 0));
    grid->OnEditClearSelected();
    EXPECT_EQ(grid->QuickGetText(0, 1), "");
    // In the plain grid a reset empties the row's writable cells and leaves the read-only one
    // alone.
    grid->ResetRow(3);
    EXPECT_EQ(grid->QuickGetText(0, 3), "");
    EXPECT_EQ(grid->QuickGetText(2, 3), "r3c2");
    grid->OnEditSelectAll();
    EXPECT_TRUE(grid->IsSelected(2, 3));
    grid->OnEditClearAll();
    EXPECT_EQ(grid->QuickGetText(1, 0), "");
    EXPECT_EQ(grid->QuickGetText(2, 0), "r0c2");
}

// The operator types into a field of the box and presses a button.
void Type(CDialog& box, UINT id, const char* text) {
    box.SetDlgItemText(int(id), text);
}
// Sends the command message a real button sends its dialog: the id and the click code packed
// together, with the button's handle. SendMessage returns after the handler has run, so results
// can be checked on the next line. The button must exist, since its handle is read.
void Press(CDialog& box, UINT id) {
    box.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(box.GetDlgItem(int(id))->m_hWnd));
}
CString Status(CDialog& box) {
    CString text;
    box.GetDlgItemText(int(IDC_GRID_FIND_STATUS), text);
    return text;
}

TEST_F(CGridTest, TheFindBoxMovesToEachFindAndStaysOpen) {
    grid->GotoCell(0, 0);
    bool shown = false;
    // The callback is set up first because OnEditFind does not return until the box closes. The
    // shown flag proves that it ran; without it, a box that never opened would pass every check
    // inside.
    WhenShown<CGridFindDialog>([&](CGridFindDialog& box) {
        shown = true;
        for (const std::string& problem : LintDialogWindow(box))
            ADD_FAILURE() << problem;
        EXPECT_EQ(box.GetDlgItem(int(IDC_GRID_REPLACE_TEXT)), nullptr) << "finding only";
        CString offered;
        box.GetDlgItemText(int(IDC_GRID_FIND_TEXT), offered);
        EXPECT_EQ(offered, "r0c0") << "the current cell's text is offered";
        Type(box, IDC_GRID_FIND_TEXT, "R2C1");
        Press(box, IDOK);
        EXPECT_EQ(grid->GetCurrentCol(), 1);
        EXPECT_EQ(grid->GetCurrentRow(), 2);
        EXPECT_EQ(beeps, 0);
        // The current cell is still the one found before, so a failed search that moved it would
        // be noticed.
        Type(box, IDC_GRID_FIND_TEXT, "absent");
        Press(box, IDOK);
        EXPECT_EQ(grid->GetCurrentRow(), 2) << "nothing found, nothing moves";
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(Status(box), "\"absent\" was not found.");
        Type(box, IDC_GRID_FIND_TEXT, "");
        Press(box, IDOK);
        EXPECT_EQ(beeps, 2) << "an empty text";
        EXPECT_EQ(Status(box), "Type the text to find first.");
        EXPECT_TRUE(box.IsWindowVisible()) << "the box stays until closed";
        // Searched once more after the empty try, so that the text remembered on closing is a real
        // one.
        Type(box, IDC_GRID_FIND_TEXT, "absent");
        Press(box, IDOK);
        // The modal loop ends only here; without this call OnEditFind would not return.
        box.EndDialog(IDCANCEL);
    });
    grid->OnEditFind();
    EXPECT_TRUE(shown);
    EXPECT_EQ(grid->m_findText, "absent") << "offered again next time";
}

TEST_F(CGridTest, TheReplaceBoxChangesTheCurrentCellOrAllThatMayChange) {
    // Starts on "r2c1", a cell that matches, because the single replacement works on the current
    // cell.
    grid->GotoCell(1, 2);
    bool shown = false;
    WhenShown<CGridFindDialog>([&](CGridFindDialog& box) {
        shown = true;
        for (const std::string& problem : LintDialogWindow(box))
            ADD_FAILURE() << problem;
        Type(box, IDC_GRID_FIND_TEXT, "C1");
        Type(box, IDC_GRID_REPLACE_TEXT, "-one");
        ExpectScreenshot(box.GetWidget(), "grid_replace_box");
        Press(box, IDC_GRID_REPLACE);
        EXPECT_EQ(grid->QuickGetText(1, 2), "r2-one") << "the current cell, in its place";
        EXPECT_EQ(grid->QuickGetText(1, 3), "r3c1") << "only the current cell";
        EXPECT_EQ(grid->GetCurrentRow(), 3) << "then on to the next";
        // Row 2 is done already, so rows 0, 1 and 3 remain: the three cells reported below.
        Press(box, IDC_GRID_REPLACE_ALL);
        EXPECT_EQ(grid->QuickGetText(1, 0), "r0-one");
        EXPECT_EQ(grid->QuickGetText(1, 3), "r3-one");
        EXPECT_EQ(Status(box), "3 cells replaced.");
        EXPECT_EQ(beeps, 0);
        // Read-only cells keep their text, also under the current cell.
        grid->GotoCell(2, 0);
        Type(box, IDC_GRID_FIND_TEXT, "c2");
        Press(box, IDC_GRID_REPLACE);
        EXPECT_EQ(grid->QuickGetText(2, 0), "r0c2");
        EXPECT_EQ(Status(box), "This cell cannot be changed.");
        Press(box, IDC_GRID_REPLACE_ALL);
        EXPECT_EQ(Status(box), "0 cells replaced.");
        // Up from the 0 checked above, over one refused replacement and one that changed nothing.
        EXPECT_EQ(beeps, 2);
        box.EndDialog(IDCANCEL);
    });
    grid->OnEditReplace();
    EXPECT_TRUE(shown);
    EXPECT_EQ(grid->m_replaceText, "-one");
}

} // namespace
