// The table of control roles against the program's forms: every control of every radio panel's
// form and of the mini status window's has its role, and the class check fails on one without.
#include "program_modules.h"

#include "radio/control_roles.h"
#include "radio/radioview.h"
#include "trunking/trunk_tracker_dma_view.h"

#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/class_check.h"
#include "shell/shell_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ControlRoles, EveryControlOfThePanelsHasItsRoleAndOneWithoutFailsTheClassCheck) {
    CVeltrimApp app;
    app.SetModules(ProgramModules());
    app.InstallModules();
    EXPECT_TRUE(ControlRoleFaults().empty()) << ::testing::PrintToString(ControlRoleFaults());
    // Controls several panels share have one role whichever panel shows them: the DMA scanners'
    // PLAY switch is the radio form's.
    EXPECT_TRUE(CRadioView::IsWindowSetting(IDC_RV_PLAYBACK_SWITCH));
    EXPECT_TRUE(CRadioView::PassesGate(IDC_RV_MAIN_DISPLAY));
    EXPECT_FALSE(CRadioView::PassesGate(IDC_DMA_SCAN));

    // A control added to the BCD996T's form without a row in the table.
    constexpr UINT kUnlisted = 31999;
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_TRUNK_TRACKER_DMA_VIEW);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(ControlRoleOf(kUnlisted), nullptr);
    DialogTemplate planted = *form;
    planted.Add(dlg::Control("", kUnlisted, "TiSwitchToggle", 0, 400, 7, 26, 18));
    VeltrimResources().AddDialog(IDD_TRUNK_TRACKER_DMA_VIEW, planted);
    const std::vector<std::string> faults = ClassCheckFaults();
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(), [](const std::string& fault) {
        return fault.find("control roles: CBCD996TView's TiSwitchToggle 31999") == 0;
    })) << ::testing::PrintToString(faults);

    // The modules' install step puts the form back.
    app.InstallModules();
    EXPECT_TRUE(ClassCheckFaults().empty()) << ::testing::PrintToString(ClassCheckFaults());
}

} // namespace
