// The object grid's paste of clipboard text: the table it reads, the header test and the
// column map, and the filling of the selected rows with its questions and warnings.
#include "group_editor_fixture.h"

#include "testing/ui/modal_dialog.h"

#include "grid/grid.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace {

// Checks the paste in two layers: the functions that turn text into a table and choose its columns
// are called directly, then the whole command runs on an open group. MapOf builds the expected
// maps, with -1 for each column left unmapped. In the group tests, text goes on the application's
// clipboard, the command goes to the object view, and the channels of bank "Fire" are read back.
// Row selection, stored map and scripted answers must all be in place before the command is sent,
// because it uses them while it runs.
ImportColumnMap MapOf(std::initializer_list<int> entries) {
    ImportColumnMap map;
    map.fill(-1);
    size_t i = 0;
    for (int entry : entries)
        map[i++] = entry;
    return map;
}

} // namespace

TEST(ClipboardTable, CountsLinesByTheirEndsAndKeepsPrintableCharacters) {
    struct Case {
        const char* what;
        std::string text;
        int lines;
        int width;
        std::vector<std::vector<std::string>> cells;
    };
    // In the first case the unfinished second line is wider, yet the width stays 2: a line that is
    // not counted does not widen the table either. In the second, the lone line feed is dropped
    // like other control characters, which joins "a" and "b".
    const Case cases[] = {
        {"last line without an end is left out", "a\tb\r\nc\td\te", 1, 2, {{"a", "b"}}},
        {"a line feed alone ends no line", "a\nb\r\n", 1, 1, {{"ab"}}},
        {"the widest line sets the width", "a\r\nb\tc\td\r\n", 2, 3, {{"a", "", ""}, {"b", "c", "d"}}},
        {"control and high characters are dropped", "x\x01y\xe9z\r\n", 1, 1, {{"xyz"}}},
        {"no line at all", "only text", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipboardTable table = ReadClipboardTable(c.text);
        EXPECT_EQ(table.lines, c.lines);
        EXPECT_EQ(table.width, c.width);
        EXPECT_EQ(table.cells, c.cells);
    }
    std::string many;
    for (int i = 0; i < 2000; ++i)
        many += "1\r\n";
    // For a text this long only the line count is given and the cells stay empty, so a caller must
    // not index cells by lines without looking.
    EXPECT_EQ(ReadClipboardTable(many).lines, 2000);
    EXPECT_TRUE(ReadClipboardTable(many).cells.empty());
    // 300 tabs separate 301 cells; the width stops at 256.
    std::string wide(300, '\t');
    EXPECT_EQ(ReadClipboardTable(wide + "\r\n").width, 256);
}

TEST(ClipboardTable, AHeaderLineHasNoFrequencyAndItsHeadingsChooseTheColumns) {
    EXPECT_TRUE(IsHeaderLine({"FREQUENCY", "NAME"}));
    EXPECT_FALSE(IsHeaderLine({"Name", "154.430"}));
    EXPECT_FALSE(IsHeaderLine({"1 5 4 . 4 3"})); // blanks do not hide a frequency

    // The two lists run in parallel: the heading at an index belongs to the column type at the
    // same index, so "Location" is 2001.
    const std::vector<std::string> headings = {"Frequency", "Name", "Location", "Service", "Notes", "Zone"};
    const std::vector<int> types = {1001, 1100, 2001, 2002, 2003, 2004};
    // The last argument is the free-text column, which takes headings that match nothing: "Other"
    // becomes 1103. Several headings may share a column, as the address, city and state do with
    // 2001.
    const ImportColumnMap map = ColumnMapFromHeader(
        {"Frequency", "LICADDR", "Lic City", "LICSTATE", "SVC", "CALLSIGN", "ERP", "DECLAT", "Other"},
        headings, types, 1103);
    // Nine headings were given, so the tenth entry shows that the rest of the map stays at -1.
    EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + 10),
              (std::vector<int>{1001, 2001, 2001, 2001, 2002, 1100, 2003, 2004, 1103, -1}));
    // Without a free-text column an unmatched heading stays unmapped.
    EXPECT_EQ(ColumnMapFromHeader({"Other"}, headings, types, -1)[0], -1);
}

TEST(ClipboardTable, TheStoredMapIsAllOrNothing) {
    // The temporary home comes before the application, so that the settings are read and written
    // there, and it outlives the application at the end of the test.
    TemporaryVeltrimHome home;
    CVeltrimApp app;
    EXPECT_EQ(StoredColumnMap(), MapOf({}));
    const ImportColumnMap map = MapOf({1001, -1, 1100, 1103});
    StoreColumnMap(map);
    EXPECT_EQ(StoredColumnMap(), map);
    // Shorter than a whole map. If its zeros were taken for the first entries, they would show as
    // 0 where the check below expects -1.
    const BYTE shortMap[8] = {};
    CScanApp::GetScanApp()->WriteProfileBinary("ImportColumnMap", "TemplateDefault", shortMap,
                                               sizeof(shortMap));
    EXPECT_EQ(StoredColumnMap(), MapOf({}));
}

class GroupPasteTest : public GroupEditorTest {
protected:
    // The bank "Fire" in the object tab, rows `first` to `last` selected.
    CEGEObjectGrid& SelectRows(long first, long last) {
        // The bank has to be selected first, because that fills the grid whose rows are then
        // marked. The range runs over all columns, since the paste wants whole rows.
        Select(BankAt(0));
        CEGEObjectGrid& grid = frame->m_objectView->m_grid;
        grid.SelectRange(0, first, grid.GetNumberCols() - 1, last);
        return grid;
    }
    void Paste(const std::string& text, bool confirmMap = true) {
        QApplication::clipboard()->setText(QString::fromStdString(text));
        // The answer to the mapping dialog is arranged before the command is sent; the dialog
        // comes up while the command is still running, too late for the test to act afterwards.
        if (confirmMap)
            WhenShown<CImportColumnMap>([this](CImportColumnMap& dialog) {
                // The caption is copied out because the dialog is gone by the time the test checks
                // it.
                shownCaption = dialog.m_caption.GetString();
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
        frame->m_objectView->SendMessage(WM_COMMAND, 57637, 0);
        ProcessPendingEvents();
    }
    Chan* ChannelAt(size_t index) { return static_cast<Chan*>(BankAt(0)->Channels().at(index)); }
    std::string shownCaption;
};

TEST_F(GroupPasteTest, ASingleCellIsNoRowSelection) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    Select(BankAt(0));
    // Moves to one cell without marking its row. The clipboard is empty as well, yet the box is
    // about the rows, so the selection is checked before the clipboard.
    frame->m_objectView->m_grid.GotoCell(1, 0);
    QApplication::clipboard()->clear();
    frame->m_objectView->SendMessage(WM_COMMAND, 57637, 0);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "No Rows Selected");

    // Rows chosen but nothing on the clipboard: the status bar says so beside the beep.
    SelectRows(0, 1);
    // Called for its effect: the status bar is made at the first call and has to exist before the
    // refused command writes to it.
    StatusLine();
    recorder.Clear();
    frame->m_objectView->SendMessage(WM_COMMAND, 57637, 0);
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_EQ(StatusLine()->currentMessage().toStdString(),
              "Paste refused: the clipboard holds neither text nor channels");
    EXPECT_FALSE(frame->m_document->IsModified());
}

TEST_F(GroupPasteTest, AHeaderLineMapsTheColumnsAndTheMapIsKept) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    SelectRows(0, 1);
    // The question counts the header as a line, three against two rows. After "no" both data lines
    // still fit, because the header itself fills no row.
    recorder.ScriptAnswer(IDNO); // three lines for two rows: the bank is not grown
    Paste(
        "Frequency\tName\tLICADDR\tLICCITY\r\n155.1\tNorth\t1 Main St\tSpringfield\r\n155.2\tSouth\t\t\r\n");
    ASSERT_GE(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Bank Too Small");
    EXPECT_EQ(shownCaption, "Import Column Mapping for Simulated VHF/UHF Receiver");
    EXPECT_EQ(ChannelAt(0)->parm.frequency, 155100000u);
    EXPECT_EQ(ChannelAt(0)->m_name, "North");
    // Columns that match no heading go to the comment, joined in column order.
    EXPECT_EQ(ChannelAt(0)->m_info, "1 Main St, Springfield");
    EXPECT_EQ(ChannelAt(1)->m_name, "South");
    EXPECT_EQ(ChannelAt(2)->m_name, "Tac 1"); // not selected
    EXPECT_EQ(recorder.Boxes().size(), 1u);   // every line found a row
    // The map derived from the header is stored, so a later paste without a header can start from
    // it.
    EXPECT_EQ(StoredColumnMap()[0], GRID_FIELD_VHF_FREQUENCY);
    EXPECT_EQ(StoredColumnMap()[1], GRID_FIELD_CHANNEL_TEXT);
    EXPECT_TRUE(frame->m_document->IsModified());
}

TEST_F(GroupPasteTest, FixedGroupsFillExactlyTheSelectedRowsAndWarnOfTheRest) {
    struct Case {
        const char* what;
        long lastRow;
        std::vector<std::string> names;
        bool warned;
    };
    // With one row for two lines, "Two" is left out and "Tac 2" stays as it was. No answer is
    // scripted, because a fixed group gives the warning without first offering to grow the bank.
    const Case cases[] = {
        {"as many rows as lines", 1, {"One", "Two", "Tac 1"}, false},
        {"one row too few", 0, {"One", "Tac 2", "Tac 1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteGroup(kSimulatedType, 1);
        ASSERT_NE(Open(), nullptr);
        StoreColumnMap(MapOf({GRID_FIELD_VHF_FREQUENCY, GRID_FIELD_CHANNEL_TEXT}));
        DialogRecorder recorder;
        SelectRows(0, c.lastRow);
        Paste("150.1\tOne\r\n150.2\tTwo\r\n");
        std::vector<std::string> names;
        // Only the first three channels are compared, the ones the fixture names; a fixed bank may
        // hold more.
        for (size_t i = 0; i < 3; ++i)
            names.push_back(ChannelAt(i)->m_name);
        EXPECT_EQ(names, c.names);
        std::vector<std::string> captions;
        for (const auto& box : recorder.Boxes())
            captions.push_back(box.caption);
        EXPECT_EQ(captions, c.warned ? std::vector<std::string>{"Warning: Not Enough Rows Selected"}
                                     : std::vector<std::string>{});
        Close();
    }
}

TEST_F(GroupPasteTest, ABlankLineKeepsItsRowAndABadFrequencyLeavesTheCellEmpty) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    StoreColumnMap(MapOf({GRID_FIELD_VHF_FREQUENCY, GRID_FIELD_CHANNEL_TEXT}));
    DialogRecorder recorder;
    SelectRows(0, 2);
    // Three lines for three rows, so no question comes up. The third line lands in the second row,
    // as the blank one is passed over.
    Paste("150.1\tOne\r\n\t\r\nnot a frequency\tTwo\r\n");
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(ChannelAt(0)->m_name, "One");
    EXPECT_EQ(ChannelAt(1)->m_name, "Two");
    // The channel had 154.28 MHz before; text that is no frequency clears it to 0 instead of
    // leaving the old value, and the name is still taken.
    EXPECT_EQ(ChannelAt(1)->parm.frequency, 0u);
    EXPECT_EQ(ChannelAt(2)->m_name, "Tac 1"); // the blank line used no row: this one stays
}

TEST_F(GroupPasteTest, GrowingTheBankTakesEveryLine) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    StoreColumnMap(MapOf({GRID_FIELD_VHF_FREQUENCY, GRID_FIELD_CHANNEL_TEXT}));
    DialogRecorder recorder;
    SelectRows(0, 0);
    // Only one row is selected for two lines, which brings up the question. With "yes" the bank
    // goes from three channels to five and both lines are placed from the selected row on.
    recorder.ScriptAnswer(IDYES);
    Paste("150.1\tOne\r\n150.2\tTwo\r\n");
    ASSERT_EQ(BankAt(0)->Channels().size(), 5u);
    EXPECT_EQ(ChannelAt(0)->m_name, "One");
    EXPECT_EQ(ChannelAt(1)->m_name, "Two");
}

TEST_F(GroupPasteTest, AColourCommandPaintsTheSelection) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    CEGEObjectGrid& grid = SelectRows(0, 0);
    frame->m_objectView->SendMessage(WM_COMMAND, 27055, 0);
    CUGCell cell;
    grid.GetCell(0, 0, &cell);
    // The cell is read back from the grid, inside the selected row, and compared with entry 4 of
    // the grid's own text colours instead of a fixed colour value.
    EXPECT_EQ(cell.GetTextColor(), CGrid::TextColor(4));
}
