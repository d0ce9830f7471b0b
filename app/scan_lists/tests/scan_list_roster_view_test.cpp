// The roster scan list: the base view's UpdateEntry, the entry grid's rows and notifications,
// replacing an entry's file, and switching rosters.
#include "scan_lists/scan_list_entry.h"
#include "scan_lists/scan_list_roster_view.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/mouse.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/controls.h"
#include "mfc/dc.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/print_info.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTableView>

#include <filesystem>
#include <memory>

namespace {

// Opens a roster scan list view on sample files and checks its entries, its grid and the
// document's modified mark. WriteSampleFiles writes a roster whose rows are, in order, a group, a
// range and an entry without a file, and the row numbers in the tests rely on that order. Open
// loads a roster, sizes the window and fills the grid, and records the document and frame that the
// tests and TearDown use. Tests then call the grid's handlers as the grid would, or click a cell,
// and compare the Slot objects with the cell texts.
constexpr uint32_t kChannelId = 101, kRangeId = 102, kBankId = 103;

// Writes a group holding one bank with one channel, a range, and a roster of both plus a
// missing file; answers the roster's path.
std::string WriteSampleFiles() {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string group = app->MakeDocPath("marine.qwg"), range = app->MakeDocPath("air band.qwr");
    std::filesystem::create_directories(std::filesystem::path(group).parent_path());
    Group g;
    g.m_name = "Marine";
    g.m_info = "Harbour channels";
    auto* bank = new Bank;
    // The bank has an id of its own, so a test can ask for an object that exists but can take no
    // record.
    bank->m_id = kBankId;
    auto* channel = new Chan;
    channel->m_id = kChannelId;
    channel->m_name = "Harbour";
    channel->parm.frequency = 156800000;
    bank->AddObject(channel);
    g.AddObject(bank);
    EXPECT_EQ(WriteObjectFile(group, g), FILE_OK);
    Range r;
    // The range is the top object of its file and carries the id itself, while the channel lies
    // two levels down in the group's file.
    r.m_id = kRangeId;
    r.m_name = "Air";
    r.parm.low_limit = 118000000;
    r.parm.high_limit = 137000000;
    EXPECT_EQ(WriteObjectFile(range, r), FILE_OK);
    Roster roster;
    // No type code is given to the entries, so the types the grid shows have to come from the
    // files that were loaded.
    for (const std::string& path : {group, range, app->MakeDocPath("gone.qwc")}) {
        auto* slot = new Slot;
        slot->m_path = path;
        slot->m_enabled = 255;
        // Only the range has log and audio set, so a row that showed another entry's settings
        // would stand out.
        slot->m_log = path == range ? 255 : 0;
        slot->m_audio = path == range ? 2 : 0;
        roster.AddObject(slot);
    }
    const std::string rosterPath = app->MakeDocPath("sample.qws");
    // EXPECT, since an ASSERT cannot be used where a value is returned; a failed write is recorded
    // and the test goes on.
    EXPECT_EQ(WriteObjectFile(rosterPath, roster), FILE_OK);
    return rosterPath;
}

// SetUp writes the files but opens no view. A test can therefore have a DialogRecorder ready
// before the messages that opening brings up.
class ScanListRosterViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        AddScanListEntryResources();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        rosterPath = WriteSampleFiles();
        docTemplate = std::make_unique<CMultiDocTemplate>(IDR_RADIO_CONTROL, RUNTIME_CLASS(CRosterDoc),
                                                          RUNTIME_CLASS(CMDIChildWnd),
                                                          RUNTIME_CLASS(CScanListRosterView));
    }
    void TearDown() override {
        // A test that opened no view leaves the handle at 0, and then there is no window to close.
        if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        docTemplate.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    CScanListRosterView* Open(const std::string& path) {
        CDocument* doc = docTemplate->OpenDocumentFile(path.c_str());
        // Answers null when the document does not open, so a caller has to check the result before
        // using the view.
        if (!doc) return nullptr;
        document = dynamic_cast<CRosterDoc*>(doc);
        auto* view = dynamic_cast<CScanListRosterView*>(doc->GetViews().front());
        frame = view->GetParentFrame()->GetSafeHwnd();
        view->GetParentFrame()->MoveWindow(0, 0, 900, 300);
        // Opening has set up the grid once, and this does it again, so a message that came up on
        // each set-up would be recorded twice.
        view->ReloadView();
        ProcessPendingEvents();
        return view;
    }
    // Takes -1 for headings: column -1 is the row's number, row -1 the column's heading.
    std::string Text(CScanListRosterView* view, int col, long row) {
        return std::string(view->Grid().QuickGetText(col, row));
    }
    // GetCell fills a copy of the cell, so looking at its type changes nothing in the grid.
    static bool FileIsButton(CScanListGrid& grid, long row) {
        CUGCell cell;
        grid.GetCell(kColumnFile, row, &cell);
        return cell.GetCellType() == GRID_CELL_BUTTON;
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CRosterDoc* document = nullptr;
    HWND frame = 0;
    std::string rosterPath;
};

TEST_F(ScanListRosterViewTest, UpdateEntryStoresOnlyIntoAnExistingChannelOrRange) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* what;
        uint32_t id;
        const char* tag;
        BYTE storeAsNew;
        BOOL stored;
        const char* name; // of the object with `id` afterwards
    };
    // The cases share one document, so names carry over: the channel is still "Harbour" after the
    // empty tag and "Pilot" from the next case on. A null name means the object is not looked at
    // afterwards.
    const Case cases[] = {
        {"a new entry is never the base's", kChannelId, "New", 255, FALSE, "Harbour"},
        {"an id nothing carries", 999, "Lost", 0, FALSE, nullptr},
        {"id 0 names nothing", 0, "Zero", 0, FALSE, nullptr},
        {"a bank is not a channel", kBankId, "Bank", 0, FALSE, nullptr},
        {"an empty tag keeps the name", kChannelId, "", 0, TRUE, "Harbour"},
        {"a tag renames the channel", kChannelId, "Pilot", 0, TRUE, "Pilot"},
        {"a range takes the record too", kRangeId, "Air 2", 0, TRUE, "Air 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the first stored record would leave the mark set for the cases after it.
        document->SetModifiedFlag(FALSE);
        scan_vfo_record record{};
        record.channel_tag = c.id;
        record.frequency = 156650000;
        EXPECT_EQ(view->UpdateEntry(&record, c.tag, c.storeAsNew), c.stored);
        EXPECT_EQ(document->IsModified(), c.stored);
        // Searches from the document's root down through the loaded files, so a channel inside a
        // bank inside a group is found by its id.
        Object* object = FindScanListObject(document->GetRoot(), c.id);
        if (c.name) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->m_name, c.name);
        }
        // A stored case always has a name in the table, so the object was checked for null above
        // before its type is read here. The range skips the frequency check.
        if (c.stored && object->Type() == OBJECT_TYPE_CHAN) {
            EXPECT_EQ(dynamic_cast<Chan*>(object)->Frequency(), 156650000u);
        }
    }
}

TEST_F(ScanListRosterViewTest, TheBaseOperationsAnswerTheirDefaults) {
    // Made on its own, outside a template, so it has no document and UpdateEntry has nowhere to
    // store.
    CScanListView base;
    EXPECT_TRUE(base.NewFile());
    EXPECT_FALSE(base.SelectFile(nullptr));
    scan_vfo_record record{};
    EXPECT_FALSE(base.UpdateEntry(&record, "x", 0)); // no document
}

TEST_F(ScanListRosterViewTest, TheGridShowsOneRowPerEntry) {
    // Made before Open, because the message about the missing file comes up during opening.
    DialogRecorder boxes;
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    // The entry whose file is gone is not passed off as empty: its file and the reason are
    // named, once however often the grid is set up again.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("gone.qwc: file not found"), std::string::npos)
        << boxes.Boxes()[0].text;
    CScanListGrid& grid = view->Grid();
    // Stops the test if the number of columns is not as expected. The heading array below is
    // indexed up to kScanListColumns, so a new column needs a heading there too.
    ASSERT_EQ(grid.GetNumberCols(), kScanListColumns);
    ASSERT_EQ(grid.GetNumberRows(), 3);
    const char* headings[] = {"Type", "Log", "Audio", "File", "Title", "Info"};
    for (int col = 0; col < kScanListColumns; ++col)
        EXPECT_EQ(Text(view, col, -1), headings[col]);
    struct Row {
        const char *type, *audio, *file, *title, *info;
        BOOL titleReadOnly;
    };
    // titleReadOnly also stands for an entry with nothing loaded: such a row has no title to edit
    // and, further down, no File button.
    const Row rows[] = {{"Group", "None", "marine.qwg", "Marine", "Harbour channels", FALSE},
                        {"Search Range", "All", "air band.qwr", "Air", "", FALSE},
                        {"Empty", "None", "gone.qwc", "", "", TRUE}};
    for (long row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // Rows count from 0 but are labelled from 1, so row 0 reads "1".
        EXPECT_EQ(Text(view, -1, row), std::to_string(row + 1));
        EXPECT_EQ(Text(view, kColumnType, row), rows[row].type);
        EXPECT_EQ(Text(view, kColumnAudio, row), rows[row].audio);
        EXPECT_EQ(Text(view, kColumnFile, row), rows[row].file);
        EXPECT_EQ(Text(view, kColumnTitle, row), rows[row].title);
        EXPECT_EQ(Text(view, kColumnInfo, row), rows[row].info);
        EXPECT_EQ(grid.GetReadOnly(kColumnTitle, row), rows[row].titleReadOnly);
        // Only an entry with a group or range to open shows a File button.
        EXPECT_EQ(FileIsButton(grid, row), !rows[row].titleReadOnly);
        CUGCell log;
        grid.GetCell(kColumnLog, row, &log);
        EXPECT_STREQ(log.GetLabelText(), row == 1 ? "On" : "Off");
    }
}

// An entry's object renamed in another window (the Properties box, the super tactical display)
// shows with its new title at once; a change of an object inside an entry's file leaves the
// rows as they are.
TEST_F(ScanListRosterViewTest, AnEntrysObjectChangedElsewhereShowsAtOnce) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    // Changes the object the entry holds directly, past the grid, so the cells can only learn of
    // it through ShareUpdate.
    auto* range = dynamic_cast<Slot*>(document->GetRoster()->List().at(1))->m_object;
    ASSERT_NE(range, nullptr);
    range->m_name = "Airport";
    range->m_info = "Tower and ground";
    document->ShareUpdate(range, nullptr, 0);
    EXPECT_EQ(Text(view, kColumnTitle, 1), "Airport");
    EXPECT_EQ(Text(view, kColumnInfo, 1), "Tower and ground");
    EXPECT_EQ(Text(view, kColumnTitle, 0), "Marine");

    Object* group = dynamic_cast<Slot*>(document->GetRoster()->List().at(0))->m_object;
    // Checks each level before front() is called on it, which is undefined for an empty list.
    ASSERT_TRUE(group && !group->List().empty() && !group->List().front()->List().empty());
    Object* channel = group->List().front()->List().front();
    channel->m_name = "Pilot";
    // The changed object is a channel two levels below the entry's group. Its name must not end up
    // as the title of the row.
    document->ShareUpdate(channel, nullptr, 0);
    EXPECT_EQ(Text(view, kColumnTitle, 0), "Marine");
}

TEST_F(ScanListRosterViewTest, NotificationsStoreLogAudioTitleAndInfo) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    CScanListGrid& grid = view->Grid();
    Slot* group = grid.EntryAt(0);
    Slot* missing = grid.EntryAt(2);

    CUGCell log;
    grid.GetCell(kColumnLog, 0, &log);
    // Does by hand what a click on the check box does: the number goes into the cell first, then
    // the notification is sent.
    log.SetNumber(1);
    grid.SetCell(kColumnLog, 0, &log);
    EXPECT_EQ(grid.OnCellTypeNotify(0, kColumnLog, 0, GRID_NOTIFY_CHECK_CHANGED, 1), 1);
    // On is stored as 255, not as the 1 the check box reports.
    EXPECT_EQ(group->m_log, 255);
    // The cell is fetched again because log is a copy taken before the notification and still has
    // the old label.
    grid.GetCell(kColumnLog, 0, &log);
    EXPECT_STREQ(log.GetLabelText(), "On");

    struct Choice {
        const char* text;
        uint8_t audio;
    };
    // The text has to match exactly: "All" gives 2, but "all" in small letters is not taken for it
    // and the value is 0.
    for (const Choice& c :
         {Choice{"All", 2}, Choice{"Record Field", 1}, Choice{"None", 0}, Choice{"all", 0}}) {
        CString chosen = c.text;
        // The choice travels as a pointer to the string cast to a number, so the string has to
        // live until the call returns.
        grid.OnCellTypeNotify(0, kColumnAudio, 0, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&chosen));
        EXPECT_EQ(group->m_audio, c.audio) << c.text;
    }

    document->SetModifiedFlag(FALSE);
    CString title = "Coast";
    EXPECT_EQ(grid.OnEditFinish(kColumnTitle, 0, nullptr, title, FALSE), 1);
    EXPECT_EQ(group->m_object->m_name, "Coast");
    EXPECT_TRUE(document->IsModified());
    CString cancelled = "Never";
    // TRUE marks the edit as cancelled, so the text handed over is dropped and the entry's info
    // stays.
    grid.OnEditFinish(kColumnInfo, 0, nullptr, cancelled, TRUE);
    EXPECT_EQ(group->m_object->m_info, "Harbour channels");

    document->SetModifiedFlag(FALSE);
    CString onEmpty = "Nothing";
    // The edit is answered with 1 like the one above, but with no object to hold a title nothing
    // is stored and the document stays unmodified.
    EXPECT_EQ(grid.OnEditFinish(kColumnTitle, 2, nullptr, onEmpty, FALSE), 1);
    EXPECT_EQ(missing->m_object, nullptr);
    EXPECT_FALSE(document->IsModified());
    // Past the list nothing is done.
    EXPECT_EQ(grid.OnCellTypeNotify(0, kColumnLog, 7, GRID_NOTIFY_CHECK_CHANGED, 1), 1);
}

TEST_F(ScanListRosterViewTest, ReplacingAnEntryLoadsTheNewFileOrKeepsTheOldOne) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    CScanListGrid& grid = view->Grid();

    // A file that cannot be read: the entry keeps its group, with a message.
    {
        DialogRecorder boxes;
        // The new file has to be read before the old one is let go. After a failure the checks
        // below expect the object, the type and the file name all as they were.
        EXPECT_FALSE(grid.ReplaceEntry(0, "nowhere.qwg"));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].caption, "File Not Available");
        Slot* entry = grid.EntryAt(0);
        ASSERT_NE(entry->m_object, nullptr);
        EXPECT_EQ(entry->m_object->m_name, "Marine");
        EXPECT_EQ(Text(view, kColumnType, 0), "Group");
        EXPECT_EQ(Text(view, kColumnFile, 0), "marine.qwg");
    }
    // The range in place of the missing channel.
    document->SetModifiedFlag(FALSE);
    // A bare name is looked up in the documents folder. Row 1 already holds the same range, and an
    // entry may name a file that another one uses.
    EXPECT_TRUE(grid.ReplaceEntry(2, "air band.qwr"));
    EXPECT_EQ(grid.EntryAt(2)->m_typeCode, uint32_t(OBJECT_TYPE_RANGE));
    // m_loaded follows the replacement: 255 with a file loaded, 0 once the entry is cleared below.
    EXPECT_EQ(grid.EntryAt(2)->m_loaded, 255);
    EXPECT_EQ(Text(view, kColumnType, 2), "Search Range");
    EXPECT_EQ(Text(view, kColumnTitle, 2), "Air");
    EXPECT_FALSE(grid.GetReadOnly(kColumnTitle, 2));
    EXPECT_TRUE(FileIsButton(grid, 2));
    EXPECT_TRUE(document->IsModified());
    // Cleared: empty and read-only.
    EXPECT_TRUE(grid.ReplaceEntry(0, ""));
    EXPECT_EQ(grid.EntryAt(0)->m_loaded, 0);
    EXPECT_TRUE(grid.EntryAt(0)->m_path.empty());
    EXPECT_EQ(Text(view, kColumnType, 0), "Empty");
    EXPECT_EQ(Text(view, kColumnFile, 0), "");
    EXPECT_TRUE(grid.GetReadOnly(kColumnInfo, 0));
    // No ">>>" button that would open nothing.
    EXPECT_FALSE(FileIsButton(grid, 0));
}

TEST_F(ScanListRosterViewTest, OpeningAnotherRosterKeepsThePreviousOnesEntriesOnDisk) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    Roster other;
    auto* slot = new Slot;
    slot->m_path = CScanApp::GetScanApp()->MakeDocPath("air band.qwr");
    slot->m_enabled = 255;
    other.AddObject(slot);
    ASSERT_EQ(WriteObjectFile(CScanApp::GetScanApp()->MakeDocPath("other.qws"), other), FILE_OK);

    // The new roster is loaded into the document already open, so the same view goes from three
    // rows to one and the document counts as modified.
    view->OpenFile("other.qws");
    EXPECT_EQ(view->Grid().GetNumberRows(), 1);
    EXPECT_TRUE(document->IsModified());

    // Reads the first roster from disk again instead of asking the document, since the document
    // now holds the other one.
    File previous(rosterPath, 0);
    ASSERT_NE(previous.GetObject(), nullptr);
    EXPECT_EQ(previous.GetObject()->List().size(), 3u);
    auto* first = dynamic_cast<Slot*>(previous.GetObject()->List().front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::filesystem::path(first->m_path).filename(), "marine.qwg");
    previous.abandon();
}

TEST_F(ScanListRosterViewTest, TheTypeButtonReplacesTheEntryThroughTheEntryDialog) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    CScanListGrid& grid = view->Grid();
    // The same file and kind, chosen through a click on the entry's button: nothing changes.
    document->SetModifiedFlag(FALSE);
    bool entryShown = false;
    // Set up before the click, because the click opens the dialog and does not return until it has
    // closed. Ending with IDOK accepts what the dialog was opened with.
    WhenShown<CScanListEntry>([&](CScanListEntry& dialog) {
        entryShown = true;
        dialog.EndDialog(IDOK);
    });
    QTableView* table = grid.GetTableView();
    ASSERT_NE(table, nullptr);
    const QModelIndex button = table->model()->index(0, kColumnType);
    // visualRect gives a place in the viewport, so the cell has to be scrolled into view before
    // its centre can be clicked.
    table->scrollTo(button);
    ClickAt(table->viewport(), table->visualRect(button).center());
    EXPECT_TRUE(entryShown);
    EXPECT_FALSE(document->IsModified());
    // A paste does not write over a button's text.
    CString pasted = "pasted";
    // The answer 0 refuses the text, where an edit of a title is answered with 1.
    EXPECT_EQ(grid.OnEditFinish(kColumnFile, 0, nullptr, pasted, FALSE), 0);

    // The range chosen from its list replaces the missing channel.
    std::vector<std::string> groups;
    // The names are gathered while the dialog is open and compared after it has closed, when its
    // list boxes can no longer be asked.
    WhenShown<CScanListEntry>([&](CScanListEntry& dialog) {
        auto* groupList = dynamic_cast<CListBox*>(dialog.GetDlgItem(IDC_ENTRY_GROUPS));
        auto* rangeList = dynamic_cast<CListBox*>(dialog.GetDlgItem(IDC_ENTRY_RANGES));
        for (int i = 0; groupList && i < groupList->GetCount(); ++i)
            groups.push_back(std::string(groupList->GetText(i)));
        // Setting a list box's selection from code sends no selection message, so OnSelectRange is
        // called by hand afterwards.
        if (rangeList) rangeList->SetCurSel(0);
        dialog.OnSelectRange();
        dialog.OnOK();
    });
    EXPECT_EQ(grid.OnCellTypeNotify(0, kColumnType, 2, GRID_NOTIFY_BUTTON_CLICK, 0), 1);
    // The folder also holds a range and a roster, so this shows that the group list takes in group
    // files only.
    EXPECT_EQ(groups, std::vector<std::string>{"marine.qwg"});
    EXPECT_EQ(Text(view, kColumnType, 2), "Search Range");
    EXPECT_EQ(Text(view, kColumnFile, 2), "air band.qwr");
    EXPECT_TRUE(document->IsModified());

    // Groups only: no range list, no range button.
    grid.m_groupsOnly = &grid;
    bool rangesHidden = false;
    WhenShown<CScanListEntry>([&](CScanListEntry& dialog) {
        // The range controls are still part of the dialog, so GetDlgItem finds them; they are only
        // hidden.
        rangesHidden = !dialog.GetDlgItem(IDC_ENTRY_RANGES)->IsWindowVisible() &&
                       !dialog.GetDlgItem(IDC_ENTRY_BROWSE_RANGE)->IsWindowVisible();
        // Clearing takes effect in the grid only after OnOK, and the row then reads "Empty".
        dialog.OnClear();
        dialog.OnOK();
    });
    grid.OnCellTypeNotify(0, kColumnType, 0, GRID_NOTIFY_BUTTON_CLICK, 0);
    EXPECT_TRUE(rangesHidden);
    EXPECT_EQ(Text(view, kColumnType, 0), "Empty");
}

TEST_F(ScanListRosterViewTest, PrintingCountsTheGridsPagesAndEndsWithThePrintingMarkCleared) {
    CScanListRosterView* view = Open(rosterPath);
    ASSERT_NE(view, nullptr);
    // A small page: the six columns do not fit on one.
    QImage page(300, 200, QImage::Format_RGB32);
    // Printing goes onto an image, so no printer is needed. The image, painter and device context
    // are declared in this order so that each is destroyed before the one it draws on.
    QPainter painter(&page);
    CDC dc(&painter);
    CPrintInfo info;
    view->OnBeginPrinting(&dc, &info);
    EXPECT_EQ(view->m_bPrinting, 1);
    // More than one page is needed, because page 2 is printed next.
    EXPECT_GT(info.GetMaxPage(), 1u);
    // As in MFC, the caller running the print loop sets the current page before each OnPrint, and
    // the view takes the page from there.
    info.m_nCurPage = 2;
    view->OnPrint(&dc, &info);
    EXPECT_EQ(view->m_printPage, 2);
    view->OnEndPrinting(&dc, &info);
    EXPECT_EQ(view->m_bPrinting, 0);
}

} // namespace
