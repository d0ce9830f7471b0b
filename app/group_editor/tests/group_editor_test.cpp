// The group editor window: its layout and what it keeps in the profile, the object tab and the
// tool bar by the object shown, the group's organization and radio type, and the tree's
// structure commands, keys and help.
#include "group_editor_fixture.h"
#include "profile_editor/tests/object_tree_fixture.h"

#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/ui/select_radio_type.h"
#include "mfc/cmd_ui.h"
#include "shell/poly_group_doc.h"
#include "shell/resource.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const std::vector<UINT> kBase = {27119, 27118, 28990};

std::vector<UINT> With(std::vector<UINT> more) {
    std::vector<UINT> all = kBase;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// An update query answered the way a menu item would show it.
struct UpdateState : CCmdUI {
    bool enabled = true;
    int checked = 0;
    void Enable(BOOL on) override { enabled = on != FALSE; }
    void SetCheck(int check) override { checked = check; }
};

UpdateState Query(CCmdTarget* target, UINT id) {
    UpdateState state;
    state.m_nID = id;
    state.DoUpdate(target, FALSE);
    return state;
}

// A radio description whose global settings dialog answers as told.
class AnsweringRadio : public Radio {
public:
    explicit AnsweringRadio(int answer) : answer_(answer) {}
    bool HasGlobalSettings() const override { return true; }
    int GlobalSettings(Object* object) override {
        ++calls;
        lastObject = object;
        return answer_;
    }
    int calls = 0;
    Object* lastObject = nullptr;

private:
    int answer_;
};

// The operator picks radio type `type` in the radio-type dialog when it next opens.
void ChooseRadioTypeWhenAsked(int type) {
    WhenShown<CSelectRadioType>([type](CSelectRadioType& dialog) {
        CListBox* list = dynamic_cast<CListBox*>(dialog.GetDlgItem(int(IDC_RADIO_TYPE_LIST)));
        for (int i = 0; list && i < list->GetCount(); ++i)
            if (int(list->GetItemData(i)) == type) list->SetCurSel(i);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
}

// A page that counts its initial updates, opened in the object tab as the frame opens its own.
class CountingPage : public CView {
    DECLARE_DYNCREATE(CountingPage)
public:
    void OnInitialUpdate() override { ++initialUpdates; }
    int initialUpdates = 0;

protected:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CountingPage, CView)

struct ObjectTabOpener : CEGEFrame {
    using CObjectEditorFrame::OpenObjectTab;
};

} // namespace

TEST_F(GroupEditorTest, OpensWithTheGroupsTabBesideTheDatabaseAndFiles) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(frame->m_tabs.GetViewCount(), 3);
    EXPECT_EQ(std::string(frame->m_tabs.GetCaption(0)), "RR Database");
    EXPECT_EQ(std::string(frame->m_tabs.GetCaption(1)), "Files");
    EXPECT_EQ(std::string(frame->m_tabs.GetCaption(2)), "County");
    EXPECT_EQ(frame->m_objectTabIndex, 2);
    EXPECT_EQ(frame->m_currentObject, TheGroup());
    EXPECT_EQ(frame->m_filesView->m_frameReady, 1);
    EXPECT_EQ(VisibleButtons(), With({27153, 27154, 28733, 28734}));
    EXPECT_EQ(std::string(frame->m_settingsView->m_architecture), "Flexible Architecture");
    EXPECT_EQ(std::string(frame->m_settingsView->m_radioName), Tree()->m_radio->modelName);
}

// The profile window gives the transfer ids texts about a profile; the editor keeps its own.
TEST_F(GroupEditorTest, TheToolBarAndStatusTextsSpeakOfTheGroup) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    for (int i = 0; i < frame->m_toolBar->GetControlCount(); ++i) {
        CXTPControl* control = frame->m_toolBar->GetControl(i);
        SCOPED_TRACE(control->GetID());
        CString prompt;
        frame->GetMessageString(control->GetID(), prompt);
        EXPECT_FALSE(prompt.IsEmpty());
        EXPECT_EQ(control->GetDescription(), prompt);
        EXPECT_EQ(prompt.Find("profile"), -1);
        EXPECT_FALSE(control->GetTooltip().IsEmpty());
    }
    CString prompt;
    frame->GetMessageString(27119, prompt);
    EXPECT_EQ(prompt, "Read the radio's memory into the group");
}

TEST_F(GroupEditorTest, TheObjectTabAndButtonsFollowTheKindShown) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    const std::vector<UINT> opened = VisibleButtons();
    Bank* fire = BankAt(0);
    struct Case {
        const char* what;
        Object* object;
        std::string caption;
        std::vector<UINT> buttons;
    };
    const Case cases[] = {
        {"bank", fire, "Fire", With({27153, 27154, 27137, 28732, 27146, 27145, 28738, 28739})},
        {"channel", fire->Channels()[0], "Dispatch", With({27138, 27137})},
        {"user ID", fire->Users()[0], "Chief", With({28731, 28732})},
        {"unnamed bank", BankAt(1), "Empty Bank",
         With({27153, 27154, 27137, 28732, 27146, 27145, 28738, 28739})},
        {"range", TheGroup()->Banks()[2], "Air", kBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.object);
        ASSERT_EQ(frame->m_tabs.GetViewCount(), 3); // never more than one object tab
        EXPECT_EQ(std::string(frame->m_tabs.GetCaption(2)), c.caption);
        EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_objectView);
        EXPECT_EQ(frame->m_objectView->m_grid.GetObject(), c.object);
        EXPECT_EQ(VisibleButtons(), c.buttons);
        EXPECT_EQ(frame->m_document->m_currentObject, c.object);
    }
    // A radio that fixes its organization offers the base buttons only.
    Tree()->m_radio->capabilities |= RADIO_CAP_FIXED_ORGANIZATION;
    Select(fire);
    EXPECT_EQ(VisibleButtons(), kBase);

    // The bar's saved state does not bring back the buttons of the object shown at closing.
    Tree()->m_radio->capabilities &= ~RADIO_CAP_FIXED_ORGANIZATION;
    Select(fire->Channels()[0]);
    Close();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(VisibleButtons(), opened);
}

// Each showing fills the object's grid once: a large group's rows are many.
TEST_F(GroupEditorTest, AnObjectTabsPageHasOneInitialUpdate) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    auto open = &ObjectTabOpener::OpenObjectTab;
    auto* page =
        dynamic_cast<CountingPage*>((frame->*open)(RUNTIME_CLASS(CountingPage), frame->m_document, "Count"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->initialUpdates, 1);
}

TEST_F(GroupEditorTest, TheSplitterKeepsItsPlaceButNeverNarrowerThanTheForm) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    const CSize form = frame->m_settingsView->FormSize();
    int width = 0, minimum = 0;
    frame->m_outerSplitter.GetColumnInfo(0, width, minimum);
    EXPECT_EQ(minimum, form.cx);
    EXPECT_GE(width, form.cx);
    int height = 0, rowMinimum = 0;
    frame->m_innerSplitter.GetRowInfo(0, height, rowMinimum);
    EXPECT_EQ(rowMinimum, form.cy);
    EXPECT_TRUE(frame->m_outerSplitter.IsNoSize());
    Close();
    EXPECT_GE(CScanApp::GetScanApp()->GetProfileIntA("EGEViewer", "SplitterPosition", 0), form.cx);

    // A stored position narrower than the form is raised to it; a wider one is kept.
    for (int stored : {10, form.cx + 60}) {
        SCOPED_TRACE(stored);
        CScanApp::GetScanApp()->WriteProfileInt("EGEViewer", "SplitterPosition", stored);
        ASSERT_NE(Open(), nullptr);
        frame->m_outerSplitter.GetColumnInfo(0, width, minimum);
        EXPECT_EQ(width, std::max(stored, int(form.cx)));
        Close();
    }
}

TEST_F(GroupEditorTest, ABanksGridReopensOnTheSheetLastUsedAlsoAfterARestart) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Select(BankAt(0));
    ASSERT_GE(frame->m_objectView->m_grid.GetNumberTabs(), 2);
    frame->m_objectView->m_grid.SetCurrentTab(1);
    Select(BankAt(0)->Channels()[0]);
    Select(BankAt(1)); // no sheet tabs: an empty bank keeps the tab for the next bank
    Select(BankAt(0));
    EXPECT_EQ(frame->m_objectView->m_grid.GetCurrentTab(), 1);
    Select(BankAt(0)->Channels()[0]);
    Close();
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("EGEViewer", "SavedTab", 0), 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(frame->m_savedTab, 1);
    Select(BankAt(0));
    EXPECT_EQ(frame->m_objectView->m_grid.GetCurrentTab(), 1);
}

TEST_F(GroupEditorTest, TheFixedArchitectureFlagAndTheStructureCommands) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    EXPECT_TRUE(Query(frame, 27161).enabled);
    EXPECT_EQ(Query(frame, 27161).checked, 0);
    EXPECT_TRUE(Query(frame, 27153).enabled);
    Command(27161);
    EXPECT_EQ(TheGroup()->m_flags & 1, 1u);
    EXPECT_TRUE(frame->m_document->IsModified());
    EXPECT_EQ(Query(frame, 27161).checked, 1);
    for (UINT id : {27153u, 27154u, 28731u, 28732u, 27138u, 27137u, 28733u, 28734u, 28738u, 28739u})
        EXPECT_FALSE(Query(frame, id).enabled) << id;
    EXPECT_TRUE(Query(frame, 27146).enabled); // sorting keeps the organization
    Command(27161);
    EXPECT_EQ(TheGroup()->m_flags & 1, 0u);

    // A radio of fixed organization: checked and disabled, so the command changes nothing.
    Tree()->m_radio->capabilities |= RADIO_CAP_FIXED_ORGANIZATION;
    const UpdateState fixedRadio = Query(frame, 27161);
    EXPECT_FALSE(fixedRadio.enabled);
    EXPECT_EQ(fixedRadio.checked, 1);
    Command(27161);
    EXPECT_EQ(TheGroup()->m_flags & 1, 0u);
}

TEST_F(GroupEditorTest, GlobalSettingsMarkTheFileModifiedOnlyWhenTheyChanged) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    auto* document = dynamic_cast<CPolyGroupDoc*>(frame->m_document);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetRadio(), nullptr); // an opened group knows its radio
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        document->SetModifiedFlag(FALSE);
        auto* radio = new AnsweringRadio(answer);
        Tree()->m_radio.reset(radio);
        // The tree's settings node is clicked: the tree's own description answers.
        auto* node = Add<Blob>(TheGroup(), "Settings");
        Tree()->RebuildTree();
        CRect rect;
        Tree()->GetTreeCtrl().GetItemRect(static_cast<HTREEITEM>(node->m_treeItem), &rect, TRUE);
        Tree()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rect.left + 2, rect.top + 2));
        Tree()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rect.left + 2, rect.top + 2));
        ProcessPendingEvents();
        EXPECT_EQ(radio->calls, 1);
        EXPECT_EQ(radio->lastObject, TheGroup());
        EXPECT_EQ(document->IsModified() != FALSE, answer == 1);
        TheGroup()->RemoveObject(node);
        Tree()->RebuildTree();
    }
}

TEST_F(GroupEditorTest, ChangingTheRadioTypeAsksAndClosesOrRefusesWithTheReason) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    QStatusBar* status = StatusLine();
    auto choose = ChooseRadioTypeWhenAsked;
    // The same type, and a DMA scanner, change nothing and ask nothing; the scanner's refusal
    // says why beside its beep.
    choose(kSimulatedType);
    Command(27181);
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_TRUE(status->currentMessage().isEmpty());
    choose(104);
    Command(27181);
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    const std::string reason = status->currentMessage().toStdString();
    EXPECT_NE(reason.find("Uniden BCD996T"), std::string::npos) << reason;
    EXPECT_NE(reason.find("DMA profile"), std::string::npos) << reason;
    // A blocked document does not even ask for a radio.
    frame->m_document->m_blocking = 1;
    Command(27181);
    frame->m_document->m_blocking = 0;
    // Cancel at the question keeps the type.
    choose(18);
    recorder.ScriptAnswer(IDCANCEL);
    Command(27181);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Change Radio Type - Test.qwg to AOR AR8000");
    EXPECT_EQ(TheGroup()->m_radioType, kSimulatedType);
    // OK stores the type and closes the window, which saves the file.
    choose(18);
    recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDYES);
    Command(27181);
    frame = nullptr;
    ProcessPendingEvents();
    File saved(path, 0);
    auto* group = dynamic_cast<Group*>(saved.GetObject());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_radioType, 18);
}

// The simulated receiver made a radio of fixed organization: a change to it warns of data loss
// and shapes the group to its ten banks of ten channels before the window closes; opened again,
// the group keeps that organization whatever the operator does.
TEST_F(GroupEditorTest, ChangingToARadioOfFixedOrganizationWarnsAndShapesTheGroup) {
    app.fixedOrganizationType = kSimulatedType;
    constexpr int kFlexibleType = 18;
    WriteGroup(kFlexibleType);
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(frame->IsFixedArchitecture());
    DialogRecorder recorder;
    // Cancel at the warning keeps the type and the organization.
    ChooseRadioTypeWhenAsked(kSimulatedType);
    recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDCANCEL);
    Command(27181);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(recorder.Boxes()[1].caption, "Warning: Possible Data Loss");
    EXPECT_EQ(recorder.Boxes()[1].type, UINT(MB_ICONERROR | MB_OKCANCEL));
    EXPECT_EQ(
        recorder.Boxes()[1].text.rfind("The Simulated VHF/UHF Receiver radio requires a fixed channel", 0),
        0u);
    EXPECT_EQ(TheGroup()->m_radioType, kFlexibleType);
    EXPECT_EQ(TheGroup()->Banks().size(), 3u);
    EXPECT_EQ(BankAt(0)->Channels().size(), 3u);
    EXPECT_FALSE(frame->m_document->IsModified());

    // OK to both: the group takes the radio's organization and the closing saves it.
    ChooseRadioTypeWhenAsked(kSimulatedType);
    recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDYES);
    Command(27181);
    frame = nullptr;
    ProcessPendingEvents();
    {
        File saved(path, 0);
        saved.abandon();
        auto* group = dynamic_cast<Group*>(saved.GetObject());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->m_radioType, kSimulatedType);
        std::vector<size_t> channels;
        for (Object* bank : group->Banks())
            if (bank->Type() == OBJECT_TYPE_BANK) channels.push_back(bank->List().size());
        EXPECT_EQ(channels, std::vector<size_t>(10, 10));
        ASSERT_FALSE(group->Banks().empty());
        EXPECT_EQ(group->Banks()[0]->m_name, "Fire");
        EXPECT_EQ(group->Banks()[0]->List().at(0)->m_name, "Dispatch");
    }

    // Opened again the group is of fixed architecture: the flag command is checked and disabled,
    // the structure commands are off and no kind's buttons are offered.
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(frame->IsFixedArchitecture());
    EXPECT_EQ(std::string(frame->m_settingsView->m_architecture), "Fixed Architecture");
    EXPECT_FALSE(Query(frame, 27161).enabled);
    EXPECT_EQ(Query(frame, 27161).checked, 1);
    for (UINT id : {27153u, 27154u, 28731u, 28732u, 27138u, 27137u, 28733u, 28734u, 28738u, 28739u})
        EXPECT_FALSE(Query(frame, id).enabled) << id;
    Select(BankAt(0));
    EXPECT_EQ(VisibleButtons(), kBase);
    // Deleting a channel leaves the bank its ten channels: the tree normalizes before it rebuilds.
    Select(BankAt(0)->Channels()[0]);
    recorder.ScriptAnswer(IDOK);
    Command(28990);
    EXPECT_EQ(BankAt(0)->Channels().size(), 10u);
    EXPECT_EQ(BankAt(0)->Channels()[0]->m_name, "Tac 2");
    EXPECT_EQ(std::count_if(TheGroup()->Banks().begin(), TheGroup()->Banks().end(),
                            [](const Object* o) { return o->Type() == OBJECT_TYPE_BANK; }),
              10);
}

// Every item of the tree carries its full label after each rebuild, not only the objects the
// operator touched: the opening, an insert and a delete all rebuild the tree.
TEST_F(GroupEditorTest, EveryItemIsLabelledAfterARebuild) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    auto label = [&](Object* object) {
        return object->m_treeItem ? std::string(tree.GetItemText(static_cast<HTREEITEM>(object->m_treeItem)))
                                  : std::string("(no item)");
    };
    auto expectLabels = [&](const char* after) {
        SCOPED_TRACE(after);
        Bank* fire = BankAt(0);
        EXPECT_EQ(label(fire), "Fire (Conventional)");
        EXPECT_EQ(label(fire->Channels()[0]), "154.4300 MHz, Dispatch");
        EXPECT_EQ(label(fire->Channels()[2]), "153.8300 MHz, Tac 1");
        const std::string chief = label(fire->Users()[0]);
        EXPECT_TRUE(chief.size() >= 7 && chief.compare(chief.size() - 7, 7, ", Chief") == 0) << chief;
        EXPECT_EQ(label(BankAt(1)), "Empty Bank");
    };
    expectLabels("opening");

    Select(TheGroup());
    Command(27154); // a bank after the others
    ASSERT_EQ(TheGroup()->Banks().size(), 4u);
    expectLabels("insert");

    Select(BankAt(0)->Channels()[1]);
    recorder.ScriptAnswer(IDOK);
    Command(28990);
    ASSERT_EQ(BankAt(0)->Channels().size(), 2u);
    expectLabels("delete");
}

// The grid's cell of `object`'s field of `fieldType` as (column, row); column -1 when none.
std::pair<int, long> CellOf(CObjectGrid& grid, Object* object, int fieldType) {
    const long row = grid.SelectObject(0, object);
    CUGCell cell;
    for (int col = 0; row >= 0 && col < grid.GetNumberCols(); ++col)
        if (grid.GetCell(col, row, &cell) == UG_SUCCESS && cell.GetObject() == object &&
            cell.GetFieldType() == fieldType)
            return {col, row};
    return {-1, row};
}

// The operator types `text` into that cell; false when the grid shows no such cell.
bool EditInGrid(CObjectGrid& grid, Object* object, int fieldType, const char* text) {
    const auto [col, row] = CellOf(grid, object, fieldType);
    CString typed = text;
    return col >= 0 && grid.OnEditFinish(col, row, nullptr, typed, FALSE) != FALSE;
}

// An edit in the grid reaches the tree: a bank renamed in the group's grid and a channel
// retuned in its bank's grid are labelled anew, and an object renamed in its own grid gives
// its tab the new name.
TEST_F(GroupEditorTest, TheTreesLabelsFollowAnEditInTheGrid) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    CTreeCtrl& tree = Tree()->GetTreeCtrl();
    auto label = [&](Object* object) {
        return std::string(tree.GetItemText(static_cast<HTREEITEM>(object->m_treeItem)));
    };
    Bank* unnamed = BankAt(1);
    EXPECT_EQ(label(unnamed).find("Police"), std::string::npos);
    ASSERT_TRUE(EditInGrid(frame->m_objectView->m_grid, unnamed, GRID_FIELD_CHANNEL_TEXT, "Police"));
    EXPECT_EQ(label(unnamed), "Police (Conventional)");
    EXPECT_TRUE(frame->m_document->IsModified());
    // Clearing the cell clears the bank's name, not only the text shown.
    const auto [col, row] = CellOf(frame->m_objectView->m_grid, unnamed, GRID_FIELD_CHANNEL_TEXT);
    frame->m_objectView->m_grid.GotoCell(col, row);
    frame->m_objectView->SendMessage(WM_COMMAND, 57632, 0);
    EXPECT_EQ(unnamed->m_name, "");
    EXPECT_EQ(label(unnamed).find("Police"), std::string::npos);

    Select(BankAt(0));
    Object* dispatch = BankAt(0)->Channels()[0];
    ASSERT_TRUE(EditInGrid(frame->m_objectView->m_grid, dispatch, GRID_FIELD_VHF_FREQUENCY, "155.475"));
    EXPECT_EQ(label(dispatch), "155.4750 MHz, Dispatch");

    Select(dispatch);
    ASSERT_TRUE(EditInGrid(frame->m_objectView->m_grid, dispatch, GRID_FIELD_CHANNEL_TEXT, "Main"));
    EXPECT_EQ(label(dispatch), "155.4750 MHz, Main");
    EXPECT_EQ(std::string(frame->m_tabs.GetCaption(frame->m_objectTabIndex)), "Main");
}

TEST_F(GroupEditorTest, InsertsPlaceTheNewObjectByTheCaretsKind) {
    WriteGroup();
    struct Case {
        const char* what;
        int caret; // 0 group, 1 bank "Fire", 2 its second channel, 3 its user ID, 4 the range
        UINT command;
        const char* refusal; // what the status bar says beside the beep; null: no refusal
    };
    const Case cases[] = {
        {"bank before the group's first", 0, 27153, nullptr},
        {"bank after the first bank", 1, 27154, nullptr},
        {"channel first in the bank", 1, 27138, nullptr},
        {"channel last in the bank", 1, 27137, nullptr},
        {"channel after the second", 2, 27137, nullptr},
        {"user ID after a user ID", 3, 28732, nullptr},
        {"user ID on a channel", 2, 28732,
         "A new user ID goes into a bank or beside a user ID: select one of them first"},
        {"range before the range", 4, 28733, nullptr},
        {"bank on a channel", 2, 27153,
         "A new bank goes into the group or beside a bank: select one of them first"},
        {"channel on the group", 0, 27137,
         "A new channel goes into a bank or beside a channel: select one of them first"},
        {"range on a bank", 1, 28733,
         "A new search range goes into the group or beside a range: select one of them first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(Open(), nullptr);
        DialogRecorder recorder;
        StatusLine();
        Bank* fire = BankAt(0);
        Object* carets[] = {TheGroup(), fire, fire->Channels()[1], fire->Users()[0], TheGroup()->Banks()[2]};
        Select(carets[c.caret]);
        const size_t banks = TheGroup()->Banks().size(), channels = fire->Channels().size(),
                     users = fire->Users().size();
        Command(c.command);
        EXPECT_EQ(recorder.MessageBeeps().size(), c.refusal ? 1u : 0u);
        if (c.refusal) {
            EXPECT_EQ(StatusLine()->currentMessage().toStdString(), c.refusal);
            EXPECT_EQ(TheGroup()->Banks().size(), banks);
            EXPECT_EQ(fire->Users().size(), users);
            Close();
            continue;
        }
        Object* made = Tree()->CaretObject();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->m_name.empty());
        EXPECT_TRUE(frame->m_document->IsModified());
        switch (c.command) {
        case 27153:
            EXPECT_EQ(TheGroup()->Banks().front(), made);
            break;
        case 27154:
            EXPECT_EQ(TheGroup()->Banks()[1], made);
            break;
        case 27138:
            EXPECT_EQ(fire->Channels().front(), made);
            EXPECT_EQ(fire->Channels().size(), channels + 1);
            break;
        case 27137:
            EXPECT_EQ(fire->Channels()[c.caret == 1 ? channels : 2], made);
            break;
        case 28732:
            EXPECT_EQ(fire->Users()[1], made);
            break;
        case 28733:
            EXPECT_EQ(TheGroup()->Banks()[2], made); // before the range, after the banks
            EXPECT_EQ(made->Type(), uint32_t(OBJECT_TYPE_RANGE));
            break;
        }
        // Banks and channels are numbered again in their new order.
        for (size_t i = 0; i < fire->Channels().size(); ++i)
            EXPECT_EQ(static_cast<Chan*>(fire->Channels()[i])->parm.channel_number, i);
        Close();
    }
}

TEST_F(GroupEditorTest, SortingLeavesEmptyChannelsLastExceptAnEmptyFirst) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Bank* fire = BankAt(0);
    // An empty channel at the head and one in the middle; two equal frequencies and names.
    auto* headEmpty = new Chan;
    fire->AddObject(headEmpty, 0);
    auto* midEmpty = new Chan;
    fire->Channels().insert(fire->Channels().begin() + 2, midEmpty);
    midEmpty->m_owner = fire;
    Channel(fire, "tac 1", 153830000);
    Tree()->RebuildTree();
    Select(fire);
    Command(27146);
    EXPECT_EQ(Names(fire->Channels()),
              (std::vector<std::string>{"", "Tac 1", "tac 1", "Tac 2", "Dispatch", ""}));
    EXPECT_EQ(fire->Channels().front(), headEmpty);
    EXPECT_EQ(fire->Channels().back(), midEmpty);
    Select(fire);
    Command(27145);
    // Equal names come out in reverse of their previous order.
    EXPECT_EQ(Names(fire->Channels()),
              (std::vector<std::string>{"", "Dispatch", "tac 1", "Tac 1", "Tac 2", ""}));
    Select(fire);
    Command(28738);
    EXPECT_EQ(Names(fire->Channels()), (std::vector<std::string>{"Dispatch", "tac 1", "Tac 1", "Tac 2"}));
    EXPECT_TRUE(frame->m_document->IsModified());
}

TEST_F(GroupEditorTest, DeletingAsksFirstAndTheGroupCannotGo) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    StatusLine();
    // The group: a beep, the reason, and the tab closes.
    Tree()->DeleteItem(TheGroup());
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_EQ(StatusLine()->currentMessage().toStdString(),
              "The group itself cannot be deleted: close its window, or delete its file");
    EXPECT_EQ(frame->m_objectTabIndex, -1);
    EXPECT_TRUE(recorder.Boxes().empty());
    Bank* fire = BankAt(0);
    Object* dispatch = fire->Channels()[0];
    Select(dispatch);
    recorder.ScriptAnswer(IDCANCEL);
    Command(28990);
    EXPECT_EQ(fire->Channels().size(), 3u);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Are You Sure?");
    EXPECT_EQ(recorder.Boxes()[0].text, "This action will delete Dispatch and all items it contains. Please "
                                        "be sure this is what you wish to do.");
    recorder.ScriptAnswer(IDOK);
    Command(28990);
    EXPECT_EQ(Names(fire->Channels()), (std::vector<std::string>{"Tac 2", "Tac 1"}));
    EXPECT_EQ(frame->m_currentObject, fire);
    EXPECT_EQ(Tree()->CaretObject(), fire);
    EXPECT_TRUE(frame->m_document->IsModified());
}

TEST_F(GroupEditorTest, KeysMoveBetweenTopItemsAndF2Explains) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    Select(BankAt(0)->Channels()[1]);
    Tree()->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(Tree()->CaretObject(), BankAt(0)->Channels()[1]); // no system above a channel
    Tree()->SendMessage(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(Tree()->CaretObject(), TheGroup()->Banks().back());
    Tree()->SendMessage(WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(Tree()->CaretObject(), BankAt(0));
    const size_t banks = TheGroup()->Banks().size();
    Tree()->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
    EXPECT_EQ(TheGroup()->Banks().size(), banks);
    Tree()->SendMessage(WM_KEYDOWN, 0x71, 0);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Navigation Keys Help");
    EXPECT_EQ(recorder.Boxes()[0].text, CEGETreeView::NavigationHelp());
    EXPECT_NE(recorder.Boxes()[0].text.find("PgDn\t\tNavigate to the next system\n"), std::string::npos);
}

TEST_F(GroupEditorTest, AddChannelsNeedsABankWithChannels) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Tree()->AddChannels(BankAt(1), 3);
    EXPECT_TRUE(BankAt(1)->Channels().empty());
    EXPECT_FALSE(frame->m_document->IsModified());
    Tree()->AddChannels(BankAt(0), 2);
    ASSERT_EQ(BankAt(0)->Channels().size(), 5u);
    EXPECT_TRUE(Tree()->ShowsObject(BankAt(0)->Channels()[4]));
    EXPECT_EQ(static_cast<Chan*>(BankAt(0)->Channels()[4])->parm.channel_number, 4);
    EXPECT_TRUE(frame->m_document->IsModified());
}

TEST_F(GroupEditorTest, TheShowEmptyItemsBoxRebuildsTheTreeAtOnce) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    auto* empty = new Chan;
    BankAt(0)->AddObject(empty, 1);
    Tree()->RebuildTree();
    EXPECT_TRUE(Tree()->ShowsObject(empty));
    CButton* box = dynamic_cast<CButton*>(frame->m_settingsView->GetDlgItem(int(IDC_GROUP_SHOW_EMPTY)));
    ASSERT_NE(box, nullptr);
    box->SetCheck(0);
    frame->m_settingsView->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_GROUP_SHOW_EMPTY, BN_CLICKED), 0);
    EXPECT_EQ(Tree()->m_showEmptyItems, 0);
    EXPECT_EQ(frame->m_filesView->m_showEmptyItems, 0);
    EXPECT_FALSE(Tree()->ShowsObject(empty));
}

TEST_F(GroupEditorTest, PictureOfTheEditorOnABank) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    Select(BankAt(0));
    ExpectScreenshot(frame->GetWidget(), "group_editor_bank");
}

TEST(GroupEditorForms, PassTheTemplateLint) {
    AfxSetResourceModule(&VeltrimResources());
    for (UINT id : {IDD_GROUP_SETTINGS, IDD_IMPORT_COLUMN_MAP}) {
        const DialogTemplate* dialog = AfxFindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr) << id;
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << id << ": " << problem;
    }
}

TEST_F(GroupEditorTest, NewGroupAndTheGroupOpenCommandOpenTheEditor) {
    app.RegisterDocTemplates();
    CMultiDocTemplate* registered = app.DocTemplate(IDR_GROUP_EDITOR);
    ASSERT_NE(registered, nullptr);
    DialogRecorder recorder;
    ChooseRadioTypeWhenAsked(kSimulatedType);
    app.OnCmdMsg(ID_NEW_GROUP, CN_COMMAND, nullptr, nullptr);
    ProcessPendingEvents();
    EXPECT_TRUE(recorder.Boxes().empty()); // no "not available" any more
    auto* made = dynamic_cast<CEGEFrame*>(main->MDIGetActive());
    ASSERT_NE(made, nullptr);
    frame = made;
    EXPECT_EQ(TheGroup()->m_radioType, kSimulatedType);
    // A new group of a radio with a memory layout holds the radio's banks.
    EXPECT_EQ(TheGroup()->Banks().size(), 10u);
    EXPECT_EQ(std::string(frame->m_settingsView->m_radioName), "Simulated VHF/UHF Receiver");
}

TEST_F(GroupEditorTest, TransfersWithoutAnInstalledRadioOfTheTypeSaySo) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    for (UINT id : {27119u, 27118u}) {
        SCOPED_TRACE(id);
        DialogRecorder recorder;
        frame->m_document->SetModifiedFlag(FALSE);
        Command(id);
        ASSERT_EQ(recorder.Boxes().size(), 1u);
        EXPECT_EQ(recorder.Boxes()[0].caption, "Radio Type Not Installed");
        // The frame marks the file changed whatever the loader did.
        EXPECT_TRUE(frame->m_document->IsModified());
        EXPECT_EQ(TheGroup()->Banks().size(), 3u);
        // The tab the transfer closed was the active view: the caption still names the file.
        EXPECT_EQ(std::string(frame->GetWindowText()), "Test.qwg");
    }
}

// A group made for no radio type this version knows (the browsing samples are for none) cannot
// be transferred: the transfer says so instead of returning without a word.
TEST_F(GroupEditorTest, TransfersOfAGroupForNoKnownRadioTypeSaySo) {
    WriteGroup(0);
    ASSERT_NE(Open(), nullptr);
    const struct {
        UINT id;
        const char* caption;
    } transfers[] = {{27119u, "Transfer Radio to PC"}, {27118u, "Transfer PC to Radio"}};
    for (const auto& transfer : transfers) {
        SCOPED_TRACE(transfer.caption);
        DialogRecorder recorder;
        Command(transfer.id);
        ASSERT_EQ(recorder.Boxes().size(), 1u);
        EXPECT_EQ(recorder.Boxes()[0].caption, transfer.caption);
        EXPECT_NE(recorder.Boxes()[0].text.find("Change radio type"), std::string::npos)
            << recorder.Boxes()[0].text;
    }
}

// A right-click opens the popup of the item's kind; an item without one says so beside the beep,
// which a machine without sound would not let the operator hear.
TEST_F(GroupEditorTest, ARightClickOpensTheKindsPopupOrSaysThereIsNone) {
    WriteGroup();
    ASSERT_NE(Open(), nullptr);
    DialogRecorder recorder;
    QStatusBar* status = StatusLine();
    EXPECT_FALSE(RightClick(*Tree(), TheGroup()).empty()) << "the group's popup";
    EXPECT_TRUE(recorder.MessageBeeps().empty());
    EXPECT_TRUE(RightClick(*Tree(), BankAt(0)).empty());
    EXPECT_EQ(Tree()->m_currentObject, BankAt(0));
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_EQ(status->currentMessage().toStdString(),
              "A bank has no shortcut menu: click it and edit it in the pane beside the tree.");
}
