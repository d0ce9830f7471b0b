// The group scan list: choosing a group (made when missing, converted after asking on a
// browse-only radio) and storing the tuned channel into it.
#include "scan_lists/scan_list_group_view.h"

#include "scan_lists/ez_search_view.h"

#include "mfc/tests/ui_environment.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "grid/object_grid.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

// Drives a group scan list view on list and group files kept in the documents folder, checking the
// entry, the file, the grid and the document's modified mark. SetUp opens a list with one blank
// entry and lends its view a radio; tests then put a group into that entry with SelectFile, or
// open further lists through the same template. UpdateEntry stores a record into the channels of
// the entry's group, while ShareUpdate tells the view of changes made elsewhere. Handlers and
// recorders for dialogs must be in place before the call that shows the dialog.
class ScanListGroupViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        // As in MFC, a frame window frees itself when destroyed, so this is a bare pointer and
        // TearDown calls DestroyWindow on it without a delete.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        radio.reset(Radio::CreateRadio(1));
        ASSERT_TRUE(radio);
        docTemplate = std::make_unique<CMultiDocTemplate>(IDR_RADIO_CONTROL, RUNTIME_CLASS(CRosterDoc),
                                                          RUNTIME_CLASS(CMDIChildWnd),
                                                          RUNTIME_CLASS(CScanListGroupView));
        const std::string roster = CScanApp::GetScanApp()->MakeDocPath("radio.qws");
        // create_directories is content with a folder that is already there, so this works whether
        // or not something made it earlier.
        std::filesystem::create_directories(std::filesystem::path(roster).parent_path());
        Roster list;
        // The blank entry is what First() hands out and SelectFile fills. Without it the list
        // would be empty and front() would have nothing to answer.
        list.AddObject(new Slot);
        ASSERT_EQ(WriteObjectFile(roster, list), FILE_OK);
        // The cast gives null both when the file does not open and when the document is of another
        // class, so one check covers both.
        document = dynamic_cast<CRosterDoc*>(docTemplate->OpenDocumentFile(roster.c_str()));
        ASSERT_NE(document, nullptr);
        view = dynamic_cast<CScanListGroupView*>(document->GetViews().front());
        // The handle is kept instead of the pointer because a test may close the window itself;
        // TearDown can look a handle up, but could not tell a stale pointer from a good one.
        frame = view->GetParentFrame()->GetSafeHwnd();
        // The view only borrows the radio. The fixture owns it, and it outlives the view because
        // members are destroyed after TearDown has closed the frame.
        view->m_pRadio = radio.get();
    }
    void TearDown() override {
        // The document's frame goes first, then the template that opened it, then the main frame.
        // Events run last, so that work queued by the closing windows is done while the fixture
        // still stands.
        if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        docTemplate.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    // Looks the entry up on each call instead of keeping a pointer. The list must not be empty,
    // which SetUp sees to.
    Slot* First() { return dynamic_cast<Slot*>(document->GetRoster()->List().front()); }
    // A scan list in the documents folder whose one entry is the group at groupPath.
    static std::string WriteListOf(const std::string& name, const std::string& groupPath) {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(name);
        Roster list;
        auto* entry = new Slot;
        // The entry names the group by path only; the group is not attached here, so it is read
        // when the list is opened.
        entry->m_path = groupPath;
        entry->m_typeCode = OBJECT_TYPE_GROUP;
        entry->m_enabled = 255;
        list.AddObject(entry);
        // An ASSERT cannot stand in a function that returns a value, so a failed write is only
        // recorded. Callers that must not go on without the file check HasFailure() themselves.
        EXPECT_EQ(WriteObjectFile(path, list), FILE_OK);
        return path;
    }
    // Writes two banks of two channels, none of them free, since each has a frequency other than
    // 0. The file name doubles as the group's name, which lets a test tell this group from a newly
    // made one. Passing radio->type gives a group of the test's radio, radio->type + 1 one of
    // another radio.
    std::string WriteGroup(const std::string& name, int radioType) {
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(name);
        Group group;
        group.m_radioType = uint16_t(radioType);
        group.m_name = name;
        for (int b = 0; b < 2; ++b) {
            auto* bank = new Bank;
            bank->m_id = 100 + b;
            for (int c = 0; c < 2; ++c) {
                auto* channel = new Chan;
                // Each channel gets an id of its own: bank 0 holds 200 and 201, bank 1 holds 210
                // and 211.
                channel->m_id = 200 + b * 10 + c;
                channel->m_name = "Used";
                channel->parm.frequency = 150000000;
                bank->AddObject(channel);
            }
            group.AddObject(bank);
        }
        EXPECT_EQ(WriteObjectFile(path, group), FILE_OK);
        return path;
    }

    // Declared first, so it is constructed before the members below and destroyed after them; the
    // radio and the template are gone before the app is.
    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<Radio> radio;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CRosterDoc* document = nullptr;
    CScanListGroupView* view = nullptr;
    HWND frame = 0;
};

// No file is written beforehand, so a file on disk after SelectFile can only be one it made.
TEST_F(ScanListGroupViewTest, ANewPathCreatesAGroupNamedAfterTheRadio) {
    EXPECT_EQ(document->m_groupView, 255); // from the view's first update
    const std::string path = CScanApp::GetScanApp()->MakeDocPath("New Marine.qwg");
    ASSERT_TRUE(view->SelectFile(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path)); // the name keeps its case
    Slot* first = First();
    ASSERT_NE(first->m_object, nullptr);
    EXPECT_EQ(first->m_object->Type(), uint32_t(OBJECT_TYPE_GROUP));
    // The title comes from the radio's model name, not from the file name, and ends in a full
    // stop.
    EXPECT_EQ(first->m_object->m_name, "Scan List Group for " + radio->modelName + ".");
    EXPECT_EQ(first->m_path, path);
    EXPECT_EQ(first->m_log, 255);
    EXPECT_EQ(first->m_audio, 1);
    EXPECT_NE(view->GroupGrid(), nullptr);
}

// New Scan List: the name dialog lists the groups with its File name box empty, Enter on it makes
// nothing, and the name typed becomes the new list (Enter once made a file named "*.qwg").
TEST_F(ScanListGroupViewTest, NewScanListAsksANameAndNeverTakesThePatternForOne) {
    // The checks on the dialog run only if it appears; this flag fails the test when it does not.
    bool shown = false;
    // Registered before NewFile because NewFile does not return until the dialog has closed.
    WhenFileDialogShown([&](QFileDialog* chooser) {
        shown = true;
        EXPECT_EQ(chooser->windowTitle().toStdString(), "Select New Scan List Group Name");
        // Qt's own file dialog gives its name box this object name. The ASSERT below leaves only
        // the lambda, not the test.
        auto* box = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), "");
        EXPECT_EQ(chooser->selectedNameFilter().toStdString(), "Scan groups (*.qwg)");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the next line already sees what Enter
        // did to the dialog.
        QApplication::sendEvent(box, &enter);
        EXPECT_TRUE(chooser->isVisible()) << "Enter on no name chose nothing";
        TypeFileName(chooser, "Marine");
        // QFileDialog makes accept() protected while QDialog has it public. Calling through the
        // base reaches the same virtual function, so the file dialog's own handling still runs.
        static_cast<QDialog*>(chooser)->accept();
    });
    ASSERT_TRUE(view->NewFile());
    EXPECT_TRUE(shown);
    // Only "Marine" was typed; the extension and the documents folder are added to it.
    const std::string made = CScanApp::GetScanApp()->MakeDocPath("Marine.qwg");
    EXPECT_EQ(First()->m_path, made);
    EXPECT_TRUE(std::filesystem::exists(made));
    // Goes through the whole folder, since a file made from the pattern would lie beside the
    // expected one and not show in the checks above.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(made).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find('*'), std::string::npos) << entry.path();
}

// Back from EZ Search, which turned the list's entries into ranges and kept a copy of the list
// as it was, the window opens on the group the list had, not on a new empty one.
TEST_F(ScanListGroupViewTest, BackFromEzSearchTheListHasItsGroupAgain) {
    const std::string group = WriteGroup("Browsed.qwg", radio->type);
    const std::string list = WriteListOf("Searched.qws", group);
    // The copy has to be taken now, while the list still names the group; once the list is
    // overwritten below, the copy alone knows it.
    ASSERT_TRUE(std::filesystem::copy_file(list, EzSearchListCopy(list))) << "the copy EZ Search keeps";
    {
        Roster searched;
        auto* entry = new Slot;
        entry->m_path = CScanApp::GetScanApp()->MakeDocPath("Searched_EZ_SEARCH_00.qwr");
        entry->m_typeCode = OBJECT_TYPE_RANGE;
        entry->m_enabled = 255;
        searched.AddObject(entry);
        // The range file really exists, so the group cannot come back merely because the searched
        // entry failed to load.
        ASSERT_EQ(WriteObjectFile(entry->m_path, Range()), FILE_OK);
        ASSERT_EQ(WriteObjectFile(list, searched), FILE_OK);
    }
    // Opening is the whole action under test: neither SelectFile nor the event queue runs before
    // the checks.
    auto* reopened = dynamic_cast<CRosterDoc*>(docTemplate->OpenDocumentFile(list.c_str()));
    ASSERT_NE(reopened, nullptr);
    auto* first = dynamic_cast<Slot*>(reopened->GetRoster()->List().front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_path, group);
    ASSERT_NE(first->m_object, nullptr);
    // WriteGroup named the group after its file, whereas a newly made one would be called "Scan
    // List Group for" and the model.
    EXPECT_EQ(first->m_object->m_name, "Browsed.qwg") << "the group it had, not a new empty one";
    // TearDown knows only the frame SetUp opened, so this second one is closed here.
    if (CView* shown = reopened->GetViews().front()) shown->GetParentFrame()->DestroyWindow();
    ProcessPendingEvents();
}

TEST_F(ScanListGroupViewTest, AGroupOfAnotherRadioIsConvertedOnlyWhenTheOperatorAgrees) {
    const std::string path = WriteGroup("other.qwg", radio->type + 1);
    struct Case {
        const char* what;
        DWORD flags;
        int answer;
        bool asked, opened;
    };
    // The cases share one file, so their order counts. The converting case is last because
    // afterwards the file is no longer a group of another radio, and the cancel case would have
    // nothing to ask about.
    const Case cases[] = {{"a scanning radio opens it without asking", 0, IDOK, false, true},
                          {"cancel leaves the list", RADIO_FLAG_BROWSE_ONLY, IDCANCEL, true, false},
                          {"OK converts", RADIO_FLAG_BROWSE_ONLY, IDOK, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the entry, or the group opened by the first case would still be there when the
        // cancel case expects none.
        First()->reset();
        radio->flags = c.flags;
        // A new recorder for each case starts its list of boxes at none, so the count below
        // belongs to this case alone. The answer is scripted even where no question is expected.
        DialogRecorder boxes;
        boxes.ScriptAnswer(c.answer);
        EXPECT_EQ(view->SelectFile(path.c_str()), c.opened ? TRUE : FALSE);
        EXPECT_EQ(boxes.Boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes.Boxes()[0].caption, "other.qwg");
        }
        EXPECT_EQ(First()->m_object != nullptr, c.opened);
    }
    // The entry still holds the group of the last case, the converted one.
    auto* group = dynamic_cast<Group*>(First()->m_object);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_radioType, radio->type);
    // The grid shows the group's channels on a sheet of their own, headed by the file's name.
    CObjectGrid* grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    const int sheet = grid->GetSheetNumber();
    EXPECT_EQ(grid->SheetObjectType(sheet), uint32_t(OBJECT_TYPE_CHAN));
    // Counted from the group as it now is instead of a fixed 4 (two banks of two), so the check
    // holds even if converting changes the number. Children that are not channels are left out.
    long channels = 0;
    for (Object* bank : group->List())
        for (Object* child : bank->List())
            channels += child->Type() == OBJECT_TYPE_CHAN ? 1 : 0;
    EXPECT_EQ(grid->GetNumberRows(), channels);
    // Rows below zero are headings: row -1 holds the column headings, row -2 the line with the
    // file and radio.
    EXPECT_EQ(std::string(grid->QuickGetText(0, -2)), "File name: other.qwg [" + radio->modelName + "]");
}

// A group whose conversion the file cannot take is told with the file's name and the reason; the
// list keeps what it had and the file what it held.
TEST_F(ScanListGroupViewTest, AConversionTheFileCannotTakeIsToldAndLeavesListAndFileAsTheyWere) {
    const std::string path = WriteGroup("other.qwg", radio->type + 1);
    const std::string before = FileContents(path);
    // A browse-only radio and a group of another type bring up the question, and agreeing to it
    // makes the view write the file.
    radio->flags = RADIO_FLAG_BROWSE_ONLY;
    First()->reset();
    ::chmod(path.c_str(), 0444);
    // The file has just been made read-only. It can still be read, so the question comes up as
    // usual, and only the save after OK fails.
    DialogRecorder boxes;
    boxes.ScriptAnswer(IDOK); // convert
    EXPECT_FALSE(view->SelectFile(path.c_str()));
    ::chmod(path.c_str(), 0644);
    // Box 0 is the question about converting, box 1 the message about the failed save.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    const auto told = boxes.Boxes()[1];
    EXPECT_EQ(told.caption, "Cannot save");
    EXPECT_NE(told.text.find("\"" + path + "\": " + FileStatusText(FILE_ACCESS_DENIED)), std::string::npos)
        << told.text;
    // The entry was blank before the call, so a path left behind here would mean it was changed
    // before the save had succeeded.
    EXPECT_EQ(First()->m_object, nullptr);
    EXPECT_TRUE(First()->m_path.empty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files into the test
    // log.
    EXPECT_TRUE(FileContents(path) == before) << "the file keeps every byte";
}

// A list whose group cannot be read opens without it, and the operator reads which file and
// why; the file keeps every byte.
TEST_F(ScanListGroupViewTest, AListWhoseGroupCannotBeReadNamesTheFileAndLeavesIt) {
    const std::string damaged = CScanApp::GetScanApp()->MakeDocPath("damaged.qwg");
    {
        std::ofstream out(damaged, std::ios::binary);
        // The bytes follow a formula (7, 138, 13 and so on), so each run damages the file alike.
        // The status expected below belongs to this content and length.
        for (int i = 0; i < 4096; ++i)
            out.put(char((i * 131 + 7) & 0xFF));
    }
    const std::string before = FileContents(damaged);
    // The list itself is sound; only the group it names is damaged.
    const std::string listPath = WriteListOf("damaged list.qws", damaged);
    ASSERT_FALSE(HasFailure());
    // The message comes up while the list is being opened, so the recorder must exist before that.
    DialogRecorder boxes;
    auto* opened = dynamic_cast<CRosterDoc*>(docTemplate->OpenDocumentFile(listPath.c_str()));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const auto told = boxes.Boxes()[0];
    EXPECT_EQ(told.caption, "Cannot open");
    EXPECT_NE(told.text.find("\"" + damaged + "\": " + FileStatusText(FILE_TRUNCATED)), std::string::npos)
        << told.text;
    EXPECT_TRUE(FileContents(damaged) == before) << "the file keeps every byte";
    opened->GetViews().front()->GetParentFrame()->DestroyWindow();
}

// Two channels are freed, then records are stored until the group is full, which shows both the
// order of the search and its end.
TEST_F(ScanListGroupViewTest, StoringAsNewTakesTheFirstFreeChannelInBankThenChannelOrder) {
    const std::string path = WriteGroup("store.qwg", radio->type);
    ASSERT_TRUE(view->SelectFile(path.c_str()));
    Object* group = First()->m_object;
    // Bank 1 channel 0 and bank 0 channel 1 are chosen so that the order shows: going by channel
    // first would reach bank 1 channel 0 first, going by bank first reaches bank 0 channel 1.
    Object* firstFree = group->List()[1]->List()[0];
    Object* secondFree = group->List()[0]->List()[1];
    // A frequency of 0 is what makes a channel free.
    dynamic_cast<Chan*>(firstFree)->parm.frequency = 0;
    dynamic_cast<Chan*>(secondFree)->parm.frequency = 0;
    std::swap(firstFree, secondFree); // bank 0 comes first

    scan_vfo_record record{};
    record.frequency = 162550000;
    // Copies the seven letters without a terminator; the rest of the field stays zero from the {}
    // above. The stored name comes out as 16 characters, the seven letters and nine blanks.
    std::memcpy(record.info_text, "Weather", 7);
    struct Case {
        const char* what;
        int32_t id;
        const char* tag;
        BYTE storeAsNew;
        BOOL stored;
        Object* into;
        const char* name;
    };
    // The cases build on each other: the first fills bank 0 channel 1, the second bank 1 channel
    // 0, and the third then finds no free channel.
    const Case cases[] = {
        {"id 0 is stored as new, named by its tag text", 0, "", 0, TRUE, firstFree, "Weather         "},
        {"a tag names the next free channel", 0, "NOAA", 255, TRUE, secondFree, "NOAA"},
        {"a full group stores nothing", 0, "Full", 255, FALSE, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that a modified mark left by the one before does not count for
        // this one.
        document->SetModifiedFlag(FALSE);
        record.channel_tag = c.id;
        EXPECT_EQ(view->UpdateEntry(&record, c.tag, c.storeAsNew), c.stored);
        EXPECT_EQ(document->IsModified(), c.stored);
        if (c.into) {
            EXPECT_EQ(c.into->m_name, c.name);
            EXPECT_EQ(dynamic_cast<Chan*>(c.into)->Frequency(), 162550000u);
        }
    }
}

TEST_F(ScanListGroupViewTest, TheFileHintChangesOnlyTheCurrentSheetsHeading) {
    ASSERT_TRUE(view->SelectFile(WriteGroup("first.qwg", radio->type).c_str()));
    CObjectGrid* grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    // A second sheet is needed, because the test also checks a heading that must stay as it was.
    ASSERT_GT(grid->GetNumberSheets(), 1);
    const int current = grid->GetSheetNumber();
    const int other = current == 0 ? 1 : 0;
    // No renamed.qwg is on disk; the heading follows the path in the entry without the file being
    // there.
    First()->m_path = CScanApp::GetScanApp()->MakeDocPath("renamed.qwg");
    document->ShareUpdate(First(), nullptr, kHintSlotFile);
    const std::string model = " [" + radio->modelName + "]";
    EXPECT_EQ(std::string(grid->QuickGetText(0, -2)), "File name: renamed.qwg" + model);
    // QuickGetText reads the current sheet, so the other sheet has to be made current before its
    // heading can be checked.
    grid->SetSheetNumber(other);
    EXPECT_EQ(std::string(grid->QuickGetText(0, -2)), "File name: first.qwg" + model);
}

// The radio window leaves its rows to the message queue while its radio connects; an entry
// switched to another file meanwhile must be the one the heading names once the rows come.
TEST_F(ScanListGroupViewTest, AFileSwitchedWhileTheFillWaitsIsTheOneTheHeadingNames) {
    const std::string first = WriteGroup("first.qwg", radio->type);
    const std::string second = WriteGroup("second.qwg", radio->type);
    const std::string rosterPath = WriteListOf("queued.qws", first);
    ASSERT_FALSE(HasFailure());
    auto* queued = dynamic_cast<CRosterDoc*>(docTemplate->OpenDocumentFile(rosterPath.c_str()));
    ASSERT_NE(queued, nullptr);
    auto* queuedView = dynamic_cast<CScanListGroupView*>(queued->GetViews().front());
    ASSERT_NE(queuedView, nullptr);
    const HWND queuedFrame = queuedView->GetParentFrame()->GetSafeHwnd();
    queuedView->m_pRadio = radio.get();

    auto* slot = dynamic_cast<Slot*>(queued->GetRoster()->List().front());
    // The entry gives up the first group before its path changes, and Load then reads the file the
    // new path names.
    slot->Release();
    slot->m_path = second;
    ASSERT_EQ(slot->Load(0), FILE_OK);
    // The queue has not been run since the list was opened, so this hint reaches the view before
    // its rows do.
    queued->ShareUpdate(slot, nullptr, kHintSlotFile);
    ProcessPendingEvents(); // the fill the initial update queued

    CObjectGrid* grid = queuedView->GroupGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(std::string(grid->QuickGetText(0, -2)), "File name: second.qwg [" + radio->modelName + "]");
    if (CWnd* window = CWnd::FromHandlePermanent(queuedFrame)) window->DestroyWindow();
}

// Another window's edit of a channel (the Properties box's own grid on the same document, the
// super tactical display's lock-out) shows in the tab at once, without a refresh.
TEST_F(ScanListGroupViewTest, AnotherWindowsEditOfAChannelShowsAtOnce) {
    ASSERT_TRUE(view->SelectFile(WriteGroup("edited.qwg", radio->type).c_str()));
    CObjectGrid* grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    auto* group = dynamic_cast<Group*>(First()->m_object);
    ASSERT_NE(group, nullptr);
    Object* channel = group->List().at(1)->List().at(0);
    const int sheet = grid->GetSheetNumber();
    // ObjectRow counts from one and GetCell from zero. A result of 0 becomes -1, which the next
    // line refuses.
    const long row = grid->ObjectRow(sheet, channel) - 1;
    ASSERT_GE(row, 0) << "the tab shows the channel";
    // Finds the column by its field in the heading row, then reads the channel's cell there. The
    // cell is fetched anew on each call, so the answer is what the tab holds at that moment.
    // GetCell failing past the last column ends the search.
    const auto shown = [&](DWORD field) {
        CUGCell cell;
        for (int col = 0; grid->GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == field) {
                grid->GetCell(col, row, &cell);
                // The lock-out cell is a check box, so its number is read; other fields are read
                // as text.
                return field == FIELD_LOCKOUT ? std::to_string(int(cell.GetNumber()))
                                              : std::string(cell.GetText());
            }
        return std::string("no such column");
    };
    ASSERT_EQ(shown(FIELD_NAME), "Used");
    ASSERT_EQ(shown(FIELD_LOCKOUT), "0");

    // The Properties box: a grid of its own on the channel alone, in the same document.
    CWnd box;
    ASSERT_TRUE(box.CreateEx(0, "Host", "", WS_POPUP, CRect(0, 0, 600, 100), nullptr, 0));
    CObjectGrid properties;
    ASSERT_TRUE(properties.CreateGrid(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 100), &box, 1201));
    // The second grid gets the same channel and the same document, with the channel in row 0; the
    // document is the link to the tab.
    ASSERT_EQ(properties.LoadObjectItself(channel, radio.get(), document), UG_SUCCESS);
    CUGCell cell;
    // Starting at -1 lets the checks below tell a missing column from column 0.
    int nameColumn = -1, lockColumn = -1;
    for (int col = 0; properties.GetCell(col, -1, &cell) == UG_SUCCESS; ++col) {
        if (cell.GetField() == FIELD_NAME) nameColumn = col;
        if (cell.GetField() == FIELD_LOCKOUT) lockColumn = col;
    }
    ASSERT_GE(nameColumn, 0);
    ASSERT_GE(lockColumn, 0);
    CString name = "Tower";
    // The closing FALSE says the edit was not cancelled. No events are run before the next check,
    // so the tab must have changed within this call.
    ASSERT_TRUE(properties.OnEditFinish(nameColumn, 0, nullptr, name, FALSE));
    EXPECT_EQ(shown(FIELD_NAME), "Tower");
    properties.OnCellTypeNotify(0, lockColumn, 0, GRID_NOTIFY_CHECK_CHANGED, 1);
    EXPECT_EQ(shown(FIELD_LOCKOUT), "1");

    // The super tactical display changes the object itself and tells the document's views.
    channel->m_lockout = 0;
    // The assignment above left the tab showing 1, the value from the check box; this call is what
    // makes it read the channel again.
    document->ShareUpdate(channel, nullptr, 1018);
    EXPECT_EQ(shown(FIELD_LOCKOUT), "0");

    // The grid is a child of the box, so it is destroyed before its parent.
    properties.DestroyWindow();
    box.DestroyWindow();
}

} // namespace
