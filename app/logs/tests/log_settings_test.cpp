// The log's settings dialog (1623) and the radio window's history-log hooks as the module
// installs them.
#include "logs/hist_log.h"
#include "logs/logs_module.h"

#include "mfc/tests/ui_environment.h"
#include "testing/file_contents.h"
#include "testing/profile_faults.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/scan_app.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/rig.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// Runs the settings dialog and a radio frame's scan logger against a real profile in a temporary
// home. A test writes the profile values under the section "SIM-1", starts a log from them, and
// plays the operator in a WhenShown callback. The callback has to be registered before Settings(),
// which blocks until the dialog closes. Afterwards the profile, the log's open files and its
// status text show what the choices did.
class LogSettingsTest : public TemporaryHomeTest {
protected:
    CScanApp* app_ = CScanApp::GetScanApp();
    Rig rig_{"SIM-1", 1, Radio::CreateRadio(1)};
};

TEST_F(LogSettingsTest, TheDialogShowsTheTitleAndItsChoicesRestartTheLog) {
    // Only the comma form is on beforehand, so its tick must come from the profile, and the text
    // form found open later must come from the dialog.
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
        // OK goes in as the button's own command message, so the dialog takes its normal closing
        // path and Settings() returns IDOK.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(log.Settings(), IDOK);
    // Expectations inside a callback that did not run would pass unnoticed; this flag catches
    // that.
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
    // Value-initialised, so flags starts at 0 and the check after LogHit can tell whether the
    // logger wrote to it.
    scan_history_record record{};
    record.frequency = 155000000;
    frame.ScanLogger()->LogHit(std::string(), &rig_, record, "Manually Tuned");
    EXPECT_EQ(record.flags, 0u) << "the view's record is left as it was";
    // The file is read after one Tick with the logger still running, so the line has to be there
    // before StopScanLog.
    frame.ScanLogger()->Tick();
    const std::string line = FileContents(app_->MakeDocPath("SIM-1 Log.txt"));
    EXPECT_EQ(line.rfind("Veltrim ", 0), 0u) << "the application label begins the line: " << line;
    EXPECT_NE(line.find("Manually Tuned"), std::string::npos);

    frame.StopScanLog();
    EXPECT_EQ(RadioFrameHistoryLog(frame), nullptr);
    // The rig belongs to the fixture; the frame lets go of it before its own destructor runs.
    frame.m_pRig = nullptr;
}

// Log Settings the profile cannot take (read-only, full disk, ...) are used for the run: the log
// opens in the forms chosen and the dialog shows them again. The operator reads once which file
// refuses them and why; they reach the file once it can be written.
TEST_F(LogSettingsTest, ChoicesTheProfileRefusesAreUsedForTheRunAndSaidOnce) {
    const std::string folder = home_.Root() + "/config/Brakken";
    std::optional<SmallFilesystem> disk;
    for (const ProfileFault& fault : ProfileFaults(disk)) {
        SCOPED_TRACE(fault.what);
        std::filesystem::remove_all(folder);
        // A fault that cannot be set up here is skipped, not failed.
        if (!fault.prepare(folder)) continue;
        // The round before left both forms at 1 in the application's settings, so they are put
        // back to 0 while the file can still be written.
        ASSERT_TRUE(app_->WriteProfileValues("SIM-1", {{"LogASCII", "0"}, {"LogComma", "0"}}));
        const std::string profile = app_->ProfileFileName();
        CHistLog log;
        log.Start("SIM-1");
        ASSERT_EQ(log.StatusText(), "Logging off");
        fault.make(folder);
        DialogRecorder recorder;
        // Settings > Log Settings: ASCII and Comma ticked, OK; then the dialog again.
        for (const bool again : {false, true}) {
            // `again` doubles as the expected tick: false on the first opening, true on the
            // second, when the first round's choices must show. The second OK meets the same
            // refusal and must stay silent.
            WhenShown<CHistLog>([&](CHistLog& dialog) {
                EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LOG_ON + kLogText) == BST_CHECKED, again);
                EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_LOG_ON + kLogComma) == BST_CHECKED, again);
                dialog.CheckDlgButton(IDC_LOG_ON + kLogText, BST_CHECKED);
                dialog.CheckDlgButton(IDC_LOG_ON + kLogComma, BST_CHECKED);
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
            EXPECT_EQ(log.Settings(), IDOK);
            ProcessPendingEvents();
            EXPECT_EQ(log.StatusText(), "Logging: ASCII, Comma Delimited");
        }
        int told = 0;
        for (const auto& box : recorder.Boxes()) {
            if (box.text.find("cannot be saved") == std::string::npos) continue;
            ++told;
            EXPECT_NE(box.text.find(profile), std::string::npos) << box.text;
            EXPECT_NE(box.text.find(fault.reason), std::string::npos) << box.text;
        }
        EXPECT_EQ(told, 1);
        EXPECT_EQ(recorder.Boxes().size(), 1u);
        log.Stop();
        fault.undo(folder);
        EXPECT_TRUE(app_->SaveSettingsAtExit());
        // Read from the file itself, because the application could answer from the values it holds
        // in memory.
        const std::string written = FileContents(profile);
        EXPECT_NE(written.find("LogASCII=1"), std::string::npos) << written;
        EXPECT_NE(written.find("LogComma=1"), std::string::npos) << written;
        disk.reset();
    }
}

} // namespace
