// The radio window's "History" tab on the sample configuration: the simulated receiver's hit
// appears in it and in the radio's journal file of the day, with the note that waited for it,
// and the window's Clear History command empties it.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/enhancedlogview.h"
#include "logs/logs_module.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "testing/ui/screenshot.h"

#include <sys/stat.h>

namespace {

TEST_F(RadioWindowTest, ALoggedHitAppearsInTheHistoryTabAndTheDayFile) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* history = dynamic_cast<CEnhancedLogView*>(frame->HistoryRole());
    ASSERT_NE(history, nullptr) << "the radio window has no History tab";
    EXPECT_EQ(history->m_profileSection, vhf->profileSection + "_EnhancedLog");
    EXPECT_EQ(history->m_journalName, "SIMVHF-1");
    const int before = history->GetReportCtrl().GetRecords()->GetCount();

    auto* note = new Note;
    note->m_name = "Heavy rain";
    frame->GetRadioView()->m_notes.push_back(note);
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    scan_engine status{};
    ASSERT_TRUE(RunUntil([&] { return vhf->EngineStatus(&status) == 0 && status.mode == 5; }, 30000));
    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    Slot* slot = roster->TagToSlot(uint32_t(status.current.channel_tag));
    ASSERT_NE(slot, nullptr);
    slot->m_log = 0xFF;
    frame->OnLockOut();
    CXTPReportRecords* rows = history->GetReportCtrl().GetRecords();
    ASSERT_TRUE(RunUntil([&] { return rows->GetCount() > before; }, 10000))
        << "no hit reached the History tab";
    CXTPReportRecord* row = rows->GetAt(rows->GetCount() - 1);
    EXPECT_EQ(std::string(row->GetItem(0)->GetCaption(nullptr)).size(), 8u)
        << row->GetItem(0)->GetCaption(nullptr);
    ASSERT_NE(row->GetItemPreview(), nullptr);
    EXPECT_NE(std::string(row->GetItemPreview()->GetPreviewText()).find("NOTE: Heavy rain, "),
              std::string::npos);

    File file(history->m_journalPath, FILE_MODE_READ);
    ASSERT_EQ(file.Status(), FILE_OK) << history->m_journalPath;
    ASSERT_GE(file.GetObject()->List().size(), 1u);
    EXPECT_EQ(file.GetObject()->List().back()->Type(), uint32_t(OBJECT_TYPE_LOG));

    // The window's Clear History command.
    frame->SendMessage(WM_COMMAND, 27212, 0);
    EXPECT_EQ(rows->GetCount(), 0);
    struct stat info;
    EXPECT_NE(::stat(history->m_journalPath.c_str(), &info), 0);
}

// A journal opened as a file and cleared: the file is deleted, and closing the window leaves
// it deleted, with no question about saving an empty journal that nobody asked for.
TEST_F(RadioWindowTest, AJournalFileClearedAndClosedStaysDeletedWithoutAQuestion) {
    const std::string path = app.MakeDocPath("Cleared journal.qwj");
    {
        Tray tray("Journal(*.QWJ)\n*.qwj\n", "QWJ", "History Log");
        tray.m_radioType = 1;
        auto* entry = new Log;
        entry->m_frequency = 145000000;
        entry->m_startTime = 1735787045;
        entry->m_name = "Tower";
        tray.AddObject(entry);
        ASSERT_EQ(WriteObjectFile(path, tray), FILE_OK);
    }
    CDocument* doc = app.OpenDocumentFile(path.c_str());
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->GetViews().empty());
    auto* view = dynamic_cast<CEnhancedLogView*>(doc->GetViews().front());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 1);
    CFrameWnd* window = view->GetParentFrame();
    ASSERT_NE(window, nullptr);

    DialogRecorder recorder;
    recorder.ScriptAnswer(IDOK);
    view->SendMessage(WM_XTP_TASKPANEL_NOTIFY, XTP_TPN_CLICK,
                      LPARAM(view->m_taskPanel.FindItem(ID_JOURNAL_CLEAR)));
    struct stat info;
    EXPECT_NE(::stat(path.c_str(), &info), 0) << "Clear left the file";
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 0);

    // Any question left would be answered with its default, Yes, as a hurried operator does.
    window->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    const auto boxes = recorder.Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Are You Sure?");
    for (std::size_t i = 1; i < boxes.size(); ++i)
        ADD_FAILURE() << "asked after the clear: " << boxes[i].text;
    EXPECT_NE(::stat(path.c_str(), &info), 0) << "the cleared journal was written back";
}

} // namespace
