// The scan-list tab of a radio window on the simulated VHF receiver: the roster view is the
// window's pane, a replaced entry reaches the engine as a new program, an unreadable file
// leaves the entry and the scanning as they were, the File button opens the range editor on
// the entry's own range, and the window's Select Scan List reaches the view's chooser.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "scan_lists/range_editor.h"
#include "scan_lists/scan_list_roster_view.h"
#include "scan_lists/scan_list_select.h"
#include "scan_lists/scan_lists_module.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "shell/rig.h"
#include "testing/ui/modal_dialog.h"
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
TEST_F(RadioWindowTest, TheRosterTabAsTheOperatorSeesIt) {
    InstallScanListsWindows();
    ForgetScanList(vhf);
    const BYTE viewType = vhf->ViewType;
    vhf->ViewType = 0;
    CRadioFrame* frame = Open(vhf);
    vhf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CScanListRosterView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    // The tab as it shows in a window of a usual size (the pane itself, not its splitter).
    view->MoveWindow(0, 0, 900, 300, TRUE);
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "radio_window_roster_tab");
}

TEST_F(RadioWindowTest, TheRosterTabDrivesTheEnginesScanList) {
    InstallScanListsWindows();
    const BYTE viewType = vhf->ViewType;
    vhf->ViewType = 0;
    CRadioFrame* frame = Open(vhf);
    vhf->ViewType = viewType;
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CScanListRosterView*>(frame->ScanListRole());
    ASSERT_NE(view, nullptr);
    CScanListGrid& grid = view->Grid();
    ASSERT_GT(grid.GetNumberRows(), 0);
    EXPECT_NE(std::string(grid.QuickGetText(kColumnType, 0)), "Empty");

    Range range;
    range.m_name = "Marine band";
    range.parm.low_limit = 156000000;
    range.parm.high_limit = 157000000;
    range.parm.frequency = 156000000;
    range.parm.step = 25000;
    const std::string rangePath = CScanApp::GetScanApp()->MakeDocPath("Marine.qwr");
    ASSERT_EQ(WriteObjectFile(rangePath, range), FILE_OK);

    // A new file for the entry: a new program reaches the engine.
    const uint8_t before = Status(vhf).program_tag;
    ASSERT_TRUE(grid.ReplaceEntry(0, "Marine.qwr"));
    EXPECT_EQ(frame->m_busy, 0);
    EXPECT_TRUE(RunUntil([&] { return Status(vhf).program_tag != before; }, 10000));
    EXPECT_EQ(std::string(grid.QuickGetText(kColumnTitle, 0)), "Marine band");

    // An unreadable file: the message, and the entry keeps its range.
    dialogs.Clear();
    EXPECT_FALSE(grid.ReplaceEntry(0, "missing.qwr"));
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "File Not Available");
    EXPECT_EQ(grid.EntryAt(0)->m_path, rangePath);
    EXPECT_EQ(frame->m_busy, 0);

    // The File button opens the range editor on the entry's own range.
    grid.OnCellTypeNotify(0, kColumnFile, 0, GRID_NOTIFY_BUTTON_CLICK, 0);
    CRangeDoc* editor = nullptr;
    for (CObjectDoc* document : CObjectDoc::DocumentsOn(rangePath))
        if (auto* rangeDoc = dynamic_cast<CRangeDoc*>(document)) editor = rangeDoc;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetRange(), grid.EntryAt(0)->m_object);
    EXPECT_EQ(editor->GetOwner(), frame->RadioDocument());
    editor->OnCloseDocument();

    // Select Scan List reaches the view's chooser through the window's hook.
    bool chooserShown = false;
    WhenShown<CScanListSelect>([&](CScanListSelect& chooser) {
        chooserShown = true;
        chooser.EndDialog(IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, ID_RADIO_SELECT_SCAN_LIST, 0);
    EXPECT_TRUE(chooserShown);
}

} // namespace
