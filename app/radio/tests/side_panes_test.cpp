// The VFO pane (next-VFO order, fields kept while edited, mode lists, dwell, frequency edits)
// and the Multi-Radio pane (level rounding, packed queue rows, column widths, priority mode and
// preemption level sent to both engines); screenshots of both tabs.
#include "radio/tests/panel_frame_fixture.h"
#include "testing/by_value.h"

#include "radio/search_slave_view.h"
#include "radio/vfo_view.h"
#include "shell/resource.h"
#include "testing/scan_program_builder.h"
#include "testing/ui/screenshot.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// A radio view whose VFO buttons select the VFO, and which logs what the pane asks of it.
class LoggingView : public CRadioView {
    // SidePaneTest's constructor passes RUNTIME_CLASS(LoggingView) to its base, and that needs
    // this declaration.
    DECLARE_DYNCREATE(LoggingView)
public:
    // VFO numbers counted from 1, in the order they were selected; tests clear the list when they
    // want one step's selection alone.
    std::vector<int> selected;
    // Retune requests in hertz. An empty list after a frequency edit means that the pane did not
    // ask for a retune.
    std::vector<DWORD> tuned;
    std::vector<std::string> buttonTexts;
    int manualEntries = 0;

    // Only logs the request and reports success. It leaves m_vfo alone, so a test can tell a
    // retune from a value stored in the VFO's record.
    bool TuneFrequency(DWORD hz, int) override {
        tuned.push_back(hz);
        return true;
    }
    bool EnterManualMode() override {
        ++manualEntries;
        return true;
    }
    // Reports a running radio whatever the state of the rig, so the tests need not start one for
    // the pane's sake.
    bool RadioRuns() const override { return true; }
    // A null text is logged as an empty string, because a std::string must not be built from a
    // null pointer.
    void UpdateButtons(scan_vfo_record*, const char* text) override {
        buttonTexts.emplace_back(text ? text : "");
    }

protected:
    // One handler serves the whole id range, so the ids must stay consecutive: IDC_RV_VFO1 + 2
    // gives VFO 3. It also makes that VFO active, which the lamp test relies on after its button
    // click.
    void OnSelect(UINT id) {
        const int n = int(id - IDC_RV_VFO1) + 1;
        selected.push_back(n);
        m_activeVfo = BYTE(n);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(LoggingView, CRadioView)
BEGIN_MESSAGE_MAP(LoggingView, CRadioView)
ON_COMMAND_RANGE(IDC_RV_VFO1, IDC_RV_VFO5, OnSelect)
END_MESSAGE_MAP()

class SidePaneTest : public PanelFrameTest {
protected:
    SidePaneTest() : PanelFrameTest(RUNTIME_CLASS(LoggingView)) {}

    // Builds the pane as a direct child of the frame. No document template is involved, so
    // OnInitialUpdate is called by hand once the window exists. Callers must check for null, which
    // is returned after a failure has been recorded.
    template <class Pane> Pane* OpenPane(PanelFrame* frame) {
        auto* pane = new Pane;
        if (!pane->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 260), frame, 5000)) {
            ADD_FAILURE() << "the pane was not created";
            return nullptr;
        }
        pane->OnInitialUpdate();
        return pane;
    }
    // Sets `frame` and `view` as well as returning the pane, so a test must call it before it
    // touches either. Without a rig it makes a VHF/UHF one; a test that needs its own mode list
    // passes a rig prepared beforehand. Each call replaces both pointers.
    CVFOView* OpenVfoPane(Rig* rig = nullptr) {
        frame = OpenFrame(rig ? rig : MakeRig(RADIO_CAP_VHF_UHF));
        if (!frame) return nullptr;
        view = dynamic_cast<LoggingView*>(frame->GetRadioView());
        return OpenPane<CVFOView>(frame);
    }

    PanelFrame* frame = nullptr;
    LoggingView* view = nullptr;
};

TEST_F(SidePaneTest, VfoScanStepsToTheNextVfoAndWrapsToOne) {
    CVFOView* pane = OpenVfoPane();
    ASSERT_NE(pane, nullptr);
    // The scan goes on only while the view is in VFO mode; with 0 here the first timer step would
    // end it, as the last part of this test shows.
    view->m_vfoMode = 1;
    // Pairs of active VFO and expected next one. Besides the wrap from 5, both 0 (no VFO active)
    // and the out-of-range 9 must lead to VFO 1.
    const std::pair<BYTE, int> steps[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {9, 1}};
    pane->SendMessage(WM_COMMAND, IDC_VFO_START, 0);
    EXPECT_EQ(view->manualEntries, 1);
    EXPECT_EQ(view->m_vfoPaneLock, 255);
    for (auto [active, next] : steps) {
        // Forced before each step, because the previous step's selection has already changed it
        // through LoggingView::OnSelect; 0 and 9 could not be reached by stepping.
        view->m_activeVfo = active;
        view->selected.clear();
        // The timer message is sent directly, so a step happens at once and the test does not wait
        // for the dwell time.
        pane->SendMessage(WM_TIMER, CVFOView::kScanTimer, 0);
        ASSERT_EQ(view->selected.size(), 1u) << int(active);
        EXPECT_EQ(view->selected[0], next);
        EXPECT_STREQ(pane->m_scanLamp.GetTextProperty(led_rectangle::kCaption).c_str(),
                     std::to_string(next).c_str());
        EXPECT_TRUE(pane->m_scanLamp.GetActive());
    }
    // The view leaving VFO mode ends the scan at the next step.
    view->m_vfoMode = 0;
    pane->SendMessage(WM_TIMER, CVFOView::kScanTimer, 0);
    EXPECT_EQ(pane->vfoScanning, 0);
    EXPECT_EQ(view->m_vfoPaneLock, 0);
    EXPECT_FALSE(pane->m_scanLamp.GetActive());
    // KillTimer fails when there is no such timer, so a false result shows that the ending scan
    // had already removed it.
    EXPECT_FALSE(pane->KillTimer(CVFOView::kScanTimer));
}

TEST_F(SidePaneTest, TypedInfoTextSurvivesTheRefreshAndCommitsItsOwnVfo) {
    CVFOView* pane = OpenVfoPane();
    ASSERT_NE(pane, nullptr);
    // The view's arrays are indexed by VFO number from 1 and the pane's controls from 0, so VFO 4
    // is m_vfoText[4] here and m_info[3] below.
    view->m_vfoText[4] = "old";
    view->m_vfo[4].frequency = 145000000;
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    EXPECT_STREQ(pane->m_info[3].GetText().c_str(), "old");

    view->m_vfoMode = 1;
    view->m_activeVfo = 4;
    pane->SendMessage(WM_COMMAND, IDC_VFO_START, 0);
    ASSERT_EQ(pane->vfoScanning, 1);
    // The info ids lie three apart per VFO, so + 9 is the field of VFO 4. The key-down event marks
    // the field as being edited; from then until the text is entered, the refresh must not
    // overwrite it.
    Fire(*pane, IDC_VFO_INFO1 + 9, edit::kEventKeyDown);
    pane->m_info[3].SetText("Tower");
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    EXPECT_STREQ(pane->m_info[3].GetText().c_str(), "Tower") << "the refresh leaves what is typed";
    EXPECT_EQ(view->m_vfoText[4], "old");

    // The last check in this part expects the active VFO's text at the view, so VFO 4 has to be
    // active at the moment the entry is committed.
    view->m_activeVfo = 4;
    Fire(*pane, IDC_VFO_INFO1 + 9, edit::kEventEntered);
    EXPECT_EQ(view->m_vfoText[4], "Tower");
    EXPECT_EQ(pane->editing, 0);
    EXPECT_EQ(pane->vfoScanning, 0) << "a field change stops the scan";
    ASSERT_FALSE(view->buttonTexts.empty());
    EXPECT_EQ(view->buttonTexts.back(), "Tower") << "the active VFO's text reaches the view";

    // The radio view's manual mode stops the pane's scan through the pane's role.
    pane->SendMessage(WM_COMMAND, IDC_VFO_START, 0);
    ASSERT_EQ(pane->vfoScanning, 1);
    // Going through CView first makes this the cast of a caller that knows the pane only as a
    // view; it gives null if the pane does not implement the role.
    auto* role = dynamic_cast<CVfoPane*>(static_cast<CView*>(pane));
    ASSERT_NE(role, nullptr);
    role->StopVfoScan();
    EXPECT_EQ(pane->vfoScanning, 0);
}

TEST_F(SidePaneTest, ModeListsComeFromTheRadiosModeNamesBySubstring) {
    struct Case {
        const char* modeList;
        std::vector<std::pair<std::string, int>> items;
    };
    // Items come in the order of their values, not in the order of the radio's list: "FM-W AM"
    // gives FM (0), AM (1), FM-W (2). FM appears although the radio names only FM-W, because it is
    // found inside that name. An empty list gives no items.
    const Case cases[] = {
        {"FM-W AM", {{"FM", 0}, {"AM", 1}, {"FM-W", 2}}},
        {"USB LSB CW", {{"USB", 3}, {"LSB", 4}, {"CW", 5}}},
        {"FSK P25 LOG", {{"FSK", 6}, {"P25", 11}, {"LOG", 15}}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVFOView::ModeItems(c.modeList), c.items) << c.modeList;

    Rig* rig = MakeRig(RADIO_CAP_VHF_UHF);
    // Must be set before the pane opens, since the three items are expected in every mode box
    // straight after that.
    rig->radio->modeList = "FM-W AM";
    CVFOView* pane = OpenVfoPane(rig);
    ASSERT_NE(pane, nullptr);
    for (const CiModeComboBoxX& mode : pane->m_modes)
        EXPECT_EQ(mode.GetItemCount(), 3);
    view->m_vfo[2].modulation = 2;
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    EXPECT_EQ(pane->m_modes[1].GetSelectedItemValue(), 2);
    // Setting the value only changes the box. The change event fired next makes the pane store it;
    // the mode ids are three apart too, so + 3 is VFO 2.
    pane->m_modes[1].SetSelectedItemValue(1);
    Fire(*pane, IDC_VFO_MODE1 + 3, mode_combo::kEventChange);
    EXPECT_EQ(ByValue(view->m_vfo[2].modulation), 1);
}

TEST_F(SidePaneTest, DwellComesFromTheProfileAndFollowsTheKnobAtOnce) {
    struct Case {
        int stored; // -1: none
        double knob;
        DWORD dwellMs;
    };
    // With nothing stored the knob starts at 2 seconds. A stored 0 comes out as 0.1 seconds, or
    // 100 ms, so the scan timer never gets a zero period from the profile.
    const Case cases[] = {{-1, 2.0, 2000}, {2000, 2.0, 2000}, {500, 0.5, 500}, {0, 0.1, 100}};
    for (const Case& c : cases) {
        // Profile values stay for the following cases, so the case without a stored value has to
        // come first.
        if (c.stored >= 0) CScanApp::GetScanApp()->WriteProfileInt("VFOView", "ScanDwell", c.stored);
        CVFOView* pane = OpenVfoPane();
        ASSERT_NE(pane, nullptr);
        EXPECT_DOUBLE_EQ(pane->m_dwell.GetPosition(), c.knob) << c.stored;
        EXPECT_EQ(pane->dwellMs, c.dwellMs) << c.stored;
    }
    CVFOView* pane = OpenVfoPane();
    ASSERT_NE(pane, nullptr);
    view->m_vfoMode = 1;
    pane->SendMessage(WM_COMMAND, IDC_VFO_START, 0);
    // Moves the knob without raising its event, so the pane learns of the new position only from
    // the event fired on the next line.
    pane->m_dwell.SetPositionNoEvent(0.5);
    Fire(*pane, IDC_VFO_DWELL, knob::kEventPositionChangeUser);
    EXPECT_EQ(pane->dwellMs, 500u);
    // KillTimer succeeds only while the timer exists, so the dwell change has not stopped the
    // scan. The call also removes the timer, which the rest of the test no longer needs.
    EXPECT_TRUE(pane->KillTimer(CVFOView::kScanTimer)) << "restarted with the new period";
    Fire(*pane, IDC_VFO_DWELL, knob::kEventMouseUpAlso);
    // The loop above left 0 in the profile, so the 500 can only have been written by this pane:
    // 0.5 seconds as milliseconds.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("VFOView", "ScanDwell", 0), 500);
}

TEST_F(SidePaneTest, FrequencyEditRetunesTheActiveVfoStoresAnotherAndRefusesWhatDoesNotFit) {
    CVFOView* pane = OpenVfoPane();
    ASSERT_NE(pane, nullptr);
    struct Case {
        BYTE vfoMode, active;
        double mhz;
        DWORD tuned;  // 0: none
        DWORD stored; // VFO 3 afterwards
    };
    // VFO 3 is retuned only when the view is in VFO mode and VFO 3 is active; otherwise the
    // frequency goes into its record. The upper limit is what a DWORD holds: 4294.967295 MHz is
    // 4294967295 Hz and fits, while 4294.9673 MHz is 5 Hz more and is refused, as is a negative
    // value. Zero is accepted.
    const Case cases[] = {
        {1, 3, 145.5, 145500000, 100000000},
        {1, 1, 145.5, 0, 145500000},
        {0, 3, 440.025, 0, 440025000},
        {1, 1, 1.0046, 0, 1004600}, // a hair below the hertz in binary, not cut to 1004599
        {1, 1, 4294.967295, 0, 4294967295u},
        {1, 1, 4294.9673, 0, 100000000},
        {1, 1, -1.0, 0, 100000000},
        {1, 1, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        view->m_vfoMode = c.vfoMode;
        view->m_activeVfo = c.active;
        // Put back for each case, so that 100000000 afterwards means the record was not written,
        // either because the edit went to the tuner or because it was refused.
        view->m_vfo[3].frequency = 100000000;
        view->tuned.clear();
        pane->m_frequency[2].SetValue(c.mhz);
        // The frequency ids also lie three apart, so + 6 belongs to VFO 3, whose field is
        // m_frequency[2].
        Fire(*pane, IDC_VFO_FREQUENCY1 + 6, analog_output::kEventValueChange);
        EXPECT_EQ(view->tuned.empty() ? 0u : view->tuned.back(), c.tuned) << c.mhz;
        EXPECT_EQ(ByValue(view->m_vfo[3].frequency), c.stored) << c.mhz;
    }
    // A refused value puts the VFO's own frequency back in the field.
    EXPECT_DOUBLE_EQ(pane->m_frequency[2].GetValue(), 0.0);
    // The last case stored 0, which would not show a restored value clearly. With 100 MHz in the
    // record, the refused 5000 MHz must give way to 100.0 in the field.
    view->m_vfo[3].frequency = 100000000;
    pane->m_frequency[2].SetValue(5000.0);
    Fire(*pane, IDC_VFO_FREQUENCY1 + 6, analog_output::kEventValueChange);
    EXPECT_DOUBLE_EQ(pane->m_frequency[2].GetValue(), 100.0);
}

TEST_F(SidePaneTest, VfoButtonSelectsAndLampsShowTheActiveVfo) {
    CVFOView* pane = OpenVfoPane();
    ASSERT_NE(pane, nullptr);
    // Unlike the edit fields, the buttons have consecutive ids, so + 2 is VFO 3. The click travels
    // from the pane to the view's own VFO button handler, which makes VFO 3 active; the lamps
    // follow at the next refresh.
    pane->SendMessage(WM_COMMAND, IDC_VFO_BUTTON1 + 2, 0);
    ASSERT_EQ(view->selected, std::vector<int>{3});
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    for (int i = 0; i < CVFOView::kVfos; ++i)
        EXPECT_EQ(pane->m_lamps[i].GetActive() != FALSE, i == 2) << i;
    // Zero stands for no active VFO, so the refresh must put out the lamp it lit before.
    view->m_activeVfo = 0;
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    for (int i = 0; i < CVFOView::kVfos; ++i)
        EXPECT_FALSE(pane->m_lamps[i].GetActive()) << i;
}

TEST_F(SidePaneTest, VfoTabAsTheOperatorSeesIt) {
    Rig* rig = MakeRig(RADIO_CAP_VHF_UHF);
    rig->radio->modeList = "FM AM FM-W USB LSB CW";
    CVFOView* pane = OpenVfoPane(rig);
    ASSERT_NE(pane, nullptr);
    const char* texts[] = {"", "Tower", "Marine 16", "Air", "Repeater", "Weather"};
    const DWORD frequencies[] = {0, 118100000, 156800000, 121500000, 145775000, 162550000};
    // Counts from 1 like the view's arrays; the entries at index 0 of both tables are only
    // fillers. VFO 4 gets mode 0 (FM) and the others mode 1 (AM).
    for (int n = 1; n <= 5; ++n) {
        view->m_vfo[n].frequency = frequencies[n];
        view->m_vfo[n].modulation = BYTE(n == 4 ? 0 : 1);
        view->m_vfoText[n] = texts[n];
    }
    view->m_activeVfo = 2;
    // The refresh carries the values set above into the controls; without it the screenshot would
    // show the pane as it opened.
    pane->SendMessage(WM_TIMER, CVFOView::kRefreshTimer, 0);
    ExpectScreenshot(pane->GetWidget(), "vfo_pane");
}

// ---- Multi-Radio ----

TEST(SearchSlaveLevels, PositionsRoundHalfUpAndCutNegativesWithinLimits) {
    // Positive halves go up, so 126.5 becomes 127 and 2.5 becomes 3, while negative fractions move
    // towards zero, so -2.7 becomes -2. Results stay within -127 to 127, and NaN gives 0.
    const std::pair<double, int> cases[] = {{126.5, 127}, {130, 127}, {-130, -127}, {-2.7, -2}, {2.5, 3},
                                            {2.4, 2},     {0, 0},     {-0.5, 0},    {NAN, 0}};
    for (auto [position, level] : cases)
        EXPECT_EQ(CSearchSlaveView::WholeLevel(position), level) << position;
}

class SearchSlaveTest : public SidePaneTest {
protected:
    // A frame on two rigs; with `engines`, both run engines owned by the frame (their start
    // and stop cost seconds of the simulated devices' time, so only the test that needs them
    // asks).
    CSearchSlaveView* OpenPaneOnTwoRigs(bool engines = false) {
        EXPECT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        // The rig names matter: they are also the profile sections and key prefixes that the tests
        // below read and write.
        Rig* first = MakeRig(RADIO_CAP_VHF_UHF, 0, -127, 0, "SIMVHF-1");
        Rig* second = MakeRig(RADIO_CAP_VHF_UHF, 0, -127, 0, "SIMHF-2");
        frame = OpenFrame(first, second);
        if (!frame) return nullptr;
        view = dynamic_cast<LoggingView*>(frame->GetRadioView());
        for (Rig* rig : {first, second}) {
            if (!engines) break;
            EXPECT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), frame), 0);
            ScanProgramBuilder builder;
            builder.AddRange(144000000, 148000000, 12500, 20);
            const ScanProgramImage image = builder.Build();
            // A handle with bit 0x8000 set counts as a failure to create the engine.
            const uint32_t handle = rig->CreateEngine(image.Program(), nullptr);
            EXPECT_EQ(handle & 0x8000u, 0u) << rig->name;
        }
        // The pane opens last, because on opening it sends the stored mode and level to engines
        // that must already exist.
        return OpenPane<CSearchSlaveView>(frame);
    }
    // Clears the structure before each query, so that values read from one rig cannot pass for the
    // other's. Returns its argument, so a field can be read straight from the call.
    static scan_engine& Status(Rig& rig, scan_engine& status) {
        std::memset(&status, 0, sizeof status);
        rig.EngineStatus(&status);
        return status;
    }
};

TEST_F(SearchSlaveTest, StartReSendsTheStoredModeAndLevelToBothEngines) {
    CScanApp* scanApp = CScanApp::GetScanApp();
    // Written before the pane opens, as it reads them then. They stand only in the first radio's
    // section, yet both engines must receive them.
    scanApp->WriteProfileInt("SIMVHF-1", "PriorityMode", 2);
    scanApp->WriteProfileInt("SIMVHF-1", "PreemptLevel", -20);
    CSearchSlaveView* pane = OpenPaneOnTwoRigs(true);
    ASSERT_NE(pane, nullptr);
    auto status = std::make_unique<scan_engine>();
    for (Rig* rig : {frame->m_pRig, frame->m_pRig2}) {
        Status(*rig, *status);
        EXPECT_EQ(status->priority_mode, 2) << rig->name;
        // Reads the field as a signed byte, since a level of -20 would otherwise compare as 236 if
        // the field is unsigned.
        EXPECT_EQ(int8_t(status->priority_threshold), -20) << rig->name;
    }
    EXPECT_EQ(scanApp->GetProfileIntA("SIMVHF-1", "PriorityMode", 0), 2);
    EXPECT_DOUBLE_EQ(pane->m_preemptDisplay.GetValue(), -20.0);
    EXPECT_STREQ(pane->m_firstRadio.GetCaption().c_str(), "SIMVHF-1");
    EXPECT_STREQ(pane->m_secondRadio.GetCaption().c_str(), "SIMHF-2");

    // The half rounds up to 127, the highest level. After the drag and the release both the second
    // engine and the first radio's profile section must hold it.
    pane->m_preempt.SetPositionNoEvent(126.5);
    Fire(*pane, IDC_SS_PREEMPT, slider::kEventPositionChangeUser);
    Fire(*pane, IDC_SS_PREEMPT, slider::kEventMouseUp);
    EXPECT_EQ(int8_t(Status(*frame->m_pRig2, *status).priority_threshold), 127);
    EXPECT_EQ(scanApp->GetProfileIntA("SIMVHF-1", "PreemptLevel", 0), 127);

    // The engine's hit-list message, reaching the pane as the program joins them, rebuilds the
    // queue from the engine at the next tick, once.
    pane->m_queue.InsertItem(0, "stale");
    pane->SendMessage(WM_TIMER, CSearchSlaveView::kQueueTimer, 0);
    EXPECT_EQ(pane->m_queue.GetItemCount(), 1) << "nothing to do until the list changed";
    frame->UsePane(static_cast<CSearchSlavePane*>(pane));
    view->SendMessage(WM_SCAN_HIT_LIST, 0, 0);
    // The message only sets the flag; the rows are rebuilt at the next timer tick, which clears it
    // again.
    EXPECT_EQ(pane->queueDirty, 1);
    pane->SendMessage(WM_TIMER, CSearchSlaveView::kQueueTimer, 0);
    EXPECT_EQ(pane->queueDirty, 0);
    EXPECT_EQ(pane->m_queue.GetItemCount(), 0) << "the engine's hit list is empty";
}

TEST_F(SearchSlaveTest, QueueRowsArePackedAndNamesCutAtSixteen) {
    CSearchSlaveView* pane = OpenPaneOnTwoRigs();
    ASSERT_NE(pane, nullptr);
    // make_unique zeroes the plain structure, so every hit-list entry not filled below has
    // frequency 0 and counts as empty.
    auto engine = std::make_unique<scan_engine>();
    engine->hit_list[0].frequency = 145500000;
    engine->hit_list[0].priority = -3;
    std::memcpy(engine->hit_list[0].info_text, "ABCDEFGHIJKLMNOPQRST", 16); // no terminator
    engine->hit_list[1].priority = 9;                                       // empty entry: skipped
    // Entries 1 to 6 have no frequency, so this one must land in row 1 directly below the first,
    // not in row 7.
    engine->hit_list[7].frequency = 146000000;
    engine->hit_list[7].priority = 4;
    std::memcpy(engine->hit_list[7].info_text, "Net", 4);
    pane->FillQueue(*engine);
    ASSERT_EQ(pane->m_queue.GetItemCount(), 2);
    EXPECT_STREQ(pane->m_queue.GetItemText(0, 1).c_str(), "-3");
    EXPECT_STREQ(pane->m_queue.GetItemText(0, 2).c_str(), "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(pane->m_queue.GetItemText(1, 1).c_str(), "4");
    // A name that ends early is padded with spaces to the full sixteen characters: 3 letters and
    // 13 spaces.
    EXPECT_STREQ(pane->m_queue.GetItemText(1, 2).c_str(), "Net             ");
    const std::string frequency = pane->m_queue.GetItemText(1, 0).c_str();
    EXPECT_FALSE(frequency.empty());
    EXPECT_NE(frequency.front(), ' ');
    // Without an engine owned by this frame a hit-list message keeps the rows.
    pane->queueDirty = 1;
    pane->SendMessage(WM_TIMER, CSearchSlaveView::kQueueTimer, 0);
    EXPECT_EQ(pane->queueDirty, 0);
    EXPECT_EQ(pane->m_queue.GetItemCount(), 2);
}

TEST_F(SearchSlaveTest, ColumnsAreAHundredPixelsOnAFreshProfileAndKeepTheirWidths) {
    CSearchSlaveView* pane = OpenPaneOnTwoRigs();
    ASSERT_NE(pane, nullptr);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(pane->m_queue.GetColumnWidth(column), 100) << column;
    pane->m_queue.SetColumnWidth(2, 180);
    // Destroying the pane is what saves the column widths. The pointer must not be used again
    // until a new pane is assigned to it below.
    pane->DestroyWindow();
    CScanApp* scanApp = CScanApp::GetScanApp();
    EXPECT_EQ(scanApp->GetProfileIntA("Settings", "SIMVHF-1SlaveQueueColumn2", 0), 180);
    // Only the low 16 bits of a stored width count.
    scanApp->WriteProfileInt("Settings", "SIMVHF-1SlaveQueueColumn1", 0x10050);
    pane = OpenPane<CSearchSlaveView>(frame);
    ASSERT_NE(pane, nullptr);
    // 0x10050 loses its upper half and leaves 0x50, or 80 pixels.
    EXPECT_EQ(pane->m_queue.GetColumnWidth(1), 0x50);
    EXPECT_EQ(pane->m_queue.GetColumnWidth(2), 180);
}

TEST_F(SearchSlaveTest, SecondRadiosSquelchIsSavedInItsOwnSection) {
    CSearchSlaveView* pane = OpenPaneOnTwoRigs();
    ASSERT_NE(pane, nullptr);
    Radio* second = frame->m_pRig2->radio;
    // The position is rounded before it is multiplied: 20.5 becomes 21 and is saved as 42, not 41.
    // A negative position is saved as 0.
    second->squelchRawPerPosition = 2;
    second->receiverControls[CONTROL_SQUELCH].defaultPosition = 10;
    CScanApp* scanApp = CScanApp::GetScanApp();
    struct Case {
        double position;
        int raw;
    };
    for (const Case& c : {Case{20.0, 40}, Case{20.5, 42}, Case{-3.0, 0}}) {
        // The range is widened below zero so that the knob can hold -3 and the pane itself has to
        // limit it.
        pane->m_squelch.SetPositionMin(-10);
        pane->m_squelch.SetPositionMax(100);
        pane->m_squelch.SetPositionNoEvent(c.position);
        Fire(*pane, IDC_SS_SQUELCH, knob::kEventMouseUp);
        // The default of -1 tells a value that was never written from a saved 0.
        EXPECT_EQ(scanApp->GetProfileIntA("SIMHF-2", "Squelch", -1), c.raw) << c.position;
    }
    EXPECT_EQ(scanApp->GetProfileIntA("SIMVHF-1", "Squelch", -1), -1) << "the first radio's is left";
    // Reset returns the knob to the radio's default position and saves that as well: 10 times 2
    // gives 20.
    Fire(*pane, IDC_SS_SQUELCH, knob::kEventReset);
    EXPECT_DOUBLE_EQ(pane->m_squelch.GetPosition(), 10.0);
    EXPECT_EQ(scanApp->GetProfileIntA("SIMHF-2", "Squelch", -1), 20);
}

TEST_F(SearchSlaveTest, MultiRadioTabAsTheOperatorSeesIt) {
    CSearchSlaveView* pane = OpenPaneOnTwoRigs();
    ASSERT_NE(pane, nullptr);
    auto engine = std::make_unique<scan_engine>();
    const DWORD hits[] = {145500000, 146520000, 147015000};
    // All three entries have a frequency, so each gets a row. FillQueue takes the structure
    // directly, and no running engine is needed.
    for (int i = 0; i < 3; ++i) {
        engine->hit_list[i].frequency = hits[i];
        engine->hit_list[i].priority = int8_t(i);
        std::snprintf(engine->hit_list[i].info_text, 16, "Hit %d", i + 1);
    }
    pane->FillQueue(*engine);
    ExpectScreenshot(pane->GetWidget(), "multi_radio_pane");
}

} // namespace
