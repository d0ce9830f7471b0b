// The radio window's "Logging" tab on the sample configuration: numbered events and annotations
// go to the radio view for the next hit, refused while the engine scans on, and the lamps show
// the history log's files.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/enhancedlogview.h"
#include "logs/hist_log.h"
#include "logs/log_tools_view.h"
#include "logs/logs_module.h"

#include "dravik/log_objects.h"
#include "mfc/resources.h"
#include "radio/tests/radio_frame_tabs.h"
#include "testing/ui/mouse.h"
#include "testing/ui/queued_input.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <filesystem>

namespace {

class LogToolsTest : public RadioWindowTest {
protected:
    CLogToolsView* OpenPane() {
        frame = Open(vhf);
        if (!frame) return nullptr;
        return TabOf<CLogToolsView>(*frame);
    }
    // Stops the scan (mode 0) or lets it scan on.
    void Mode(uint8_t mode) {
        ASSERT_EQ(Command(vhf, ECMD_SET_MODE, mode), 0u);
        ASSERT_TRUE(RunUntil([&] { return Status(vhf).mode == mode; }, 10000)) << int(Status(vhf).mode);
    }
    std::vector<Note*>& Notes() { return frame->GetRadioView()->m_notes; }
    void Click(CLogToolsView* pane, UINT id) { pane->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // The pane in sight, where the operator's clicks reach it.
    void ShowPane(CLogToolsView* pane) {
        AfxGetMainWnd()->MoveWindow(0, 0, 1200, 900, TRUE);
        frame->MoveWindow(0, 0, 1000, 760, TRUE);
        frame->GetTabContainer().SetActiveView(pane);
        ProcessPendingEvents();
    }

    CRadioFrame* frame = nullptr;
};

TEST_F(LogToolsTest, TheLampsShowTheHistoryLogsFiles) {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("SIMVHF-1", "LogASCII", 1);
    app->WriteProfileInt("SIMVHF-1", "LogASCIIDaily", 0);
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    CHistLog* log = RadioFrameHistoryLog(*frame);
    ASSERT_NE(log, nullptr);
    pane->Refresh();
    auto* text = dynamic_cast<CiLedRectangleX*>(pane->GetDlgItem(IDC_LT_LAMP1));
    auto* binary = dynamic_cast<CiLedRectangleX*>(pane->GetDlgItem(IDC_LT_LAMP1 + 2));
    ASSERT_TRUE(text && binary);
    EXPECT_EQ(bool(text->GetActive()), log->m_outputs[kLogText].on != 0);
    EXPECT_FALSE(binary->GetActive());
    CString file;
    pane->GetDlgItemText(IDC_LT_FILE1, file);
    EXPECT_EQ(std::string(file), app->RemoveDocPath(log->OutputPath(kLogText)));
    EXPECT_FALSE(std::string(file).empty());
    pane->GetParentFrame()->MoveWindow(0, 0, 900, 600, TRUE);
    // The History tab comes before it in the same strip.
    frame->GetTabContainer().SetActiveView(pane);
    ProcessPendingEvents();
    ExpectScreenshot(pane->GetWidget(), "radio_log_tools_pane");
    // A form named by day says so on its lamp.
    log->m_outputs[kLogComma].daily = 1;
    pane->Refresh();
    auto* comma = dynamic_cast<CiLedRectangleX*>(pane->GetDlgItem(IDC_LT_LAMP1 + 1));
    ASSERT_NE(comma, nullptr);
    EXPECT_EQ(std::string(comma->GetTextProperty(led_rectangle::kCaption)), "Daily");
    EXPECT_EQ(std::string(text->GetTextProperty(led_rectangle::kCaption)), "Std");
    // Its file label follows at the same refresh, dated, and so does a file renamed.
    pane->GetDlgItemText(IDC_LT_FILE1 + 1, file);
    EXPECT_EQ(std::string(file), app->RemoveDocPath(log->OutputPath(kLogComma)));
    EXPECT_EQ(std::string(file), log->OutputName(kLogComma));
    EXPECT_NE(std::string(file).find(" Log 20"), std::string::npos) << file;
    log->m_outputs[kLogText].path = "Elsewhere.txt";
    pane->Refresh();
    pane->GetDlgItemText(IDC_LT_FILE1, file);
    EXPECT_EQ(std::string(file), "Elsewhere.txt");
    EXPECT_EQ(log->OutputPath(kLogText), app->MakeDocPath("Elsewhere.txt"));
}

// A form chosen whose file is refused (here a folder under the file's name) is told once and
// its lamp stays out: the log does not write there.
TEST_F(LogToolsTest, ARefusedFormsLampIsOut) {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string folder = app->MakeDocPath("History Folder");
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    app->WriteProfileInt("SIMVHF-1", "LogASCII", 1);
    app->WriteProfileInt("SIMVHF-1", "LogASCIIDaily", 0);
    app->WriteProfileStringA("SIMVHF-1", "LogASCIIFile", folder.c_str());
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    CHistLog* log = RadioFrameHistoryLog(*frame);
    ASSERT_NE(log, nullptr);
    ASSERT_NE(log->m_outputs[kLogText].on, 0) << "the operator's choice stands";
    pane->Refresh();
    auto* text = dynamic_cast<CiLedRectangleX*>(pane->GetDlgItem(IDC_LT_LAMP1));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->GetActive());
    EXPECT_FALSE(dialogs.Boxes().empty()) << "the refusal is told";
}

TEST_F(LogToolsTest, TheFormFitsItsControls) {
    const DialogTemplate* form = AfxFindDialogTemplate(IDD_LOG_TOOLS);
    ASSERT_NE(form, nullptr);
    for (const std::string& problem : LintDialogTemplate(*form))
        ADD_FAILURE() << problem;
    // The icon buttons have no labels: each says what it does when the mouse rests on it.
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    const std::pair<UINT, const char*> tips[] = {{IDC_LT_ADD_EVENT, "Add the numbered event to the next hit"},
                                                 {IDC_LT_ADD_ANNOTATION, "Add the note to the next hit"},
                                                 {IDC_LT_LOG_NOW, "Log the current channel now"},
                                                 {IDC_LT_LOG_SETTINGS, "History log settings"}};
    for (const auto& [id, tip] : tips) {
        SCOPED_TRACE(id);
        ASSERT_NE(pane->GetDlgItem(int(id)), nullptr);
        EXPECT_EQ(HoverTip(pane->GetDlgItem(int(id))->GetWidget()), tip);
    }
}

TEST_F(LogToolsTest, EventsAreNumberedAndWaitForTheNextHit) {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileInt("HistoryLogging", "NextEventSequence", 1);
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr) << "the radio window has no Logging tab";
    for (Note* note : Notes())
        delete note;
    Notes().clear();
    Mode(0);

    gps_fix fix{};
    fix.valid = 255;
    fix.latitude = -123456;
    fix.altitude = 150;
    ASSERT_EQ(scan_gps_set_data(&fix), 0u);
    pane->SetDlgItemText(IDC_LT_EVENT, "Convoy");
    Click(pane, IDC_LT_ADD_EVENT);
    Click(pane, IDC_LT_ADD_EVENT);
    pane->SetDlgItemText(IDC_LT_ANNOTATION, "Heavy rain");
    Click(pane, IDC_LT_ADD_ANNOTATION);
    scan_gps_set_data(nullptr);
    ASSERT_EQ(Notes().size(), 3u);
    struct Case {
        const char* text;
        uint32_t flags, number;
    };
    const Case cases[] = {{"Convoy", NOTE_FLAG_EVENT | NOTE_FLAG_POSITION, 1},
                          {"Convoy", NOTE_FLAG_EVENT | NOTE_FLAG_POSITION, 2},
                          // An annotation never carries a position.
                          {"Heavy rain", 0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Notes()[i]->m_name, cases[i].text);
        EXPECT_EQ(Notes()[i]->m_flags, cases[i].flags);
        EXPECT_EQ(Notes()[i]->m_eventNumber, cases[i].number);
    }
    EXPECT_EQ(Notes()[0]->m_latitude, -123456);
    EXPECT_EQ(Notes()[0]->m_altitude, 150);
    EXPECT_EQ(Notes()[2]->m_latitude, 0);
    CString next;
    pane->GetDlgItemText(IDC_LT_SEQUENCE, next);
    EXPECT_EQ(std::string(next), "3");
    EXPECT_EQ(app->GetProfileIntA("HistoryLogging", "NextEventSequence", 0), 3);
}

// The note waits where the operator cannot see it: the status bar says it was taken.
TEST_F(LogToolsTest, AKeptNoteOrEventIsConfirmed) {
    CScanApp::GetScanApp()->WriteProfileInt("HistoryLogging", "NextEventSequence", 7);
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    Mode(0);
    ShowPane(pane);
    const struct {
        UINT button;
        std::string said;
    } cases[] = {{IDC_LT_ADD_ANNOTATION, CLogToolsView::kNoteKept},
                 {IDC_LT_ADD_EVENT, "Event 7 will go with the next hit logged."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::size_t before = Notes().size();
        QueueClick(pane->GetDlgItem(int(c.button))->GetWidget());
        ASSERT_TRUE(RunUntil([&] { return Notes().size() == before + 1; }));
        EXPECT_EQ(MainStatusMessage(), c.said);
    }
}

// While the radio scans on, an event is refused: the beep, and the status bar says when one
// is taken (a beep alone says nothing on a machine without speakers).
TEST_F(LogToolsTest, ARefusedEventSaysWhenEventsAreTaken) {
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    for (Note* note : Notes())
        delete note;
    Notes().clear();
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, SCAN_MODE_NEXT), 0u);
    ASSERT_TRUE(RunUntil([&] { return !CLogToolsView::TakesNotes(Status(vhf).mode); }, 10000));
    DialogRecorder sounds;
    pane->SetDlgItemText(IDC_LT_EVENT, "Convoy");
    Click(pane, IDC_LT_ADD_EVENT);
    EXPECT_TRUE(Notes().empty());
    EXPECT_EQ(MainStatusMessage(), CLogToolsView::kNotesRefused);
    EXPECT_EQ(sounds.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    Mode(0);
}

TEST_F(LogToolsTest, TextsAreKeptWhenTheFocusLeavesThem) {
    CScanApp* app = CScanApp::GetScanApp();
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    const struct {
        UINT id;
        const char* key;
        const char* text;
    } cases[] = {{IDC_LT_EVENT, "EventText", "Road closed"},
                 {IDC_LT_ANNOTATION, "AnnotationText", "Rain, wind"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        pane->SetDlgItemText(int(c.id), c.text);
        pane->SendMessage(WM_COMMAND, MAKEWPARAM(c.id, EN_KILLFOCUS),
                          LPARAM(pane->GetDlgItem(int(c.id))->m_hWnd));
        EXPECT_EQ(app->GetProfileStringA("HistoryLogging", c.key), c.text);
    }
    // The next window starts with them.
    frame->DestroyWindow();
    ProcessPendingEvents();
    pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    CString text;
    pane->GetDlgItemText(IDC_LT_EVENT, text);
    EXPECT_EQ(std::string(text), "Road closed");
}

// While the radio scans, the hit logged on demand goes to the History tab out of sight: the
// status bar says what was logged.
TEST_F(LogToolsTest, LogNowWhileScanningSaysWhatWasLogged) {
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, SCAN_MODE_NEXT), 0u);
    ASSERT_TRUE(RunUntil([&] { return !CLogToolsView::TakesNotes(Status(vhf).mode); }, 10000));
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr);
    const int rowsBefore = history->GetReportCtrl().GetRecords()->GetCount();
    ShowPane(pane);
    QueueClick(pane->GetDlgItem(IDC_LT_LOG_NOW)->GetWidget());
    ASSERT_TRUE(
        RunUntil([&] { return history->GetReportCtrl().GetRecords()->GetCount() == rowsBefore + 1; }));
    EXPECT_EQ(MainStatusMessage().rfind("Logged ", 0), 0u) << MainStatusMessage();
    EXPECT_NE(MainStatusMessage().find(" MHz"), std::string::npos) << MainStatusMessage();
    Mode(0);
}

TEST_F(LogToolsTest, LogNowPressedInThePaneLogsTheRadiosFrequencyOnce) {
    CLogToolsView* pane = OpenPane();
    ASSERT_NE(pane, nullptr);
    Mode(0);
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr);
    const int rowsBefore = history->GetReportCtrl().GetRecords()->GetCount();
    // The operator's click makes the pane its frame's active view, the first the frame offers
    // a command to: the button's command, sent on to the frame, came back to the pane without
    // end and the stack overflowed.
    frame->GetTabContainer().SetActiveView(pane);
    frame->SetActiveView(pane);
    CWnd* button = pane->GetDlgItem(IDC_LT_LOG_NOW);
    ASSERT_TRUE(button && button->GetWidget());
    ClickAt(button->GetWidget(), button->GetWidget()->rect().center());
    EXPECT_EQ(history->GetReportCtrl().GetRecords()->GetCount(), rowsBefore + 1) << "one row in History";
    EXPECT_EQ(frame->GetActiveView(), pane);
}

TEST_F(LogToolsTest, NotesWaitOnlyInModesThatLogAHit) {
    for (int mode = 0; mode < 40; ++mode) {
        SCOPED_TRACE(mode);
        const bool takes = mode == 0 || (mode >= 5 && mode <= 8) || mode == 26 || mode == 27;
        EXPECT_EQ(CLogToolsView::TakesNotes(uint8_t(mode)), takes);
    }
    EXPECT_FALSE(CLogToolsView::TakesNotes(255));
}

} // namespace
