// The super tactical pane in the running program: switched on from the main frame, it lists a
// radio window's scan list and marks the channel the scanning radio stops on, through the
// reports the radio view hands the main frame.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/SuperTactical.h"
#include "logs/logs_module.h"

#include "shell/resource.h"

namespace {

TEST_F(RadioWindowTest, AScanningRadioWindowReachesTheSuperTacticalPane) {
    auto* main = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    if (!main->superTacticalView) main->SendMessage(WM_COMMAND, ID_SUPER_TACTICAL, 0);
    ProcessPendingEvents();
    auto* display = dynamic_cast<CSuperTactical*>(main->superTacticalView);
    ASSERT_NE(display, nullptr) << "the pane's content";
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(display->RebuildItems(), 1);
    const STITEMArray& items = *display->m_model.m_items;
    ASSERT_GT(items.size(), 2u);
    EXPECT_EQ(items[1].type, ST_TYPE_RADIO);
    EXPECT_EQ(items[1].label, "SIMVHF-1");

    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    const auto active = [&] {
        display->m_model.ApplyUpdates();
        for (const STITEM& item : *display->m_model.m_items)
            if (item.active && item.type != ST_TYPE_RADIO) return true;
        return false;
    };
    EXPECT_TRUE(RunUntil(active, 30000)) << "no report marked the channel the radio stands on";
    EXPECT_GE((*display->m_model.m_items)[1].activeIndex, 2);
}

} // namespace
