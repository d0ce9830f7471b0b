// The DMA profile window as the program opens it from a profile file: the object tab and tool
// bar per shown object, the tree's commands through the name dialogs and boxes, merging and
// exporting group files, the system manager's copies between profile and files, the quick
// key sets, the object grid's band fill and printing, pictures of the fixed tabs and the lint
// of the window's forms.
#include "object_tree_fixture.h"
#include "profile_window_fixture.h"

#include "profile_editor/global_settings.h"

#include "dravik/blob_layouts.h"
#include "testing/ui/status_message.h"

#include <QMainWindow>

#include <algorithm>

TEST_F(ProfileWindowTest, OpensWithTheFourFixedTabsAndTheSystemsTabActive) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(frame->m_tabs.GetViewCount(), 4);
    const char* captions[] = {"Systems", "RR Database", "Quick Keys", "Files"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::string(frame->m_tabs.GetCaption(i)), captions[i]);
    EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_systemsView);
    EXPECT_EQ(frame->m_objectTabIndex, -1);
    EXPECT_EQ(VisibleButtons(), (std::vector<UINT>{27119, 27118, 29299, 29300, 29183, 29184, 29185, 29181}));
    EXPECT_EQ(frame->m_filesView->m_frameReady, 1);
}

TEST_F(ProfileWindowTest, ShowObjectPicksTheViewAndButtonsByKind) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    System* metro = SystemNamed("Metro");
    Pool* locked = metro->GetFirstPool();
    Pool* police = metro->GetNextPool();
    Site* site = metro->GetFirstSite();
    DRMBlob* global = Profile()->FetchBlob(kGlobalSettingsKind, 255, 816);
    DRMBlob* names = Profile()->FetchBlob(kQuickKeyNamesKind, 255, kQuickKeyNamesSize);
    DRMBlob* lockOuts = Profile()->FetchBlob(lockout_list_layout::kKind, 255, lockout_list_layout::kSize);
    lockOuts->m_name = "Global Lock-Out List";
    names->m_name.clear();
    struct Case {
        const char* what;
        Object* object;
        const char* viewClass;
        std::string caption;
        std::vector<UINT> buttons;
    };
    const std::vector<UINT> base = {27119, 27118, 29299, 29300, 29183, 29184, 29185, 29181};
    auto with = [&base](std::vector<UINT> more) {
        std::vector<UINT> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"system", metro, "CDRMObjectView", "Metro", with({29177, 29178, 28990})},
        {"site", site, "CDRMObjectView", "North", with({29177, 29178, 29179, 28990})},
        {"locked-out pool", locked, "CLockListView", "Locked Out Talk Groups",
         with({29177, 29178, 29180, 28990})},
        {"plain pool", police, "CDRMObjectView", "Police", with({29177, 29178, 29180, 28990})},
        {"global settings", global, "CGlobalSettings996", "Global Radio Settings", base},
        // A node without a view names its tab (by kind when it has no name) and says why.
        {"global lock-out list", lockOuts, "CDRMPlaceholderView", "Global Lock-Out List", base},
        {"quick key names", names, "CDRMPlaceholderView", "QuickKey Set Names", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame->ShowObject(c.object, 0);
        ProcessPendingEvents();
        ASSERT_EQ(frame->m_objectTabIndex, 4);
        ASSERT_NE(frame->m_objectView, nullptr);
        const char* made = frame->m_objectView->GetRuntimeClass()->m_lpszClassName;
        // A settings view not in the program yet shows the placeholder.
        if (!CRuntimeClass::FromName(c.viewClass))
            EXPECT_STREQ(made, "CDRMPlaceholderView");
        else
            EXPECT_STREQ(made, c.viewClass);
        EXPECT_EQ(std::string(frame->m_tabs.GetCaption(4)), c.caption);
        EXPECT_EQ(frame->m_tabs.GetViewCount(), 5);
        EXPECT_EQ(VisibleButtons(), c.buttons);
        if (auto* placeholder = dynamic_cast<CDRMPlaceholderView*>(frame->m_objectView);
            placeholder && c.object->Type() == OBJECT_TYPE_DRM_BLOB) {
            EXPECT_FALSE(placeholder->m_note.empty());
        }
    }
    // The quick key names node clears the current object and leaves the placeholder disabled.
    EXPECT_EQ(frame->m_shownObject, nullptr);
    EXPECT_EQ(frame->m_treeView->m_currentObject, nullptr);
    EXPECT_FALSE(frame->m_objectView->IsWindowEnabled());
}

TEST_F(ProfileWindowTest, ShowObjectKeepsTheSameObjectAndTheRootChoosesAFixedTab) {
    WriteProfile(101);
    ASSERT_NE(Open(), nullptr);
    System* county = SystemNamed("County");
    frame->ShowObject(county, 0);
    CWnd* first = frame->m_objectView;
    frame->ShowObject(county, 0);
    EXPECT_EQ(frame->m_objectView, first);
    // Type 101 keeps no location alerts: no alert buttons.
    EXPECT_EQ(VisibleButtons(), (std::vector<UINT>{27119, 27118, 29299, 29300, 29181, 29177, 29178, 28990}));
    frame->ShowObject(Profile(), ID_DRM_QUICK_KEYS);
    EXPECT_EQ(frame->m_tabs.GetViewCount(), 4);
    EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_quickKeysView);
    EXPECT_EQ(frame->m_shownObject, nullptr);
    frame->ShowObject(Profile(), 0); // nothing shown and no command: nothing changes
    EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_quickKeysView);
    frame->ShowObject(county, 0);
    frame->ShowObject(Profile(), 0);
    EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_systemsView);
}

TEST_F(ProfileWindowTest, TheTreeFollowsAnEditInTheGridAndARebuildKeepsItsLabels) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    CDRMTreeView* tree = frame->m_treeView;
    System* county = SystemNamed("County");
    Site* fire = county->GetFirstSite();
    Freq* dispatch = fire->GetFirstFreq();
    frame->ShowObject(fire, 0);
    for (Object* opened : {static_cast<Object*>(county), static_cast<Object*>(fire)})
        tree->GetTreeCtrl().Expand(static_cast<HTREEITEM>(opened->m_treeItem), TVE_EXPAND);
    ASSERT_TRUE(tree->ShowsObject(dispatch));
    const auto label = [&](Object* object) {
        return std::string(tree->GetTreeCtrl().GetItemText(static_cast<HTREEITEM>(object->m_treeItem)));
    };
    const std::string system = label(county), channel = label(dispatch);
    EXPECT_NE(system.find("(Conventional)"), std::string::npos) << system;
    EXPECT_NE(channel.find("Dispatch"), std::string::npos) << channel;

    // The site's grid renames its channel: the tree shows the new name.
    dispatch->m_name = "Tac 2";
    frame->ProfileDocument()->ShareUpdate(dispatch, nullptr, kNameChangedHint);
    EXPECT_NE(label(dispatch).find("Tac 2"), std::string::npos) << label(dispatch);

    // A rebuild (as after a read from the scanner) labels every item as before.
    tree->RebuildTree();
    EXPECT_EQ(label(county), system);
    if (tree->ShowsObject(dispatch)) {
        EXPECT_NE(label(dispatch).find("Tac 2"), std::string::npos);
    }
}

// Reset Statistics fills the tree again as it was shown: an empty channel keeps its item, and
// no object is left holding the item of the emptied tree (relabelling one crashed).
TEST_F(ProfileWindowTest, ResetStatisticsKeepsTheEmptyItemsShownAndClearsTheCounts) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    CDRMTreeView* tree = frame->m_treeView;
    ASSERT_EQ(tree->m_showEmptyItems, 1);
    Site* fire = SystemNamed("County")->GetFirstSite();
    Freq* dispatch = fire->GetFirstFreq();
    dispatch->m_hits = 7;
    Freq* unused = Add<Freq>(fire, "");
    ASSERT_TRUE(unused->IsEmpty());
    tree->RebuildTree();
    ASSERT_TRUE(tree->ShowsObject(unused));

    frame->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_DRM_RESET_STATISTICS), 0), 0);
    ProcessPendingEvents();
    EXPECT_EQ(dispatch->m_hits, 0u);
    EXPECT_TRUE(tree->ShowsObject(dispatch));
    EXPECT_TRUE(tree->ShowsObject(unused)) << "the empty channel left the tree";
    EXPECT_EQ(tree->GetTreeCtrl().GetParentItem(static_cast<HTREEITEM>(unused->m_treeItem)),
              static_cast<HTREEITEM>(fire->m_treeItem));
}

TEST_F(ProfileWindowTest, TheLockOutListShowsThePoolsIdsReadOnly) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    frame->ShowObject(SystemNamed("Metro")->GetFirstPool(), 0);
    auto* view = dynamic_cast<CLockListView*>(frame->m_objectView);
    ASSERT_NE(view, nullptr);
    CLockListGrid& grid = view->Grid();
    EXPECT_EQ(std::string(grid.GetGridIdent()), "DRMLockListGrid");
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(std::string(grid.QuickGetText(0, -1)), "ID");
    for (long row = 0; row < 3; ++row) {
        EXPECT_EQ(std::string(grid.QuickGetText(-1, row)), std::to_string(row + 1));
        IdRecord id{};
        id.value = 1001 + uint32_t(row);
        EXPECT_EQ(std::string(grid.QuickGetText(0, row)), format_user_id(id, 0));
        EXPECT_TRUE(grid.GetReadOnly(0, row));
    }
}

TEST_F(ProfileWindowTest, NewObjectsAreNamedUniquelyAndCancelledOnesGo) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    CDRMTreeView* tree = frame->m_treeView;
    System* county = SystemNamed("County");
    frame->ShowObject(county, 0);
    // Insert on a conventional system adds a channel group; the first name is taken, OK asks
    // again, the second is accepted.
    std::vector<std::string> prompts;
    int asked = 0;
    std::function<void(CNewItemName&)> answer = [&](CNewItemName& dialog) {
        prompts.push_back(dialog.m_prompt.GetString());
        dialog.SetDlgItemText(IDC_NEW_OBJECT_NAME, ++asked == 1 ? "fire" : "Rescue");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
        if (asked == 1) WhenShown<CNewItemName>(answer);
    };
    WhenShown<CNewItemName>(answer);
    recorder.ScriptAnswer(IDOK);
    tree->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], "New Channel Group Name");
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Name Already In Use");
    std::vector<std::string> sites;
    for (Site* site = county->GetFirstSite(); site; site = county->GetNextSite())
        sites.push_back(site->m_name);
    EXPECT_EQ(sites, (std::vector<std::string>{"Fire", "Rescue"}));
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());

    // A new site of a Type II system copies the type of the site it has; Cancel drops it.
    System* metro = SystemNamed("Metro");
    frame->ShowObject(metro, 0);
    WhenShown<CNewItemName>([](CNewItemName& dialog) {
        EXPECT_EQ(std::string(dialog.m_prompt), "New Site Name");
        dialog.SetDlgItemText(IDC_NEW_OBJECT_NAME, "South");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    tree->OnNewSite();
    Site* south = metro->GetFirstSite() ? metro->GetNextSite() : nullptr;
    ASSERT_NE(south, nullptr);
    EXPECT_EQ(south->m_siteType, 1);
    WhenShown<CNewItemName>([](CNewItemName& dialog) { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    const size_t before = metro->List().size();
    tree->OnNewPool();
    EXPECT_EQ(metro->List().size(), before);

    // A new system takes its kind from the dialog.
    WhenShown<CNewSystem>([](CNewSystem& dialog) {
        static_cast<CComboBox*>(dialog.GetDlgItem(IDC_NEW_SYSTEM_KIND))->SetCurSel(3);
        dialog.SetDlgItemText(IDC_NEW_OBJECT_NAME, "  Harbor  ");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    tree->OnNewSystem();
    System* harbor = SystemNamed("Harbor");
    ASSERT_NE(harbor, nullptr);
    EXPECT_EQ(harbor->m_systemKind, 3);
}

TEST_F(ProfileWindowTest, DeletingASystemAsksOnceAndSelectsTheProfile) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    System* metro = SystemNamed("Metro");
    frame->ShowObject(metro, 0);
    recorder.ScriptAnswer(IDCANCEL);
    frame->m_treeView->DeleteObject(nullptr);
    EXPECT_NE(SystemNamed("Metro"), nullptr);
    recorder.ScriptAnswer(IDOK);
    frame->m_treeView->DeleteObject(nullptr);
    EXPECT_EQ(SystemNamed("Metro"), nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(recorder.Boxes()[1].caption, "Are You Sure?");
    EXPECT_NE(recorder.Boxes()[1].text.find("delete Metro and all items"), std::string::npos);
    // The root and settings nodes stay.
    frame->m_treeView->DeleteObject(Profile());
    frame->m_treeView->DeleteObject(Profile()->FetchBlob(kGlobalSettingsKind, 255, 816));
    EXPECT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(frame->m_treeView->ContextPopupPosition(SystemNamed("County")), 8);

    // "&Reset statistics." from the menu, with the Systems tab active, rebuilds the tree.
    SystemNamed("County")->m_hits = 7;
    frame->SendMessage(WM_COMMAND, ID_DRM_RESET_STATISTICS, 0);
    EXPECT_EQ(SystemNamed("County")->m_hits, 0u);
    EXPECT_EQ(frame->m_treeView->GetTreeCtrl().GetSelectedItem(), frame->m_treeView->m_rootItem);
}

// What the tree and the Systems tab refuse changes nothing, and the status bar says why beside
// the beep (a machine without sound would not let the operator hear it).
TEST_F(ProfileWindowTest, RefusedTreeAndCopyCommandsSayWhy) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    CDRMTreeView& tree = *frame->m_treeView;
    System* county = SystemNamed("County");
    county->m_systemKind = 3; // an LTR system, with its one site
    struct Case {
        const char* what;
        std::function<void()> refuse;
        std::string reason;
    };
    const Case cases[] = {
        {"a second LTR site",
         [&] {
             frame->ShowObject(county, 0);
             tree.OnNewSite();
         },
         "An LTR system has one site: County has its site already"},
        {"the only LTR site", [&] { tree.DeleteObject(county->GetFirstSite()); },
         "The only site of County cannot be deleted"},
        {"the profile", [&] { tree.DeleteObject(Profile()); },
         "The profile itself cannot be deleted: close its window, or delete its file"},
        {"a settings node", [&] { tree.DeleteObject(Profile()->FetchBlob(kGlobalSettingsKind, 255, 816)); },
         Profile()->FetchBlob(kGlobalSettingsKind, 255, 816)->m_name +
             " holds settings of the profile and cannot be deleted"},
        {"a copy to the scanner with nothing chosen", [&] { frame->m_systemsView->OnCopyProfileToScanner(); },
         "Nothing to copy: choose systems in the Profile list first"},
        {"files to the scanner with nothing chosen", [&] { frame->m_systemsView->OnCopyFilesToScanner(); },
         "Nothing to copy: choose systems in the PC Files list first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder recorder;
        frame->ProfileDocument()->SetModifiedFlag(FALSE);
        c.refuse();
        EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
        EXPECT_TRUE(recorder.Boxes().empty());
        EXPECT_EQ(MainStatusMessage(), c.reason);
        EXPECT_FALSE(frame->ProfileDocument()->IsModified());
    }
    int sites = 0;
    for (Site* site = county->GetFirstSite(); site; site = county->GetNextSite())
        ++sites;
    EXPECT_EQ(sites, 1);
}

// A right-click makes the object under the pointer the one the commands act on, for the tree
// and for the document, and opens that object's popup.
TEST_F(ProfileWindowTest, ARightClickTakesTheObjectAndOpensItsPopup) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    CDRMTreeView& tree = *frame->m_treeView;
    for (Object* object : {static_cast<Object*>(SystemNamed("County")), static_cast<Object*>(Profile())}) {
        SCOPED_TRACE(object->Type());
        const std::vector<std::string> commands = RightClick(tree, object);
        EXPECT_EQ(tree.m_currentObject, object);
        EXPECT_EQ(frame->ProfileDocument()->m_currentObject, object);
        EXPECT_FALSE(commands.empty()) << "the object's popup opened";
    }
}

TEST_F(ProfileWindowTest, SystemsDroppedFromAnotherWindowAreCopiedIntoTheProfile) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    main->ShowWindow(SW_SHOW);
    TreeHost other(RUNTIME_CLASS(TestObjectTree), CRect(1100, 0, 1400, 400));
    auto* from = static_cast<TestObjectTree*>(other.View());
    ASSERT_NE(from, nullptr);
    System* harbor = AddNamed<System>(from->root.get(), "Harbor");
    AddNamed<Site>(harbor, "Dock");
    System* valley = AddNamed<System>(from->root.get(), "Valley");
    Site* loose = AddNamed<Site>(AddNamed<System>(from->root.get(), "Other"), "Loose");
    from->OnInitialUpdate();
    TreeWidgetOf(from)->expandAll();
    ProcessPendingEvents();
    CDRMTreeView* tree = frame->m_treeView;
    frame->ProfileDocument()->SetModifiedFlag(FALSE);

    // Onto the profile's item: a copy with what it holds; the sender keeps its own.
    DragObject(from, harbor, {ScreenPointOf(tree, Profile())});
    System* copy = SystemNamed("Harbor");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, harbor);
    ASSERT_NE(copy->GetFirstSite(), nullptr);
    EXPECT_EQ(copy->GetFirstSite()->m_name, "Dock");
    EXPECT_TRUE(tree->ShowsObject(copy));
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());
    EXPECT_EQ(harbor->Owner(), from->root.get());

    // Onto a system's item: a system does not hold systems, so the profile takes it.
    DragObject(from, valley, {ScreenPointOf(tree, SystemNamed("County"))});
    ASSERT_NE(SystemNamed("Valley"), nullptr);
    EXPECT_EQ(SystemNamed("Valley")->Owner(), Profile());

    // Anything but a system is refused: the profile stays as it was.
    const size_t before = Profile()->List().size();
    DragObject(from, loose, {ScreenPointOf(tree, Profile())});
    EXPECT_EQ(Profile()->List().size(), before);
    for (Object* system : Profile()->List())
        for (Object* site : system->List())
            EXPECT_NE(site->m_name, "Loose");
}

TEST_F(ProfileWindowTest, MergingAGroupMakesConventionalAndTrunkedSystems) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    // The model takes conventional, Type II and EDACS narrow systems.
    frame->m_treeView->m_radio->systemKinds = (1u << 0) | (1u << 2) | (1u << 8);
    Group group;
    group.m_radioType = 2;
    auto* edacs = Add<Bank>(&group, "Airport");
    edacs->m_trunkType = 8;
    auto* plain = Add<Chan>(edacs, "Tower");
    plain->parm.frequency = 118300000;
    plain->parm.lockout_counter = 1;
    auto* trunk = Add<Chan>(edacs, "CC");
    trunk->parm.frequency = 851000000;
    trunk->parm.flags = 0x80;
    trunk->parm.id.system = 8;
    Add<Chan>(edacs, "Empty");
    auto* user = new User;
    user->m_name = "Ops";
    user->m_id.value = 2001;
    user->m_id.flags = 2;
    edacs->AddObject(user, 1);
    auto* ltr = Add<Bank>(&group, "Taxis");
    ltr->m_trunkType = 3; // not offered by the model: only the conventional part
    Add<Chan>(ltr, "Dispatch")->parm.frequency = 452000000;
    Add<Bank>(&group, "Nothing"); // empty: adds nothing
    const std::string groupPath = CScanApp::GetScanApp()->MakeDocPath("Merge.qwg");
    ASSERT_EQ(WriteObjectFile(groupPath, group), FILE_OK);

    EXPECT_EQ(frame->MergeGroupFile(groupPath), 1);
    std::vector<std::pair<std::string, int>> systems;
    std::vector<System*> made;
    for (Object* child : Profile()->List())
        if (auto* system = dynamic_cast<System*>(child)) {
            systems.push_back({system->m_name, system->m_systemKind});
            made.push_back(system);
        }
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(systems, (std::vector<std::pair<std::string, int>>{
                           {"County", 0}, {"Metro", 2}, {"Airport", 0}, {"Airport", 6}, {"Taxis", 0}}));
    System* conventional = made[2];
    Freq* tower = conventional->GetFirstSite()->GetFirstFreq();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->m_frequency, 118300000u);
    EXPECT_EQ(tower->m_lockedOut, 0xFF);
    EXPECT_EQ(conventional->GetFirstSite()->GetNextFreq(), nullptr);
    System* trunked = made[3];
    EXPECT_EQ(trunked->m_image, kMergedTrunkedPicture);
    EXPECT_EQ(trunked->GetFirstSite()->m_siteType, 9);
    EXPECT_EQ(trunked->GetFirstSite()->GetFirstFreq()->m_frequency, 851000000u);
    Talk* ops = trunked->GetFirstPool()->GetFirstTalk();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->m_id.value, 2001u);
    EXPECT_EQ(ops->m_lockedOut, 0xFF);
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());
    // The group file is never written by a merge.
    File again(groupPath, FILE_MODE_READ);
    auto* reread = dynamic_cast<Group*>(again.GetObject());
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(static_cast<Bank*>(reread->Banks()[1])->m_trunkType, 3);
    again.abandon();
    // A file without a group changes nothing.
    EXPECT_EQ(frame->MergeGroupFile(path), 0);
}

TEST_F(ProfileWindowTest, ExportingRunsChannelNumbersAcrossBanks) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    System* county = SystemNamed("County");
    Add<Freq>(Add<Site>(county, "Police"), "Main")->m_frequency = 155000000;
    Add<Site>(county, "Empty Site");
    std::unique_ptr<Radio> radio(Radio::CreateRadio(2));
    ASSERT_NE(radio, nullptr);
    const std::string groupPath = CScanApp::GetScanApp()->MakeDocPath("Export.qwg");
    const CDRMFrame::ExportCount count = frame->ExportGroupFile(*radio, groupPath);
    EXPECT_EQ(count.banks, 4u); // three of County, one of Metro
    EXPECT_EQ(count.channels, 2u);
    File file(groupPath, FILE_MODE_READ);
    auto* group = dynamic_cast<Group*>(file.GetObject());
    ASSERT_NE(group, nullptr);
    file.abandon();
    EXPECT_EQ(group->m_info, "Converted from DMA profile.");
    ASSERT_EQ(group->Banks().size(), 4u);
    std::vector<int> numbers;
    for (Object* entry : group->Banks()) {
        auto* bank = static_cast<Bank*>(entry);
        EXPECT_EQ(bank->m_bankNumber, radio->firstBank + numbers.size());
        numbers.push_back(int(bank->Channels().size()));
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 1, 0, 0}));
    auto* second = static_cast<Chan*>(static_cast<Bank*>(group->Banks()[1])->Channels()[0]);
    EXPECT_EQ(second->parm.channel_number, radio->firstChannel + 1);
    EXPECT_EQ(second->m_name, "Main");
}

TEST_F(ProfileWindowTest, SystemFileNamesAndCopiesBetweenProfileAndFiles) {
    const std::pair<const char*, const char*> names[] = {
        {"County", "County.qxs"},
        {"A/B: C,D.E  long name here", "A-B  C D E  long.qxs"},
        {"Trailing   ", "Trailing.qxs"},
        {"Tab\there\\x", "Tab here-x.qxs"},
    };
    for (const auto& [name, file] : names)
        EXPECT_EQ(SystemFileName(name), file) << name;

    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    CDRMSystemManager* manager = frame->m_systemsView;
    ASSERT_EQ(manager->m_profileList.GetCount(), 2);
    manager->m_profileList.SetSel(0, TRUE);
    manager->OnCopyProfileToFiles();
    const std::string county = CScanApp::GetScanApp()->MakeDocPath("County.qxs");
    ASSERT_TRUE(std::filesystem::exists(county));
    EXPECT_EQ(manager->m_fileList.GetCount(), 1);
    // A second copy asks before it replaces the file; Cancel keeps it.
    recorder.ScriptAnswer(IDCANCEL);
    SystemNamed("County")->m_info = "changed";
    manager->OnCopyProfileToFiles();
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    {
        File file(county, FILE_MODE_READ);
        file.abandon();
        ASSERT_NE(file.GetObject(), nullptr);
        EXPECT_EQ(file.GetObject()->m_info, "");
    }
    // The file comes back into the profile even beside a system of the same name.
    manager->m_fileList.SetSel(0, TRUE);
    manager->OnCopyFilesToProfile();
    EXPECT_EQ(manager->m_profileList.GetCount(), 3);
    EXPECT_TRUE(frame->m_treeView->ShowsObject(SystemNamed("County")));

    // Deleting from the profile lets the object tab go first.
    frame->ShowObject(SystemNamed("Metro"), 0);
    manager->SelectNoneProfile();
    manager->m_profileList.SetSel(1, TRUE);
    recorder.ScriptAnswer(IDOK);
    manager->OnDeleteFromProfile();
    EXPECT_EQ(SystemNamed("Metro"), nullptr);
    EXPECT_EQ(frame->m_shownObject, nullptr);
    EXPECT_EQ(manager->m_profileList.GetCount(), 2);

    // The scanner list shows only entries with an index.
    ScannerSystems().systems = {"North\x01"
                                "5",
                                "broken"};
    manager->ShowScannerList();
    ASSERT_EQ(manager->m_scannerList.GetCount(), 1);
    EXPECT_EQ(manager->m_scannerList.GetItemData(0), 5u);
}

TEST_F(ProfileWindowTest, QuickKeySetsWrapOnTenKeyModelsAndRename) {
    WriteProfile(94);
    {
        File file(path, FILE_MODE_READ);
        auto* root = static_cast<Root*>(file.GetObject());
        ASSERT_NE(root, nullptr);
        static_cast<System*>(root->List()[0])->m_quickKey = 23;
        file.SetModified();
    }
    ASSERT_NE(Open(), nullptr);
    CDRMQuickKeyManager* keys = frame->m_quickKeysView;
    keys->RefreshTree();
    EXPECT_EQ(keys->m_setCount, 10u);
    CTreeCtrl& tree = keys->m_tree;
    EXPECT_EQ(std::string(tree.GetItemText(keys->m_setItems[3])), "3 - Untitled");
    HTREEITEM county = tree.GetChildItem(keys->m_setItems[3]);
    ASSERT_NE(county, nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(county)), "County");
    // Metro has no key: it waits in the list; assigning it to set 5 shows it there.
    ASSERT_EQ(keys->m_unassignedCombo.GetCount(), 1);
    tree.SelectItem(keys->m_setItems[5]);
    keys->m_unassignedCombo.SetCurSel(0);
    keys->OnAssignSystem();
    EXPECT_EQ(SystemNamed("Metro")->m_quickKey, 5);
    EXPECT_EQ(keys->m_unassignedCombo.GetCount(), 0);
    HTREEITEM metro = tree.GetChildItem(keys->m_setItems[5]);
    ASSERT_NE(metro, nullptr);
    EXPECT_EQ(std::string(tree.GetItemText(metro)), "Metro");
    keys->m_setNameEdit.SetWindowText("Airport");
    keys->OnRenameSet();
    EXPECT_EQ(std::string(tree.GetItemText(keys->m_setItems[5])), "5 - Airport");
    // Selecting a set after a system leaves nothing to remove.
    tree.SelectItem(county);
    EXPECT_EQ(keys->m_selectedSystem, SystemNamed("County"));
    tree.SelectItem(keys->m_setItems[3]);
    keys->OnRemoveSystem();
    EXPECT_EQ(SystemNamed("County")->m_quickKey, 23);
    tree.SelectItem(county);
    keys->OnRemoveSystem();
    EXPECT_EQ(SystemNamed("County")->m_quickKey, 255);
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());
}

TEST_F(ProfileWindowTest, TheObjectGridFillsFromTheBandTableAndPrints) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    auto* entry = Add<Log>(Profile(), "Heard");
    entry->m_info = "as heard";
    frame->ShowObject(entry, 0);
    auto* view = dynamic_cast<CDRMObjectView*>(frame->m_objectView);
    ASSERT_NE(view, nullptr);
    frame->ProfileDocument()->SetModifiedFlag(FALSE);
    WhenShown<CBandListDialog>([](CBandListDialog& dialog) { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); });
    view->OnFillFromBandTable();
    EXPECT_EQ(entry->m_name, "Heard");
    EXPECT_EQ(entry->m_info, "as heard");
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());
    WhenShown<CBandListDialog>([](CBandListDialog& dialog) {
        if (auto* bands = static_cast<CListBox*>(dialog.GetDlgItem(IDC_BAND_LIST))) bands->SetCurSel(0);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->OnFillFromBandTable();
    EXPECT_NE(entry->m_name, "Heard"); // the chosen band's name
    EXPECT_EQ(entry->m_info, "Created from Orvane band table.");
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());

    const std::string pdf = std::string(getenv("VELTRIM_HOME")) + "/grid.pdf";
    CPrintInfo info;
    info.GetPrinter()->setOutputFormat(QPrinter::PdfFormat);
    info.GetPrinter()->setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->PrintPages(info.GetPrinter(), &info));
    EXPECT_FALSE(view->m_printing);
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GE(file.readAll().count("/Type /Page"), 2); // the page tree and at least one page
}

TEST_F(ProfileWindowTest, PicturesOfTheFixedTabs) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    const std::pair<int, const char*> tabs[] = {
        {0, "profile_window_systems"}, {2, "profile_window_quick_keys"}, {3, "profile_window_files"}};
    for (const auto& [index, name] : tabs) {
        frame->m_tabs.SetActiveIndex(index);
        ProcessPendingEvents();
        ExpectScreenshot(frame->GetWidget(), name);
    }
}

TEST(ProfileWindowForms, PassTheTemplateLint) {
    AfxSetResourceModule(&VeltrimResources());
    for (UINT id : {IDD_NEW_SYSTEM, IDD_NEW_ITEM_NAME, IDD_DRM_SYSTEM_MANAGER, IDD_DRM_QUICK_KEYS}) {
        const DialogTemplate* dialog = AfxFindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr) << id;
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << id << ": " << problem;
    }
}

// A radio that keeps no profile opens no window, and the operator reads why: a beep alone is
// lost on a machine without sound.
TEST_F(ProfileWindowTest, ANewProfileForARadioWithoutOneSaysWhyNoWindowOpens) {
    DialogRecorder recorder;
    app.pendingGroupRadioType = decltype(app.pendingGroupRadioType)(18);
    EXPECT_EQ(editor->OpenDocumentFile(nullptr), nullptr);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Can't Make a Profile for this Radio");
    EXPECT_NE(boxes[0].text.find("AOR AR8000"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(app.pendingGroupRadioType, 0);
}

TEST_F(ProfileWindowTest, ANewProfileHoldsTheSettingsItsScannerKeeps) {
    for (const auto& [type, nodes] : {std::pair{104, 5u}, std::pair{94, 4u}}) {
        SCOPED_TRACE(type);
        app.pendingGroupRadioType = decltype(app.pendingGroupRadioType)(type);
        CDocument* document = editor->OpenDocumentFile(nullptr);
        ASSERT_NE(document, nullptr);
        auto* tree = dynamic_cast<CDRMTreeView*>(document->GetViews().front());
        ASSERT_NE(tree, nullptr);
        frame = tree->m_frame;
        std::vector<std::string> names;
        for (Object* child : Profile()->List())
            if (child->Type() == OBJECT_TYPE_DRM_BLOB &&
                static_cast<DRMBlob*>(child)->m_kind != kQuickKeyNamesKind)
                names.push_back(child->m_name);
        EXPECT_EQ(names.size(), nodes);
        EXPECT_EQ(names.front(), "Global Scanner Settings");
        // The scanner-wide settings are the defaults, shown as values, not never-written bytes.
        namespace g = global_settings_layout;
        DRMBlob* global = Profile()->FindBlob(g::kKind, g::kSize);
        ASSERT_NE(global, nullptr);
        DRMBlob defaults(g::kKind, g::kSize, 0xFF);
        ResetGlobalSettings(defaults);
        EXPECT_TRUE(std::equal(defaults.Data(), defaults.Data() + g::kSize, global->Data()));
        EXPECT_EQ(BlobNumber(*global, g::kBandUpperLimit.At(0, 4)), 0u);
        frame->ShowObject(global, 0);
        auto* form = dynamic_cast<CGlobalSettings*>(frame->m_objectView);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(std::string(form->m_title.GetCaption()).find("never read"), std::string::npos);
        // The weather alerts, the custom search ranges and the tone-outs start empty, as a read
        // of an empty scanner leaves them: no range up to 4294.9672 MHz, no box ticked.
        for (const auto& [kind, size] :
             {std::pair{kWeatherSettingsKind, 684u}, std::pair{kSearchSettingsKind, 870u},
              std::pair{kToneOutSettingsKind, 920u}}) {
            if (kind == kToneOutSettingsKind && type == 94) continue;
            SCOPED_TRACE(kind);
            DRMBlob* blob = Profile()->FindBlob(kind, size);
            ASSERT_NE(blob, nullptr);
            EXPECT_TRUE(
                std::all_of(blob->Data(), blob->Data() + size, [](uint8_t byte) { return byte == 0; }));
        }
        EXPECT_FALSE(document->IsModified());
        frame->SendMessage(WM_CLOSE);
        frame = nullptr;
        ProcessPendingEvents();
    }
}

// The device types are the scanners' names as the operator knows them: a model with a second
// name shows both, one without shows its name alone.
TEST_F(ProfileWindowTest, TheDeviceTypeListNamesEachScannerWithoutADanglingComma) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    CComboBox& types = frame->m_systemsView->m_deviceTypeCombo;
    ASSERT_GT(types.GetCount(), 1);
    CString shown;
    types.GetLBText(types.GetCurSel(), shown);
    EXPECT_EQ(std::string(shown), "Uniden BCD996T");
    for (int i = 0; i < types.GetCount(); ++i) {
        CString text;
        types.GetLBText(i, text);
        const std::string entry(text);
        SCOPED_TRACE(entry);
        ASSERT_FALSE(entry.empty());
        EXPECT_NE(entry.back(), ' ');
        EXPECT_NE(entry.back(), ',');
    }
}
