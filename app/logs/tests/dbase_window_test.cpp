// The dBASE window: a history table opened through its template shows a heading per field and
// a row per record; command 1642 reads records added since; a damaged table is refused.
#include "logs/dbase_window.h"
#include "logs/hist_log.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"

#include "dravik/scan_app.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Each test starts with a three-record history.dbf in a temporary home and a main window that the
// application object points to. Open loads a file through the document template and returns the
// view, whose grid the tests then compare with what was written. Add writes through a table object
// of its own, so records added after Open reach the grid only by the reload command. The child
// frame is remembered by handle, which lets TearDown cope with a window that never opened.
class DbaseWindowTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        // Set before any Open: the template's child frames are created inside the application's
        // main window.
        app.m_pMainWnd = main;
        main->MoveWindow(0, 0, 900, 500);
        path = CScanApp::GetScanApp()->MakeDocPath("history.dbf");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(path.c_str(), HistoryLogDbf,
                                                          kHistoryFieldsWithoutGps, 15),
                  0);
        // Gives 145.500000, 146.500000 and 147.500000, named Channel 1 to Channel 3; the tests
        // count on these values and their order.
        for (int i = 0; i < 3; ++i)
            Add("SIMVHF-1", std::to_string(145 + i) + ".500000", "Channel " + std::to_string(i + 1));
    }
    void TearDown() override {
        // The handle is looked up afresh, so a zero or already destroyed one is skipped. The child
        // goes before its template, and the main window last.
        if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        docTemplate.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    // A failed assertion here ends only this helper, not the test that called it.
    void Add(const std::string& radio, const std::string& frequency, const std::string& name) {
        CDBaseTable table;
        ASSERT_TRUE(table.Open(path));
        table.AddNew();
        table.SetFieldValue("RADIO", radio);
        table.SetFieldValue("FREQUENCY", frequency);
        table.SetFieldValue("NAME", name);
        table.SetFieldValue("YEAR", "2025");
        table.SetFieldValue("AIRTIME", "12.345");
        ASSERT_TRUE(table.Update());
    }
    // Returns null if the template refuses the file, leaving `frame` unset. Each call replaces the
    // template, so it suits one window per test.
    CDbaseView* Open(const std::string& file) {
        docTemplate.reset(CreateDbaseTemplate());
        CDocument* doc = docTemplate->OpenDocumentFile(file.c_str());
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CDbaseView*>(doc->GetViews().front());
        frame = view->GetParentFrame()->GetSafeHwnd();
        view->GetParentFrame()->MoveWindow(0, 0, 860, 300);
        ProcessPendingEvents();
        return view;
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    HWND frame = 0;
    std::string path;
};

TEST_F(DbaseWindowTest, ATableShowsItsFieldsAndRecordsAndReadsNewRecordsOnCommand) {
    CDbaseView* view = Open(path);
    ASSERT_NE(view, nullptr);
    CDbaseGrid& grid = view->Grid();
    EXPECT_EQ(grid.GetNumberCols(), kHistoryFieldsWithoutGps);
    EXPECT_EQ(grid.GetNumberRows(), 3);
    // Arguments are column, then row, both from 0, with row -1 the heading: (1, 2) is the third
    // record's frequency.
    EXPECT_EQ(std::string(grid.QuickGetText(1, -1)), "FREQUENCY");
    EXPECT_EQ(std::string(grid.QuickGetText(1, 2)), "147.500000");
    EXPECT_EQ(std::string(grid.QuickGetText(3, 0)), "Channel 1");
    ExpectScreenshot(view->GetParentFrame()->GetWidget(), "dbase_window");

    // Read again, the table says so in the status bar, whether a log added to it or not: the
    // same rows are no sign that the command was carried out.
    qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    view->GetParentFrame()->SendMessage(WM_COMMAND, ID_DBASE_RELOAD, 0);
    EXPECT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(MainStatusMessage(), "history.dbf read again: 3 records, none new");
    Add("SIMVHF-1", "440.000000", "Added later");
    view->GetParentFrame()->SendMessage(WM_COMMAND, ID_DBASE_RELOAD, 0);
    EXPECT_EQ(grid.GetNumberRows(), 4);
    EXPECT_EQ(std::string(grid.QuickGetText(3, 3)), "Added later");
    // Four rows now against three at the last reading leaves one new.
    EXPECT_EQ(MainStatusMessage(), "history.dbf read again: 4 records, 1 new");
}

TEST_F(DbaseWindowTest, ADamagedTableIsRefusedWithAMessage) {
    std::filesystem::resize_file(path, 200);
    // Must exist before Open, so that it catches the refusal's box.
    DialogRecorder boxes;
    EXPECT_EQ(Open(path), nullptr);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_NE(boxes.Boxes()[0].text.find("history.dbf"), std::string::npos);
}

TEST_F(DbaseWindowTest, TheProgramRegistersTheTemplateForTheXbaseFormat) {
    // The other tests call CreateDbaseTemplate themselves and would not notice a lost
    // registration.
    EXPECT_TRUE(DocTemplateMaker(IDR_DBASE_WINDOW));
}

} // namespace
