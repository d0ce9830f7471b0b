// The traffic analyzer on the sample configuration's simulated receiver: opened by the Tools
// command on the rig's ".qwm" scan list, scanning with a measurement engine, its records in the
// lists and the chart, pause and resume, the refusals, its forms and pictures, the scan-list
// tab (the scan-list module installed as in the program) and the File menu's open route.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/TrafficView.h"
#include "logs/hist_view.h"
#include "logs/traffic_chart_view.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "scan_lists/scan_list_entry.h"
#include "scan_lists/scan_list_roster_view.h"
#include "scan_lists/scan_lists_module.h"
#include "shell/app_classes.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/mouse.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

class TrafficAnalyzerTest : public RadioWindowTest {
protected:
    void SetUp() override {
        RadioWindowTest::SetUp();
        // Its hooks are cleared after every test.
        InstallScanListsWindows();
    }
    void TearDown() override {
        for (CFrameWnd* frame : analyzers)
            if (frame->GetSafeHwnd()) frame->DestroyWindow();
        analyzers.clear();
        ProcessPendingEvents();
        RadioWindowTest::TearDown();
    }

    // The rig's easy-search list as the analyzer's own ".qwm" list.
    std::string TrafficList(Rig* rig) {
        const std::string list = app.MakeDocPath(SafeFileName(rig->name) + ".qwm");
        std::filesystem::copy_file(ScanList(rig), list, std::filesystem::copy_options::overwrite_existing);
        app.WriteProfileStringA(rig->profileSection.c_str(), kTrafficDocumentKey, list.c_str());
        return list;
    }

    CTrafficFrame* OpenFromTools() {
        WhenShown<CGlobalRigSelect>([](CGlobalRigSelect& dialog) {
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        app.GetMainWnd()->SendMessage(WM_COMMAND, ID_TRAFFIC_ANALYZER);
        auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
        auto* frame = main ? dynamic_cast<CTrafficFrame*>(main->MDIGetActive()) : nullptr;
        if (frame) analyzers.push_back(frame);
        return frame;
    }

    CTrafficFrame* OpenOn(Rig* rig, const char* path) {
        app.chosenRigs.fill(nullptr);
        app.chosenRigs[0] = rig;
        CMultiDocTemplate* docTemplate = app.DocTemplate(IDR_TRAFFIC_ANALYZER);
        EXPECT_NE(docTemplate, nullptr);
        CDocument* doc = docTemplate ? docTemplate->OpenDocumentFile(path) : nullptr;
        if (!doc || doc->GetViews().empty()) return nullptr;
        auto* frame = dynamic_cast<CTrafficFrame*>(doc->GetViews().front()->GetParentFrame());
        if (frame) analyzers.push_back(frame);
        return frame;
    }

    // The engine runs for the window, or runs held by a pause: one is not the other.
    static bool Scanning(CTrafficFrame* frame) { return HasEngine(frame) && Status(frame->m_pRig).hold == 0; }
    static bool Paused(CTrafficFrame* frame) { return HasEngine(frame) && Status(frame->m_pRig).hold != 0; }
    static bool HasEngine(CTrafficFrame* frame) {
        return frame->m_pRig->IsEngineOpenFor(frame) && frame->m_channelCount > 0;
    }
    bool PauseEnds(CTrafficFrame* frame, int limitMs);
    bool ScansPastTheLastChannel(CTrafficFrame* frame);

    std::vector<CFrameWnd*> analyzers;
};

TEST_F(TrafficAnalyzerTest, TheToolCommandScansTheListAndFillsListsChartAndHistory) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr) << "no traffic analyzer opened";
    ASSERT_EQ(frame->m_pRig, vhf);
    EXPECT_EQ(frame->TrafficDocument()->GetTitle(), std::string("Traffic Analyzer - SIMVHF-1"));
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000)) << "the engine never started";
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_EQ(Status(vhf).kind, ENGINE_KIND_MEAS);
    EXPECT_EQ(frame->m_channelCount, 8u);
    std::vector<std::string> captions;
    for (int tab = 0; tab < frame->m_pTabs->GetViewCount(); ++tab)
        captions.push_back(frame->m_pTabs->GetCaption(tab).c_str());
    std::vector<std::string> expected{"Chart", "History", "Summary", "Peak Hour", "Current Hour"};
    // The scan-list tab is the scan-list module's, which only the program links.
    if (ClassByName(pane_class::kScanListRoster.name)) expected.push_back("Scan List");
    EXPECT_EQ(captions, expected);

    // The simulated receiver's busy channels reach every list.
    ASSERT_TRUE(RunUntil(
        [&] {
            return frame->m_pTotalsList->GetListCtrl().GetItemCount() >= 3 &&
                   frame->m_pHistView->GetListCtrl().GetItemCount() >= 3;
        },
        20000))
        << "no records counted";
    CTrafficSummaryView* totals = frame->m_pTotalsList;
    int counted = 0;
    for (int row = 0; row < totals->GetListCtrl().GetItemCount(); ++row)
        if (std::stoi(totals->CellText(row, 3)) > 0) {
            ++counted;
            EXPECT_FALSE(totals->CellText(row, 7).empty());
        }
    EXPECT_GT(counted, 0);
    EXPECT_EQ(frame->m_pPeakList->GetListCtrl().GetItemCount(), totals->GetListCtrl().GetItemCount());

    frame->m_pTabs->SetActiveIndex(0);
    ASSERT_TRUE(RunUntil([&] { return frame->m_pChartView->m_barChannels.size() == 8; }, 5000))
        << "the chart drew no bars";

    // Pause holds the engine once its cycle is done; resume lets it run on.
    frame->OnPauseScanning();
    EXPECT_EQ(Status(vhf).hold, 255);
    frame->OnResumeScanning();
    EXPECT_EQ(Status(vhf).hold, 0);

    // A scan list replaced in its tab: the next resume reloads the engine with the new program.
    frame->m_stallFlag = 255;
    frame->m_startTime = 0;
    frame->OnResumeScanning();
    EXPECT_EQ(frame->m_stallFlag, 0);
    EXPECT_NE(frame->m_startTime, 0u);
    EXPECT_TRUE(vhf->IsEngineOpenFor(frame));
    EXPECT_EQ(Status(vhf).kind, ENGINE_KIND_MEAS);
}

// Clear History List empties the list and says so, since the History tab is often not shown; on an
// empty list it says there is nothing to clear rather than doing nothing in silence.
TEST_F(TrafficAnalyzerTest, ClearHistoryListSaysWhatItDidAndAnEmptyListSaysSo) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr) << "no traffic analyzer opened";
    ASSERT_TRUE(RunUntil([&] { return frame->m_pHistView->GetListCtrl().GetItemCount() >= 1; }, 20000))
        << "no hit reached the history";
    // Both presses in one turn of the loop: no hit can come in between.
    frame->SendMessage(WM_COMMAND, ID_TRAFFIC_CLEAR_HISTORY, 0);
    EXPECT_EQ(frame->m_pHistView->GetListCtrl().GetItemCount(), 0);
    EXPECT_EQ(MainStatusMessage(), "The history list of SIMVHF-1 is cleared");
    frame->SendMessage(WM_COMMAND, ID_TRAFFIC_CLEAR_HISTORY, 0);
    EXPECT_EQ(MainStatusMessage(), "The history list of SIMVHF-1 is already empty");
}

TEST_F(TrafficAnalyzerTest, TheCycleWaitEndsOnTheEleventhHeldTick) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, app.MakeDocPath("SIMVHF-1.qwm").c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));
    frame->OnPauseScanning();
    ASSERT_EQ(Status(vhf).hold, 255);
    CCycleWait wait;
    wait.m_pRig = vhf;
    int ticks = 1;
    while (!wait.Tick() && ticks < 100)
        ++ticks;
    EXPECT_EQ(ticks, 11);
}

TEST_F(TrafficAnalyzerTest, ChosenFilesKeepToEightDotThreeAndRecordTheHits) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, app.MakeDocPath("SIMVHF-1.qwm").c_str());
    ASSERT_NE(frame, nullptr);
    CTrafficView* panel = frame->m_pTrafficView;
    const std::string detail = app.MakeDocPath("TRAFFIC.DBF");
    std::filesystem::remove(detail);
    std::vector<std::string> answers{app.MakeDocPath("TRAFFICDETAIL.DBF"), detail};
    std::vector<std::string> titles;
    CTrafficView::s_chooseFile = [&](const std::string& title, const std::string&) {
        titles.push_back(title);
        std::string answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    panel->OnSelectDetailFile();
    CTrafficView::s_chooseFile = {};
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Invalid File Name");
    EXPECT_EQ(titles, (std::vector<std::string>{"Select Traffic Detail Database File",
                                                "Select Traffic Detail Database File"}));
    EXPECT_EQ(panel->Settings()->detailPath, detail);
    EXPECT_TRUE(panel->m_detail.IsOpen());
    EXPECT_EQ(panel->ToolTipText(IDC_TA_DETAIL_LAMP), detail);
    EXPECT_EQ(panel->ToolTipText(IDC_TA_SUMMARY_LAMP), "Summary data recording is off.");

    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));
    ASSERT_TRUE(RunUntil([&] { return frame->m_pHistView->GetListCtrl().GetItemCount() >= 2; }, 20000));
    panel->CloseDetailDatabase();
    CDBaseTable table;
    ASSERT_TRUE(table.Open(detail, true)) << table.LastError();
    EXPECT_EQ(table.FieldCount(), kTrafficDetailFields);
    EXPECT_GE(table.RecordCount(), 1);
    EXPECT_EQ(table.GetFieldValue(0, "RADIO"), "SIMVHF-1");
}

TEST_F(TrafficAnalyzerTest, ResetAllAnsweredCancelChangesNothingAndOkDeletesOnlyTheAnalyzersTables) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, app.MakeDocPath("SIMVHF-1.qwm").c_str());
    ASSERT_NE(frame, nullptr);
    CTrafficView* panel = frame->m_pTrafficView;
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));
    ASSERT_TRUE(RunUntil([&] { return panel->Settings()->mostCalls > 0; }, 20000));
    vhf->SetDeviceWindow(nullptr); // no more records while the test looks
    ProcessPendingEvents();

    // The detail path names someone else's table; the summary path the analyzer's own.
    const std::string foreign = app.MakeDocPath("FOREIGN.DBF"), summary = app.MakeDocPath("SUMMARY.DBF");
    ASSERT_EQ(app.CreateDBaseFile(foreign.c_str(), TrafficSummaryDbf, kTrafficSummaryFields, 31), 0);
    ASSERT_EQ(app.CreateDBaseFile(summary.c_str(), TrafficSummaryDbf, kTrafficSummaryFields, 31), 0);
    panel->Settings()->detailPath = foreign;
    panel->Settings()->summaryPath = summary;
    const uint32_t calls = panel->Settings()->mostCalls;

    dialogs.ScriptAnswer(IDCANCEL);
    panel->ResetAll();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Reset all Data?");
    EXPECT_EQ(panel->Settings()->mostCalls, calls);
    EXPECT_TRUE(vhf->IsEngineOpenFor(frame));
    EXPECT_TRUE(std::filesystem::exists(summary));

    dialogs.ScriptAnswer(IDOK);
    panel->ResetAll();
    EXPECT_EQ(panel->Settings()->mostCalls, 0u);
    EXPECT_EQ(panel->Settings()->mostAirTime, 0u);
    uint32_t totalCalls = 0;
    ForEachTrafficChannel(panel->TheRoster(), false, [&](Object* channel) {
        totalCalls += ReadTrafficStats(*TrafficStatsBlob(channel)).totals.calls;
    });
    EXPECT_EQ(totalCalls, 0u);
    EXPECT_TRUE(std::filesystem::exists(foreign)) << "not the analyzer's detail table";
    EXPECT_FALSE(std::filesystem::exists(summary));
    EXPECT_TRUE(vhf->IsEngineOpenFor(frame)) << "scanning starts again";
}

TEST_F(TrafficAnalyzerTest, TheStatisticsSurviveClosingAndOpeningAgain) {
    const std::string list = TrafficList(vhf);
    // The groups the list names, as the operator left them.
    std::vector<std::pair<std::string, std::string>> groups;
    {
        File source(list, FILE_MODE_READ);
        source.abandon();
        auto* roster = dynamic_cast<Roster*>(source.GetObject());
        ASSERT_NE(roster, nullptr);
        for (Object* entry : roster->List())
            if (auto* slot = dynamic_cast<Slot*>(entry); slot && slot->m_enabled == 255)
                groups.emplace_back(slot->m_path, FileContents(slot->m_path));
        ASSERT_FALSE(groups.empty());
    }
    CTrafficFrame* frame = OpenOn(vhf, list.c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return frame->m_pTrafficView->Settings()->mostCalls > 0; }, 20000));
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    analyzers.clear();
    ASSERT_FALSE(vhf->IsEngineOpen());

    frame = OpenOn(vhf, list.c_str());
    ASSERT_NE(frame, nullptr);
    CTrafficView* panel = frame->m_pTrafficView;
    EXPECT_GT(panel->Settings()->mostCalls, 0u);
    uint32_t calls = 0;
    ForEachTrafficChannel(panel->TheRoster(), true, [&](Object* channel) {
        calls += ReadTrafficStats(*TrafficStatsBlob(channel)).totals.calls;
    });
    EXPECT_GT(calls, 0u);
    // They were kept in the analyzer's list: no group it scanned was written unasked.
    for (const auto& [path, before] : groups)
        EXPECT_TRUE(FileContents(path) == before) << path << " was written";
}

TEST_F(TrafficAnalyzerTest, StatisticsThatCannotBeSavedAreAskedForAndACancelLeavesTheScanAsItWas) {
    const std::string list = TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, list.c_str());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 20000));
    CTrafficDoc* doc = frame->TrafficDocument();
    ASSERT_NE(doc, nullptr);
    const HWND window = frame->GetSafeHwnd();
    // Its folder is gone: the save fails and says why, and the close asks instead of losing them.
    const std::string gone = (std::filesystem::path(app.MakeDocPath("gone")) / "SIMVHF-1.qwm").string();
    for (const bool pausedBefore : {false, true}) {
        SCOPED_TRACE(pausedBefore ? "paused before the close" : "running before the close");
        if (pausedBefore) {
            ASSERT_TRUE(PauseEnds(frame, 10000));
        }
        ASSERT_EQ(Paused(frame), pausedBefore);
        doc->SetPathName(gone.c_str(), FALSE);
        doc->SetModifiedFlag();
        dialogs.Clear();
        dialogs.ScriptAnswer(IDOK);     // the failure's report
        dialogs.ScriptAnswer(IDCANCEL); // "Save changes to ...?"
        frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        ASSERT_EQ(CWnd::FromHandlePermanent(window), frame) << "the window stays";
        const auto boxes = dialogs.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].text.find(gone), std::string::npos) << boxes[0].text;
        EXPECT_EQ(boxes[1].text.rfind("Save changes to", 0), 0u) << boxes[1].text;
        EXPECT_TRUE(doc->IsModified());
        if (pausedBefore) {
            EXPECT_TRUE(Paused(frame)) << "the close called off resumed a scan the operator had paused";
        } else {
            EXPECT_TRUE(RunUntil([&] { return Scanning(frame); }, 20000)) << "scanning goes on";
        }
    }

    // Saved where it can be, the close asks nothing.
    doc->SetPathName(list.c_str(), FALSE);
    dialogs.Clear();
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    analyzers.clear();
    EXPECT_EQ(CWnd::FromHandlePermanent(window), nullptr);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_FALSE(vhf->IsEngineOpen());
}

// The statistics live in the analyzer's list, never in the files its entries name (the
// operator's groups): an entry's file that could not be written (read-only) changes nothing. A
// list that cannot be written (a full disk) keeps what it held; the operator reads which file
// and why, the save answers the failure, and the document stays modified so the close asks.
TEST_F(TrafficAnalyzerTest, StatisticsTheListCannotTakeStayInTheAnalyzerAndTheOperatorReadsWhy) {
    SmallFilesystem disk(256 * 1024);
    const std::string folder = disk.Mounted() ? disk.Root() : app.MakeDocPath("traffic-entries");
    std::filesystem::create_directories(folder);
    // The rig's list, its entries' files copied beside it.
    const std::string list = folder + "/SIMVHF-1.qwm";
    std::vector<std::string> entries;
    {
        File source(ScanList(vhf), FILE_MODE_READ);
        auto* roster = dynamic_cast<Roster*>(source.GetObject());
        ASSERT_NE(roster, nullptr);
        for (Object* entry : roster->List())
            if (auto* slot = dynamic_cast<Slot*>(entry); slot && slot->m_enabled == 255) {
                const std::string copy =
                    folder + "/" + std::filesystem::path(slot->m_path).filename().string();
                std::filesystem::copy_file(slot->m_path, copy,
                                           std::filesystem::copy_options::overwrite_existing);
                slot->m_path = copy;
                entries.push_back(copy);
            }
        ASSERT_FALSE(entries.empty());
        ASSERT_EQ(WriteObjectFile(list, *roster), FILE_OK);
    }

    CTrafficFrame* frame = OpenOn(vhf, list.c_str());
    ASSERT_NE(frame, nullptr);
    CTrafficView* panel = frame->m_pTrafficView;
    CTrafficDoc* doc = frame->TrafficDocument();
    ASSERT_TRUE(RunUntil([&] { return panel->Settings()->mostCalls > 0; }, 20000));
    ASSERT_TRUE(PauseEnds(frame, 10000)); // nothing more is counted while the test looks
    ProcessPendingEvents();
    const std::string entry = entries.front();

    struct Case {
        const char* name;
        const char* reason;
        bool listFails;
        std::function<void()> fail, mend;
    } cases[] = {
        {"a read-only entry", nullptr, false, [&] { ::chmod(entry.c_str(), 0444); },
         [&] { ::chmod(entry.c_str(), 0644); }},
        {"a full disk", FileStatusText(FILE_DISK_FULL), true, [&] { disk.Fill(); }, [&] { disk.Release(); }},
    };
    // A call counted on a channel of the first entry since the list was last written.
    const auto countACall = [&] {
        for (Object* child : doc->GetRoster()->List())
            if (auto* slot = dynamic_cast<Slot*>(child); slot && slot->m_path == entry && slot->m_object)
                ForEachTrafficChannel(doc->GetRoster(), false, [&](Object* channel) {
                    if (!ObjectOfDocument(slot->m_object, channel)) return;
                    if (Blob* blob = TrafficStatsBlob(channel); blob && !blob->m_data.empty())
                        ++blob->m_data.back();
                });
        doc->SetModifiedFlag();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!disk.Mounted() && std::string(c.name) == "a full disk") continue; // no tmpfs without root
        countACall();
        const std::string entryBefore = FileContents(entry), listBefore = FileContents(list);
        c.fail();
        dialogs.Clear();
        for (int box = 0; box < 8; ++box)
            dialogs.ScriptAnswer(IDOK);
        if (!c.listFails) {
            EXPECT_TRUE(panel->SaveStatistics());
            EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
            EXPECT_TRUE(FileContents(entry) == entryBefore) << "the entry's file keeps every byte";
            EXPECT_FALSE(FileContents(list) == listBefore) << "the list took the call";
            c.mend();
            continue;
        }
        EXPECT_FALSE(panel->SaveStatistics()) << "a failed save reported as success";
        EXPECT_TRUE(doc->IsModified()) << "the statistics would be lost on closing";
        const auto boxes = dialogs.Boxes();
        const bool told = std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) {
            return box.text.find("\"" + list + "\"") != std::string::npos &&
                   box.text.find(c.reason) != std::string::npos;
        });
        EXPECT_TRUE(told) << (boxes.empty() ? std::string("no box") : boxes.front().text);
        EXPECT_TRUE(FileContents(entry) == entryBefore) << "the entry's file keeps every byte";
        EXPECT_TRUE(FileContents(list) == listBefore) << "the old list keeps every byte";

        // The close asks rather than losing them; called off, the window keeps them.
        dialogs.Clear();
        const HWND window = frame->GetSafeHwnd();
        for (int box = 0; box < int(boxes.size()); ++box)
            dialogs.ScriptAnswer(IDOK);
        dialogs.ScriptAnswer(IDCANCEL);
        frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        ASSERT_EQ(CWnd::FromHandlePermanent(window), frame) << "the window stays";
        ASSERT_FALSE(dialogs.Boxes().empty());
        EXPECT_EQ(dialogs.Boxes().back().text.rfind("Save changes to", 0), 0u) << dialogs.Boxes().back().text;
        EXPECT_TRUE(Paused(frame)) << "the paused scan stays paused";

        c.mend();
        dialogs.Clear();
        EXPECT_TRUE(panel->SaveStatistics());
        EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        EXPECT_FALSE(doc->IsModified());
    }
}

// Once recording stops for a close, the statistics stay as they were saved: the engine's records
// wait in the rig's history, and are counted when recording takes up again.
TEST_F(TrafficAnalyzerTest, StoppedRecordingLeavesTheSavedStatisticsUntilItResumes) {
    const std::string list = TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, list.c_str());
    ASSERT_NE(frame, nullptr);
    CTrafficView* panel = frame->m_pTrafficView;
    CTrafficDoc* doc = frame->TrafficDocument();
    ASSERT_TRUE(RunUntil([&] { return panel->Settings()->mostCalls > 0; }, 20000));
    panel->StopRecording();
    ASSERT_TRUE(panel->SaveStatistics());
    ASSERT_FALSE(doc->IsModified());
    // The engine runs on, and its records reach the rig's history meanwhile.
    const uint32_t passes = Status(vhf).period_passes;
    ASSERT_TRUE(RunUntil([&] { return Status(vhf).period_passes >= passes + 2; }, 20000));
    ProcessPendingEvents();
    EXPECT_FALSE(doc->IsModified()) << "counted after the save: the close would ask, or lose them";
    panel->ResumeRecording();
    EXPECT_TRUE(RunUntil([&] { return doc->IsModified(); }, 20000)) << "the records that waited were lost";

    // Asked whether it may close, the analyzer pauses, saves and stops recording; the operator's
    // resume records again (an exit called off takes it up by itself: app/tests/e2e).
    ASSERT_TRUE(doc->SaveModified());
    ASSERT_FALSE(doc->IsModified());
    ASSERT_TRUE(Paused(frame));
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(RunUntil([&] { return doc->IsModified(); }, 20000)) << "resumed without recording";
}

TEST_F(TrafficAnalyzerTest, AnEmptyScanListIsToldAndTheWindowStaysWithoutEngine) {
    std::filesystem::remove(app.MakeDocPath("SIMHF-2.qwm"));
    app.WriteProfileStringA(hf->profileSection.c_str(), kTrafficDocumentKey, "");
    CTrafficFrame* frame = OpenOn(hf, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !dialogs.Boxes().empty(); }, 5000));
    EXPECT_EQ(dialogs.Boxes().front().caption, "Empty Scan List");
    EXPECT_FALSE(hf->IsEngineOpen());
    EXPECT_TRUE(frame->GetSafeHwnd());
    EXPECT_EQ(frame->TrafficDocument()->GetPathName(), app.MakeDocPath("SIMHF-2.qwm"));
    EXPECT_EQ(frame->TrafficDocument()->GetCaptionTitle(),
              std::string("Traffic Analyzer - SIMHF-2 [Uncalibrated]"));

    // Pause has nothing to pause: the operator reads why beside the beep.
    CTrafficFrame withoutRadio;
    const struct {
        CTrafficFrame* frame;
        std::string shown;
    } cases[] = {
        {frame, "SIMHF-2 is not "},
        {&withoutRadio, "Pause refused: the traffic analyzer has no radio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        dialogs.Clear();
        c.frame->OnPauseScanning();
        EXPECT_FALSE(dialogs.MessageBeeps().empty());
        EXPECT_EQ(MainStatusMessage().rfind(c.shown, 0), 0u) << MainStatusMessage();
    }
}

// The analyzer's start first lets go of the radio another window has open (a scope), and that
// wait serves the program's messages: the operator's close may come meanwhile. The start ends
// there: no engine runs for the window that is gone, and the radio goes back to the other window.
TEST_F(TrafficAnalyzerTest, AnAnalyzerClosedWhileItsStartLetsGoOfTheRadioStartsNoEngine) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    const auto alive = frame->LifeToken();
    frame->KillTimer(1); // its own start comes from the test
    // The main window stands in for a scope window (of the RF analyzer's kind) holding the radio.
    constexpr int kScopeKind = 27299;
    CWnd* scope = app.GetMainWnd();
    ASSERT_EQ(vhf->AttachWindow(kScopeKind, scope), 0);
    ASSERT_EQ(vhf->OpenDevice(scope) & 0x8000, 0u);
    frame->PostMessage(WM_CLOSE);
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING);
    const bool closed = RunUntil([&] { return !*alive; }, 10000);
    if (closed) analyzers.erase(std::find(analyzers.begin(), analyzers.end(), frame));
    ASSERT_TRUE(closed) << "the analyzer was not closed";
    ProcessPendingEvents();
    EXPECT_FALSE(vhf->IsEngineOpen()) << "an engine runs for a window that is gone";
    EXPECT_EQ(vhf->activeWindow, scope) << "the radio did not go back to the window holding it";
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().caption;
    vhf->DetachWindow(scope, 255);
    EXPECT_FALSE(vhf->IsOpen());
}

TEST_F(TrafficAnalyzerTest, ARadioWithoutMeasurementIsRefused) {
    const DWORD capabilities = hf->radio->capabilities;
    hf->radio->capabilities &= ~RADIO_CAP_MEASUREMENT;
    CTrafficFrame* frame = OpenOn(hf, nullptr);
    hf->radio->capabilities = capabilities;
    EXPECT_EQ(frame, nullptr);
    EXPECT_FALSE(hf->IsEngineOpen());
}

TEST_F(TrafficAnalyzerTest, FormsLintAndTheChartPicture) {
    for (const DialogTemplate& form : {TrafficPanelTemplate(), CycleWaitTemplate()})
        for (const std::string& problem : LintDialogTemplate(form))
            ADD_FAILURE() << problem;
    TrafficList(vhf);
    CTrafficFrame* frame = OpenOn(vhf, app.MakeDocPath("SIMVHF-1.qwm").c_str());
    ASSERT_NE(frame, nullptr);
    for (const std::string& problem : LintDialogWindow(*frame->m_pTrafficView))
        ADD_FAILURE() << problem;
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));
    frame->OnPauseScanning();
    vhf->SetDeviceWindow(nullptr);
    ProcessPendingEvents();

    // Known figures: channel i's peak hour is i tenths busy, so the bars climb.
    CTrafficView* panel = frame->m_pTrafficView;
    int index = 0;
    ForEachTrafficChannel(panel->TheRoster(), true, [&](Object* channel) {
        TrafficChannelStats stats;
        stats.peak = {1773151200, uint32_t(index), uint32_t(index) * 360'000, 3'600'000, 240, 0, 0, 0, 0};
        WriteTrafficStats(*TrafficStatsBlob(channel), stats);
        ++index;
    });
    panel->SetChartMode(0);
    frame->m_pTabs->SetActiveIndex(0);
    frame->MoveWindow(0, 0, 900, 520);
    ProcessPendingEvents();
    frame->m_pChartView->LayoutBars();
    ProcessPendingEvents();
    EXPECT_EQ(frame->m_pChartView->m_barChannels.size(), 8u);
    ExpectScreenshot(frame->m_pChartView->GetWidget(), "traffic_chart");

    // The panel with its icon buttons and the squelch knob whole, the live figures held still.
    panel->KillTimer(1);
    panel->m_state.SetActiveColor(RGB(255, 255, 0));
    panel->m_state.SetLedCaption("Paused");
    panel->m_state.SetActive(TRUE);
    panel->m_cycleClock.SetTime(12, 0, 0);
    panel->m_channelsPerSecond.SetValue(25);
    panel->m_cycleSeconds.SetValue(0.32);
    panel->m_channels.SetValue(8);
    panel->m_cycles.SetValue(3);
    panel->m_hours.SetValue(0);
    panel->m_disk.SetValue(40);
    ProcessPendingEvents();
    ExpectScreenshot(panel->GetWidget(), "traffic_panel");

    // The icon buttons say what they do when the mouse rests on them.
    for (const TrafficButton& button : kTrafficButtons) {
        SCOPED_TRACE(button.control);
        CWnd* control = panel->GetDlgItem(int(button.control));
        ASSERT_NE(control, nullptr);
        const std::string tip = panel->ToolTipText(button.control);
        EXPECT_FALSE(tip.empty());
        EXPECT_EQ(HoverTip(control->GetWidget()), tip);
    }
}

TEST_F(TrafficAnalyzerTest, AFreshListShowsItsFirstEntryWhichTheOperatorFillsAndScans) {
    // The rig's list as a fresh profile names it, not made yet.
    const std::string list = app.MakeDocPath("SIMVHF-1.qwm");
    std::filesystem::remove(list);
    app.WriteProfileStringA(vhf->profileSection.c_str(), kTrafficDocumentKey, list.c_str());
    // As the operator opens it: the window's list is made as the panel starts.
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->m_pRig, vhf);
    ASSERT_TRUE(RunUntil([&] { return !dialogs.Boxes().empty(); }, 5000));
    EXPECT_EQ(dialogs.Boxes().front().caption, "Empty Scan List");
    auto* tab = dynamic_cast<CScanListRosterView*>(frame->m_pScanListView);
    ASSERT_NE(tab, nullptr);
    ASSERT_EQ(tab->Grid().GetNumberRows(), 1) << "no entry to fill";

    // The analyzer measures channels: the entry's dialog offers group files only, with no
    // range list and no range button.
    bool shown = false;
    WhenShown<CScanListEntry>([&](CScanListEntry& dialog) {
        shown = true;
        EXPECT_TRUE(dialog.GetDlgItem(IDC_ENTRY_GROUPS)->IsWindowVisible());
        for (UINT id : {IDC_ENTRY_RANGES, IDC_ENTRY_RANGES_LABEL, IDC_ENTRY_BROWSE_RANGE})
            EXPECT_FALSE(dialog.GetDlgItem(int(id))->IsWindowVisible()) << id;
        dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(tab->Grid().OnCellTypeNotify(0, kColumnType, 0, GRID_NOTIFY_BUTTON_CLICK, 0), 0);
    EXPECT_TRUE(shown);

    // The operator puts a group of three channels in the entry and resumes.
    const std::string group = app.MakeDocPath("first.qwg");
    Group channels;
    auto* bank = new Bank;
    for (uint32_t i = 0; i < 3; ++i) {
        auto* channel = new Chan;
        channel->parm.frequency = 154'000'000 + i * 25'000;
        bank->AddObject(channel);
    }
    channels.AddObject(bank);
    ASSERT_EQ(WriteObjectFile(group, channels), FILE_OK);
    // Replacing the entry resumes the window on the list as it is now.
    ASSERT_TRUE(tab->Grid().ReplaceEntry(0, group));
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000)) << "the filled list never scanned";
    EXPECT_EQ(frame->m_channelCount, 3u);

    // Another file in the entry while it scans: the running program is built again.
    const std::string wider = app.MakeDocPath("wider.qwg");
    bank->AddObject(new Chan);
    static_cast<Chan*>(bank->List().back())->parm.frequency = 155'000'000;
    ASSERT_EQ(WriteObjectFile(wider, channels), FILE_OK);
    ASSERT_TRUE(tab->Grid().ReplaceEntry(0, wider));
    ASSERT_TRUE(RunUntil([&] { return frame->m_channelCount == 4u && Scanning(frame); }, 10000))
        << "the running analyzer kept its old program";
}

// The File menu's "Traffic Analyzer Files" on a rig's scan list (RIG.qws): the window takes the
// rig the file is named after and asks for none.
TEST_F(TrafficAnalyzerTest, OpeningARigsScanListFromTheFileMenuTakesThatRig) {
    const std::string list = app.MakeDocPath("opened/SIMVHF-1.qws");
    std::filesystem::create_directories(std::filesystem::path(list).parent_path());
    std::filesystem::copy_file(ScanList(vhf), list, std::filesystem::copy_options::overwrite_existing);
    bool asked = false;
    WhenShown<CGlobalRigSelect>([&](CGlobalRigSelect& dialog) {
        asked = true;
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    WhenFileDialogShown([&](QFileDialog* dialog) {
        TypeFileName(dialog, list);
        static_cast<QDialog*>(dialog)->accept();
    });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_OPEN_TRAFFIC_ANALYZER_FILES);
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    auto* frame = main ? dynamic_cast<CTrafficFrame*>(main->MDIGetActive()) : nullptr;
    if (frame) analyzers.push_back(frame);
    ASSERT_NE(frame, nullptr) << "no traffic analyzer opened";
    EXPECT_FALSE(asked) << "the rig was asked for";
    EXPECT_EQ(frame->m_pRig, vhf);
    EXPECT_EQ(frame->TrafficDocument()->GetPathName(), list);
}

// The operator's pause, as the panel's button gives it; false when its wait did not end by
// itself within `limitMs` (it is then closed, as the operator would give up on it).
bool TrafficAnalyzerTest::PauseEnds(CTrafficFrame* frame, int limitMs) {
    bool closedByHand = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            closedByHand = true;
            modal->close();
        }
    });
    watchdog.start(limitMs);
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    return !closedByHand;
}

// The engine goes on past the program's last channel without holding again.
bool TrafficAnalyzerTest::ScansPastTheLastChannel(CTrafficFrame* frame) {
    const WORD last = WORD(frame->m_channelCount - 1);
    bool reachedLast = false;
    return RunUntil(
        [&] {
            const scan_engine status = Status(frame->m_pRig);
            if (status.hold != 0) return false;
            if (status.channel_index == last) reachedLast = true;
            return reachedLast && status.channel_index < last;
        },
        10000);
}

TEST_F(TrafficAnalyzerTest, ResumeAfterAnyPauseKeepsTheAnalyzerScanning) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));

    // Pause given twice: the second, on an engine already held, must not outlive the resume.
    ASSERT_TRUE(PauseEnds(frame, 10000));
    ASSERT_TRUE(PauseEnds(frame, 10000));
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(ScansPastTheLastChannel(frame)) << "the engine held again after one pass";

    // The engine holds on selecting the pass's last channel and may still be measuring it
    // (dwell, hit) when the operator resumes; the start mode, in which a held engine keeps
    // still, stands for those here.
    ASSERT_TRUE(PauseEnds(frame, 10000));
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, SCAN_MODE_START), 0u);
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_EQ(Status(vhf).hold, 0) << "a held engine outside the scanning mode stayed held";
}

TEST_F(TrafficAnalyzerTest, APauseEndsWhenTheListsLastChannelIsLockedOut) {
    TrafficList(vhf);
    CTrafficFrame* frame = OpenFromTools();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Scanning(frame); }, 10000));
    engine_command_block lockout{};
    lockout.op = ECMD_LOCKOUT;
    lockout.index = WORD(frame->m_channelCount - 1);
    ASSERT_EQ(vhf->EngineCommand(&lockout), 0u);
    EXPECT_TRUE(PauseEnds(frame, 10000)) << "the wait for the end of the scan cycle never ended";
    EXPECT_EQ(Status(vhf).hold, 255);
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(RunUntil([&] { return Status(vhf).channel_index == 0 && Status(vhf).hold == 0; }, 10000))
        << "the resumed walk did not start again at the first channel";
}

} // namespace
