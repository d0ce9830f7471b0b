// The radio view following its engine: the alarm rule, the recorder trigger and its force
// flag, the recorder's status record, a closing frame, the edit-pending report, Space and the
// key-focus rules, the recovery indicator, DTMF text and the keypad.
#include "radio_view_fixture.h"

#include "dravik/audio_file.h"
#include "engine/alarms.h"
#include "testing/ui/alarm_window.h"

#include <string>
#include <vector>

using namespace radio_view_test;

namespace {

// Counts what the view reports to its frame and what it hands the recorder.
class ProbeView : public CRadioView {
public:
    // Replaces the view's own handling, so a report is only counted here and nothing reaches the
    // frame.
    void NotifyFrameActivity(CRadioFrame*) override { ++activityReports; }
    // Takes a copy of the record, so the tests can read its bytes after the refresh has returned.
    // The trigger and the searching flag are kept from the same call, and a later report
    // overwrites all three.
    void LogStatusToRecorder(dal* record, BYTE trigger, BYTE searching, scan_engine*, device*) override {
        lastDal = *record;
        lastTrigger = trigger;
        lastSearching = searching;
        ++recorderReports;
    }
    // Both counters run for the probe's whole life and are never reset, so a test that wants the
    // effect of one step compares against an earlier reading.
    int activityReports = 0;
    int recorderReports = 0;
    dal lastDal{};
    BYTE lastTrigger = 0;
    BYTE lastSearching = 0;
};

// Reads a text field of the record without relying on a terminator: strnlen stops at the field's
// width, so a text that fills its field does not run on into the bytes of the next one.
std::string DalText(const dal& record, RecordField field) {
    const char* text = reinterpret_cast<const char*>(record.bytes + field.offset);
    return std::string(text, strnlen(text, field.width));
}

class RadioViewEngine : public RadioViewFixture {
protected:
    // Silences the alarm before the base class destroys the windows, so that a level left sounding
    // by one test cannot carry over into the next.
    void TearDown() override {
        scan_alarm_register(0);
        RadioViewFixture::TearDown();
    }
    // A probe view on the same rig and scan list in place of the plain one.
    ProbeView* UseProbe() {
        // The document belongs to the fixture and is handed on to the probe below, so the old view
        // lets go of it before its window is destroyed, as in the fixture's own TearDown.
        view->m_pDocument = nullptr;
        view->DestroyWindow();
        auto* probe = new ProbeView;
        EXPECT_TRUE(probe->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 400), &host,
                                  AFX_IDW_PANE_FIRST));
        // Keeps the order of the fixture's SetUp: the rig is set before OnInitialUpdate, the frame
        // and the document after it.
        probe->rig = rig;
        probe->OnInitialUpdate();
        // With these timers stopped, a refresh or a timer tick happens only when a test asks for
        // it. The timer tests send WM_TIMER by hand.
        for (UINT_PTR id : {1, 2, 4})
            probe->KillTimer(id);
        probe->frame = &frame;
        probe->m_pDocument = document;
        // From here on Refresh() and TearDown work on the probe. The returned pointer has the
        // probe's type, so a test can reach the counters.
        view = probe;
        return probe;
    }
};

TEST_F(RadioViewEngine, OneAlarmPerChannelAndUserReArmedByAChannelWithoutAlarm) {
    // A beep that keeps sounding shows the alarm's window until it is silenced.
    WritePrivateProfileStringA("Alarms", "Level3", "S1", CScanApp::GetScanApp()->ConfigurationFile().c_str());
    // The level selects the Level3 entry written above and appears in the window's text as "Alarm
    // Level 3".
    range->m_alarmLevel = 3;
    user->m_info = "Unit 7";
    struct Step {
        BYTE mode;
        uint32_t tag;
        uint32_t id;
        // The whole list expected after this step, not just what the step adds, so an alarm raised
        // too early or twice fails at the step that raised it.
        std::vector<std::string> alarmsSoFar;
    };
    // The lines of the alarm window joined with bars. The two bars in a row mark an empty line
    // between the range's name and the user's.
    const std::string raised = "Alarm Level 3 Activated!|Air band||Dispatch|Unit 7";
    std::vector<std::string> alarms;
    const Step steps[] = {
        {5, kTagRange, kUserId, {raised}},
        {5, kTagRange, kUserId, {raised}}, // same channel and user: no second alarm
        {8, kTagRange, kUserId, {raised}},
        {5, kTagA, 0, {raised}}, // level 0 on another channel re-arms
        {5, kTagRange, kUserId, {raised, raised}},
        {1, kTagRange, kUserId, {raised, raised}}, // scanning: no channel, nothing raised
    };
    // The steps share one view and depend on their order: the fifth raises a second alarm only
    // because the fourth moved to channel A, whose level is 0. The mode 8 step in between does not
    // re-arm anything.
    for (const Step& step : steps) {
        Status(step.mode, step.tag, step.id);
        Refresh();
        // Each alarm is silenced as it comes, so a second one on the same level would show again.
        if (const std::vector<std::string> shown = ShownAlarm(); !shown.empty()) {
            std::string text;
            for (const std::string& line : shown)
                text += (text.empty() ? "" : "|") + line;
            alarms.push_back(text);
            scan_alarm_register(0);
        }
        // The mode is a BYTE, which a stream would print as a character, hence the cast to int.
        EXPECT_EQ(alarms, step.alarmsSoFar) << int(step.mode) << " " << step.tag;
    }
}

TEST_F(RadioViewEngine, RecorderTriggerFollowsModeSlotAndForceFlag) {
    ProbeView* probe = UseProbe();
    // The steps run in order on one probe, and its force flag carries over. Step 2 switches it on,
    // step 3 still gets trigger 2 from it without touching it, and step 4 gets 8 because the move
    // from channel A to B dropped it.
    struct Step {
        const char* what;
        BYTE mode;
        uint32_t tag;
        // Per the table below, 2 gives trigger 2 without any force, 1 gives 8 as long as no user
        // is heard, and 0 leaves the decision to the force flag.
        BYTE slotAudio;
        bool toggleForce;
        BYTE trigger;
        BYTE searching;
    };
    const Step steps[] = {
        {"mode 7, not forced", 7, 0, 0, false, 8, 0},
        {"mode 7, forced", 7, 0, 0, true, 2, 0},
        {"forced onto channel A", 5, kTagA, 0, false, 2, 0},
        {"channel B ends the force", 5, kTagB, 0, false, 8, 0},
        {"recording always", 5, kTagB, 2, false, 2, 0},
        {"marked users only, none heard", 5, kTagB, 1, false, 8, 0},
        {"scanning, no slot", 1, 0, 0, false, 8, 0xFF},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        slot->m_audio = step.slotAudio;
        // Flips whatever the view left in the flag. Steps that do not ask for it must leave it
        // alone, or the view's own clearing of the flag would go unseen.
        if (step.toggleForce) probe->m_force = probe->m_force ? 0 : 0xFF;
        Status(step.mode, step.tag);
        Refresh();
        // The trigger is checked twice, as the view remembers it and as the recorder received it,
        // so the two cannot drift apart.
        EXPECT_EQ(probe->m_recorderTrigger, step.trigger);
        EXPECT_EQ(probe->lastTrigger, step.trigger);
        EXPECT_EQ(probe->lastSearching, step.searching);
    }
    // Without the engine for this frame nothing runs: trigger 1, an all-zero record.
    rig->activeWindow = &host;
    rig->device = 0;
    Status(5, kTagA);
    // The steps above have already been counted, so silence shows only as a count that does not
    // move.
    const int before = probe->recorderReports;
    Refresh();
    EXPECT_EQ(probe->m_recorderTrigger, 1);
    EXPECT_EQ(probe->recorderReports, before); // not open for this frame: no record at all
}

TEST_F(RadioViewEngine, TheRecorderRecordCarriesFrequencyIdAndTextsCutToTheirFields) {
    ProbeView* probe = UseProbe();
    // Sixty characters are more than the field takes: the check below expects the first 50 and no
    // spill into Text2.
    channelA->m_name = std::string(60, 'N');
    channelA->m_info = "Second";
    // Two bytes with the low one first, found again at offsets 208 and 209: 0x34 | (0x12 << 8) =
    // 0x1234.
    channelA->parm.model_fields_70[0] = 0x34;
    channelA->parm.model_fields_70[1] = 0x12;
    Status(5, kTagA, 77);
    Refresh();
    const dal& record = probe->lastDal;
    DWORD frequency;
    // The record is a plain byte array, so the number is copied out instead of being read through
    // a cast pointer, which could be misaligned.
    std::memcpy(&frequency, record.bytes + 4, 4);
    EXPECT_EQ(frequency, 145500000u);
    uint32_t id;
    std::memcpy(&id, record.bytes + 16, 4);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(DalText(record, dal_field::Text1), std::string(50, 'N'));
    EXPECT_EQ(DalText(record, dal_field::Text2), "Second");
    EXPECT_EQ(record.bytes[208] | (record.bytes[209] << 8), 0x1234);

    // In VFO mode the record comes from the active VFO: VFO 0 is "Paused".
    probe->m_vfoMode = 0xFF;
    // The engine's status is left as it was, still on channel A at 145.5 MHz, so 162.55 MHz and
    // "Held" can only have come from the VFO.
    probe->m_vfoText[0] = "Held";
    probe->m_vfo[0].frequency = 162550000;
    Refresh();
    std::memcpy(&frequency, probe->lastDal.bytes + 4, 4);
    EXPECT_EQ(frequency, 162550000u);
    EXPECT_EQ(DalText(probe->lastDal, dal_field::Text1), "Held");
    EXPECT_EQ(DalText(probe->lastDal, dal_field::Text2), "Paused");
}

TEST_F(RadioViewEngine, AClosingFrameIgnoresScanModeChanges) {
    frame.m_closing = 0xFF;
    // A marker value: had the handler gone on to process the message, it could have stored a scan
    // mode over it.
    view->m_lastScanMode = 255;
    EXPECT_EQ(view->SendMessage(WM_SCAN_MODE_CHANGED, 0, 0), 0);
    EXPECT_EQ(view->m_lastScanMode, 255);
    // TearDown still destroys a view that points at this frame, so the flag is put back first.
    frame.m_closing = 0;
}

TEST_F(RadioViewEngine, AnEditIsReportedToTheFrameOnceAfterItSettles) {
    ProbeView* probe = UseProbe();
    // Replaces the clock until the end of the test, so the settling time passes without waiting.
    ScopedVirtualClock time;
    time.clock.Advance(1000);
    probe->m_editPending = 0xFF;
    probe->m_lastEditTick = GetTickCount();
    // No time has passed since the edit was stamped, so this tick must leave it pending.
    probe->SendMessage(WM_TIMER, 4, 0);
    EXPECT_EQ(probe->activityReports, 0); // not settled yet
    time.clock.Advance(2001);
    // The first tick reports the edit and clears m_editPending. The other two find nothing
    // pending, which keeps the count at one.
    for (int tick = 0; tick < 3; ++tick)
        probe->SendMessage(WM_TIMER, 4, 0);
    EXPECT_EQ(probe->activityReports, 1);
    EXPECT_EQ(probe->m_editPending, 0);
}

TEST_F(RadioViewEngine, TimersDoNothingWhileTheEngineIsNotThisFrames) {
    ProbeView* probe = UseProbe();
    ScopedVirtualClock time;
    time.clock.Advance(1000);
    // The edit is 5000 ms old when the tick comes, well past the 2001 ms that are enough in the
    // test above, so only the foreign active window can be holding the report back.
    rig->activeWindow = &host;
    probe->m_editPending = 0xFF;
    probe->m_lastEditTick = GetTickCount();
    time.clock.Advance(5000);
    probe->SendMessage(WM_TIMER, 4, 0);
    EXPECT_EQ(probe->activityReports, 0);
}

TEST_F(RadioViewEngine, SpacePausesOrResumesAndFocusRulesKeepOrTakeKeysAndTheViewPassesItsFocusOn) {
    view->frame = nullptr; // Space goes to the parent frame: the host records it
    host.ShowWindow(SW_SHOW);
    // Focuses the given control, then hands the view a key message directly. TRUE means the view
    // used up the key, FALSE that the control may still have it.
    const auto press = [&](UINT key, CWnd* focus) {
        focus->GetWidget()->setFocusPolicy(Qt::StrongFocus);
        focus->SetFocus();
        RunUntil([&] { return CWnd::GetFocus() == focus; }, 1000);
        MSG message{};
        message.hwnd = focus->m_hWnd;
        message.message = WM_KEYDOWN;
        message.wParam = key;
        return view->PreTranslateMessage(&message);
    };
    CWnd* button = view->GetDlgItem(IDC_RV_ENTER_MHZ);
    CWnd* knob = view->GetDlgItem(IDC_RV_SQUELCH_KNOB);
    ASSERT_TRUE(button && knob);
    view->m_frequencyEntry.SetFocus();
    // Every check below depends on real keyboard focus, so the test is skipped where the display
    // does not grant it.
    if (!RunUntil([&] { return CWnd::GetFocus() == &view->m_frequencyEntry; }, 1000))
        GTEST_SKIP() << "this display gives no window the focus";

    // The same key sends different commands: pause with m_vfoMode at 0, resume with it at 0xFF.
    // The host records both in that order.
    view->m_vfoMode = 0;
    EXPECT_TRUE(press(VK_SPACE, &view->m_frequencyEntry));
    view->m_vfoMode = 0xFF;
    EXPECT_TRUE(press(VK_SPACE, &view->m_frequencyEntry));
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_PAUSE_SCANNING, ID_RESUME_SCANNING}));

    // A knob keeps its arrow keys; a push button gives up a digit, which is dropped.
    EXPECT_FALSE(press(VK_LEFT, knob));
    EXPECT_EQ(CWnd::GetFocus(), knob);
    EXPECT_TRUE(press('5', button));
    EXPECT_EQ(CWnd::GetFocus(), &view->m_frequencyEntry);

    // The view passes its own focus on to the frequency entry.
    button->SetFocus();
    // The digit above left the focus on the frequency entry. It has to be elsewhere first, or the
    // last check would pass without the view doing anything.
    RunUntil([&] { return CWnd::GetFocus() == button; }, 1000);
    view->SendMessage(WM_SETFOCUS, 0, 0);
    EXPECT_TRUE(RunUntil([&] { return CWnd::GetFocus() == &view->m_frequencyEntry; }, 1000));
}

TEST_F(RadioViewEngine, TheRecoveryIndicatorShowsEachState) {
    struct Step {
        // Run in table order, each starting from the state the previous one left. The last step
        // repeats the first to show that "Reset" can turn back into "BAD".
        std::function<void()> act;
        const char* caption;
        // A COLORREF keeps red in its lowest byte: 0x0000FF is red, 0x00FF00 green and 0x00FFFF
        // yellow.
        COLORREF lit;
    };
    const Step steps[] = {
        {[&] { view->SendMessage(WM_SCAN_RECOVERY_START); }, "BAD", 0x0000FF},
        {[&] {
             EventArgs none;
             view->OnControlEvent(IDC_RV_RECOVERY_LAMP, 3, none);
         },
         "OK", 0x00FF00},
        {[&] { view->SendMessage(WM_SCAN_RECOVERY_DONE); }, "Reset", 0x00FFFF},
        {[&] { view->SendMessage(WM_SCAN_RECOVERY_START); }, "BAD", 0x0000FF},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_STREQ(view->m_recoveryLamp.GetTextProperty(led_rectangle::kCaption).c_str(), step.caption);
        EXPECT_EQ(view->m_recoveryLamp.GetColorProperty(led_rectangle::kActiveColor), step.lit);
    }
}

TEST_F(RadioViewEngine, DecoderTextCollectsUpTo16CharactersPerRecordAndClears) {
    scan_dtmf_record first{};
    std::memcpy(first.digits, "1234567890ABCDEF", 16); // no terminator
    scan_dtmf_record second{};
    // Only two characters are set. The zeros behind them end the text, so the view collects 16 + 2
    // = 18 characters in all.
    std::memcpy(second.digits, "*9", 2);
    view->AppendDecoderText(&first);
    view->AppendDecoderText(&second);
    EXPECT_EQ(view->m_dtmfText, "1234567890ABCDEF*9");
    // A null record is the request to clear, not an error.
    view->AppendDecoderText(nullptr);
    EXPECT_EQ(view->m_dtmfText, "");
}

TEST_F(RadioViewEngine, KeypadTypesDigitsAndPointAndClears) {
    view->m_frequencyEntry.SetWindowText("");
    // The offset from the first key is the digit itself, and 10 is the decimal point: 1, 4, 6, 10,
    // 5 types "146.5".
    for (UINT id : {IDC_RV_KEYPAD_FIRST + 1, IDC_RV_KEYPAD_FIRST + 4, IDC_RV_KEYPAD_FIRST + 6,
                    IDC_RV_KEYPAD_FIRST + 10, IDC_RV_KEYPAD_FIRST + 5})
        view->SendMessage(WM_COMMAND, id, 0);
    CString text;
    view->m_frequencyEntry.GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "146.5");
    // The last key of the keypad empties the entry.
    view->SendMessage(WM_COMMAND, IDC_RV_KEYPAD_LAST, 0);
    view->m_frequencyEntry.GetWindowText(text);
    EXPECT_STREQ(text.c_str(), "");
}

} // namespace
