// Objects dragged from another window's object tree onto the group tree, as the operator drags
// them with the mouse (also from the editor's own Files tab): a site becomes the bank it is
// dropped on, a system on empty space a new bank, and the source keeps what it had.
#include "group_editor_fixture.h"

#include "profile_editor/tests/object_tree_fixture.h"
#include "testing/ui/modal_dialog.h"

#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "mfc/controls.h"
#include "profile_editor/trunk_site_selector.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

// Drags objects with simulated mouse input onto the group tree and checks both ends: what the
// group received and that the source is unchanged. This fixture drags from a tree in a window of
// its own, while FilesPaneDragTest, further down, drags from the editor's Files pane after a click
// has loaded a file. Both write the group file before opening the editor and show the windows
// before dragging, because drop points are screen positions. The source tree is expanded first so
// that nested sites have a row to drag.
class GroupDragTest : public GroupEditorTest {
protected:
    void SetUp() override {
        GroupEditorTest::SetUp();
        WriteGroup();
        ASSERT_NE(Open(), nullptr);
        main->ShowWindow(SW_SHOW);
        frame->ShowWindow(SW_SHOW);
        source = std::make_unique<TreeHost>(RUNTIME_CLASS(TestObjectTree), CRect(1050, 0, 1350, 400));
        from = static_cast<TestObjectTree*>(source->View());
        county = AddNamed<System>(from->root.get(), "County");
        north = AddNamed<Site>(county, "North");
        AddNamed<Freq>(north, "Dispatch")->m_frequency = 155550000;
        AddNamed<Freq>(north, "Tac")->m_frequency = 155610000;
        from->OnInitialUpdate();
        TreeWidgetOf(from)->expandAll();
        ProcessPendingEvents();
    }
    void TearDown() override {
        // The source window goes before the editor's own teardown. The pointers from, county and
        // north lead into it and must not be used after this.
        source.reset();
        GroupEditorTest::TearDown();
    }
    std::unique_ptr<TreeHost> source;
    TestObjectTree* from = nullptr;
    System* county = nullptr;
    Site* north = nullptr;
};

TEST_F(GroupDragTest, ASiteDroppedOnABankFillsItAndTheSourceKeepsIt) {
    DialogRecorder recorder;
    DragObject(from, north, {ScreenPointOf(Tree(), BankAt(1))});
    EXPECT_EQ(BankAt(1)->m_name, "North");
    EXPECT_EQ(Names(BankAt(1)->Channels()), (std::vector<std::string>{"Dispatch", "Tac"}));
    EXPECT_TRUE(frame->m_document->IsModified());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_EQ(Names(north->List()), (std::vector<std::string>{"Dispatch", "Tac"}));
    // The drop works on copies: the comment on the source frequency stays empty, although a
    // dropped site's name is added to the comment of the channel made from it.
    EXPECT_EQ(north->GetFirstFreq()->m_info, "");
}

TEST_F(GroupDragTest, ASystemOnEmptySpaceBecomesANewBank) {
    const size_t banks = TheGroup()->Banks().size();
    QWidget* viewport = TreeWidgetOf(Tree())->viewport();
    // A point 10 pixels above the bottom edge of the tree. It counts as empty space only while the
    // rows end above it, so a much longer group would turn this into a drop on an entry.
    const QPoint empty = viewport->mapToGlobal(QPoint(40, viewport->height() - 10));
    DragObject(from, county, {CPoint(empty.x(), empty.y())});
    ASSERT_EQ(TheGroup()->Banks().size(), banks + 1);
    EXPECT_EQ(TheGroup()->Banks().back()->m_name, "County");
    // The new bank is also selected, so the operator lands on what the drop made.
    EXPECT_EQ(Tree()->CaretObject(), TheGroup()->Banks().back());
}

// The editor's own Files pane: a system file of the documents folder, read when its line is
// clicked, gives its objects to the group tree as copies.
class FilesPaneDragTest : public GroupEditorTest {
protected:
    // Both system files are written before the editor opens, so they are already in the folder
    // when the Files pane appears. One is conventional with a single site, the other trunked with
    // two.
    void SetUp() override {
        GroupEditorTest::SetUp();
        WriteGroup();
        const std::string folder = CFileTreeView::DocumentsFolder();
        System conventional;
        conventional.m_name = "County";
        Site* north = AddNamed<Site>(&conventional, "North");
        AddNamed<Freq>(north, "Dispatch")->m_frequency = 155550000;
        AddNamed<Freq>(north, "Tac")->m_frequency = 155610000;
        ASSERT_EQ(WriteObjectFile(folder + "/county.qxs", conventional), FILE_OK);
        System trunked;
        trunked.m_name = "Metro";
        trunked.m_systemKind = 3;
        // Each site's only frequency is named after the site, "East 1" or "West 1", so a channel
        // name in the bank tells which site it came from.
        for (const char* name : {"East", "West"})
            AddNamed<Freq>(AddNamed<Site>(&trunked, name), std::string(name) + " 1")->m_frequency = 851012500;
        ASSERT_EQ(WriteObjectFile(folder + "/metro.qxs", trunked), FILE_OK);
        ASSERT_NE(Open(), nullptr);
        main->ShowWindow(SW_SHOW);
        frame->ShowWindow(SW_SHOW);
        files = frame->m_filesView;
        frame->m_tabs.SetActiveView(files);
        ProcessPendingEvents();
    }
    // The operator clicks the file's line, which reads its objects, and opens them all.
    System* OpenFile(const std::string& name) {
        // A file the pane does not list gives null, which the tests assert on before using the
        // system.
        const auto line = files->m_itemsByName.find(name);
        if (line == files->m_itemsByName.end()) return nullptr;
        QTreeWidget* tree = TreeWidgetOf(files);
        // The map holds the tree's item handles, which are the Qt items themselves here. The
        // rectangle is in viewport coordinates, so the mouse events go to the viewport as well.
        const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(line->second));
        const QPoint at(rect.left() + 20, rect.center().y());
        SendMouse(tree->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(tree->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
        ProcessPendingEvents();
        tree->expandAll();
        ProcessPendingEvents();
        // The item is looked up by name again after the click, so the result does not depend on
        // the earlier handle still being valid once the file has been read.
        return dynamic_cast<System*>(files->ItemObject(files->m_itemsByName.at(name)));
    }
    CFileTreeView* files = nullptr;
};

TEST_F(FilesPaneDragTest, ASiteFromTheFilesTabFillsABankAndTheFileKeepsIt) {
    System* county = OpenFile("county.qxs");
    ASSERT_NE(county, nullptr);
    Site* north = county->GetFirstSite();
    ASSERT_NE(north, nullptr);
    DialogRecorder recorder;
    DragObject(files, north, {ScreenPointOf(Tree(), BankAt(1))});
    EXPECT_EQ(BankAt(1)->m_name, "North");
    EXPECT_EQ(Names(BankAt(1)->Channels()), (std::vector<std::string>{"Dispatch", "Tac"}));
    EXPECT_EQ(BankAt(1)->Channels().front()->m_info, "North") << "the site's name joins the comment";
    EXPECT_TRUE(frame->m_document->IsModified());
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_EQ(north->GetFirstFreq()->m_info, "") << "the pane's own objects are not changed";
    EXPECT_EQ(Names(north->List()), (std::vector<std::string>{"Dispatch", "Tac"}));
}

TEST_F(FilesPaneDragTest, ATrunkedSystemFromTheFilesTabBringsTheOneSitePicked) {
    System* metro = OpenFile("metro.qxs");
    ASSERT_NE(metro, nullptr);
    bool asked = false;
    // Set up before the drag, because the site dialog opens during the drop and has to be answered
    // there.
    WhenShown<CTrunkSiteSelector>([&](CTrunkSiteSelector& dialog) {
        asked = true;
        auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
        list->SetCurSel(1);
        // SetCurSel does not notify the parent of a change made in code, so the selection message
        // is sent by hand for the dialog to take note of the second site, "West".
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_SITE_LIST, CBN_SELCHANGE), LPARAM(list->m_hWnd));
        dialog.EndDialog(IDOK);
    });
    DragObject(files, metro, {ScreenPointOf(Tree(), BankAt(1))});
    EXPECT_TRUE(asked);
    // The bank takes the system's name and not the picked site's, unlike a drop of the site
    // itself.
    EXPECT_EQ(BankAt(1)->m_name, "Metro");
    EXPECT_EQ(Names(BankAt(1)->Channels()), (std::vector<std::string>{"West 1"}));
    EXPECT_EQ(BankAt(1)->m_trunkType, 3);
    EXPECT_EQ(metro->List().size(), 2u) << "the pane keeps both sites";
}
