// The core library's choosers run modally: the radio type, the band and a bank's trunk
// system. Each is picked and cancelled as the operator would, and photographed.
#include "mfc/tests/ui_environment.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "refusal_frame.h"

#include "dravik/band_select.h"
#include "dravik/radio.h"
#include "dravik/ui/band_list_dialog.h"
#include "dravik/ui/select_radio_type.h"
#include "dravik/ui/trunk_system_options.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void SaveScreenshot(CDialog& dialog, const char* name) {
    ASSERT_NE(dialog.GetWidget(), nullptr);
    ExpectScreenshot(dialog.GetWidget(), name);
    // The templates are checked while they are up: no shared ids, overlaps or cut texts.
    for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
        ADD_FAILURE() << name << ": " << problem;
}

CListBox& ListOf(CDialog& dialog, UINT id) {
    return *static_cast<CListBox*>(dialog.GetDlgItem(id));
}

class ChoosersTest : public ::testing::Test {
protected:
    DialogRecorder recorder;
};

TEST_F(ChoosersTest, TheRadioTypeChooserGivesTheChosenDescriptionOrNothing) {
    WhenShown<CSelectRadioType>([](CSelectRadioType& dialog) {
        CListBox& list = ListOf(dialog, IDC_RADIO_TYPE_LIST);
        EXPECT_EQ(list.GetCount(), int(dialog.Types().size()));
        // The type asked for is highlighted first.
        EXPECT_EQ(int(list.GetItemData(list.GetCurSel())), 18);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == 2) list.SetCurSel(i);
        SaveScreenshot(dialog, "select_radio_type");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    std::unique_ptr<Radio> chosen(Radio::SelectRadio(nullptr, 18, 0));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->type, 2);
    EXPECT_NE(chosen->capabilities & RADIO_CAP_HF, 0u);

    WhenShown<CSelectRadioType>([](CSelectRadioType& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(Radio::SelectRadio(nullptr, 0, 0), nullptr);
}

TEST_F(ChoosersTest, TheBandChooserSetsTheRecordFromTheChosenBand) {
    scan_vfo_record record{};
    record.frequency = 121500000; // in the airband: highlighted first
    WhenShown<CBandListDialog>([](CBandListDialog& dialog) {
        CListBox& list = ListOf(dialog, IDC_BAND_LIST);
        EXPECT_EQ(list.GetCount(), int(BuiltInBandPlan().size()));
        EXPECT_EQ(std::string(BuiltInBandPlan()[list.GetItemData(list.GetCurSel())].name), "VHF Airband");
        list.SetCurSel(list.FindString(-1, "2m Amateur"));
        SaveScreenshot(dialog, "select_band");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    CBandSelect bands;
    EXPECT_EQ(bands.SelectBand(record), 1);
    EXPECT_EQ(record.frequency, 144000000u);
    EXPECT_EQ(record.step, 5000u);
    EXPECT_EQ(record.modulation, MOD_FM);
    EXPECT_EQ(record.low_limit, 144000000u);
    EXPECT_EQ(record.high_limit, 148000000u) << "the band's own edge";

    scan_vfo_record untouched = record;
    WhenShown<CBandListDialog>(
        [](CBandListDialog& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    EXPECT_EQ(bands.SelectBand(record), 0);
    EXPECT_EQ(record.frequency, untouched.frequency);
}

// OK with no line chosen keeps the chooser up and says why in the main window's status bar.
TEST_F(ChoosersTest, OKWithNothingChosenIsRefusedWithItsReason) {
    RefusalFrame main;
    scan_vfo_record record{};
    record.frequency = 121500000;
    const scan_vfo_record untouched = record;
    WhenShown<CBandListDialog>([](CBandListDialog& dialog) {
        ListOf(dialog, IDC_BAND_LIST).SetCurSel(-1);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(MainStatusMessage(), "Nothing is chosen: pick a line of the list first");
        EXPECT_TRUE(dialog.IsWindowVisible()) << "the chooser stays for a choice";
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    CBandSelect bands;
    EXPECT_EQ(bands.SelectBand(record), 0);
    EXPECT_EQ(record.frequency, untouched.frequency);
}

TEST_F(ChoosersTest, TheTrunkSystemDialogEditsTypeBandAndFleetMapOnlyWhenConfirmed) {
    std::unique_ptr<Radio> bc785(Radio::CreateRadio(63));
    TrunkSystemSettings settings;
    settings.trunkType = 2;
    settings.bankFlags = BANK_FLAG_UHF | 0x1; // a bit the dialog does not own survives
    WhenShown<CTrunkSystemOptions>([](CTrunkSystemOptions& dialog) {
        auto* type = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_TRUNK_TYPE));
        EXPECT_EQ(type->GetCount(), 7); // the BC785D programs every kind
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_BAND_UHF), BST_CHECKED);
        EXPECT_FALSE(dialog.GetDlgItem(IDC_FLEET_BLOCK_0)->IsWindowEnabled());
        // Type I: the fleet map opens, the Type II band closes.
        type->SetCurSel(type->FindStringExact(-1, "Motorola Type I"));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TRUNK_TYPE, CBN_SELCHANGE), LPARAM(type->m_hWnd));
        EXPECT_TRUE(dialog.GetDlgItem(IDC_FLEET_BLOCK_0)->IsWindowEnabled());
        EXPECT_FALSE(dialog.GetDlgItem(IDC_BAND_UHF)->IsWindowEnabled());
        static_cast<CComboBox*>(dialog.GetDlgItem(IDC_FLEET_BLOCK_0 + 2))->SetCurSel(12);
        static_cast<CComboBox*>(dialog.GetDlgItem(IDC_FLEET_BLOCK_0 + 5))->SetCurSel(4);
        SaveScreenshot(dialog, "trunk_system_options");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(Radio::TrunkSystemOptions(settings, bc785.get(), nullptr), 1);
    EXPECT_EQ(settings.trunkType, 1);
    const std::array<BYTE, 8> expected = {0, 0, 12, 12, 0, 4, 0, 0}; // 12 covers blocks 2 and 3
    EXPECT_EQ(settings.fleetMap, expected);
    EXPECT_EQ(settings.bankFlags & (BANK_FLAG_UHF | BANK_FLAG_VHF | BANK_FLAG_900_MHZ), BANK_FLAG_UHF);
    EXPECT_EQ(settings.bankFlags & 0x1, 0x1u);

    const TrunkSystemSettings before = settings;
    WhenShown<CTrunkSystemOptions>([](CTrunkSystemOptions& dialog) {
        auto* type = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_TRUNK_TYPE));
        type->SetCurSel(0);
        SaveScreenshot(dialog, "trunk_system_options_cancel");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(Radio::TrunkSystemOptions(settings, bc785.get(), nullptr), 0);
    EXPECT_EQ(settings.trunkType, before.trunkType);
    EXPECT_EQ(settings.fleetMap, before.fleetMap);
}

TEST_F(ChoosersTest, ATypeOneFleetMapThatRunsPastTheLastBlockIsRefused) {
    struct Case {
        std::array<BYTE, 8> in;
        bool valid;
        std::array<BYTE, 8> out;
    } cases[] = {
        {{4, 4, 4, 4, 4, 4, 4, 4}, true, {4, 4, 4, 4, 4, 4, 4, 4}},
        {{14, 0, 0, 0, 0, 0, 0, 0}, true, {14, 14, 14, 14, 14, 14, 14, 14}},
        {{13, 0, 0, 0, 3, 3, 12, 0}, true, {13, 13, 13, 13, 3, 3, 12, 12}},
        {{0, 0, 0, 0, 0, 0, 0, 12}, false, {}}, // past block 7
        {{0, 12, 0, 0, 0, 0, 0, 0}, false, {}}, // off its boundary
        {{0, 0, 0, 0, 0, 0, 0, 15}, false, {}},
    };
    for (const Case& c : cases) {
        std::array<BYTE, 8> map = c.in;
        EXPECT_EQ(CTrunkSystemOptions::NormalizeFleetMap(map), c.valid);
        if (c.valid) {
            EXPECT_EQ(map, c.out);
        }
    }
    // The dialog keeps itself open and says why.
    TrunkSystemSettings settings;
    settings.trunkType = 1;
    settings.fleetMap = {0, 0, 0, 0, 0, 0, 0, 12};
    bool stayedOpen = false;
    WhenShown<CTrunkSystemOptions>([&stayedOpen](CTrunkSystemOptions& dialog) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        stayedOpen = dialog.IsWindowVisible();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(Radio::TrunkSystemOptions(settings, nullptr, nullptr), 0);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Fleet Map");
}

} // namespace
