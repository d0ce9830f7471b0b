// The Files pane over a private documents folder: which files are listed and how they are
// labelled, a selection reading a file's objects, the folder's changes showing up through the
// watcher (and waiting while a drag runs), the site pick of a trunked system bound for a bank,
// the site selector's template and a picture of the pane.
#include "object_tree_fixture.h"

#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "dravik/position_time_format.h"
#include "mfc/controls.h"
#include "mfc/resources.h"
#include "profile_editor/file_tree_view.h"
#include "profile_editor/profile_editor_module.h"
#include "profile_editor/trunk_site_selector.h"
#include "shell/shell_module.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

// The program's resources hold the item pictures the pane shows.
namespace {

// The caller owns the system returned. Sites are numbered from 1 in both name and info, so three
// sites give "Site 1" with "Info 1" up to "Site 3" with "Info 3"; the site selector's test
// compares against these texts.
System* MakeSystem(const std::string& name, const std::string& info, int kind, int sites) {
    auto* system = new System;
    system->m_name = name;
    system->m_info = info;
    system->m_systemKind = uint8_t(kind);
    for (int i = 0; i < sites; ++i) {
        Site* site = AddNamed<Site>(system, "Site " + std::to_string(i + 1));
        site->m_info = "Info " + std::to_string(i + 1);
    }
    return system;
}

// Files written before Open() are found by the pane's first listing; files written later reach it
// through the watcher's notices or a rescan, so a test has to wait for them or push the notice
// itself.
class FileTreeViewTest : public ::testing::Test {
protected:
    // Runs after home_ is constructed, so the documents folder is asked for once the temporary
    // home exists. The result of mkdir is not looked at: a folder that is already there serves as
    // well.
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        InstallProfileEditorWindows();
        folder_ = CFileTreeView::DocumentsFolder();
        mkdir(folder_.c_str(), 0700);
    }
    // Sends the initial update by hand and marks the frame ready, because the pane reads no file
    // on a click while m_frameReady is 0.
    void Open() {
        host_ = std::make_unique<TreeHost>(RUNTIME_CLASS(CFileTreeView), CRect(0, 0, 420, 360));
        pane_ = static_cast<CFileTreeView*>(host_->View());
        ASSERT_TRUE(pane_);
        pane_->SendMessage(WM_INITIALUPDATE, 0, 0);
        pane_->m_frameReady = 1;
        ProcessPendingEvents();
    }
    // Here name is the file's name and systemName the name stored in the object inside it; the
    // label in the pane is made from both. Writing to a name that exists replaces that file's
    // contents, which the watcher test uses.
    void WriteSystem(const std::string& name, const std::string& systemName, const std::string& info = "",
                     int kind = 0, int sites = 1) {
        std::unique_ptr<System> system(MakeSystem(systemName, info, kind, sites));
        ASSERT_EQ(WriteObjectFile(folder_ + "/" + name, *system), FILE_OK) << name;
    }
    void WriteBytes(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    // Takes the lines directly below the root in the order the tree holds them, so a test can
    // check the sorting too; the children of a file already read are not included.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        CTreeCtrl& tree = pane_->GetTreeCtrl();
        for (HTREEITEM item = tree.GetChildItem(pane_->m_rootItem); item;
             item = tree.GetNextSiblingItem(item))
            lines.push_back(tree.GetItemText(item));
        return lines;
    }
    // The map's keys are lower-case file names: "Conventional.QXS" is found as "conventional.qxs".
    // Gives null for a file not listed. Reading a file replaces its item, so ask again after a
    // load instead of keeping the old handle.
    HTREEITEM LineOf(const std::string& name) {
        const auto found = pane_->m_itemsByName.find(name);
        return found == pane_->m_itemsByName.end() ? nullptr : found->second;
    }
    bool Listed(const std::string& text) {
        for (const std::string& line : Lines())
            if (line == text) return true;
        return false;
    }
    // Waits until the watch of the folder reports: a marker file is written until it is listed.
    void WaitWatching() {
        bool listed = false;
        // A file written before the watch has started may go unreported, so one write is not
        // enough: the marker is written again in up to 100 rounds, with a short wait in each.
        for (int tries = 0; tries < 100 && !listed; ++tries) {
            WriteSystem("marker.qxs", "Marker");
            listed = RunUntil([&] { return Listed("Marker [marker.qxs]"); }, 50);
        }
        ASSERT_TRUE(listed) << "the watch never reported";
        std::remove((folder_ + "/marker.qxs").c_str());
        // The marker has to be gone from the pane before the test goes on, or it would turn up in
        // later comparisons of the whole list.
        ASSERT_TRUE(RunUntil([&] { return !Listed("Marker [marker.qxs]"); }));
    }
    // The operator clicks the line.
    void Click(HTREEITEM item) {
        // The item handle is the address of the Qt tree item, which gives the line's place on the
        // screen. The click lands 20 pixels in from its left edge, at half its height.
        QTreeWidget* tree = TreeWidgetOf(pane_);
        const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(item));
        const QPoint at(rect.left() + 20, rect.center().y());
        SendMouse(tree->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
        SendMouse(tree->viewport(), QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    // Declared first and so destroyed last: the host window and its pane are gone before the
    // temporary home is.
    TemporaryVeltrimHome home_;
    std::string folder_;
    std::unique_ptr<TreeHost> host_;
    // Belongs to the host's window; the test does not delete it.
    CFileTreeView* pane_ = nullptr;
};

TEST_F(FileTreeViewTest, AnEmptyFolderShowsOnlyTheBoldRootExpanded) {
    Open();
    CTreeCtrl& tree = pane_->GetTreeCtrl();
    ASSERT_NE(pane_->m_rootItem, nullptr);
    EXPECT_EQ(tree.GetItemText(pane_->m_rootItem), "Systems Saved on Disk");
    EXPECT_TRUE(pane_->GetItemBold(pane_->m_rootItem));
    EXPECT_TRUE(tree.GetItemState(pane_->m_rootItem, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_TRUE(Lines().empty());
    // The one item counted is the root itself.
    EXPECT_EQ(tree.GetCount(), 1u);
}

TEST_F(FileTreeViewTest, TheListingFiltersFilesAndLabelsThemFromTheirFirstObject) {
    WriteSystem("metro.qxs", "Metro", "County wide", 12);
    // The label is tidied: outer blanks go, the double blank becomes one and square brackets
    // become braces, giving "Fire {east} [Conventional.QXS]". The upper-case extension is accepted
    // as well.
    WriteSystem("Conventional.QXS", "  Fire  [east]  ", "");
    WriteSystem("noname.qxs", "", "");
    // Holds a good system and has the right extension, yet is missing from the expected lines:
    // this file is left out by its name.
    WriteSystem("hfsample.qxs", "Sample");
    WriteSystem("list.qws", "Scan list extension");
    WriteSystem("notes.txt", "Not a data file");
    // A file that can't be read as objects is still listed, with just its bracketed name for a
    // label and picture 0.
    WriteBytes("broken.qxs", "not an object file at all");
    // Journals: one with an entry, one without.
    Tray log;
    log.m_name = "Scanning Journal";
    // Written while the tray has no entry, so this journal is not listed. The same tray with an
    // entry added becomes journal.qwj below, labelled from the entry's start time and not from the
    // tray's name.
    ASSERT_EQ(WriteObjectFile(folder_ + "/empty.qwj", log), FILE_OK);
    auto* entry = new Log;
    entry->m_startTime = 1700000000;
    log.AddObject(entry, 1);
    ASSERT_EQ(WriteObjectFile(folder_ + "/journal.qwj", log), FILE_OK);
    {
        // A journal that grows by appended entries.
        File growing(folder_ + "/growing.qwj", FILE_MODE_CREATE);
        // The tray is written empty and the entry is appended behind it in the file, not inside
        // it. The pane must still find the entry and label the file as it does journal.qwj.
        growing.SetObject(new Tray);
        Log appended;
        appended.m_startTime = 1700000000;
        ASSERT_EQ(growing.Append(appended), FILE_OK);
        growing.abandon();
    }
    // A log followed by an entry whose length no file holds: not a journal to list.
    Tray bare;
    ASSERT_EQ(WriteObjectFile(folder_ + "/hostile.qwj", bare), FILE_OK);
    {
        // Opened for appending, so the header lands behind the complete tray written just above
        // instead of replacing it.
        std::ofstream hostile(folder_ + "/hostile.qwj", std::ios::binary | std::ios::app);
        const uint8_t header[10] = {0x99, 0xCD, 0x30, 0x03, 1, 0, 0x00, 0x00, 0x00, 0xF0}; // 53530009
        hostile.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    Open();

    char started[64];
    // Formatted from local time, as the label is, so the test holds in any time zone.
    std::strftime(started, sizeof started, "%Y/%m/%d @ %H:%M:%S", SafeLocalTime(1700000000));
    const std::vector<std::string> expected = {
        "Fire {east} [Conventional.QXS]",
        "History Log Starting " + std::string(started) + " [journal.qwj]",
        "History Log Starting " + std::string(started) + " [growing.qwj]",
        "Metro County wide [metro.qxs]",
        "System [noname.qxs]",
        "[broken.qxs]",
    };
    std::vector<std::string> lines = Lines();
    // Both lists are sorted because this test checks which files are listed and their labels; the
    // pane's own order is checked in the watcher test.
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(lines, sortedExpected);

    struct Picture {
        const char* name;
        int picture;
    };
    for (const Picture& row : {Picture{"metro.qxs", 14}, Picture{"conventional.qxs", 50},
                               Picture{"journal.qwj", 16}, Picture{"broken.qxs", 0}}) {
        SCOPED_TRACE(row.name);
        // Starts at -1 because 0 is a valid answer, the one expected for broken.qxs: a picture
        // that was not filled in can't pass for it.
        int image = -1, selected = -1;
        ASSERT_NE(LineOf(row.name), nullptr);
        pane_->GetTreeCtrl().GetItemImage(LineOf(row.name), image, selected);
        EXPECT_EQ(image, row.picture);
        // No object hangs on the line yet: listing a file labels it but leaves its objects unread
        // until it is selected.
        EXPECT_EQ(pane_->GetTreeCtrl().GetItemData(LineOf(row.name)), 0u);
        EXPECT_FALSE(pane_->GetItemBold(LineOf(row.name)));
    }
}

TEST_F(FileTreeViewTest, SelectingALineReadsTheFileEvenWhenItsNameHasBrackets) {
    // The label reads "Metro [Metro [2].qxs]", so taking the file name from the last opening
    // bracket would give "2].qxs" and find no file.
    WriteSystem("Metro [2].qxs", "Metro", "", 12, 3);
    Open();
    HTREEITEM line = LineOf("metro [2].qxs");
    ASSERT_NE(line, nullptr);
    pane_->m_frameReady = 0;
    Click(line);
    EXPECT_EQ(pane_->GetTreeCtrl().GetItemData(line), 0u) << "not before the frame is ready";

    pane_->m_frameReady = 1;
    // The earlier click may have left the line selected. Going to the root first makes the next
    // click a change of selection, which is what reads the file.
    Click(pane_->m_rootItem);
    Click(line);
    HTREEITEM loaded = LineOf("metro [2].qxs");
    // Loading puts a new item in place of the old one. From here on the old handle is good for
    // this comparison and nothing else.
    ASSERT_NE(loaded, line);
    Object* system = pane_->ItemObject(loaded);
    ASSERT_NE(system, nullptr);
    // The system was written with an empty info; once loaded, its info carries the bracketed file
    // name, while the line's label shows the system's type instead.
    EXPECT_EQ(system->m_info, "[Metro [2].qxs]");
    EXPECT_EQ(pane_->GetTreeCtrl().GetItemText(loaded), "Metro (P25)");
    EXPECT_EQ(pane_->GetTreeCtrl().GetSelectedItem(), loaded);
    EXPECT_EQ(system->Owner(), pane_->m_rootObject);
    int sites = 0;
    for (HTREEITEM child = pane_->GetTreeCtrl().GetChildItem(loaded); child;
         child = pane_->GetTreeCtrl().GetNextSiblingItem(child))
        ++sites;
    EXPECT_EQ(sites, 3);
}

TEST_F(FileTreeViewTest, HoveringOverAFileEntryShowsTheNoteTip) {
    WriteSystem("metro.qxs", "Metro");
    Open();
    QTreeWidget* tree = TreeWidgetOf(pane_);
    const QRect rect = tree->visualItemRect(reinterpret_cast<QTreeWidgetItem*>(LineOf("metro.qxs")));
    // A move with no button held, to the same spot a click would use.
    SendMouse(tree->viewport(), QEvent::MouseMove, QPoint(rect.left() + 20, rect.center().y()), Qt::NoButton);
    EXPECT_EQ(pane_->m_tip.GetTitle(), "Note:");
    EXPECT_EQ(pane_->m_tip.GetBody(), "Click on an item to load it.");
}

TEST_F(FileTreeViewTest, TheFolderChangesShowUpThroughTheWatcher) {
    WriteSystem("alpha.qxs", "Alpha");
    Open();
    // Without this wait the next write could come before the watch runs and be missed.
    WaitWatching();
    WriteSystem("bravo.qxs", "Bravo");
    ASSERT_TRUE(RunUntil([&] { return Listed("Bravo [bravo.qxs]"); }));

    ASSERT_EQ(0, std::rename((folder_ + "/bravo.qxs").c_str(), (folder_ + "/aardvark.qxs").c_str()));
    ASSERT_TRUE(RunUntil([&] { return Listed("Bravo [aardvark.qxs]"); }));
    // The order follows the label, not the file name: by file name aardvark.qxs would come before
    // alpha.qxs, but "Alpha" sorts before "Bravo".
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Alpha [alpha.qxs]", "Bravo [aardvark.qxs]"})) << "sorted";

    // A read file written anew is read again at once.
    Click(LineOf("alpha.qxs"));
    ASSERT_NE(pane_->ItemObject(LineOf("alpha.qxs")), nullptr);
    WriteSystem("alpha.qxs", "Alpha Two");
    // The line is looked up anew on each try because the reread may replace its item, and the
    // object may be null in between.
    ASSERT_TRUE(RunUntil([&] {
        Object* object = pane_->ItemObject(LineOf("alpha.qxs"));
        return object && object->m_name == "Alpha Two";
    }));

    ASSERT_EQ(0, std::remove((folder_ + "/aardvark.qxs").c_str()));
    ASSERT_TRUE(RunUntil([&] { return !Listed("Bravo [aardvark.qxs]"); }));
    EXPECT_EQ(pane_->m_itemsByName.count("aardvark.qxs"), 0u);
}

TEST_F(FileTreeViewTest, ChangesWaitWhileADragRunsAndARescanNoticeListsTheFolderAgain) {
    Open();
    pane_->m_watcher.Terminate(); // the test tells the pane of the changes itself
    WriteSystem("charlie.qxs", "Charlie");
    pane_->m_watcher.Push(DIRECTORY_FILE_ADDED, folder_ + "/charlie.qxs");
    // Any item marks a drag as running; the root is the one at hand in an empty list. The notice
    // stays queued over this timer tick and is handled by the first tick after the drag ends.
    pane_->m_dragItem = pane_->m_rootItem;
    pane_->SendMessage(WM_TIMER, 1, 0);
    EXPECT_TRUE(Lines().empty()) << "not during a drag";
    pane_->m_dragItem = nullptr;
    pane_->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{"Charlie [charlie.qxs]"});

    // Notices about names the pane never listed change nothing harmful.
    pane_->m_watcher.Push(DIRECTORY_FILE_REMOVED, folder_ + "/unknown.qxs");
    // The old half of a rename, for a path outside the folder and with no new name following it.
    pane_->m_watcher.Push(DIRECTORY_FILE_RENAMED_OLD, "/elsewhere/x.qxs");
    pane_->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Lines().size(), 1u);

    // Changes were lost: the folder is listed once more.
    WriteSystem("delta.qxs", "Delta");
    // No notice names delta.qxs, so its line can come just from listing the folder again.
    pane_->m_watcher.Push(DIRECTORY_RESCAN, "");
    pane_->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Charlie [charlie.qxs]", "Delta [delta.qxs]"}));
}

TEST_F(FileTreeViewTest, ATrunkedSystemBoundForABankKeepsTheSitePicked) {
    Open();
    std::unique_ptr<System> system(MakeSystem("Metro", "", 12, 3));
    const auto siteNames = [](Object* object) {
        std::vector<std::string> names;
        for (Object* child : object->List())
            names.push_back(child->m_name);
        return names;
    };
    // The act runs inside the open dialog and has to end it, since ResolveDropObject returns after
    // the dialog closes.
    struct Case {
        const char* what;
        std::function<void(CTrunkSiteSelector&)> act;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"OK without a change keeps all",
         [](CTrunkSiteSelector& dialog) {
             auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
             EXPECT_EQ(list->GetCount(), 3);
             EXPECT_EQ(list->GetCurSel(), 0);
             CString text;
             list->GetLBText(0, text);
             EXPECT_EQ(text, "Site 1, Info 1");
             for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
                 ADD_FAILURE() << problem;
             dialog.EndDialog(IDOK);
         },
         {"Site 1", "Site 2", "Site 3"}},
        {"the second chosen",
         [](CTrunkSiteSelector& dialog) {
             auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
             list->SetCurSel(1);
             // Setting the selection from code sends no notification, so the change an operator's
             // pick would report is sent by hand.
             dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_SITE_LIST, CBN_SELCHANGE),
                                LPARAM(list->m_hWnd));
             dialog.EndDialog(IDOK);
         },
         {"Site 2"}},
        {"cancel keeps all",
         [](CTrunkSiteSelector& dialog) {
             auto* list = static_cast<CComboBox*>(dialog.GetDlgItem(int(IDC_TRUNK_SITE_LIST)));
             // Picks the third site and then cancels: all three are kept, so a pick counts when
             // the dialog ends with OK.
             list->SetCurSel(2);
             dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_SITE_LIST, CBN_SELCHANGE),
                                LPARAM(list->m_hWnd));
             dialog.EndDialog(IDCANCEL);
         },
         {"Site 1", "Site 2", "Site 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to be set up before the call below, which shows the dialog and waits in it.
        WhenShown<CTrunkSiteSelector>(c.act);
        // The result is a separate copy that the caller frees; the sites not picked are dropped
        // from the copy.
        std::unique_ptr<Object> copy(pane_->ResolveDropObject(int(OBJECT_TYPE_BANK), system.get()));
        ASSERT_NE(copy.get(), system.get());
        EXPECT_EQ(siteNames(copy.get()), c.kept);
    }
    EXPECT_EQ(siteNames(system.get()).size(), 3u) << "the pane's own object is not changed";
    // Bound for anything but a bank, no question.
    std::unique_ptr<Object> plain(pane_->ResolveDropObject(int(OBJECT_TYPE_ROOT), system.get()));
    EXPECT_EQ(siteNames(plain.get()).size(), 3u);
}

TEST_F(FileTreeViewTest, ThePaneAsTheOperatorSeesIt) {
    WriteSystem("metro.qxs", "Metro", "County wide", 12);
    WriteSystem("fire.qxs", "Fire", "");
    WriteBytes("broken.qxs", "junk");
    Open();
    EXPECT_EQ(pane_->m_images.GetImageCount(), 52) << "the item pictures strip, 0 to 51";
    // With nothing selected, no highlight gets into the picture; the pending events are then
    // handled so that the pane is drawn in that state.
    pane_->GetTreeCtrl().SelectItem(nullptr);
    ProcessPendingEvents();
    ExpectScreenshot(host_->Frame().GetWidget(), "files_pane");
}

} // namespace
