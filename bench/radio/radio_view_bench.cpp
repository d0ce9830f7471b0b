// The radio view's share of an engine notification: one status refresh as WM_SCAN_MODE_CHANGED
// runs it once both statuses were read (channel lookup, recorder record, alarm rule, status
// display, device copy), and one hit logged on a channel that already keeps its 20 recent logs
// (statistics, texts, lock-out, the log list's trim). Compare them with the simulated
// receiver's scan rate and the view's 200, 250 and 1000 ms timers.
#include "radio/radio_module.h"
#include "radio/radioview.h"
#include "shell/rig.h"
#include "shell/shell_module.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include "engine/scan_api.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// A view on the radio form with a scan list of one bank of 50 channels.
struct Panel {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    CRadioView* view = nullptr;
    CRosterDoc* document = nullptr;
    std::unique_ptr<Group> group;
    Chan* channel = nullptr;

    Panel() {
        host.Open(900, 420);
        Radio* radio = Radio::CreateRadio(5);
        radio->capabilities = RADIO_CAP_VHF_UHF;
        rig = std::make_unique<Rig>("SIM", 1, radio);
        view = new CRadioView(IDD_RADIO_VIEW);
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 400), &host, AFX_IDW_PANE_FIRST);
        view->rig = rig.get();
        view->OnInitialUpdate();
        for (UINT_PTR id : {1, 2, 4})
            view->KillTimer(id);
        rig->engine = 0x7FFF; // open for the view; nothing reaches Engine in the measured code
        document = new CRosterDoc;
        document->OnNewDocument();
        view->m_pDocument = document;
        group = std::make_unique<Group>();
        auto* bank = new Bank;
        group->AddObject(bank, 1);
        for (uint32_t i = 0; i < 50; ++i) {
            auto* chan = new Chan;
            chan->m_id = 100 + i;
            chan->m_name = "Channel " + std::to_string(i);
            chan->parm.frequency = 145000000 + 12500 * i;
            bank->AddObject(chan, 1);
        }
        channel = static_cast<Chan*>(bank->Channels()[25]);
        auto* slot = new Slot;
        slot->m_object = group.get();
        slot->m_audio = 2;
        document->GetRoster()->AddObject(slot, 1);
    }
    ~Panel() {
        view->m_pDocument = nullptr;
        view->DestroyWindow();
        delete document;
        host.DestroyWindow();
        rig->engine = 0;
    }
};

void BM_ScanModeRefresh(benchmark::State& state) {
    Panel panel;
    auto engine = std::make_unique<scan_engine>();
    auto dev = std::make_unique<device>();
    engine->current.channel_tag = 125;
    engine->current.frequency = panel.channel->parm.frequency;
    dev->current_vfo = panel.channel->parm;
    dev->squelch_open = 1;
    dev->signal = 120;
    BYTE modes[] = {5, 1}; // alternate a channel hit and scanning, so the mode table runs
    int i = 0;
    for (auto _ : state) {
        engine->mode = modes[i++ & 1];
        panel.view->RefreshFromStatus(*engine, *dev);
    }
}
BENCHMARK(BM_ScanModeRefresh)->Unit(benchmark::kMicrosecond);

void BM_LogHit(benchmark::State& state) {
    Panel panel;
    // No GPS receiver has left a fix: a hit is logged without a position.
    scan_gps_set_data(nullptr);
    uint32_t start = 1;
    for (auto _ : state) {
        scan_history_record record{};
        record.frequency = panel.channel->parm.frequency;
        record.tag = 125;
        record.start_time = start++;
        record.air_ms = 1500;
        record.obs_count = 10;
        record.obs_sum = 1200;
        panel.view->LogHit(&record, panel.channel, nullptr);
    }
    state.counters["hits"] = panel.channel->m_hits;
}
BENCHMARK(BM_LogHit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
