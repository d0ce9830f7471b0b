// Which radio a window gets: SelectRig without a question when one radio fits, else the radio
// pick dialog (answered here by script), with the Multi-Radio sets of the configuration.
#include "ui_environment.h"

#include "dravik/scan_app.h"
#include "mfc/list_ctrl.h"
#include "mfc/resources.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "shell/rig_select.h"
#include "shell/shell_module.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sets up radios in the global rig list and set keys in the configuration file, calls SelectRig,
// and compares the returned rig with the slots of ChosenRigs(). Where several rows are possible,
// SelectWith registers a script, calls SelectRig, and the script reads the list and presses a
// button while the dialog is up. A rig enters RigList() when it is constructed, so the tests keep
// no pointers and find rigs by name. That list outlives a test body, so it has to be emptied
// before other rigs are made.
struct RigEntry {
    const char* name;
    int type;
};

class RigSelectTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The dialog is built from resources, so their module is set before any test can bring it
        // up.
        AfxSetResourceModule(&VeltrimResources());
        ini_ = CScanApp::GetScanApp()->ConfigurationFile();
    }
    // Rigs left in the global list would turn up as extra rows in the next test.
    void TearDown() override { DeleteAllRigs(); }

    // Indexes run from 1 in the order given, and the dialog's unfiltered rows follow that same
    // order. The constructor files the rig in RigList(), which is why the result of new is
    // dropped.
    void MakeRigs(std::initializer_list<RigEntry> entries) {
        int index = 1;
        for (const RigEntry& entry : entries)
            new Rig(entry.name, index++, Radio::CreateRadio(entry.type));
    }
    // A key such as "A" switches a set on or off, and "A1", "A2" and so on name its radios.
    // Writing replaces a key's old value, but keys left by an earlier call in the same test stay.
    void MultiRadio(std::initializer_list<std::pair<const char*, const char*>> keys) {
        for (const auto& [key, value] : keys)
            WritePrivateProfileStringA("MultiRadio", key, value, ini_.c_str());
    }
    // Compares exactly, case included, unlike FindRigByName; gives null when no rig has the name.
    Rig* Named(const std::string& name) {
        for (Rig* rig : RigList())
            if (rig->name == name) return rig;
        return nullptr;
    }

    // Runs SelectRig with the dialog answered by `answer`; `rows` receives the list's texts.
    Rig* SelectWith(std::function<void(CGlobalRigSelect&, CListCtrl&)> answer, int option = 0, int type = 0,
                    std::vector<std::string>* rows = nullptr) {
        bool shown = false;
        // The script must be registered first, because SelectRig does not return until the dialog
        // has been answered.
        WhenShown<CGlobalRigSelect>([&](CGlobalRigSelect& dialog) {
            shown = true;
            auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_RIG_LIST));
            ASSERT_NE(list, nullptr);
            // The rows are read before the answer, which may close the dialog. They are appended,
            // so a caller that reuses its vector has to clear it.
            if (rows)
                for (int i = 0; i < list->GetItemCount(); ++i)
                    rows->push_back(list->GetItemText(i, 0));
            answer(dialog, *list);
        });
        Rig* rig = SelectRig("Radio Control", option, type);
        // Without this check, a SelectRig that picked a rig by itself could pass for a correct
        // answer from the dialog.
        EXPECT_TRUE(shown) << "the dialog never came";
        return rig;
    }
    // The row is captured by value because the returned function runs after Choose has ended. Row
    // 0 is selected when the dialog opens, so it is cleared first; for row 0 itself the second
    // call selects it again.
    static std::function<void(CGlobalRigSelect&, CListCtrl&)> Choose(int row) {
        return [row](CGlobalRigSelect& dialog, CListCtrl& list) {
            list.SetItemState(0, 0, LVIS_SELECTED);
            list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        };
    }

    std::string ini_;
};

TEST_F(RigSelectTest, OneFittingRadioIsTakenWithoutAQuestion) {
    // Type 0 accepts every model. No case has two fitting radios, since that would bring up the
    // dialog and no script is waiting here.
    struct Case {
        std::vector<RigEntry> rigs;
        int type;
        const char* expected; // null: no rig
    };
    const Case cases[] = {
        {{}, 0, nullptr},
        {{{"SOLO", 1}}, 0, "SOLO"},
        {{{"SOLO", 1}}, 2, nullptr},
        {{{"SOLO", 1}}, 0x101, "SOLO"}, // only the low 8 bits of the type count
        {{{"VHF", 1}, {"HF", 2}, {"OTHER", 1}}, 2, "HF"},
        {{{"VHF", 1}, {"OTHER", 1}}, 2, nullptr},
    };
    for (const Case& c : cases) {
        for (const RigEntry& entry : c.rigs)
            new Rig(entry.name, 1, Radio::CreateRadio(entry.type));
        // Leaves a stale rig in a slot that a single choice does not fill, so the check below can
        // tell clearing from a slot that was empty anyway.
        ChosenRigs()[3] = RigList().empty() ? nullptr : RigList().front();
        Rig* rig = SelectRig("Test", 0, c.type);
        if (c.expected) {
            ASSERT_NE(rig, nullptr);
            EXPECT_EQ(rig->name, c.expected);
        } else {
            EXPECT_EQ(rig, nullptr);
        }
        EXPECT_EQ(ChosenRigs()[0], rig);
        EXPECT_EQ(ChosenRigs()[3], nullptr) << "the list is cleared at every call";
        // Each case builds its own radios; left in place, SOLO would still fit in the cases after
        // it.
        DeleteAllRigs();
    }
}

TEST_F(RigSelectTest, ADocumentOpeningFromTheCommandLineGetsNoRig) {
    MakeRigs({{"SOLO", 1}});
    // With the same single radio and the same arguments, the flag alone decides. It sits in the
    // shared application object, so it is put back before the test ends.
    CScanApp::GetScanApp()->SetPathNameOpening(TRUE);
    EXPECT_EQ(SelectRig("Test", 0, 0), nullptr);
    CScanApp::GetScanApp()->SetPathNameOpening(FALSE);
    EXPECT_EQ(SelectRig("Test", 0, 0), Named("SOLO"));
}

TEST_F(RigSelectTest, TheDialogListsTheRadiosTheSetsAndCancelAndEachRowGivesWhatItShows) {
    MakeRigs({{"AR8200", 1}, {"R8500", 1}, {"HF", 2}});
    // The name ends at the comma, so "AR8200,x" means AR8200. Rows 0 to 2 are the radios, 3 is set
    // A, 4 is set B and 5 is Cancel.
    MultiRadio({{"A", "1"}, {"A1", "AR8200,x"}, {"A2", "R8500"}, {"B", "1"}, {"B1", "HF"}, {"B2", "AR8200"}});
    std::vector<std::string> rows;
    EXPECT_EQ(SelectWith(Choose(1), 0, 0, &rows), Named("R8500"));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"AR8200", "R8500", "HF", "AR8200 & R8500", "HF & AR8200", "Cancel"}));
    EXPECT_EQ(ChosenRigs()[0], Named("R8500"));
    EXPECT_EQ(ChosenRigs()[1], nullptr);

    // A set returns its first radio, which also goes to slot 0; the second goes to slot 1 and the
    // slots behind it stay null.
    EXPECT_EQ(SelectWith(Choose(3)), Named("AR8200"));
    EXPECT_EQ(ChosenRigs()[0], Named("AR8200"));
    EXPECT_EQ(ChosenRigs()[1], Named("R8500"));
    EXPECT_EQ(ChosenRigs()[2], nullptr);

    EXPECT_EQ(SelectWith(Choose(4)), Named("HF"));
    EXPECT_EQ(ChosenRigs()[1], Named("AR8200"));

    EXPECT_EQ(SelectWith(Choose(5)), nullptr) << "Cancel";
    EXPECT_EQ(ChosenRigs()[0], nullptr);
}

TEST_F(RigSelectTest, SetRowsStandForTheirSetWhenAFilterOrADisabledSetHidesRows) {
    MakeRigs({{"AR8200", 1}, {"R8500", 1}, {"HF", 2}, {"HF2", 2}});
    // Set A is off: the first set row is set B. By position it would be read as set A.
    MultiRadio({{"A", "0"}, {"A1", "AR8200"}, {"A2", "R8500"}, {"B", "1"}, {"B1", "HF"}, {"B2", "HF2"}});
    std::vector<std::string> rows;
    // Four radios take rows 0 to 3, so row 4 is set B. Taken as the first set by position, it
    // would return AR8200.
    EXPECT_EQ(SelectWith(Choose(4), 0, 0, &rows), Named("HF"));
    EXPECT_EQ(rows.at(4), "HF & HF2");
    EXPECT_EQ(ChosenRigs()[1], Named("HF2"));

    // A type filter hides two radios: row 2 is the set row, row 3 "Cancel".
    rows.clear();
    EXPECT_EQ(SelectWith(Choose(2), 0, 2, &rows), Named("HF"));
    EXPECT_EQ(rows, (std::vector<std::string>{"HF", "HF2", "HF & HF2", "Cancel"}));
    EXPECT_EQ(SelectWith(Choose(3), 0, 2), nullptr);
    // Row 1 is HF2 here but R8500 in the unfiltered list, so a row number cannot serve as an index
    // into RigList().
    EXPECT_EQ(SelectWith(Choose(1), 0, 2), Named("HF2"));
}

TEST_F(RigSelectTest, OfOneModelTheRadioChosenLastComesFirst) {
    MakeRigs({{"BCD-A", 104}, {"BCD-B", 104}, {"BCD-C", 104}, {"SIM", 1}});
    std::vector<std::string> rows;
    // Type 104 leaves out SIM. Choosing BCD-C moves it to the front of the next list of this type,
    // while BCD-A and BCD-B keep their order behind it.
    EXPECT_EQ(SelectWith(Choose(2), 0, 104, &rows), Named("BCD-C"));
    EXPECT_EQ(rows, (std::vector<std::string>{"BCD-A", "BCD-B", "BCD-C", "Cancel"}));
    rows.clear();
    EXPECT_EQ(SelectWith(Choose(0), 0, 104, &rows), Named("BCD-C")) << "the first row is the last chosen";
    EXPECT_EQ(rows, (std::vector<std::string>{"BCD-C", "BCD-A", "BCD-B", "Cancel"}));
    // Any model: the configuration's order.
    rows.clear();
    EXPECT_EQ(SelectWith(Choose(0), 0, 0, &rows), Named("BCD-A"));
    EXPECT_EQ(rows, (std::vector<std::string>{"BCD-A", "BCD-B", "BCD-C", "SIM", "Cancel"}));
}

TEST_F(RigSelectTest, ASetNamingAnUnknownRadioGetsNoRowAndASetFillsEntriesUntilItsFirstMissingKey) {
    MakeRigs({{"AR8200", 1}, {"R8500", 1}, {"THIRD", 1}});
    struct Case {
        const char* a1;
        const char* a2;
        bool row;
    };
    // What follows a comma never counts as a radio, neither AR8200 in the fourth case nor R8500 in
    // the fifth.
    const Case cases[] = {
        {"AR8200,x", "R8500", true}, {"ar8200", "r8500", true}, // the dialog compares without regard to case
        {"AR8200", "NOSUCH", false}, {",AR8200", "R8500", false}, {"AR8200,R8500", "", false},
    };
    for (const Case& c : cases) {
        MultiRadio({{"A", "1"}, {"A1", c.a1}, {"A2", c.a2}});
        std::vector<std::string> rows;
        SelectWith([](CGlobalRigSelect& dialog, CListCtrl&) { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); },
                   0, 0, &rows);
        // Three radios and Cancel make four rows; a usable set adds the fifth.
        EXPECT_EQ(rows.size(), c.row ? 5u : 4u) << c.a1 << " / " << c.a2;
    }

    // A4 is missing, so reading stops after A3 and the AR8200 under A5 never reaches slot 3. The
    // comparison below covers all ten slots, so it would show there.
    MultiRadio({{"A", "1"}, {"A1", "AR8200"}, {"A2", "R8500"}, {"A3", "THIRD,more"}, {"A5", "AR8200"}});
    EXPECT_EQ(SelectWith(Choose(3)), Named("AR8200"));
    const std::vector<Rig*> expected{Named("AR8200"), Named("R8500"), Named("THIRD"), nullptr, nullptr,
                                     nullptr,         nullptr,        nullptr,        nullptr, nullptr};
    EXPECT_EQ(std::vector<Rig*>(ChosenRigs().begin(), ChosenRigs().end()), expected);
}

TEST_F(RigSelectTest, RadioNamesOfASetAreReadWhole) {
    // The names are 68 characters long and differ only in the last one; cut at 64 they would be
    // the same name.
    const std::string first = "RECEIVER-WITH-A-NAME-LONGER-THAN-SIXTY-FOUR-CHARACTERS-IN-THE-ROOM-1";
    const std::string second = "RECEIVER-WITH-A-NAME-LONGER-THAN-SIXTY-FOUR-CHARACTERS-IN-THE-ROOM-2";
    MakeRigs({{first.c_str(), 1}, {second.c_str(), 1}});
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough for the write.
    MultiRadio({{"A", "1"}, {"A1", first.c_str()}, {"A2", (second + ",rest").c_str()}});
    std::vector<std::string> rows;
    EXPECT_EQ(SelectWith(Choose(2), 0, 0, &rows), Named(first));
    EXPECT_EQ(rows.at(2), first + " & " + second);
    EXPECT_EQ(ChosenRigs()[1], Named(second));
}

TEST_F(RigSelectTest, DoubleClickIsOkEscapeIsNullAndTheCheckBoxAsksForTheWizard) {
    MakeRigs({{"ONE", 1}, {"TWO", 1}});
    Named("TWO")->SetupWizard = 0;
    EXPECT_EQ(SelectWith([](CGlobalRigSelect& dialog, CListCtrl& list) {
                  list.SetItemState(0, 0, LVIS_SELECTED);
                  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
                  // A bare header carries no row number, so the selection made just before decides
                  // which radio the double click takes.
                  NMHDR header{};
                  header.hwndFrom = list.GetSafeHwnd();
                  header.idFrom = IDC_RIG_LIST;
                  header.code = NM_DBLCLK;
                  dialog.SendMessage(WM_NOTIFY, IDC_RIG_LIST, reinterpret_cast<LPARAM>(&header));
              }),
              Named("TWO"));
    EXPECT_EQ(Named("TWO")->SetupWizard, 0u);

    // IDCANCEL is the command a Windows dialog gets when Escape is pressed.
    EXPECT_EQ(
        SelectWith([](CGlobalRigSelect& dialog, CListCtrl&) { dialog.SendMessage(WM_COMMAND, IDCANCEL, 0); }),
        nullptr);

    // No row selected: OK says why above the list (not with a beep alone) and the dialog stays.
    DialogRecorder recorder;
    bool checkShown = false;
    EXPECT_EQ(SelectWith(
                  [&](CGlobalRigSelect& dialog, CListCtrl& list) {
                      // Clears the row selected at opening, so that OK finds nothing chosen.
                      list.SetItemState(0, 0, LVIS_SELECTED);
                      // SendMessage returns after the command is handled, so the beep and the
                      // prompt can be checked at once, with the dialog still up.
                      dialog.SendMessage(WM_COMMAND, IDOK, 0);
                      EXPECT_EQ(recorder.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
                      EXPECT_EQ(std::string(dialog.GetDlgItem(IDC_RIG_PROMPT)->GetWindowText()),
                                CGlobalRigSelect::kNoRowChosen);
                      CWnd* check = dialog.GetDlgItem(IDC_RIG_SETUP_WIZARD);
                      checkShown = check && check->IsWindowVisible();
                      // The box is checked before OK, and the mark lands on the radio chosen with
                      // it: TWO goes from 0 to 1. The option of 1 passed below is what makes the
                      // box visible.
                      dialog.CheckDlgButton(IDC_RIG_SETUP_WIZARD, BST_CHECKED);
                      Choose(1)(dialog, list);
                  },
                  1),
              Named("TWO"));
    EXPECT_TRUE(checkShown);
    EXPECT_EQ(Named("TWO")->SetupWizard, 1u);
}

TEST_F(RigSelectTest, LookUpsByNameAndByOwnerWindow) {
    MakeRigs({{"AR8200", 1}, {"R8500", 1}});
    // A rig is found by its profile section as well as its name. Case is ignored, but the text
    // must match whole: "R85" does not find R8500.
    Named("R8500")->profileSection = "Second";
    CWnd frame;
    Named("R8500")->activeWindow = &frame;
    EXPECT_EQ(FindRigByName("ar8200"), Named("AR8200"));
    EXPECT_EQ(FindRigByName("SECOND"), Named("R8500"));
    EXPECT_EQ(FindRigByName("R85"), nullptr);
    EXPECT_EQ(FindRigByName(nullptr), nullptr);
    EXPECT_EQ(FindRigByFrame(&frame), Named("R8500"));
    // Also keeps the rig, which lives until TearDown, from pointing at a local window that is gone
    // by then.
    Named("R8500")->activeWindow = nullptr;
    EXPECT_EQ(FindRigByFrame(&frame), nullptr);
}

TEST_F(RigSelectTest, Screenshot) {
    MakeRigs({{"SIMVHF-1", 1}, {"SIMHF-2", 2}});
    MultiRadio({{"A", "1"}, {"A1", "SIMVHF-1"}, {"A2", "SIMHF-2"}});
    SelectWith(
        [](CGlobalRigSelect& dialog, CListCtrl&) {
            // The picture is taken before the cancel, while the dialog's widget still exists.
            ExpectScreenshot(dialog.GetWidget(), "global_rig_select");
            dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
        },
        1);
}

} // namespace
