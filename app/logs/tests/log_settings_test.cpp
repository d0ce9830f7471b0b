// The log's settings dialog (1623) and the radio window's history-log hooks as the module
// installs them.
#include "log_file_contents.h"
#include "logs/hist_log.h"
#include "logs/logs_module.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/scan_app.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class LogSettingsTest : public TemporaryHomeTest {
protected:
    CScanApp* app_ = CScanApp::GetScanApp();
    Rig rig_{"SIM-1", 1, Radio::CreateRadio(1)};
};

TEST_F(LogSettingsTest, TheDialogShowsTheTitleAndItsChoicesRestartTheLog) {
    app_->WriteProfileInt("SIM-1", "LogComma", 1);
    CHistLog log;
    log.Start("SIM-1");
    log.m_title = "SIM-1 Scan Logging";
    ASSERT_EQ(log.m_textFile, nullptr);
    bool seen = false;
    WhenShown<CHistLog>([&](CHistLog& dialog) {
        seen = true;
        CString title;
        dialog.GetDlgItemText(IDC_LOG_TITLE, title);
        EXPECT_EQ(std::string(title), "SIM-1 Scan Logging");
        EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LOG_ON + kLogComma), BST_CHECKED);
        ExpectScreenshot(dialog.GetWidget(), "log_settings");
        for (const std::string& problem : LintDialogTemplate(*dialog.GetTemplate()))
            ADD_FAILURE() << problem;
        for (const std::string& problem : LintDialogWindow(dialog))
            ADD_FAILURE() << problem;
        dialog.CheckDlgButton(IDC_LOG_ON + kLogText, BST_CHECKED);
        dialog.SetDlgItemText(IDC_LOG_PATH + kLogText, "chosen.txt");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(log.Settings(), IDOK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(app_->GetProfileIntA("SIM-1", "LogASCII", 0), 1);
    EXPECT_EQ(app_->GetProfileStringA("SIM-1", "LogASCIIFile", ""), "chosen.txt");
    EXPECT_NE(log.m_textFile, nullptr) << "the started log reopened with the new choice";
    EXPECT_NE(log.m_csvFile, nullptr);
    EXPECT_EQ(log.StatusText(), "Logging: ASCII, Comma Delimited");
}

TEST_F(LogSettingsTest, TheRadioWindowsScanLoggerStartsTakesItsHitsAndStopsWithTheFrame) {
    app_->WriteProfileInt("SIM-1", "LogASCII", 1);
    CRadioFrame frame;
    frame.m_pRig = &rig_;
    ASSERT_TRUE(TheRadioServices().makeScanLogger);

    frame.StartScanLog();
    CHistLog* log = RadioFrameHistoryLog(frame);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->m_title, "SIM-1 Scan Logging");
    scan_history_record record{};
    record.frequency = 155000000;
    frame.ScanLogger()->LogHit(std::string(), &rig_, record, "Manually Tuned");
    EXPECT_EQ(record.flags, 0u) << "the view's record is left as it was";
    frame.ScanLogger()->Tick();
    const std::string line = ReadFile(app_->MakeDocPath("SIM-1 Log.txt"));
    EXPECT_EQ(line.rfind("Veltrim ", 0), 0u) << "the application label begins the line: " << line;
    EXPECT_NE(line.find("Manually Tuned"), std::string::npos);

    frame.StopScanLog();
    EXPECT_EQ(RadioFrameHistoryLog(frame), nullptr);
    frame.m_pRig = nullptr;
}

} // namespace
