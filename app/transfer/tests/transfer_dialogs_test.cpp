// The transfer's dialogs as the operator meets them: templates that lint clean, the progress
// dialog's Stop and its hold on the parent, the memory map's checks, and the bank selection.
#include "transfer_fixture.h"

#include "dravik/scan_app_write_batch.h"
#include "mfc/controls.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "testing/small_filesystem.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include <QAbstractButton>
#include <QLabel>

#include <iostream>
#include <optional>

namespace {

// Adds nothing to the fixture; it gives the dialog tests a suite name and the map tests a base.
class TransferDialogsTest : public TransferFixture {};

TEST_F(TransferDialogsTest, EveryTemplateLintsClean) {
    for (UINT id : {IDD_TRANSFER, IDD_TRANSFER_MAP_UPLOAD, IDD_TRANSFER_MAP_DOWNLOAD,
                    IDD_AOR_TRANSFER_OPTIONS, IDD_BANK_SELECT, IDD_TTIV_DOWNLOAD_OPTIONS}) {
        SCOPED_TRACE(id);
        const DialogTemplate* dialog = AfxFindDialogTemplate(id);
        // Ends the test on a missing template, since the loop below dereferences it.
        ASSERT_NE(dialog, nullptr);
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << problem;
    }
    // A resource that is missing gives a null handle.
    EXPECT_NE(AfxLoadIcon(IDI_RADIO_TO_PC), HICON(0));
    EXPECT_NE(AfxLoadIcon(IDI_PC_TO_RADIO), HICON(0));
}

// The dialog disables its parent while it is up, and a disabled window can lose its place to a
// sibling; the sibling here makes that visible.
TEST_F(TransferDialogsTest, TheWindowThatStartedTheTransferIsTheActiveOneAfterIt) {
    // MFC frame windows delete themselves when destroyed, so they are made with new, and
    // destroying the main frame at the end takes the children along.
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, "Main"));
    main->ShowWindow(SW_SHOW);
    // The radio window that transfers, and another one (a profile window) open beside it.
    auto* radio = new CMDIChildWnd;
    auto* other = new CMDIChildWnd;
    ASSERT_TRUE(other->Create(nullptr, "Profile", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, main));
    ASSERT_TRUE(radio->Create(nullptr, "Radio", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, main));
    // Activated explicitly, so the starting state does not depend on the order in which the
    // children were created.
    radio->MDIActivate();
    ProcessPendingEvents();
    ASSERT_EQ(main->MDIGetActive(), radio);
    {
        CTransfer dialog;
        ASSERT_TRUE(dialog.Create(radio));
        // Events are run after opening and again after closing, so that activation changes still
        // queued have happened before the check.
        ProcessPendingEvents();
        dialog.DestroyWindow();
        ProcessPendingEvents();
    }
    EXPECT_EQ(main->MDIGetActive(), radio);
    EXPECT_TRUE(radio->IsWindowEnabled());
    main->DestroyWindow();
    ProcessPendingEvents();
}

TEST_F(TransferDialogsTest, AnEmptyChannelShowsAsEmptyNotAsAFrequencyOfZero) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    ASSERT_NE(radio, nullptr);
    const struct {
        DWORD hz;
        const char* shown;
    } cases[] = {{0, "empty"}, {145500000, "145.5000"}, {162550000, "162.5500"}};
    for (const auto& c : cases) {
        const std::string text = ChannelFrequencyText(*radio, c.hz, 1);
        // The text is padded on the left, so leading blanks are cut before comparing; 145500000 Hz
        // shows as MHz with four decimals.
        EXPECT_EQ(text.substr(text.find_first_not_of(' ')), c.shown) << c.hz;
    }
}

TEST_F(TransferDialogsTest, StopOnlyRaisesTheFlagAndTheParentWaitsUntilTheDialogGoes) {
    CTransfer dialog;
    ASSERT_TRUE(dialog.Create(&parent_));
    EXPECT_FALSE(parent_.IsWindowEnabled());
    // Fixed texts fill every field, so the screenshot is the same on each run.
    dialog.SetItem(IDC_TRANSFER_DIRECTION, "Radio to PC");
    dialog.SetItem(IDC_TRANSFER_FILE, "Untitled.");
    dialog.SetItem(IDC_TRANSFER_RIG, "AR8000");
    dialog.SetItem(IDC_TRANSFER_STATUS, "Scanner Frequencies");
    dialog.SetItem(IDC_TRANSFER_BANK, "A");
    dialog.SetItem(IDC_TRANSFER_CHANNEL, "07");
    dialog.SetItem(IDC_TRANSFER_FREQUENCY, "145.50000");
    if (dialog.m_icon != nullptr) dialog.m_icon->SetIcon(AfxLoadIcon(IDI_RADIO_TO_PC));
    ExpectScreenshot(dialog.GetWidget(), "transfer_progress");

    // Stop is sent twice: the flag must stay 1, neither counting up nor switching back.
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dialog.m_cancel, 1);
    EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog stays until the transfer ends";
    dialog.DestroyWindow();
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

// Puts the memory map over a saved position that starts at bank index 2 and covers all the radio's
// channels.
class TransferMapTest : public TransferDialogsTest {
protected:
    void SetUp() override {
        TransferDialogsTest::SetUp();
        radio_.reset(Radio::CreateRadio(14)); // AR3000: banks A-D, numbered straight through
        position_.radio = radio_.get();
        position_.channelCount = radio_->totalChannels;
        position_.groupStartBank = 2;
        // Saved here so that Undo has a known position to return to.
        position_.Save();
    }
    // Opens the map, lets `act` work on it, and answers whether it closed with OK.
    bool Edit(const std::function<void(CTransferMap&)>& act) {
        // Shows that the callback ran; without it a map that never appeared could pass for one
        // that was cancelled.
        bool acted = false;
        // Registered before DoModal, which does not return until the dialog is closed.
        WhenShown<CTransferMap>([&](CTransferMap& map) {
            act(map);
            acted = true;
            // A map that refused OK, or was never given one, is still open and must be cancelled
            // or DoModal would not return; one already closed is left alone.
            if (map.GetSafeHwnd() != 0 && map.IsWindowVisible()) map.EndDialog(IDCANCEL);
        });
        CTransferMap map(IDD_TRANSFER_MAP_UPLOAD, &parent_);
        // The map works on the fixture's own position, which is how the tests see what OK stored.
        map.m_position = &position_;
        const INT_PTR result = map.DoModal();
        EXPECT_TRUE(acted);
        return result == IDOK;
    }
    int InvalidDataBoxes() const {
        int count = 0;
        for (const auto& box : recorder_.Boxes())
            count += box.caption == "Missing or Invalid Data";
        return count;
    }

    // The position holds a plain pointer to this radio, so the radio is declared first and
    // destroyed last.
    std::unique_ptr<Radio> radio_;
    TransferPosition position_;
};

// The four inputs are a lower-case letter, two letters, a letter past the radio's last bank D, and
// nothing.
TEST_F(TransferMapTest, ABankThatIsNotOneLetterOfTheRadiosIsRefusedAndTheOldValueComesBack) {
    for (const char* typed : {"b", "AB", "E", ""}) {
        SCOPED_TRACE(typed);
        recorder_.Clear();
        std::string shown;
        EXPECT_FALSE(Edit([&](CTransferMap& map) {
            map.SetDlgItemText(IDC_MAP_GROUP_BANK, typed);
            map.OnOK();
            // Read while the map is still open, right after the refusal, to catch the value it put
            // back.
            CString text;
            map.GetDlgItemText(IDC_MAP_GROUP_BANK, text);
            shown = text;
        }));
        EXPECT_EQ(InvalidDataBoxes(), 1);
        EXPECT_EQ(shown, "C") << "bank index 2 of the AR3000 is C";
        EXPECT_EQ(position_.groupStartBank, 2);
    }
}

TEST_F(TransferMapTest, OkStoresTheChoicesAndStraightNumberingHasNoRadioBank) {
    // Starts at a nonzero bank, so the 0 found afterwards must come from OK.
    position_.radioStartBank = 3;
    EXPECT_TRUE(Edit([](CTransferMap& map) {
        EXPECT_EQ(map.GetDlgItem(IDC_MAP_RADIO_BANK), nullptr);
        map.SetDlgItemText(IDC_MAP_GROUP_BANK, "B");
        map.SetDlgItemText(IDC_MAP_COUNT, "12");
        // Choosing Append clears the other buttons of the range; OK then stores 255 for the chosen
        // mode and 0 for replace.
        map.CheckRadioButton(IDC_MAP_REPLACE, IDC_MAP_APPEND, IDC_MAP_APPEND);
        map.OnOK();
    }));
    EXPECT_EQ(position_.groupStartBank, 1);
    EXPECT_EQ(position_.radioStartBank, 0);
    EXPECT_EQ(position_.channelCount, 12);
    EXPECT_EQ(position_.appendMode, 255);
    EXPECT_EQ(position_.replaceMode, 0);
    EXPECT_EQ(InvalidDataBoxes(), 0);
}

// A radio numbered straight through has no radio start bank: its field goes with its label, and
// only the group's "Start bank:" is left.
TEST_F(TransferMapTest, TheRadioStartBankGoesWithItsLabelWhenNumberingIsStraight) {
    for (const bool straight : {true, false}) {
        SCOPED_TRACE(straight);
        // Set before the map opens, as the map reaches this same radio through the position.
        radio_->straightNumbering = straight;
        // The callback presses no button, so Edit cancels the map and its answer is of no
        // interest.
        Edit([&](CTransferMap& map) {
            int labels = 0;
            // Only visible labels count: one that is hidden but still exists is as good as gone
            // for the operator.
            for (QLabel* label : map.GetWidget()->findChildren<QLabel*>())
                labels += label->text() == "Start bank:" && label->isVisible();
            EXPECT_EQ(labels, straight ? 1 : 2);
            EXPECT_EQ(map.GetDlgItem(IDC_MAP_RADIO_BANK) != nullptr, !straight);
            if (straight) ExpectScreenshot(map.GetWidget(), "transfer_map_straight");
        });
    }
}

TEST_F(TransferMapTest, UndoShowsTheSavedPositionAgain) {
    std::string count;
    Edit([&](CTransferMap& map) {
        map.SetDlgItemText(IDC_MAP_COUNT, "3");
        map.SendMessage(WM_COMMAND, IDC_MAP_UNDO, 0);
        CString text;
        map.GetDlgItemText(IDC_MAP_COUNT, text);
        count = text;
    });
    // The typed 3 is gone and the count that SetUp saved is back.
    EXPECT_EQ(count, std::to_string(radio_->totalChannels));
}

TEST_F(TransferDialogsTest, SelectingAllBanksThenCancellingLeavesTheProfileAlone) {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("Transfer", "LoadBankC", 0);
    WhenShown<CBankSelect>([](CBankSelect& dialog) {
        dialog.SendMessage(WM_COMMAND, IDC_BANK_ALL, 0);
        // Bank boxes are numbered from A, so offset 2 is bank C, the entry set to 0 above.
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_BANK_FIRST + 2), BST_CHECKED);
        dialog.EndDialog(IDCANCEL);
    });
    CBankSelect select(&parent_);
    select.m_caption = "Transfer Radio to PC";
    EXPECT_EQ(select.DoModal(), IDCANCEL);
    // The default of 1 differs from the expected 0, so a missing entry fails as well as a changed
    // one.
    EXPECT_EQ(app->GetProfileIntA("Transfer", "LoadBankC", 1), 0);
}

// The bank choice is kept for the next transfer; when the profile cannot take it the
// operator reads why, and the choice is still used until the program ends. A window that keeps
// its settings together meanwhile does not hide the failure.
TEST_F(TransferDialogsTest, TheBankChoiceIsKeptOrTheOperatorReadsWhyNot) {
    CScanApp* app = CScanApp::GetScanApp();
    // A small disk stands in for the configuration directory, so it can be filled without touching
    // the real one.
    SmallFilesystem disk(64 * 1024, home_.Root() + "/config/Brakken");
    const struct {
        const char* what;
        bool full;
        bool batched;
    } cases[] = {
        {"room on the disk", false, false},
        {"a full disk", true, false},
        {"a full disk while a window keeps its settings together", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the mount only the full-disk cases are skipped; the ordinary case still runs.
        if (c.full && !disk.Mounted()) {
            std::cout << "skipped: " << disk.Reason() << "\n";
            continue;
        }
        // Seeds bank C with 1 while there is still room, so that the 0 expected later can only
        // come from the dialog.
        ASSERT_TRUE(app->WriteProfileInt("Transfer", "LoadBankC", 1));
        // An optional lets the batch begin in one case only and end at a chosen point within the
        // loop.
        std::optional<ScanAppWriteBatch> window;
        if (c.batched) window.emplace();
        if (c.full) disk.Fill();
        const std::size_t boxesBefore = recorder_.Boxes().size();
        // None clears every bank, then B alone is checked, giving 1 at index 1 and 0 at index 2.
        WhenShown<CBankSelect>([](CBankSelect& dialog) {
            dialog.SendMessage(WM_COMMAND, IDC_BANK_NONE, 0);
            dialog.CheckDlgButton(IDC_BANK_FIRST + 1, BST_CHECKED);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        });
        CBankSelect select(&parent_);
        EXPECT_EQ(select.DoModal(), IDOK);
        EXPECT_EQ(select.m_banks[1], 1);
        EXPECT_EQ(select.m_banks[2], 0);
        ProcessPendingEvents();
        // A copy, so boxes raised by the clean-up below do not enter the count.
        const auto boxes = recorder_.Boxes();
        if (c.full) {
            // Room is made before the batch ends, so whatever it still has to write does not meet
            // a full disk.
            disk.Release();
            window.reset();
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_NE(boxes.back().text.find("cannot be saved"), std::string::npos) << boxes.back().text;
            EXPECT_NE(boxes.back().text.find("No space left on device"), std::string::npos)
                << boxes.back().text;
            EXPECT_NE(boxes.back().text.find(app->ProfileFileName()), std::string::npos) << boxes.back().text;
            EXPECT_EQ(app->GetProfileIntA("Transfer", "LoadBankC", -1), 0)
                << "the next transfer of this run starts from the choice";
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore);
            // The default of -1 tells an entry that was never written from a stored 0.
            EXPECT_EQ(app->GetProfileIntA("Transfer", "LoadBankB", -1), 1);
            EXPECT_EQ(app->GetProfileIntA("Transfer", "LoadBankC", -1), 0);
            EXPECT_EQ(app->GetProfileIntA("Transfer", "Settings", -1), 0);
        }
    }
}

TEST_F(TransferDialogsTest, TheGlobalSettingsBoxOfTheDownloadOptionsCanBeCleared) {
    WhenShown<CTTIVDownloadOptions>([](CTTIVDownloadOptions& dialog) {
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TTIV_GLOBAL), BST_CHECKED);
        auto* box = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_TTIV_GLOBAL)->GetWidget());
        ASSERT_NE(box, nullptr);
        // Clicks the Qt button itself, as the operator would, instead of setting its state through
        // the dialog.
        box->click();
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TTIV_GLOBAL), BST_UNCHECKED) << "the click stands";
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CTTIVDownloadOptions options(&parent_);
    options.m_global = 1;
    // Not touched in the dialog, so it must come back from OK as 2.
    options.m_overwrite = 2;
    EXPECT_EQ(options.DoModal(), IDOK);
    EXPECT_EQ(options.m_global, 0);
    EXPECT_EQ(options.m_overwrite, 2);
}

} // namespace
