// The object grid on a small group read from its file: a bank's kinds on tabs, the field types
// of the cells, a frequency edit refused (the object untouched, the editor open) and accepted
// (written through, the document modified), ResetRow, SelectObject, and whole objects copied
// and pasted.
#include "../../mfc/tests/ui_environment.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "grid/object_edit.h"
#include "grid/object_grid.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <memory>

namespace {

constexpr int kRadioType = 14; // a receiver covering HF and VHF/UHF

// Makes a channel with a note derived from its name, "Tower" giving "Tower note". The frequency is
// in hertz. The callers add it to a bank and do not delete it themselves.
Chan* NewChannel(const char* name, DWORD hz) {
    auto* chan = new Chan;
    chan->m_name = name;
    chan->parm.frequency = hz;
    chan->m_info = std::string(name) + " note";
    return chan;
}

// Builds a small group, writes it to a file and opens that file as the document, so the grid works
// on objects that went through a real save and load. The first bank holds two channels and a user,
// which gives the grid two kinds to part; the second holds a single channel.
class ObjectGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetMessageBeepHook([this](UINT) { ++beeps; });
        Group group;
        auto* air = new Bank;
        air->m_name = "Air";
        air->AddObject(NewChannel("Tower", 118700000));
        air->AddObject(NewChannel("Ground", 121900000));
        auto* user = new User;
        user->m_name = "Unit 7";
        user->m_id.value = 7;
        air->AddObject(user);
        group.AddObject(air);
        auto* marine = new Bank;
        marine->AddObject(NewChannel("Ch 16", 156800000));
        group.AddObject(marine);
        const std::string path = (dir.path() + "/sample.qwg").toStdString();
        ASSERT_EQ(WriteObjectFile(path, group), FILE_OK);
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        radio.reset(Radio::CreateRadio(kRadioType));
        ASSERT_NE(radio, nullptr);
        ASSERT_TRUE(parent.CreateEx(0, "Host", "", WS_POPUP, CRect(0, 0, 600, 300), nullptr, 0));
        ASSERT_TRUE(grid.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 300), &parent, 1234));
        // The pointers are taken from the opened document. Those built above belong to the local
        // group, and a check on them would see none of the grid's edits.
        bank = static_cast<Bank*>(doc.GetGroup()->Banks().at(0));
        ASSERT_EQ(grid.LoadObject(bank, radio.get(), &doc), UG_SUCCESS);
        tower = static_cast<Chan*>(bank->Channels().at(0));
        unit = static_cast<User*>(bank->Users().at(0));
    }
    void TearDown() override {
        SetMessageBeepHook({});
        // Windows go with their widgets, grid first, as a frame closing would take them.
        if (grid.m_hWnd) grid.DestroyWindow();
        if (parent.m_hWnd) parent.DestroyWindow();
        // Widgets released with deleteLater go only when their event is handled. Handling it here
        // clears them while the fixture's members still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds the column of a field by reading the heading cells, which are row -1, until GetCell
    // fails past the last column. Answers -1 when the layout does not show the field. Positions
    // depend on the radio's layout, so the tests ask for them and write no fixed numbers.
    int Column(DWORD field) {
        CUGCell cell;
        for (int col = 0; grid.GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == field) return col;
        return -1;
    }
    // Opens the editor on a cell and puts the text in without finishing, so the caller decides
    // whether Return is pressed or the edit is dropped. Answers null when the cell's editor is not
    // a line edit.
    QLineEdit* Edit(int col, long row, const char* text) {
        EXPECT_EQ(grid.GotoCell(col, row), UG_SUCCESS);
        EXPECT_EQ(grid.StartEdit(), UG_SUCCESS);
        auto* edit = qobject_cast<QLineEdit*>(grid.GetEditWidget());
        if (edit) edit->setText(text);
        return edit;
    }

    QTemporaryDir dir;
    int beeps = 0;
    CGroupDoc doc;
    std::unique_ptr<Radio> radio;
    CWnd parent;
    CObjectGrid grid;
    Bank* bank = nullptr;
    Chan* tower = nullptr;
    User* unit = nullptr;
};

TEST_F(ObjectGridTest, ABanksKindsGoOnTabsWithTheirFieldTypes) {
    // One sheet for the bank's channels and one for its user; the rows counted below are those of
    // the current sheet, the channels.
    EXPECT_EQ(grid.GetNumberSheets(), 2);
    EXPECT_EQ(grid.GetNumberTabs(), 2);
    EXPECT_EQ(grid.GetNumberRows(), 2);
    EXPECT_EQ(grid.RowObject(1), bank->Channels().at(1));
    struct Field {
        DWORD field;
        int type;
    };
    for (Field f : {Field{FIELD_NAME, GRID_FIELD_CHANNEL_TEXT}, Field{FIELD_INFO, GRID_FIELD_FREE_TEXT}}) {
        const int col = Column(f.field);
        ASSERT_GE(col, 0) << f.field;
        CUGCell cell;
        grid.GetCell(col, 0, &cell);
        EXPECT_EQ(cell.GetFieldType(), f.type);
        EXPECT_EQ(cell.GetObjectType(), OBJECT_TYPE_CHAN);
        EXPECT_EQ(cell.GetObject(), tower);
    }
    // Column answers -1 for a field that is not shown, so the larger value is whichever of the two
    // frequency columns the layout has.
    const int freq = std::max(Column(FIELD_FREQUENCY), Column(FIELD_FREQUENCY_HF));
    ASSERT_GE(freq, 0);
    CUGCell cell;
    grid.GetCell(freq, 0, &cell);
    EXPECT_TRUE(cell.GetFieldType() == GRID_FIELD_VHF_FREQUENCY ||
                cell.GetFieldType() == GRID_FIELD_HF_FREQUENCY);
    EXPECT_EQ(grid.QuickGetText(Column(FIELD_NAME), 1), "Ground");
    ExpectScreenshot(grid.GetWidget(), "object_grid_bank");

    EXPECT_EQ(grid.SheetObjectType(0), OBJECT_TYPE_CHAN);
    EXPECT_EQ(grid.SheetObjectType(1), OBJECT_TYPE_USER);
    EXPECT_EQ(grid.SheetObjectType(2), 0u);
    // Rows are counted from 1 here, unlike in RowObject: the second channel is 2, and 0 means it
    // has no row on that sheet.
    EXPECT_EQ(grid.ObjectRow(0, bank->Channels().at(1)), 2);
    EXPECT_EQ(grid.ObjectRow(1, bank->Channels().at(1)), 0);

    // The users' sheet: one row, of its own kind.
    ASSERT_EQ(grid.GetCell(1, 0, 0, &cell), UG_SUCCESS);
    // This form of GetCell names the sheet first, so the users' sheet is read while the channels'
    // sheet stays current.
    EXPECT_EQ(cell.GetObject(), unit);
    EXPECT_EQ(cell.GetObjectType(), OBJECT_TYPE_USER);

    // A leaf shows itself in one row, without tabs.
    ASSERT_EQ(grid.LoadObject(tower, radio.get(), &doc), UG_SUCCESS);
    EXPECT_EQ(grid.GetNumberSheets(), 1);
    EXPECT_EQ(grid.GetNumberTabs(), 0);
    EXPECT_EQ(grid.GetNumberRows(), 1);
    EXPECT_EQ(grid.RowObject(0), tower);
    EXPECT_EQ(grid.LoadObject(nullptr, radio.get(), &doc), UG_ERROR);
}

TEST_F(ObjectGridTest, AFrequencyTheModelRefusesNeverReachesTheChannel) {
    const int col = Column(FIELD_FREQUENCY);
    ASSERT_GE(col, 0) << "the radio's channel layout shows VHF frequencies";
    ASSERT_GT(radio->coverageHigh, 0u);
    // Turns the radio's upper limit from hertz to megahertz and goes 100 above it: a limit of
    // 1300000000 gives "1400.0".
    const std::string beyond = std::to_string(radio->coverageHigh / 1000000 + 100) + ".0";
    // Three ways to be wrong: not a number, a negative one, and a proper one the radio cannot
    // reach.
    for (const char* bad : {"abc", "-5", beyond.c_str()}) {
        SCOPED_TRACE(bad);
        QLineEdit* edit = Edit(col, 0, bad);
        ASSERT_NE(edit, nullptr);
        QTest::keyClick(edit, Qt::Key_Return);
        // The same widget must still be there; closing the editor and opening another would lose
        // the operator's text.
        EXPECT_EQ(grid.GetEditWidget(), edit) << "the editor stays open";
        EXPECT_EQ(tower->parm.frequency, 118700000u);
        EXPECT_FALSE(doc.IsModified());
        // Drops the refused text, since the editor would otherwise still be open when the next
        // case starts one.
        grid.EndEdit(true);
        ProcessPendingEvents();
    }
    // At least one beep for each of the three refused texts.
    EXPECT_GE(beeps, 3);

    QLineEdit* edit = Edit(col, 0, "145.5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.GetEditWidget(), nullptr);
    // Typed in megahertz and kept in hertz: "145.5" becomes 145500000, and the cell then shows it
    // with four decimals.
    EXPECT_EQ(tower->parm.frequency, 145500000u);
    EXPECT_EQ(grid.QuickGetText(col, 0), "145.5000");
    EXPECT_TRUE(doc.IsModified());

    // A name goes straight through.
    edit = Edit(Column(FIELD_NAME), 1, "Approach");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(bank->Channels().at(1)->m_name, "Approach");
}

TEST_F(ObjectGridTest, ResetRowAndSelectObject) {
    scan_vfo_record expected{};
    // The same radio supplies the expected values, so the test holds whatever the model's default
    // is.
    radio->ChannelDefault(expected);
    grid.ResetRow(0);
    EXPECT_EQ(tower->parm.frequency, expected.frequency);
    EXPECT_EQ(tower->parm.step, expected.step);
    // The reset covers the whole object and not just its tuning: the name goes too.
    EXPECT_EQ(tower->m_name, "");
    EXPECT_EQ(grid.QuickGetText(Column(FIELD_NAME), 0), "");
    EXPECT_TRUE(doc.IsModified());

    // The user is row 0 of the second sheet, so finding it has to switch both the sheet and the
    // tab; the non-zero flag selects every cell of the row.
    EXPECT_EQ(grid.SelectObject(1, unit), 0);
    EXPECT_EQ(grid.GetSheetNumber(), 1);
    EXPECT_EQ(grid.GetCurrentTab(), 1);
    EXPECT_TRUE(grid.IsSelected(0, 0));
    EXPECT_TRUE(grid.IsSelected(1, 0)) << "the whole row";
    grid.SetSheetNumber(0);
    EXPECT_EQ(grid.SelectObject(0, bank->Channels().at(1)), 1);
    EXPECT_EQ(grid.GetSheetNumber(), 0);
    EXPECT_EQ(grid.GetCurrentRow(), 1);
    EXPECT_FALSE(grid.IsSelected(2, 1)) << "the row is current, not selected";
    // A group the grid has never shown, so no sheet has a row for it.
    Group stranger;
    EXPECT_EQ(grid.SelectObject(1, &stranger), -1);
}

TEST_F(ObjectGridTest, WholeObjectsCopyAndPaste) {
    grid.SelectRow(0);
    grid.OnEditCopy(0);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kObjectClipboardFormat));
    grid.ClearSelections();
    // The paste starts at the current row. The selection is cleared first so that it plays no part
    // in where the objects go.
    grid.GotoRow(1);
    // The answer counts objects, not cells.
    EXPECT_EQ(grid.OnEditPaste(), 1);
    Object* ground = bank->Channels().at(1);
    EXPECT_EQ(ground->m_name, "Tower");
    // The frequency came along with the name, so the tuning record is copied as well as the
    // visible text.
    EXPECT_EQ(static_cast<Chan*>(ground)->parm.frequency, 118700000u);
    EXPECT_EQ(grid.QuickGetText(Column(FIELD_NAME), 1), "Tower");

    // Onto another kind: refused with a beep.
    grid.SetSheetNumber(1);
    grid.GotoRow(0);
    // The user's row is now current while the clipboard still holds a channel. Beeps are reset to
    // count this refusal alone.
    beeps = 0;
    EXPECT_EQ(grid.OnEditPaste(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(unit->m_name, "Unit 7");
}

// A refused edit or paste beeps once and says why in the main window's status bar: the beep
// alone tells nothing on a machine without sound.
TEST_F(ObjectGridTest, RefusedEditsAndPastesSayWhy) {
    // The reason for a refusal is shown in the application's main window, so this test needs an
    // application object and a frame, which the fixture does not provide.
    CWinApp app("Grid");
    HostFrame main;
    ASSERT_TRUE(main.Open(600, 400));
    app.m_pMainWnd = &main;
    // Qt makes a main window's status bar on the first request for it; this call is there for that
    // effect.
    qobject_cast<QMainWindow*>(main.GetWidget())->statusBar();
    const std::string model = radio->modelName;
    const std::string beyond = std::to_string(radio->coverageHigh / 1000000 + 100) + ".0";
    struct Case {
        const char* what;
        std::function<void()> refuse;
        std::string reason;
    };
    // Makes a step that types a text and presses Return. The text is captured by value because the
    // step runs later, in the loop below, when the argument no longer exists.
    const auto typed = [this](DWORD field, long row, std::string text) {
        return [this, field, row, text] {
            QLineEdit* edit = Edit(Column(field), row, text.c_str());
            ASSERT_NE(edit, nullptr);
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(grid.GetEditWidget(), edit) << "the editor stays open";
            grid.EndEdit(true);
        };
    };
    // Makes a step that hands a value straight to OnEditFinish with no editor, so it tests the
    // check itself and needs no line edit in that column.
    const auto finished = [this](DWORD field, const char* text) {
        return [this, field, text] {
            CString value = text;
            EXPECT_FALSE(grid.OnEditFinish(Column(field), 0, nullptr, value, FALSE));
        };
    };
    // Makes a step that pastes on the given sheet. It goes back to the first sheet afterwards,
    // because Column and Edit work on the current one.
    const auto pasted = [this](int sheet, int expected) {
        return [this, sheet, expected] {
            grid.SetSheetNumber(sheet);
            grid.GotoRow(0);
            EXPECT_EQ(grid.OnEditPaste(), expected);
            grid.SetSheetNumber(0);
        };
    };
    const Case cases[] = {
        {"text for a frequency", typed(FIELD_FREQUENCY, 0, "abc"), "\"abc\" is not a frequency"},
        {"a frequency beyond the radio", typed(FIELD_FREQUENCY, 0, beyond),
         "The " + model + " cannot tune " + beyond},
        {"a delay out of range", finished(FIELD_DELAY, "70000"),
         "The delay is a whole number from 0 to 65535"},
        {"a mode not offered", finished(FIELD_MODULATION, "XYZ"),
         "\"XYZ\" is not one of the modes offered here"},
        {"a row whose object is gone says it in general",
         [&] {
             // Removes the channel when the step runs, not when the table is built. The grid is
             // not told, so row 1 stays on show without a living object. The steps listed before
             // this one still see both channels.
             ASSERT_TRUE(bank->RemoveObject(bank->Channels().at(1)));
             typed(FIELD_NAME, 1, "Approach")();
         },
         "This cell does not take that value: change it, or press Esc to keep the old one"},
        {"channels onto users", pasted(1, 0),
         "Paste stopped at row 1: the clipboard holds another kind of object than this row"},
    };
    // Puts the first channel on the clipboard before the loop, ready for the last case, which
    // pastes it onto the user.
    grid.SelectRow(0);
    grid.OnEditCopy(0);
    grid.ClearSelections();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the message left by the case before, so that an old reason cannot pass for the
        // new one.
        main.ShowMessageFor("", 0);
        beeps = 0;
        c.refuse();
        // Exactly one beep: a refusal reported on two levels would sound twice.
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(MainStatusMessage(), c.reason);
    }
    EXPECT_EQ(tower->parm.frequency, 118700000u);
    EXPECT_EQ(unit->m_name, "Unit 7");

    // Plain text on the clipboard: no cells to paste.
    QApplication::clipboard()->setText("Tower");
    beeps = 0;
    EXPECT_EQ(grid.OnEditPaste(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(MainStatusMessage(), "Paste refused: the clipboard holds no grid cells");
    // The application holds a plain pointer to the frame, so it is cleared before the frame's
    // window is destroyed.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace

namespace {

TEST_F(ObjectGridTest, ARowWhoseObjectIsGoneTakesNoEdit) {
    ASSERT_TRUE(bank->RemoveObject(bank->Channels().at(1))); // deleted behind the grid's back
    // The editor still opens on such a row; the refusal comes only when the edit is finished.
    QLineEdit* edit = Edit(Column(FIELD_NAME), 1, "Approach");
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(grid.GetEditWidget(), edit) << "refused";
    grid.EndEdit(true);
    // A reset must leave the dead row alone as well. Removing the channel went straight to the
    // bank and did not mark the document, so the flag checked next would show a write by either
    // the edit or the reset.
    grid.ResetRow(1);
    EXPECT_FALSE(doc.IsModified());
}

// A scan list's window shows the objects of its entries' files, which are not below the list:
// a click in a channel's lock-out box and a typed name reach the channel, as in the group's
// own window.
TEST_F(ObjectGridTest, AScanListsEntryObjectsTakeEdits) {
    CRosterDoc list;
    ASSERT_TRUE(list.OnNewDocument());
    auto* slot = static_cast<Slot*>(list.GetRoster()->List().at(0));
    slot->m_object = doc.GetGroup(); // the group document keeps it
    // The bank belongs to the group's document but is shown for the list, so the grid has to find
    // it through the entry's object. Otherwise its rows would count as gone and refuse every edit.
    ASSERT_EQ(grid.LoadObject(bank, radio.get(), &list), UG_SUCCESS);
    const int lockout = Column(FIELD_LOCKOUT);
    ASSERT_GE(lockout, 0);
    QTableView* view = grid.GetTableView();
    // The Qt model takes row before column, the reverse of the grid's own calls.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, lockout)).center());
    // One click turns the box on and stores 255, the full lock-out value, not 1.
    EXPECT_EQ(tower->m_lockout, 255);
    QLineEdit* edit = Edit(Column(FIELD_NAME), 0, "Approach");
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(tower->m_name, "Approach");
    // The edit marks the document given to LoadObjectItself or LoadObject, here the list, although
    // the channel lies in the group's file.
    EXPECT_TRUE(list.IsModified());
    // The list goes out of scope next; the entry lets go of the group first, which the group's
    // document still keeps.
    slot->m_object = nullptr;
}

// The properties box edits the object itself: a bank in one row of its own, not its channels.
// The lock-out check shows and sets the byte each kind is scanned by: a scanner profile's
// frequency and talk group their profile lock-out (which the scanner, the program and the
// other windows read), a channel its lock state, where a passing state is no lock-out.
TEST_F(ObjectGridTest, TheLockOutCheckTakesTheByteEachKindIsScannedBy) {
    Freq freq;
    freq.m_frequency = 453000000;
    Talk talk;
    struct Case {
        const char* what;
        Object* object;
        // Points at the byte that counts for this kind. It is set before loading and read back
        // after the click, so display and writing are tested on the same place.
        uint8_t* scannedBy;
        uint8_t start;
        long shown;
    };
    const Case cases[] = {{"a profile frequency locked out", &freq, &freq.m_lockedOut, 255, 1},
                          {"a talk group scanning", &talk, &talk.m_lockedOut, 0, 0},
                          {"a channel locked out", tower, &tower->m_lockout, 255, 1},
                          {"a channel in a passing state", tower, &tower->m_lockout, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *c.scannedBy = c.start;
        // For the channel this is the very byte set above, so it gets the same value again. For
        // the others the common byte is cleared, and a write that went there by mistake would
        // show.
        c.object->m_lockout = c.object == tower ? c.start : 0;
        // The profile objects stand alone, in no document, so null is passed for it; without a
        // radio the grid shows the fields every radio has.
        ASSERT_EQ(grid.LoadObjectItself(c.object, nullptr, c.object == tower ? &doc : nullptr), UG_SUCCESS);
        const int col = Column(FIELD_LOCKOUT);
        ASSERT_GE(col, 0);
        CUGCell cell;
        grid.GetCell(col, 0, &cell);
        EXPECT_EQ(long(cell.GetNumber()), c.shown);
        // Sends the opposite of the state shown, as a click on the box would.
        grid.OnCellTypeNotify(0, col, 0, GRID_NOTIFY_CHECK_CHANGED, c.shown ? 0 : 1);
        // Checking writes 255 and unchecking 0. The channel in state 3 is shown unchecked, so its
        // click replaces the 3 with 255.
        EXPECT_EQ(*c.scannedBy, c.shown ? 0 : 255);
        if (c.object != tower) {
            EXPECT_EQ(c.object->m_lockout, 0) << "the profile's byte alone";
        }
    }
}

// A scanner profile's frequency keeps the scanner's own mode, which its Mode column shows and
// offers; a channel keeps the program's modulation code.
TEST_F(ObjectGridTest, TheModeColumnOffersTheModesTheObjectKeeps) {
    Freq freq;
    freq.m_frequency = 154000000;
    freq.m_modulation = 3; // the scanner's NFM
    ASSERT_EQ(grid.LoadObjectItself(&freq, radio.get(), nullptr), UG_SUCCESS);
    const int col = Column(FIELD_MODULATION);
    ASSERT_GE(col, 0);
    EXPECT_EQ(std::string(grid.QuickGetText(col, 0)), "NFM");
    CUGCell cell;
    grid.GetCell(col, 0, &cell);
    // Each choice ends with a line break, the last one too. Its place in the list is the code
    // kept: "Auto" is 0, "NFM" 3 and "FMB" 5.
    EXPECT_EQ(std::string(cell.GetLabelText()), "Auto\nAM\nFM\nNFM\nWFM\nFMB\n");
    struct Case {
        const char* chosen;
        bool taken;
        uint8_t kept;
    };
    // The cases build on each other: "USB" is not offered, so the 5 from "FMB" must still be there
    // after it.
    for (const Case& c : {Case{"FMB", true, 5}, Case{"USB", false, 5}, Case{"Auto", true, 0}}) {
        SCOPED_TRACE(c.chosen);
        CString text = c.chosen;
        EXPECT_EQ(grid.OnEditFinish(col, 0, nullptr, text, FALSE), c.taken ? TRUE : FALSE);
        EXPECT_EQ(freq.m_modulation, c.kept);
    }

    ASSERT_EQ(grid.LoadObjectItself(tower, radio.get(), &doc), UG_SUCCESS);
    // A channel's code is turned into text by ModulationName, a different numbering from the list
    // above, so the same column has to look at the kind of object.
    EXPECT_EQ(std::string(grid.QuickGetText(Column(FIELD_MODULATION), 0)),
              ModulationName(tower->parm.modulation));
}

TEST_F(ObjectGridTest, TheObjectEditorShowsTheObjectItselfAndWritesEdits) {
    for (const std::string& problem : LintDialogTemplate(CObjectEdit::Template()))
        ADD_FAILURE() << problem;
    CObjectEdit editor(bank, radio.get(), &doc, &parent);
    // Set up before DoModal, which does not return until the callback ends the box.
    WhenShown<CObjectEdit>([this](CObjectEdit& shown) {
        EXPECT_EQ(std::string(shown.GetWindowText()), "Bank Properties - Air");
        CObjectGrid& edited = shown.m_grid;
        ASSERT_EQ(edited.GetNumberRows(), 1);
        // The bank has two channels and a user, yet there is one row, holding the bank itself.
        EXPECT_EQ(edited.RowObject(0), bank);
        int name = -1;
        CUGCell cell;
        // The same search as Column, on the box's own grid, since a bank's columns differ from
        // those of the channels in the fixture's grid.
        for (int col = 0; edited.GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == FIELD_NAME) name = col;
        ASSERT_GE(name, 0);
        ExpectScreenshot(shown.GetWidget(), "object_edit");
        ASSERT_EQ(edited.GotoCell(name, 0), UG_SUCCESS);
        ASSERT_EQ(edited.StartEdit(), UG_SUCCESS);
        auto* edit = qobject_cast<QLineEdit*>(edited.GetEditWidget());
        ASSERT_NE(edit, nullptr);
        edit->setText("Airband");
        QTest::keyClick(edit, Qt::Key_Return);
        shown.EndDialog(IDOK);
    });
    editor.DoModal();
    // Checked after the box has closed, on the document's own bank: the edit was written through
    // and not kept in a copy.
    EXPECT_EQ(bank->m_name, "Airband");
    EXPECT_TRUE(doc.IsModified());
}

// Close with a text the grid refuses keeps the box and the typed text: nothing is dropped
// unseen, and the operator hears and reads why.
TEST_F(ObjectGridTest, TheObjectEditorKeepsARefusedTextOpenOnClose) {
    CObjectEdit editor(tower, radio.get(), &doc, &parent);
    WhenShown<CObjectEdit>([this](CObjectEdit& shown) {
        CObjectGrid& edited = shown.m_grid;
        int frequency = -1;
        CUGCell cell;
        for (int col = 0; edited.GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == FIELD_FREQUENCY) frequency = col;
        ASSERT_GE(frequency, 0);
        ASSERT_EQ(edited.GotoCell(frequency, 0), UG_SUCCESS);
        ASSERT_EQ(edited.StartEdit(), UG_SUCCESS);
        auto* edit = qobject_cast<QLineEdit*>(edited.GetEditWidget());
        ASSERT_NE(edit, nullptr);
        edit->setText("abc");
        beeps = 0;
        // Goes through the box's own handling of its button, which EndDialog would bypass; that
        // handling must finish the open edit and stay when it is refused.
        shown.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(shown.IsWindowVisible());
        EXPECT_EQ(edited.GetEditWidget(), edit);
        EXPECT_EQ(edit->text(), "abc");
        EXPECT_EQ(beeps, 1);
        // Drops the refused text before the box is closed, which leaves the channel as it was.
        edited.EndEdit(true);
        shown.EndDialog(IDCANCEL);
    });
    // IDCANCEL can only come from the EndDialog in the callback, so the earlier press of the
    // button did not end the box.
    EXPECT_EQ(editor.DoModal(), IDCANCEL) << "the box stayed until the operator closed it";
    EXPECT_EQ(tower->parm.frequency, 118700000u);
}

} // namespace
