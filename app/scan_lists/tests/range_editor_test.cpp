// The range editor: filling a range from the band table, moving it to another radio type, the
// lock-out map of a free range and of a scan list's range, and a range opened from a roster
// entry (the entry keeps it).
#include "scan_lists/range_editor.h"
#include "scan_lists/scan_list_roster_view.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"

#include "dravik/band_select.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/dc.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/print_info.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The operator's choices, scripted.
class ScriptedRangeView : public CRangeView {
    // The document template creates the view through its runtime class, so a test never constructs
    // one itself. That is why the scripted answers below are static rather than passed in.
    DECLARE_DYNCREATE(ScriptedRangeView)
public:
    // Returning 0 leaves the record untouched, which stands for a cancelled chooser. Otherwise the
    // middle entry of the built-in table fills it: in a table of 9 entries that is index 4. The
    // band table test computes the same index to know what to expect.
    int SelectBand(scan_vfo_record& record) override {
        if (!bandChosen) return 0;
        const BandPlanEntry& entry = BuiltInBandPlan()[BuiltInBandPlan().size() / 2];
        record.low_limit = entry.lower;
        record.high_limit = entry.upper;
        record.frequency = entry.lower;
        record.step = entry.step;
        return 1;
    }
    // The count goes up before the answer is decided, so a chooser that returns nothing still
    // counts as asked. A negative type stands for nothing chosen.
    Radio* SelectRadio() override {
        ++radioAsked;
        return radioType < 0 ? nullptr : Radio::CreateRadio(radioType);
    }
    // Counts the call instead of opening an editor, so a test can tell whether the view took the
    // path for a range without an owner.
    void EditFreeLockOutMap(Range&) override { ++freeMaps; }

    // These outlive a single test, so SetUp puts them back to their defaults.
    static inline bool bandChosen = false;
    static inline int radioType = -1;
    static inline int radioAsked = 0;
    static inline int freeMaps = 0;
};
IMPLEMENT_DYNCREATE(ScriptedRangeView, CRangeView)

namespace {

// Runs the real range document and frame around the scripted view, inside a main MDI window and a
// temporary home that holds one range file, "Air Band.qwr".
class RangeEditorTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The resources come first because the frame and the templates below look theirs up by ID.
        AfxSetResourceModule(&VeltrimResources());
        AddRangeEditorResources();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        app.m_pMainWnd = main;
        ScriptedRangeView::bandChosen = false;
        ScriptedRangeView::radioType = -1;
        ScriptedRangeView::radioAsked = 0;
        ScriptedRangeView::freeMaps = 0;
        path = CScanApp::GetScanApp()->MakeDocPath("Air Band.qwr");
        // The folder has to exist before the file is written into it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Range range;
        range.m_name = "Air";
        range.m_info = "Tower";
        // Radio type 1 is the baseline of the radio type test, where a type still at 1 means that
        // nothing changed.
        range.m_radioType = 1;
        range.parm.low_limit = 118000000;
        range.parm.high_limit = 137000000;
        ASSERT_EQ(WriteObjectFile(path, range), FILE_OK);
        editor =
            std::make_unique<CMultiDocTemplate>(IDR_RANGE_EDITOR, RUNTIME_CLASS(CRangeDoc),
                                                RUNTIME_CLASS(CRangeFrame), RUNTIME_CLASS(ScriptedRangeView));
    }
    // The templates go before the main window. The application's pointer is cleared before the
    // window it names is destroyed, and the last call lets events posted during destruction run
    // while the fixture still exists.
    void TearDown() override {
        editor.reset();
        rosters.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    // Takes a plain path or one with the roster prefix. The result is null when the document did
    // not open or its first view is not the scripted one, so callers assert on it before use.
    ScriptedRangeView* Open(const std::string& name) {
        CDocument* doc = editor->OpenDocumentFile(name.c_str());
        return doc ? dynamic_cast<ScriptedRangeView*>(doc->GetViews().front()) : nullptr;
    }
    // A roster document whose one entry holds the range file.
    CRosterDoc* OpenRoster() {
        Roster roster;
        auto* slot = new Slot;
        slot->m_path = path;
        slot->m_enabled = 255;
        roster.AddObject(slot);
        const std::string rosterPath = CScanApp::GetScanApp()->MakeDocPath("list.qws");
        EXPECT_EQ(WriteObjectFile(rosterPath, roster), FILE_OK);
        // Kept in a member because the returned document is still used after this function ends;
        // TearDown releases it.
        rosters = std::make_unique<CMultiDocTemplate>(IDR_RADIO_CONTROL, RUNTIME_CLASS(CRosterDoc),
                                                      RUNTIME_CLASS(CMDIChildWnd),
                                                      RUNTIME_CLASS(CScanListRosterView));
        auto* document = dynamic_cast<CRosterDoc*>(rosters->OpenDocumentFile(rosterPath.c_str()));
        // The slot was written with a path only. After this call the roster test requires its
        // m_object to be set.
        if (document) document->GetRoster()->Load(0);
        return document;
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> editor, rosters;
    std::string path;
};

TEST_F(RangeEditorTest, TheBandTableFillsTheRangeOnlyWhenABandIsChosen) {
    ScriptedRangeView* view = Open(path);
    ASSERT_NE(view, nullptr);
    CRangeDoc* document = view->GetRangeDocument();
    // No band is chosen yet, so SelectBand returns 0. Name, info and the modified flag must all
    // stay as the file gave them.
    view->OnFillFromBandTable();
    EXPECT_EQ(document->GetRange()->m_name, "Air");
    EXPECT_EQ(document->GetRange()->m_info, "Tower");
    EXPECT_FALSE(document->IsModified());

    ScriptedRangeView::bandChosen = true;
    view->OnFillFromBandTable();
    // Looked up by position instead of by a fixed name, so the test keeps working when the band
    // table changes.
    const BandPlanEntry& entry = BuiltInBandPlan()[BuiltInBandPlan().size() / 2];
    EXPECT_EQ(document->GetRange()->m_name, entry.name);
    EXPECT_EQ(document->GetRange()->m_info,
              "Created from " + CScanApp::GetScanApp()->ApplicationLabel() + " band table.");
    EXPECT_EQ(document->GetRange()->parm.low_limit, entry.lower);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(RangeEditorTest, ChangingTheRadioTypeAsksAndClosesTheWindow) {
    // Here asked tells whether a message box is expected, and typeAfter is the radio type the
    // range must end with.
    struct Case {
        const char* what;
        int chosen;
        int answer;
        bool asked;
        int typeAfter;
    };
    // In the last row the chooser gives type 5, which differs from 1, so a box appears. OK then
    // sets the type to 5, marks the document modified and posts the close. The first two rows
    // never reach the box, so their answer is not used.
    const Case cases[] = {{"nothing chosen", -1, IDOK, false, 1},
                          {"the same type asks nothing", 1, IDOK, false, 1},
                          {"cancel keeps the type", 5, IDCANCEL, true, 1},
                          {"OK changes it and closes", 5, IDOK, true, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRangeView* view = Open(path);
        ASSERT_NE(view, nullptr);
        // The handle is taken before the change, because in the last case the frame is gone by the
        // time it is checked. Looking the handle up afterwards gives null once the window is
        // destroyed.
        const HWND frame = view->GetParentFrame()->GetSafeHwnd();
        CRangeDoc* document = view->GetRangeDocument();
        ScriptedRangeView::radioType = c.chosen;
        // A fresh recorder for each case, so boxes and scripted answers do not carry over to the
        // next.
        DialogRecorder boxes;
        boxes.ScriptAnswer(c.answer);
        view->OnChangeRadioType();
        ASSERT_EQ(boxes.Boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            // A result of 0 from rfind with start 0 means that the caption begins with this text.
            EXPECT_EQ(boxes.Boxes()[0].caption.rfind("Change Radio Type - ", 0), 0u);
        }
        EXPECT_EQ(document->GetRange()->m_radioType, c.typeAfter);
        EXPECT_EQ(document->IsModified(), c.typeAfter != 1);
        if (c.typeAfter != 1) {
            // This works because the close is posted, not run inside OnChangeRadioType: the flag
            // can still be cleared before the events are processed.
            document->SetModifiedFlag(FALSE); // the close asks nothing here
            ProcessPendingEvents();
            EXPECT_EQ(CWnd::FromHandlePermanent(frame), nullptr); // the posted close ran
        } else {
            // The unchanged cases leave the window open, so it is closed by hand. The file is
            // never saved here, so the next case again reads type 1.
            CWnd::FromHandlePermanent(frame)->DestroyWindow();
        }
    }
}

TEST_F(RangeEditorTest, ARangeOpenedFromARosterEntryIsTheEntrysAndStaysItsOwn) {
    CRosterDoc* roster = OpenRoster();
    ASSERT_NE(roster, nullptr);
    auto* slot = dynamic_cast<Slot*>(roster->GetRoster()->List().front());
    ASSERT_NE(slot->m_object, nullptr);

    // With this prefix the path opens the object the roster entry already holds, with the roster
    // as owner. The bare path gives a range without an owner, as AFreeRangesMapIsEditedHere shows.
    ScriptedRangeView* view = Open("\\[]\\" + path);
    ASSERT_NE(view, nullptr);
    CRangeDoc* document = view->GetRangeDocument();
    EXPECT_EQ(document->GetRange(), slot->m_object);
    EXPECT_EQ(document->GetOwner(), roster);

    // Owned: the radio type stays, and without a radio window the map is not edited.
    ScriptedRangeView::radioType = 5;
    // Type 5 would be accepted if the view asked for it, so a count of 0 shows that the chooser
    // was never opened.
    view->OnChangeRadioType();
    EXPECT_EQ(ScriptedRangeView::radioAsked, 0);
    view->OnLockOutMap();
    EXPECT_EQ(ScriptedRangeView::freeMaps, 0);

    view->GetParentFrame()->DestroyWindow();
    ProcessPendingEvents();
    ASSERT_NE(slot->m_object, nullptr);
    EXPECT_EQ(slot->m_object->m_name, "Air"); // still the entry's, not freed
}

TEST_F(RangeEditorTest, SaveAsWritesTheRangeElsewhereAndLeavesTheFileItCameFrom) {
    // The window's menu offers it: a save that failed can go to another folder.
    std::function<bool(const std::vector<MenuItemResource>&)> offers = [&](const auto& items) {
        // Submenus are searched by recursion, which is why the lambda is held in a std::function
        // it can name. An empty item list ends it with false.
        for (const MenuItemResource& item : items)
            if (item.id == ID_FILE_SAVE_AS || offers(item.items)) return true;
        return false;
    };
    const MenuResource* menu = AfxFindMenu(IDR_RANGE_EDITOR);
    ASSERT_NE(menu, nullptr) << "the range editor has a menu of its own";
    EXPECT_TRUE(offers(menu->items));

    ScriptedRangeView* view = Open(path);
    ASSERT_NE(view, nullptr);
    CRangeDoc* document = view->GetRangeDocument();
    document->GetRange()->m_name = "Approach";
    document->SetModifiedFlag();
    const std::string copy = CScanApp::GetScanApp()->MakeDocPath("Approach.qwr");
    // Set up before the command is sent, because SendMessage returns only after the command has
    // been handled. The cast is needed since accept is protected in QFileDialog but public in
    // QDialog.
    WhenFileDialogShown([&](QFileDialog* chooser) {
        TypeFileName(chooser, copy);
        static_cast<QDialog*>(chooser)->accept();
    });
    view->GetParentFrame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);

    File saved(copy, FILE_MODE_READ);
    ASSERT_EQ(saved.Status(), FILE_OK);
    auto* range = dynamic_cast<Range*>(saved.GetObject());
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->m_name, "Approach");
    // The edit to "Approach" was made in memory only, so the first file must still read "Air".
    File original(path, FILE_MODE_READ);
    ASSERT_EQ(original.Status(), FILE_OK);
    ASSERT_NE(dynamic_cast<Range*>(original.GetObject()), nullptr);
    EXPECT_EQ(dynamic_cast<Range*>(original.GetObject())->m_name, "Air");
    // After Save As the document belongs to the new path and counts as saved, so a later save
    // would go to the copy.
    EXPECT_EQ(std::string(document->GetPathName()), copy);
    EXPECT_FALSE(document->IsModified());
    view->GetParentFrame()->DestroyWindow();
}

TEST_F(RangeEditorTest, AFreeRangesMapIsEditedHere) {
    ScriptedRangeView* view = Open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetRangeDocument()->GetOwner(), nullptr);
    view->OnLockOutMap();
    EXPECT_EQ(ScriptedRangeView::freeMaps, 1);
    view->GetParentFrame()->DestroyWindow();
}

TEST_F(RangeEditorTest, ASavedBarStateIsAppliedAndAStaleOneIsReplacedByTheBarAsItIs) {
    CScanApp* scanApp = CScanApp::GetScanApp();
    struct Case {
        const char* what;
        const char* saved;
        bool visible;
    };
    // The first two states cannot be applied, so the bar keeps its default and stays visible. Only
    // the third is well formed, and it hides the bar.
    const Case cases[] = {
        {"not JSON", "{bars: [", true},
        {"not a list of bars", R"({"bars": 7})", true},
        {"the bar hidden", R"({"bars": [{"title": "Range Tools", "visible": false, "controls": []}]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the window opens, since the saved state has to be there when the frame
        // sets up its bar.
        scanApp->WriteProfileStringA(kRangeToolBarSection, "Bars", c.saved);
        ScriptedRangeView* view = Open(path);
        ASSERT_NE(view, nullptr);
        auto* frame = dynamic_cast<CRangeFrame*>(view->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->ToolBar(), nullptr);
        EXPECT_EQ(frame->ToolBar()->IsVisible() != FALSE, c.visible);
        // A state that applied stays; a stale one is already replaced by one that loads.
        const std::string now = scanApp->GetProfileStringA(kRangeToolBarSection, "Bars", "");
        if (c.visible) {
            EXPECT_NE(now.find("Range Tools"), std::string::npos) << now;
        }
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
}

TEST_F(RangeEditorTest, PrintingTellsThePrintJobTheGridsPageCount) {
    ScriptedRangeView* view = Open(path);
    ASSERT_NE(view, nullptr);
    struct Case {
        int width, height;
        bool several;
    };
    // The large page holds the whole grid, while the small one forces it onto several pages.
    for (Case c : {Case{2000, 3000, false}, Case{260, 160, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // An image stands in for the printer. It is declared before the painter so that the
        // painter is destroyed first, as Qt requires of a paint device.
        QImage page(c.width, c.height, QImage::Format_RGB32);
        QPainter painter(&page);
        CDC dc(&painter);
        CPrintInfo info;
        view->OnBeginPrinting(&dc, &info);
        EXPECT_EQ(view->m_printing, 1);
        CObjectGrid& grid = view->Grid();
        // The grid is asked directly for the page count of its full extent, from cell 0,0 to the
        // last column and row, to compare with what the view told the print job.
        const int pages =
            grid.PrintInit(&dc, nullptr, 0, 0, grid.GetNumberCols() - 1, grid.GetNumberRows() - 1);
        EXPECT_EQ(int(info.GetMaxPage()), pages);
        EXPECT_EQ(pages > 1, c.several) << pages;
        // Jumps to the last page. With 3 pages m_nCurPage is 3, and m_printPage must then be 3 as
        // well, so both count from one.
        info.m_nCurPage = info.GetMaxPage();
        view->OnPrint(&dc, &info);
        EXPECT_EQ(view->m_printPage, pages);
        view->OnEndPrinting(&dc, &info);
        EXPECT_EQ(view->m_printing, 0);
    }
    view->GetParentFrame()->DestroyWindow();
}

TEST_F(RangeEditorTest, TheProgramRegistersTheTemplate) {
    // Checks the maker found under this ID, not the template SetUp builds by hand around the
    // scripted view.
    EXPECT_TRUE(DocTemplateMaker(IDR_RANGE_EDITOR));
}

} // namespace
