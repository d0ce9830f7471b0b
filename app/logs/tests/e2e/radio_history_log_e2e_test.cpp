// The history log of a radio window on the sample configuration: the simulated receiver's hits
// reach the log's text and dBASE files through the hooks the logs module installs, and the
// window's command 27021 opens the log's settings.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/hist_log.h"
#include "logs/logs_module.h"

#include "dravik/log_objects.h"
#include "testing/file_contents.h"
#include "testing/ui/modal_dialog.h"

namespace {

TEST_F(RadioWindowTest, TheReceiversHitsReachTheHistoryLogFiles) {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("SIMVHF-1", "LogASCII", 1);
    app->WriteProfileInt("SIMVHF-1", "LogDatabase", 1);
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CHistLog* log = RadioFrameHistoryLog(*frame);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->m_title, "SIMVHF-1 Scan Logging");
    ASSERT_NE(log->m_textFile, nullptr);
    ASSERT_TRUE(log->m_databaseOn);

    // Scanning stops on a carrier; locking it out ends the hit, which the engine reports.
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    scan_engine status{};
    ASSERT_TRUE(RunUntil([&] { return vhf->EngineStatus(&status) == 0 && status.mode == 5; }, 30000));
    // The scan list's entry asks for its hits to be logged.
    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    Slot* slot = roster->TagToSlot(uint32_t(status.current.channel_tag));
    ASSERT_NE(slot, nullptr);
    slot->m_log = 0xFF;
    frame->OnLockOut();
    const std::string text = app->MakeDocPath("SIMVHF-1 Log.txt");
    ASSERT_TRUE(RunUntil(
        [&] {
            log->OnTimer();
            return !FileContents(text).empty();
        },
        10000))
        << "no hit reached the text log";
    EXPECT_EQ(FileContents(text).rfind("Veltrim       SIMVHF-1 ", 0), 0u) << FileContents(text);
    EXPECT_GE(log->m_recordset->RecordCount(), 1);
    EXPECT_EQ(log->m_recordset->GetFieldValue(0, "RADIO"), "SIMVHF-1");

    // The window's logging command opens the log's settings dialog.
    bool shown = false;
    WhenShown<CHistLog>([&](CHistLog& dialog) {
        shown = true;
        CString title;
        dialog.GetDlgItemText(IDC_LOG_TITLE, title);
        EXPECT_EQ(std::string(title), "SIMVHF-1 Scan Logging");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    frame->SendMessage(WM_COMMAND, 27021, 0);
    EXPECT_TRUE(shown);
}

} // namespace
