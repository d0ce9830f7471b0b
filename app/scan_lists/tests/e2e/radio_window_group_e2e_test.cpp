// The group scan-list tab of a radio window on the simulated HF receiver (browsing view): the
// group view shows the scanned group's channels, and choosing a group that does not exist yet
// makes it, named after the radio, and scans it.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "scan_lists/scan_list_group_view.h"
#include "scan_lists/scan_lists_module.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "grid/object_grid.h"
#include "radio/radioview.h"
#include "shell/rig.h"
#include "testing/ui/screenshot.h"

#include <filesystem>

namespace {

// The radio's first scan list as the program installs it: an earlier round of these tests (a
// repeated run) left its own list in its place.
void ForgetScanList(Rig* rig) {
    CScanApp* scanApp = CScanApp::GetScanApp();
    std::filesystem::remove(scanApp->MakeDocPath(rig->FileStem() + ".qws"));
    scanApp->WriteProfileStringA(rig->profileSection.c_str(), "ScanListFile", nullptr);
}

// First: the picture is of the sample list as the program installs it.
TEST_F(RadioWindowTest, TheGroupTabAsTheOperatorSeesIt) {
    InstallScanListsWindows();
    ForgetScanList(hf);
    const BYTE viewType = hf->ViewType;
    hf->ViewType = 1;
    CRadioFrame* frame = Open(hf);
    hf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    // The tab as it shows in a window of a usual size (the pane itself, not its splitter).
    view->MoveWindow(0, 0, 900, 300, TRUE);
    ProcessPendingEvents();
    // The file's heading runs across the channel columns, above their own headings.
    ExpectScreenshot(view->GetWidget(), "radio_window_group_tab");
}

TEST_F(RadioWindowTest, TheGroupTabShowsAndMakesTheScannedGroup) {
    InstallScanListsWindows();
    ForgetScanList(hf);
    const std::string path = CScanApp::GetScanApp()->MakeDocPath("Night Watch.qwg");
    std::filesystem::remove(path);
    const BYTE viewType = hf->ViewType;
    hf->ViewType = 1;
    CRadioFrame* frame = Open(hf);
    hf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    ProcessPendingEvents();
    CRosterDoc* document = frame->RadioDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->m_groupView, 255);
    auto* first = dynamic_cast<Slot*>(document->GetRoster()->List().front());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_object, nullptr);
    EXPECT_EQ(first->m_object->Type(), uint32_t(OBJECT_TYPE_GROUP));
    CObjectGrid* grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->SheetObjectType(grid->GetSheetNumber()), uint32_t(OBJECT_TYPE_CHAN));
    EXPECT_NE(std::string(grid->QuickGetText(0, -2)).find("[" + hf->radio->modelName + "]"),
              std::string::npos);

    ASSERT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(view->SelectFile(path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    first = dynamic_cast<Slot*>(document->GetRoster()->List().front());
    ASSERT_NE(first->m_object, nullptr);
    EXPECT_EQ(first->m_object->m_name, "Scan List Group for " + hf->radio->modelName + ".");
    ASSERT_NE(view->GroupGrid(), nullptr);
    EXPECT_EQ(std::string(view->GroupGrid()->QuickGetText(0, -2)).rfind("File name: Night Watch.qwg [", 0),
              0u);
}

// The radio view's "Channel" button selects the tuned channel's row in the group tab, wherever
// the grid stood before.
TEST_F(RadioWindowTest, TheChannelButtonSelectsTheTunedChannelInTheGroupTab) {
    InstallScanListsWindows();
    const BYTE viewType = hf->ViewType;
    hf->ViewType = 1;
    CRadioFrame* frame = Open(hf);
    hf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    auto* pane = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
    ASSERT_NE(pane, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    ProcessPendingEvents();
    CObjectGrid* grid = pane->GroupGrid();
    ASSERT_NE(grid, nullptr);
    // The channels the grid shows, each with its row.
    std::vector<std::pair<Object*, long>> channels;
    const int sheet = grid->GetSheetNumber();
    CUGCell side;
    for (long row = 0; grid->GetCell(sheet, -1, row, &side) == UG_SUCCESS; ++row)
        if (Object* object = side.GetObject(); object && object->Type() == OBJECT_TYPE_CHAN && object->m_id)
            channels.emplace_back(object, row);
    ASSERT_GE(channels.size(), 2u) << "the sample group has channels";
    for (auto it = channels.rbegin(); it != channels.rend(); ++it) {
        const auto [channel, row] = *it;
        grid->GotoRow(row == 0 ? 1 : 0);
        view->m_vfoMode = 0xFF;
        view->m_vfo[view->m_activeVfo].channel_tag = int32_t(channel->m_id);
        view->SendMessage(WM_COMMAND, IDC_RV_SHOW_CHANNEL, 0);
        EXPECT_EQ(grid->GetSheetNumber(), sheet);
        EXPECT_EQ(grid->GetCurrentRow(), row) << channel->m_name;
    }
}

// The operator's edits in the group tab (a lock-out ticked, a channel renamed) are the group
// file's: "Save changes? Yes" on closing writes them there, and the window opened again from
// disk shows them.
TEST_F(RadioWindowTest, EditsInTheGroupTabAreInTheWindowOpenedAgain) {
    InstallScanListsWindows();
    const BYTE viewType = vhf->ViewType;
    vhf->ViewType = 1;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    ProcessPendingEvents();
    CObjectGrid* grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    const auto column = [&](DWORD field) {
        CUGCell cell;
        for (int col = 0; grid->GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == field) return col;
        return -1;
    };
    const int lockColumn = column(FIELD_LOCKOUT), nameColumn = column(FIELD_NAME);
    ASSERT_GE(lockColumn, 0);
    ASSERT_GE(nameColumn, 0);
    grid->OnCellTypeNotify(0, lockColumn, 0, GRID_NOTIFY_CHECK_CHANGED, 1);
    CString name = "Weather Three";
    ASSERT_TRUE(grid->OnEditFinish(nameColumn, 1, nullptr, name, FALSE));
    ASSERT_TRUE(frame->RadioDocument()->IsModified());

    dialogs.Clear();
    dialogs.ScriptAnswer(IDYES); // "Save changes to SIMVHF-1?"
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_FALSE(Alive(frame));
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text.rfind("Save changes to", 0), 0u) << dialogs.Boxes()[0].text;

    frame = Open(vhf);
    vhf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    view = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    grid = view->GroupGrid();
    ASSERT_NE(grid, nullptr);
    CUGCell cell;
    ASSERT_EQ(grid->GetCell(lockColumn, 0, &cell), UG_SUCCESS);
    EXPECT_EQ(int(cell.GetNumber()), 1) << "the lock-out was lost";
    EXPECT_EQ(std::string(grid->QuickGetText(nameColumn, 1)), "Weather Three");
}

} // namespace
