// The band occupancy scope on the sample configuration's simulated receivers: opened from the
// tool-window command, sweeping with the squelch counted, its bins and read-outs, and the
// export of the quiet channels as a group and a roster.
#include "plot_scope_fixture.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/ui/object_doc.h"
#include "mfc/resources.h"
#include "scopes/AirTimeFrame.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/sweep_record.h"
#include "shell/resource.h"
#include "shell/shell_module.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include <filesystem>

namespace {

class OccupancyScopeTest : public PlotScopeTest<CAirTimeView, IDR_OCCUPANCY_SCOPE> {
protected:
    // Hides the base version to zero the sweep counter as well, so that passes counted before the
    // new range don't leak into a test's expectations.
    static void Quiet(CAirTimeView* view, uint32_t start, uint32_t stop, uint32_t step) {
        PlotScopeTest::Quiet(view, start, stop, step);
        view->m_sweepCount = 0;
    }

    // Hands each pair straight to AddSample, one event with one sample per pair, so counts depend
    // on the list and not on a radio's timing. A sum above zero counts as a busy step, zero as an
    // idle one.
    static void Feed(CAirTimeView* view, std::initializer_list<std::pair<uint32_t, uint32_t>> events) {
        for (auto [hz, sum] : events) {
            scan_event_record event{};
            event.frequency = hz;
            event.signal_sum = sum;
            event.sample_count = 1;
            view->AddSample(event);
        }
    }
};

TEST_F(OccupancyScopeTest, TheToolCommandOpensItSweepingWithTheSquelchCounted) {
    // Set up before the command goes out: SendMessage returns after the handler has finished, and
    // the handler waits inside the modal dialog until something presses OK.
    WhenShown<CGlobalRigSelect>(
        [](CGlobalRigSelect& dialog) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    app.GetMainWnd()->SendMessage(WM_COMMAND, ID_OCCUPANCY_SCOPE);
    auto* main = dynamic_cast<CMDIFrameWnd*>(app.GetMainWnd());
    auto* frame = main ? dynamic_cast<CAirTimeFrame*>(main->MDIGetActive()) : nullptr;
    ASSERT_NE(frame, nullptr) << "no occupancy scope opened";
    windows.push_back(frame);
    CAirTimeView* view = frame->m_pView;
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_pRig, vhf);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    EXPECT_EQ(app.GetProfileStringA(vhf->profileSection.c_str(), "BandOccupancyScopeFile"),
              app.MakeDocPath("SIMVHF-1.qwy"));
    EXPECT_EQ(view->GetDocument()->GetCaptionTitle(),
              std::string("Band Occupancy Scope - SIMVHF-1 [Uncalibrated]"));
    // A fresh study: the radio's lowest frequency, 100 kHz in 10 kHz steps, squelch counted.
    EXPECT_EQ(view->Start(), 25000000u);
    EXPECT_EQ(view->Stop(), 25100000u);
    // 100 kHz divided by 10 kHz steps: ten bins.
    EXPECT_EQ(view->m_binCount, 10u);
    EXPECT_EQ(sweep_field::Read<BYTE>(view->Record(), sweep_field::kSquelchSum), 255);
    EXPECT_EQ(vhf->activeWindow, frame);
    // Waits for both signs of a working sweep: some bin has counted an event, and at least one
    // pass has been registered. While no bin has counted, the predicate stays false whatever the
    // sweep counter says.
    ASSERT_TRUE(RunUntil(
        [&] {
            for (const PlotBin& bin : view->m_bins)
                if (bin.busy + bin.idle) return view->m_sweepCount >= 1;
            return false;
        },
        20000))
        << "no sweep events counted";
    // The status timer shows the radio running.
    ASSERT_TRUE(RunUntil([&] { return frame->m_pBar->m_state.GetCaption() == CString("Run"); }, 5000));
}

TEST_F(OccupancyScopeTest, BinsCountBusyAndIdleStepsAndPassesOverTheStart) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    Quiet(view, 145000000, 146000000, 25000);
    ASSERT_EQ(view->m_binCount, 40u);
    // Each pass visits bin 0 (idle), bin 1 (busy in the first pass, idle in the other two), bin 39
    // (busy) and the stop frequency, whose index 40 is one past the last bin.
    for (int pass = 0; pass < 3; ++pass)
        Feed(view, {{145000000, 0}, {145025000, pass == 0 ? 3u : 0u}, {145975000, 9}, {146000000, 9}});
    Feed(view, {{144999999, 5}}); // below the start: a huge unsigned index, ignored
    // One count for each event at the start frequency, so three passes; the event just below the
    // start adds nothing.
    EXPECT_EQ(view->m_sweepCount, 3u);
    EXPECT_EQ(view->m_bins[0].busy, 0u);
    EXPECT_EQ(view->m_bins[0].idle, 3u);
    EXPECT_EQ(view->m_bins[1].busy, 1u);
    EXPECT_EQ(view->m_bins[1].idle, 2u);
    EXPECT_EQ(view->m_bins[39].busy, 3u) << "the stop itself lies outside the bins";
    // One busy step of three is 33.3 %, cut to a whole 33.
    EXPECT_EQ(CAirTimeView::BusyPercent(view->m_bins[1]), 33u);
    EXPECT_EQ(CAirTimeView::BusyPercent(view->m_bins[2]), 0u) << "a step not yet swept";
    // The last event inside the range. The two that followed it, at the stop and below the start,
    // left the record alone.
    EXPECT_EQ(view->Record().frequency, 145975000u);

    // The pointer read-out: over bin 1 it shows that bin's share; past the last bar the
    // percent display goes inactive.
    CRect bar = view->BarRect(1);
    // The middle of bar 1 stands for 145000000 + 1 * 25000, and its percent is the 33 worked out
    // above.
    EXPECT_TRUE(view->PointAt(bar.CenterPoint().x));
    EXPECT_EQ(view->CursorFrequency(), 145025000u);
    EXPECT_EQ(view->m_pBar->m_cursorPercent.GetValue(), 33);
    EXPECT_FALSE(view->m_pBar->m_cursorPercent.GetBoolProperty(seven_segment_integer::kBlank));
    bar = view->BarRect(39);
    // One pixel past the gap behind the last bar, the nearest place that belongs to no bin.
    EXPECT_FALSE(view->PointAt(bar.right + view->m_barGap + 1));
    EXPECT_TRUE(view->m_pBar->m_cursorPercent.GetBoolProperty(seven_segment_integer::kBlank));
    // Left of the first bar the pointer is clamped to the start.
    EXPECT_TRUE(view->PointAt(-500));
    EXPECT_EQ(view->CursorFrequency(), 145000000u);

    // A restart clears the bins and the counters; a resize clears the bins too.
    view->m_pBar->SendMessage(WM_COMMAND, ID_ANALYZER_ERASE, 0);
    EXPECT_EQ(view->m_sweepCount, 0u);
    // Bin 1 is the one to look at because it held both kinds of count, so the sum shows that busy
    // and idle were both cleared.
    EXPECT_EQ(view->m_bins[1].busy + view->m_bins[1].idle, 0u);
}

TEST_F(OccupancyScopeTest, RangesTooFineForARowAreRefusedAndAZeroStepMakesOneBin) {
    CAirTimeView* view = OpenOn(hf);
    ASSERT_NE(view, nullptr);
    dialogs.Clear();
    // 28 MHz in 10 Hz steps asks for 2,800,000 bins. The refusal must leave the bins empty, beep
    // and explain itself in the status line.
    Quiet(view, 1000000, 29000000, 10);
    EXPECT_TRUE(view->Refused());
    EXPECT_TRUE(view->m_bins.empty());
    EXPECT_FALSE(dialogs.MessageBeeps().empty());
    EXPECT_EQ(MainStatusMessage(),
              "1.0000 MHz to 29.0000 MHz holds more points than the scope can show: choose a "
              "narrower range or a coarser step");
    Feed(view, {{1000000, 1}}); // nothing to count into, and no crash
    // The single bin comes from the zero step itself: at the 25 kHz the view reports afterwards,
    // this 100 kHz range would hold four.
    Quiet(view, 1000000, 1100000, 0);
    EXPECT_FALSE(view->Refused());
    EXPECT_EQ(view->m_binCount, 1u);
    EXPECT_EQ(view->Step(), 25000u);
    // An empty range still gets one bin here, unlike PointCount, which returns 0 when stop equals
    // start.
    Quiet(view, 1000000, 1000000, 5000);
    EXPECT_EQ(view->m_binCount, 1u) << "a stop equal to the start";
}

TEST_F(OccupancyScopeTest, TypedRangesRenameTheStudyAndEqualValuesAreIgnored) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    Quiet(view, 145000000, 146000000, 25000);
    // This one busy count is the marker for the rest of the test: it survives while nothing
    // restarts and drops to 0 as soon as the bins are rebuilt.
    Feed(view, {{145000000, 1}});
    CAirTimeBar* bar = view->m_pBar;
    // Setting the text alone isn't enough; the bar takes a typed value over when the edit reports
    // that it lost the focus, so that message is sent by hand.
    auto type = [&](UINT id, const char* text) {
        bar->GetDlgItem(int(id))->SetWindowText(text);
        bar->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
    };
    type(kStartEdit, "145.0000");
    EXPECT_EQ(view->m_bins[0].busy, 1u) << "an equal start does not restart";
    // Text that doesn't parse must behave like an unchanged value and leave the counts alone.
    type(kStartEdit, "not a frequency");
    EXPECT_EQ(view->m_bins[0].busy, 1u);
    type(kStartEdit, "145.5");
    EXPECT_EQ(view->Start(), 145500000u);
    EXPECT_EQ(view->m_bins[0].busy, 0u);
    auto* doc = dynamic_cast<CSweepDoc*>(view->GetDocument());
    // Accepting a new start also rewrites the study's name from both edges, each shortened to one
    // decimal here.
    EXPECT_EQ(doc->GetRange()->m_name, "Occupancy Study - 145.5 to 146.0");
    type(kStepEdit, "12.5");
    EXPECT_EQ(view->Step(), 12500u);
    // 500 kHz in 12.5 kHz steps, which happens to give the same 40 as the first range; the step
    // check above tells the two apart.
    EXPECT_EQ(view->m_binCount, 40u);
    // Leading blanks and trailing zeros go, but one decimal stays: 1500.000 becomes 1500.0, not
    // 1500.
    EXPECT_EQ(CAirTimeView::ShortFrequency("  145.1200"), "145.12");
    EXPECT_EQ(CAirTimeView::ShortFrequency(" 1500.000"), "1500.0");
}

class OccupancyExportTest : public OccupancyScopeTest {
protected:
    // The export dialog over a study whose bins have these (busy, idle) counts.
    std::unique_ptr<CAirTimeExport> Dialog(CAirTimeView* view, std::vector<PlotBin> bins, double threshold) {
        // The range is made exactly as wide as the list, 25 kHz per entry, so bin i of the view
        // matches entry i. The counts go in afterwards because Quiet rebuilds the bins.
        Quiet(view, 145000000, 145000000 + uint32_t(bins.size()) * 25000, 25000);
        view->m_bins = bins;
        auto dialog = std::make_unique<CAirTimeExport>(view, nullptr, view->m_pBar);
        // Created without a modal loop, so a test can call ExportGroup itself and look at its
        // result. The caller destroys the window when done.
        EXPECT_TRUE(dialog->Create(IDD_AIR_TIME_EXPORT, view->m_pBar));
        dialog->m_threshold.SetPositionNoEvent(threshold);
        // The slider was moved without an event, so the count of qualifying channels has to be
        // asked for explicitly.
        dialog->CountBelowThreshold();
        dialog->m_groupFile = "quiet";
        dialog->m_rosterFile = "quiet";
        dialog->m_objectName = "Quiet 2m";
        // Writes the members into the controls; otherwise a later UpdateData(TRUE) would replace
        // these names with whatever the edits held.
        dialog->UpdateData(FALSE);
        return dialog;
    }
    // Clears what an earlier test or case wrote, since existing files bring up a replace question
    // and change the number of boxes. A file that isn't there is no error for remove.
    void RemoveFiles() {
        for (const char* name : {"quiet.qwg", "quiet.qwm"})
            std::filesystem::remove(app.MakeDocPath(name));
    }
};

TEST_F(OccupancyExportTest, QuietChannelsBecomeAGroupAndARosterThatListsIt) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    RemoveFiles();
    // Share 1/10 qualifies below 10 % (strictly), 1/9 does not, a bin without events never.
    auto dialog = Dialog(view, {{1, 9}, {1, 10}, {0, 0}, {0, 5}}, 10);
    // Bin 0 is busy 1 time in 10, exactly 10 % and so not below it. Bin 1 is 1 in 11, about 9.1 %,
    // and bin 3 is 0 in 5; these two qualify. Bin 2 has no events and is left out.
    EXPECT_EQ(dialog->m_channelCount.GetValue(), 2);
    EXPECT_EQ(dialog->ExportGroup(), 1);
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << "the operator is told where the files went";
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Export Complete");
    EXPECT_EQ(dialogs.Boxes()[0].text, "The quiet channels were written to the scan group\n" +
                                           app.MakeDocPath("quiet.qwg") + "\nand the scan list\n" +
                                           app.MakeDocPath("quiet.qwm"));
    // Read back from disk, so the checks cover what was saved and not what the dialog held in
    // memory.
    File group(app.MakeDocPath("quiet.qwg"), FILE_MODE_READ);
    ASSERT_EQ(group.Status(), FILE_OK);
    auto* read = dynamic_cast<Group*>(group.GetObject());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_name, "Quiet 2m");
    EXPECT_EQ(read->m_info, "Created by Band Occupancy Scope");
    ASSERT_EQ(read->Banks().size(), 1u);
    auto* bank = dynamic_cast<Bank*>(read->Banks()[0]);
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->Channels().size(), 2u);
    auto* first = dynamic_cast<Chan*>(bank->Channels()[0]);
    auto* second = dynamic_cast<Chan*>(bank->Channels()[1]);
    // 1 in 11 is 9.09 %, cut to 9 for the name.
    EXPECT_EQ(first->m_name, "Est. 9% occupied");
    EXPECT_EQ(first->Frequency(), 145025000u);
    EXPECT_EQ(first->parm.hit_limit, 0);
    EXPECT_EQ(first->m_info, "Quiet 2m");
    EXPECT_EQ(second->m_name, "Est. 0% occupied");
    // Bin 3 lies at 145000000 + 3 * 25000. Bins that don't qualify leave no placeholder between
    // the two channels.
    EXPECT_EQ(second->Frequency(), 145075000u);
    File roster(app.MakeDocPath("quiet.qwm"), FILE_MODE_READ);
    ASSERT_EQ(roster.Status(), FILE_OK);
    auto* list = dynamic_cast<Roster*>(roster.GetObject());
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->List().empty());
    auto* slot = dynamic_cast<Slot*>(list->List()[0]);
    ASSERT_NE(slot, nullptr);
    // The roster refers to the group by its full path, which ties the two exported files together.
    EXPECT_EQ(slot->m_path, app.MakeDocPath("quiet.qwg"));
    EXPECT_EQ(slot->m_enabled, 255);
    EXPECT_EQ(slot->m_typeCode, 53530002u);
    dialog->DestroyWindow();
}

TEST_F(OccupancyExportTest, NoneOrTooManyQualifyingAndARefusedReplaceWriteNothing) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    RemoveFiles();
    struct Case {
        unsigned quiet;
        const char* refusal; // the box's title, or null when written
    } cases[] = {{0, "No Channels"}, {101, "Too Many Channels"}, {100, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quiet);
        RemoveFiles();
        dialogs.Clear();
        // Filler bins are busy half the time, far above the 10 % threshold, so exactly the first
        // c.quiet bins qualify.
        std::vector<PlotBin> bins(101, PlotBin{5, 5});
        for (unsigned i = 0; i < c.quiet; ++i)
            bins[i] = PlotBin{0, 5};
        auto dialog = Dialog(view, bins, 10);
        EXPECT_EQ(dialog->ExportGroup(), c.refusal ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(app.MakeDocPath("quiet.qwg")), c.refusal == nullptr);
        // One box in either outcome, a refusal or the completion message; a replace question would
        // make it two.
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].caption, c.refusal ? c.refusal : "Export Complete");
        dialog->DestroyWindow();
    }
    // Both files exist now: OK to the group's question, Cancel to the roster's writes neither.
    const auto before = std::filesystem::last_write_time(app.MakeDocPath("quiet.qwg"));
    dialogs.Clear();
    // Answers are used in the order of the boxes: the group is asked about first, the roster
    // second.
    dialogs.ScriptAnswer(IDOK);
    dialogs.ScriptAnswer(IDCANCEL);
    auto dialog = Dialog(view, {{0, 5}}, 10);
    EXPECT_EQ(dialog->ExportGroup(), 0);
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[1].caption, app.MakeDocPath("quiet.qwm"));
    EXPECT_EQ(std::filesystem::last_write_time(app.MakeDocPath("quiet.qwg")), before);
    dialog->DestroyWindow();

    // A file that cannot be written says why.
    RemoveFiles();
    const std::string blocked = app.MakeDocPath("quiet.qwm");
    // A directory under the roster's name can't be opened as a file for writing, which forces the
    // failure. The scripted OK answers the first box, and the second must name the path that
    // failed.
    std::filesystem::create_directory(blocked);
    dialogs.Clear();
    dialogs.ScriptAnswer(IDOK);
    dialog = Dialog(view, {{0, 5}}, 10);
    EXPECT_EQ(dialog->ExportGroup(), 0);
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[1].caption, "Export Failed");
    EXPECT_NE(dialogs.Boxes()[1].text.find(blocked), std::string::npos) << dialogs.Boxes()[1].text;
    dialog->DestroyWindow();
    // Works because the directory is empty. Left in place, it would block the roster of a later
    // export.
    std::filesystem::remove(blocked);
}

TEST_F(OccupancyExportTest, TheBarProposesTheStudyTitleWithItsDotsReplaced) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    Quiet(view, 145000000, 146000000, 25000);
    auto* doc = dynamic_cast<CSweepDoc*>(view->GetDocument());
    // A named study, and a fresh one whose range was never edited: the title of its edges.
    for (const char* name : {"Occupancy Study - 145.0 to 146.0", ""}) {
        SCOPED_TRACE(name);
        doc->GetRange()->m_name = name;
        // The expectations live inside the callback, so if the dialog didn't open they would be
        // skipped silently. The flag turns that into a failure.
        bool shown = false;
        WhenShown<CAirTimeExport>([&](CAirTimeExport& dialog) {
            shown = true;
            EXPECT_EQ(dialog.m_groupFile, CString("Occupancy Study - 145_0 to 146_0"));
            EXPECT_EQ(dialog.m_rosterFile, CString("Occupancy Study - 145_0 to 146_0"));
            // Ends the modal loop; without it the command sent below wouldn't return.
            dialog.EndDialog(IDCANCEL);
        });
        // The callback's references to name and shown stay valid because this call blocks until
        // the dialog has closed.
        view->m_pBar->SendMessage(WM_COMMAND, IDC_AT_EXPORT, 0);
        EXPECT_TRUE(shown);
    }
}

TEST_F(OccupancyExportTest, AnEmptyFileNameIsRefusedAndNothingIsWritten) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    // With an empty name the path would consist of the extension alone, so these are the files a
    // missing check would create.
    for (const char* name : {".qwg", ".qwm"})
        std::filesystem::remove(app.MakeDocPath(name));
    auto dialog = Dialog(view, {{0, 5}}, 10);
    // The roster keeps its usable name, so the test also shows that one bad name stops both files.
    dialog->m_groupFile = "";
    dialog->UpdateData(FALSE);
    // Cleared after the dialog is built, so the beep and the box counted below come from
    // ExportGroup.
    dialogs.Clear();
    EXPECT_EQ(dialog->ExportGroup(), 0);
    EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
    ASSERT_EQ(dialogs.Boxes().size(), 1u) << "the beep is not all the operator gets";
    EXPECT_EQ(dialogs.Boxes()[0].text, "Enter a file name for the scan group.");
    EXPECT_FALSE(std::filesystem::exists(app.MakeDocPath(".qwg")));
    EXPECT_FALSE(std::filesystem::exists(app.MakeDocPath(".qwm")));
    dialog->DestroyWindow();
}

// The plot's child controls tip with the string of their id; one without a string stays quiet.
TEST_F(OccupancyScopeTest, ThePlotsChildControlsTipWithTheStringOfTheirId) {
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    constexpr UINT kNamedId = 31990, kSilentId = 31991;
    // The string is added for one of the two ids, leaving the other button as the case without a
    // tip.
    VeltrimResources().AddString(kNamedId, "Zoom into the band");
    CButton named, silent;
    ASSERT_TRUE(named.Create("Zoom", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 40, 14), view, kNamedId));
    ASSERT_TRUE(silent.Create("Other", WS_CHILD | BS_PUSHBUTTON, CRect(0, 20, 40, 34), view, kSilentId));
    // Called after both buttons exist, since it registers the children the view has at that
    // moment.
    view->AddChildTools();
    EXPECT_EQ(view->m_toolTip.GetTipText(&named), CString("Zoom into the band"));
    EXPECT_EQ(view->m_toolTip.GetTipText(&silent), CString(""));
}

TEST_F(OccupancyScopeTest, FormsLintAndTheStudyPicture) {
    // Checks the templates as data first; the bar is checked again below as a live window, with
    // the sizes its controls really got.
    for (const DialogTemplate& form : {AirTimeBarTemplate(), AirTimeExportTemplate()})
        for (const std::string& problem : LintDialogTemplate(form))
            ADD_FAILURE() << problem;
    CAirTimeView* view = OpenOn(vhf);
    ASSERT_NE(view, nullptr);
    for (const std::string& problem : LintDialogWindow(*view->m_pBar))
        ADD_FAILURE() << problem;
    CFrameWnd* frame = view->GetParentFrame();
    // A fixed size, so the picture doesn't depend on how the frame was opened.
    frame->MoveWindow(0, 0, 900, 420);
    ProcessPendingEvents();
    Quiet(view, 145000000, 145600000, 25000);
    // A fixed pattern instead of random levels keeps the picture repeatable while the bars differ.
    // Bin 0 is never busy, since nothing is below 0 % 6 = 0; bin 1 is busy when (7 + pass) % 11 is
    // 0, in passes 4 and 15, so 2 of 20 or 10 %.
    for (uint32_t pass = 0; pass < 20; ++pass)
        for (uint32_t i = 0; i < 24; ++i)
            Feed(view, {{145000000 + i * 25000, ((i * 7 + pass) % 11) < (i % 6) ? 1u : 0u}});
    // The timer handler is called directly and the read-outs are set by hand, so the picture
    // doesn't wait for a tick or depend on the pointer.
    view->m_pBar->OnStatusTimer();
    view->m_pBar->m_sweeps.SetValue(long(view->m_sweepCount));
    view->m_pBar->m_cursorFrequency.SetValue(145.1);
    // Lets the pending repaints finish before the window is captured.
    ProcessPendingEvents();
    ExpectScreenshot(frame->GetWidget(), "occupancy_scope");
}

} // namespace
