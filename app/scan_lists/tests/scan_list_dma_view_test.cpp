// The DMA profile scan list: its trees built from a profile (status lines, colours, quick key
// sets, custom search ranges), choosing a profile, and the remembered tree widths.
#include "scan_list_dma_fixture.h"

#include "testing/ui/screenshot.h"

#include <QHeaderView>

namespace {

// The trees checked here come by the full route: the profile is read from the file that the roster
// entry names, not handed to the view.
TEST_F(ScanListDmaViewTest, TheSystemsTreeShowsEachSystemWithItsStatusLinesAndColours) {
    OpenProfile();
    CXTPTreeCtrl& tree = view->m_systemsTree;
    const HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(std::string(tree.GetItemText(root)), "Systems [County.qxr]");
    // Sorted by name, the ranges last.
    EXPECT_EQ(Texts(tree, root),
              (std::vector<std::string>{"Alpha Fire", "Zeta County", "Custom Search Ranges"}));

    // The status lines come before the sites and pools. Id Search follows from the 255 in the
    // first trunk option, and Scanning from the lock-out flag left unset.
    const HTREEITEM trunked = Child(tree, root, "Zeta County");
    EXPECT_EQ(Texts(tree, trunked), (std::vector<std::string>{"Scanning", "Record Off", "I-Call Off",
                                                              "Id Search", "North", "Police"}));
    const HTREEITEM conventional = Child(tree, root, "Alpha Fire");
    EXPECT_EQ(Texts(tree, conventional),
              (std::vector<std::string>{"Locked Out", "Record Off", "Data Skip Off", "Tac"}));

    // COLORREF keeps red in its low byte: 255 is full red for an object with its own lock, 192 a
    // darker red for one locked through a parent, and 0 black for one that is scanning.
    struct Case {
        const char* what;
        HTREEITEM item;
        COLORREF colour;
    };
    const HTREEITEM site = Child(tree, trunked, "North");
    const HTREEITEM pool = Child(tree, trunked, "Police");
    const HTREEITEM tac = Child(tree, conventional, "Tac");
    ASSERT_TRUE(site && pool && tac);
    // The flags and the nesting are crossed on purpose. North is locked under a scanning system
    // and gets 255, while Tac has no lock of its own under Alpha Fire and gets 192.
    const Case cases[] = {{"a locked-out system", conventional, 255},
                          {"a group under it", tac, 192},
                          {"a channel under it", tree.GetChildItem(tac), 192},
                          {"a system scanning", trunked, 0},
                          {"a locked-out site", site, 255},
                          {"its frequency", tree.GetChildItem(site), 192},
                          {"a pool scanning", pool, 0},
                          {"a locked-out talk group", tree.GetChildItem(pool), 255},
                          {"the lock-out line of a locked system", tree.GetChildItem(conventional), 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ends the test if an item is missing, before the tree is asked for the colour of a null
        // item.
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(tree.GetItemColor(c.item), c.colour);
        EXPECT_TRUE(tree.GetItemBold(c.item));
    }
    // Position 0 means that the label starts with the frequency; the text between it and the name
    // is left open.
    EXPECT_EQ(std::string(tree.GetItemText(tree.GetChildItem(site))).find("851.0125"), 0u);
    EXPECT_NE(std::string(tree.GetItemText(tree.GetChildItem(site))).find(" - Control"), std::string::npos);
    EXPECT_NE(std::string(tree.GetItemText(tree.GetChildItem(pool))).find(" - Dispatch"), std::string::npos);
    // The view can find the item of a given object, here the profile itself at the tree root.
    EXPECT_EQ(view->ItemOf(Profile()), root);

    // The caption names the profile and the radio.
    CString caption;
    view->m_caption.GetWindowText(caption);
    EXPECT_EQ(std::string(caption), "DMA Profile: County.qxr [" + radio->modelName + "]");
}

// Another window's change of a profile object (renamed in the Properties box, locked out from
// the super tactical display) shows in the tree at once, colours of the objects below included.
TEST_F(ScanListDmaViewTest, AnotherWindowsChangeOfAnObjectShowsAtOnce) {
    OpenProfile();
    CXTPTreeCtrl& tree = view->m_systemsTree;
    const HTREEITEM trunked = Child(tree, tree.GetRootItem(), "Zeta County");
    const HTREEITEM poolItem = Child(tree, trunked, "Police");
    ASSERT_NE(poolItem, nullptr);
    const HTREEITEM talkItem = tree.GetChildItem(poolItem);
    // Item data holds a DRMBase pointer, so it has to be cast back to exactly that type before
    // dynamic_cast picks the real class.
    auto* pool = dynamic_cast<Pool*>(reinterpret_cast<DRMBase*>(tree.GetItemData(poolItem)));
    auto* talk = dynamic_cast<Talk*>(reinterpret_cast<DRMBase*>(tree.GetItemData(talkItem)));
    ASSERT_TRUE(pool && talk);

    // The object is changed first and announced afterwards, because the view takes the new label
    // from the object when the update arrives.
    talk->m_name = "Patrol";
    document->ShareUpdate(talk, nullptr, 0);
    const std::string label(tree.GetItemText(talkItem));
    EXPECT_NE(label.find(" - Patrol"), std::string::npos) << label;

    // Clearing the talk group's own flag matters for the last check. With the flag still at 255
    // the item would show 255, so the 192 expected there can come only from the locked pool.
    talk->m_lockedOut = 0;
    document->ShareUpdate(talk, nullptr, 1018);
    EXPECT_EQ(tree.GetItemColor(talkItem), COLORREF(0)) << "a talk group scanning again";
    pool->m_lockedOut = 255;
    document->ShareUpdate(pool, nullptr, 1018);
    EXPECT_EQ(tree.GetItemColor(poolItem), COLORREF(255)) << "a pool locked out";
    EXPECT_EQ(tree.GetItemColor(talkItem), COLORREF(192)) << "its talk group below it";
}

TEST_F(ScanListDmaViewTest, TheTreesAndLegendAsTheOperatorSeesThem) {
    OpenProfile();
    // Fixed sizes keep the picture comparable from run to run. The frame is sized before the view,
    // so that its own layout does not override the view's size.
    view->GetParentFrame()->MoveWindow(0, 0, 960, 420, TRUE);
    view->MoveWindow(0, 0, 900, 360, TRUE);
    // The first child is Alpha Fire, by sort order, so the picture includes the red of a locked
    // system and its status lines.
    view->m_systemsTree.Expand(view->m_systemsTree.GetChildItem(view->m_systemsTree.GetRootItem()),
                               TVE_EXPAND);
    // Lets pending layout and paint work finish before the picture is taken.
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "scan_list_dma_view");
}

TEST_F(ScanListDmaViewTest, CustomSearchRangesAreLabelledFromTheirRecords) {
    OpenProfile();
    CXTPTreeCtrl& tree = view->m_systemsTree;
    const HTREEITEM ranges = Child(tree, tree.GetRootItem(), "Custom Search Ranges");
    ASSERT_NE(ranges, nullptr);
    const std::vector<std::string> labels = Texts(tree, ranges);
    // All ten ranges are listed, although the sample fills in a single record.
    ASSERT_EQ(labels.size(), 10u);
    // A record without a name gets a numbered label, and its zero step reads Auto. The spelling
    // must match the view's text letter for letter.
    EXPECT_EQ(labels[0].rfind("Custon 1: ", 0), 0u) << labels[0];
    EXPECT_NE(labels[0].find(", Auto"), std::string::npos) << labels[0];
    // Range 10 is the blob's first record; its full-width name stops at its field.
    EXPECT_EQ(labels[9].rfind("Air Band Sixteen: 118.", 0), 0u) << labels[9];
    EXPECT_NE(labels[9].find(" -> 137."), std::string::npos) << labels[9];
    EXPECT_NE(labels[9].find(", 8330 Hz"), std::string::npos) << labels[9];
    HTREEITEM ten = tree.GetChildItem(ranges);
    // Nine steps from the first item reach the tenth, which is range 10.
    for (int i = 0; i < 9; ++i)
        ten = tree.GetNextSiblingItem(ten);
    EXPECT_EQ(Texts(tree, ten),
              (std::vector<std::string>{"Locked Out in Scan Mode", "Enabled in Search Mode"}));
    // The scan mode line is red, as range 10 has its scan lock-out byte set.
    EXPECT_EQ(tree.GetItemColor(tree.GetChildItem(ten)), COLORREF(255));
    EXPECT_EQ(Texts(tree, tree.GetChildItem(ranges)),
              (std::vector<std::string>{"Enabled in Scan Mode", "Locked Out in Search Mode"}));

    // Without the ranges blob there is no ranges item.
    std::unique_ptr<Root> plain(SampleProfile(false));
    // Hands the view a profile straight from memory, with no roster entry or file behind it. The
    // profile must stay alive while the tree is used, since items refer to its objects.
    view->FillView(plain.get(), profilePath);
    EXPECT_EQ(Child(tree, tree.GetRootItem(), "Custom Search Ranges"), nullptr);
}

TEST_F(ScanListDmaViewTest, QuickKeySetsListTheirSystemsAndNameEmptySetsUntitled) {
    OpenProfile();
    CXTPTreeCtrl& tree = view->m_quickKeyTree;
    const HTREEITEM root = tree.GetRootItem();
    EXPECT_EQ(std::string(tree.GetItemText(root)), "Quick Key Sets");
    EXPECT_TRUE(tree.GetItemBold(root));
    const std::vector<std::string> sets = Texts(tree, root);
    // Sets are listed whether or not a system uses them. A label is the number and name, followed
    // by a count in brackets when the set has systems: Zeta County with quick key 3 gives "3 -
    // Fire (1)".
    ASSERT_EQ(sets.size(), 100u);
    EXPECT_EQ(sets[0], "0 - Untitled");
    EXPECT_EQ(sets[3], "3 - Fire (1)");
    EXPECT_EQ(Texts(tree, view->m_quickKeySetItems[3]), (std::vector<std::string>{"Zeta County"}));
    // The system with quick key 150 is under no set.
    for (int k = 0; k < 100; ++k) {
        // Set 3 is skipped because it holds Zeta County; a stray entry for Alpha Fire would show
        // up in one of the others.
        if (k != 3) {
            EXPECT_EQ(tree.GetChildItem(view->m_quickKeySetItems[k]), nullptr) << k;
        }
    }
    // The empty name is stored as shown.
    Blob* names = Profile()->FindBlob(kQuickKeyNamesKind, kQuickKeyNamesSize);
    ASSERT_NE(names, nullptr);
    // Filling the tree also writes to the loaded profile: set 0 had a zeroed name at offset 4 and
    // now holds the placeholder text.
    EXPECT_STREQ(reinterpret_cast<const char*>(names->Data() + 4), "Untitled");
    // The sample does not name this node, so the name comes from the code under test.
    EXPECT_EQ(names->m_name, "Quick Key Set Names");
}

TEST_F(ScanListDmaViewTest, AProfileReadFromTheScannerShowsItsQuickKeySets) {
    // The transfer from the scanner leaves the names node as it made it: all 0xFF.
    OpenProfile();
    std::unique_ptr<Root> read(SampleProfile(false));
    Root* profile = read.get();
    DRMBlob* names = profile->FetchBlob(kQuickKeyNamesKind, 0xFF, kQuickKeyNamesSize);
    // No name has a terminating NUL here, so reading one as a string would run on through the
    // block. Such a name has to count as empty.
    std::memset(names->Data(), 0xFF, names->Size());
    view->FillView(profile, profilePath);
    CXTPTreeCtrl& tree = view->m_quickKeyTree;
    const std::vector<std::string> sets = Texts(tree, tree.GetRootItem());
    ASSERT_EQ(sets.size(), 100u);
    EXPECT_EQ(sets[0], "0 - Untitled");
    // The count does not depend on the name: Zeta County is still in set 3.
    EXPECT_EQ(sets[3], "3 - Untitled (1)");
    EXPECT_EQ(Texts(tree, view->m_quickKeySetItems[3]), (std::vector<std::string>{"Zeta County"}));
    // The placeholder replaces the 0xFF bytes in the block itself, here at 4 + 65 * 3 = 199.
    EXPECT_STREQ(reinterpret_cast<const char*>(names->Data() + 4 + 65 * 3), "Untitled");
}

TEST_F(ScanListDmaViewTest, CancellingTheChoiceOnAListThatIsNoProfileLeavesAnEmptyEntry) {
    auto* entry = new Slot;
    // A group is no profile, so opening the entry leads to the chooser. Its scripted answer is
    // still cleared, which stands for cancelling.
    entry->m_typeCode = OBJECT_TYPE_GROUP;
    entry->m_path = CScanApp::GetScanApp()->MakeDocPath("old.qwg");
    Open(entry);
    EXPECT_EQ(First()->m_typeCode, 0u);
    EXPECT_TRUE(First()->m_path.empty());
    EXPECT_EQ(First()->m_object, nullptr);
    // The entry was emptied, so the document counts as changed and the roster on disk is now out
    // of date.
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(view->m_systemsTree.GetChildItem(view->m_systemsTree.GetRootItem()), nullptr);
}

TEST_F(ScanListDmaViewTest, SelectFileOpensProfilesMakesNewOnesAndRefusesOtherKinds) {
    OpenProfile();
    const std::string group = CScanApp::GetScanApp()->MakeDocPath("Marine.qwg");
    {
        Group other;
        // A valid object file of another kind, so the refusal below is about its type and not
        // about a file that cannot be read.
        ASSERT_EQ(WriteObjectFile(group, other), FILE_OK);
    }
    ScriptedDmaView::s_choice = "";
    EXPECT_FALSE(view->SelectFile(nullptr));
    ScriptedDmaView::s_choice = group;
    EXPECT_FALSE(view->SelectFile(nullptr));
    EXPECT_EQ(First()->m_path, profilePath); // nothing changed

    // A new name keeps its case and becomes an empty profile named after the radio.
    const std::string fresh = CScanApp::GetScanApp()->MakeDocPath("New Profile.qxr");
    // Nothing exists at this path yet, so the view has to create the file as well as point the
    // entry to it.
    ScriptedDmaView::s_choice = fresh;
    ASSERT_TRUE(view->SelectFile(nullptr));
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_EQ(First()->m_path, fresh);
    ASSERT_NE(Profile(), nullptr);
    EXPECT_EQ(Profile()->m_name, "Scan List for " + radio->modelName + ".");
    // The entry's settings are filled in along with the new profile; these are the values a new
    // choice starts with.
    EXPECT_EQ(First()->m_log, 255);
    EXPECT_EQ(First()->m_audio, 1);
    EXPECT_EQ(First()->m_third, 255);
    EXPECT_EQ(std::string(view->m_systemsTree.GetItemText(view->m_systemsTree.GetRootItem())),
              "Systems [New Profile.qxr]");
    // Storing a channel never touches a profile.
    scan_vfo_record record{};
    EXPECT_FALSE(view->UpdateEntry(&record, CString("x"), 0));
}

TEST_F(ScanListDmaViewTest, DraggingAHeaderDividerSetsAndStoresTheTreeWidthAtLeastFifty) {
    OpenProfile();
    QHeaderView* header = view->m_header.Header();
    ASSERT_NE(header, nullptr);
    CScanApp* scanApp = CScanApp::GetScanApp();
    const std::string section = view->m_profileSection;
    // Section 0 belongs to the systems tree. The requested 30 is below the minimum, so both the
    // view and the stored setting must end at 50.
    header->resizeSection(0, 30);
    ProcessPendingEvents();
    EXPECT_EQ(view->m_systemsTreeWidth, 50);
    // The fallback of 0 differs from the expected width, so a value that was never stored fails
    // the check.
    EXPECT_EQ(scanApp->GetProfileIntA(section.c_str(), "SysTreeWidth", 0), 50);
    // Section 1 belongs to the quick key tree; 180 is above the minimum and is kept as it is.
    header->resizeSection(1, 180);
    ProcessPendingEvents();
    EXPECT_EQ(view->m_quickKeyTreeWidth, 180);
    EXPECT_EQ(scanApp->GetProfileIntA(section.c_str(), "SetTreeWidth", 0), 180);
    CRect quick;
    view->m_quickKeyTree.GetWindowRect(&quick);
    // Checks the window itself, since the remembered number could change without the tree being
    // laid out again.
    EXPECT_EQ(quick.Width(), 180);
}

} // namespace
