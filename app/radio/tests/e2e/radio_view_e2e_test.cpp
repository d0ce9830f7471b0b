// The radio view following the simulated VHF receiver's engine: paused and scanning on its
// status LEDs, the recorder trigger of a paused engine and its force flag, a carrier logged on
// demand, and the hit that a lock-out ends drained from the engine's history and logged.
#include "radio_window_fixture.h"

#include "radio/icom_views.h"
#include "radio/tests/pane_stand_ins.h"
#include "testing/by_value.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main frame's super tactical display, in place of the pane's while the test runs.
class TacticalDisplayStandIn : public CWnd, public CSuperTacticalUpdates {
public:
    explicit TacticalDisplayStandIn(CMainFrame& main) : main_(main), kept_(main.superTacticalView) {
        Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &main, 1);
        main_.superTacticalView = this;
    }
    ~TacticalDisplayStandIn() override {
        main_.superTacticalView = kept_;
        DestroyWindow();
    }
    void QueueUpdate(Rig* rig, BYTE, const device*, DWORD a, DWORD b) override {
        if (queued) queued(rig, a, b);
    }
    std::function<void(Rig* rig, DWORD a, DWORD b)> queued;

private:
    CMainFrame& main_;
    CWnd* kept_;
};

TEST_F(RadioWindowTest, TheViewShowsScanningPausedAndLogsWhatTheReceiverHears) {
    RadioServicesKept kept;
    // The window's logger outlives the test's body until the window closes.
    auto historySources = std::make_shared<std::vector<Rig*>>();
    TheRadioServices().makeScanLogger = [historySources](Rig*) -> std::unique_ptr<CScanLogger> {
        auto logger = std::make_unique<ScanLoggerStandIn>();
        logger->logHit = [historySources](Rig* from, const scan_history_record&, const std::string&) {
            historySources->push_back(from);
        };
        return logger;
    };
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    ASSERT_NE(main, nullptr);
    TacticalDisplayStandIn display(*main);
    std::vector<DWORD> tactical; // the program words the super tactical display gets
    display.queued = [&](Rig* from, DWORD a, DWORD b) {
        EXPECT_EQ(from, vhf);
        tactical = {a, b};
    };
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CRadioView* view = frame->GetRadioView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(vhf->IsEngineOpenFor(frame));

    // The browsing view starts paused: the first refresh takes the engine's mode 7.
    ASSERT_TRUE(RunUntil([&] { return view->m_lastScanMode == 7; }, 10000));
    EXPECT_EQ(view->m_paused, 1);
    EXPECT_EQ(view->m_vfoMode, 0xFF);
    EXPECT_TRUE(view->m_statusLamps[1].GetActive());
    EXPECT_EQ(view->m_recorderTrigger, 8); // paused and not forced
    const std::vector<uint8_t> program = Program(vhf);
    ASSERT_GE(program.size(), 20u);
    DWORD words[2];
    std::memcpy(words, program.data() + 12, sizeof words);
    EXPECT_EQ(tactical, (std::vector<DWORD>{words[0], words[1]}));

    // The force flag turns the recorder on for what is current.
    view->ToggleRefreshFlag();
    EXPECT_EQ(view->m_recorderTrigger, 2);
    view->ToggleRefreshFlag();
    EXPECT_EQ(view->m_recorderTrigger, 8);

    // Scanning: the LEDs follow.
    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    ASSERT_TRUE(RunUntil([&] { return view->m_scanning == 1; }, 10000));
    EXPECT_TRUE(view->m_statusLamps[0].GetActive());
    EXPECT_FALSE(view->m_statusLamps[1].GetActive());
    EXPECT_EQ(view->m_vfoMode, 0);

    // The receiver stops on a carrier: the operator logs it at once, on demand.
    scan_engine status{};
    ASSERT_TRUE(RunUntil([&] { return vhf->EngineStatus(&status) == 0 && status.mode == 5; }, 30000));
    Roster* roster = dynamic_cast<CRosterDoc*>(view->GetDocument())->GetRoster();
    Object* heard = roster->TagToObject(uint32_t(status.current.channel_tag));
    ASSERT_NE(heard, nullptr);
    view->SendMessage(WM_COMMAND, IDC_RV_LOG_NOW, 0);
    EXPECT_EQ(heard->m_hits, 1u);

    // Locking it out ends the hit: the engine's history record is drained and logged, with the
    // lock-out it carries.
    frame->OnLockOut();
    EXPECT_TRUE(RunUntil([&] { return heard->m_hits == 2; }, 10000)) << "the ended hit was not logged";
    EXPECT_EQ(heard->m_lockout, 0xFF);
    for (Rig* source : *historySources)
        EXPECT_EQ(source, vhf);
}

// The panel a new user sees: the simulated receivers get the R8500's, and its mode and
// attenuator switches reach the radio.
TEST_F(RadioWindowTest, TheVhfReceiversR8500PanelTunesTheRadiosModeAndAttenuator) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* panel = dynamic_cast<CR8500View*>(frame->GetRadioView());
    ASSERT_NE(panel, nullptr) << "the simulated receiver's panel";
    ASSERT_TRUE(RunUntil([&] { return panel->m_lastScanMode == 7; }, 10000)) << "the first refresh";
    auto radio = std::make_unique<device>();
    const auto radioHas = [&](BYTE modulation, BYTE attenuation) {
        return RunUntil(
            [&] {
                return vhf->DeviceStatus(radio.get()) == SCAN_OK &&
                       radio->current_vfo.modulation == modulation &&
                       radio->current_vfo.attenuation == attenuation;
            },
            20000);
    };
    struct Case {
        int modePosition, attenuatorPosition;
        BYTE modulation, attenuation;
    };
    for (const Case& c : {Case{3, 2, MOD_AM, 2}, Case{1, 0, MOD_FM_N, 0}}) {
        SCOPED_TRACE(c.modePosition);
        panel->m_modeSlider.SetPositionNoEvent(c.modePosition);
        ASSERT_TRUE(panel->m_modeSlider.FireControlEvent(switch_slider::kEventPositionChange, {}));
        EXPECT_EQ(panel->m_vfoMode, 0xFF) << "the switch took the panel into manual mode";
        panel->m_attenuatorSlider.SetPositionNoEvent(c.attenuatorPosition);
        ASSERT_TRUE(panel->m_attenuatorSlider.FireControlEvent(switch_slider::kEventPositionChange, {}));
        EXPECT_TRUE(radioHas(c.modulation, c.attenuation))
            << "the radio is in " << int(radio->current_vfo.modulation) << " with attenuator "
            << int(radio->current_vfo.attenuation);
        // The refresh that follows shows the radio's state on the switches again.
        EXPECT_TRUE(RunUntil([&] { return panel->m_device.current_vfo.modulation == c.modulation; }, 10000));
        EXPECT_EQ(panel->m_modeSlider.GetPosition(), c.modePosition);
        EXPECT_EQ(panel->m_attenuatorSlider.GetPosition(), c.attenuatorPosition);
    }
}

} // namespace
