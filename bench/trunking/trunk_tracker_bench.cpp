// The trunk-tracker panel's share of a device poll: one status display of a full panel (ten
// banks of 100 channels, all twenty bank buttons, the ID and bank-mode matrices), with the
// scanner moving between channels and its ID banks changing, and one ID display. Compare them
// with the trunk-tracker driver's poll of a few times a second.
#include "radio/radio_module.h"
#include "scan_lists/scan_lists_module.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "trunking/trunk_tracker_view.h"
#include "trunking/trunking_module.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/ui/object_doc.h"
#include "mfc/win_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <memory>

namespace {

struct Panel {
    TemporaryVeltrimHome home;
    HostFrame host;
    std::unique_ptr<Rig> rig;
    CTrunkTrackerView* view = nullptr;
    CRosterDoc* document = nullptr;
    std::unique_ptr<Group> group;

    Panel() {
        host.Open(1000, 600);
        // The rig is never opened: the benchmarks hand the view its data directly, so no device
        // traffic enters the times.
        rig = std::make_unique<Rig>("TT", 1, Radio::CreateRadio(63));
        view = new CTrunkTrackerView;
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 580), &host, AFX_IDW_PANE_FIRST);
        view->rig = rig.get();
        view->OnInitialUpdate();
        // Stopped once OnInitialUpdate is over, so that the work of these timers does not mix with
        // the timed calls.
        for (UINT_PTR id : {1, 2, 4})
            view->KillTimer(id);
        document = new CRosterDoc;
        document->OnNewDocument();
        view->m_pDocument = document;
        group = std::make_unique<Group>();
        // Bank numbers start at 1, channel numbers at 0 and run on across banks: channel 25 of the
        // fourth bank is number 325, at 851000000 + 12500 * 325 = 855062500.
        for (uint16_t b = 0; b < 10; ++b) {
            auto* bank = new Bank;
            bank->m_bankNumber = uint16_t(b + 1);
            bank->m_name = "Bank " + std::to_string(b + 1);
            group->AddObject(bank, 1);
            for (uint16_t c = 0; c < 100; ++c) {
                auto* chan = new Chan;
                chan->parm.channel_number = uint16_t(b * 100 + c);
                chan->parm.frequency = 851000000 + 12500 * (b * 100 + c);
                chan->m_name = "Channel " + std::to_string(b * 100 + c);
                bank->AddObject(chan, 1);
            }
        }
        auto* slot = new Slot;
        // The slot gets a bare pointer; the group still belongs to the panel's unique_ptr.
        slot->m_object = group.get();
        document->GetRoster()->AddObject(slot, 1);
    }
    // The view is detached before the document is deleted. The group, being a member, is freed
    // only after this body, when the document whose slot points to it is gone.
    ~Panel() {
        view->m_pDocument = nullptr;
        view->DestroyWindow();
        delete document;
        host.DestroyWindow();
    }
};

void BM_StatusDisplay(benchmark::State& state) {
    Panel panel;
    auto engine = std::make_unique<scan_engine>();
    auto dev = std::make_unique<device>();
    dev->live_byte_6 = 1;
    // The text is padded to exactly 16 characters, and its terminating null is not copied.
    std::memcpy(dev->text_1, "FIRE DISPATCH   ", 16);
    int i = 0;
    for (auto _ : state) {
        // A new channel every poll, and a changed ID bank word.
        const uint16_t number = uint16_t(1 + (i * 37) % 999);
        // As 37 divides 999, the number cycles through 27 channels, 1, 38, 75 and so on to 963,
        // and never repeats from one poll to the next.
        dev->current_vfo.channel_number = number;
        dev->current_vfo.frequency = 851000000 + 12500 * number;
        // One of the ten words changes per poll: at i = 25, word 5 becomes 0x4019.
        dev->status_words[i % 10] = uint16_t(0x4000 | (i & 0x3FF));
        const uint32_t flags = 0x3FFu | (i & 1 ? (1u << 29) : 0);
        // Written by byte offset, so the 112 must follow any change to the layout of `device`.
        std::memcpy(reinterpret_cast<BYTE*>(dev.get()) + 112, &flags, 4);
        // Alternates in step with bit 29 of the flags: odd polls have mode 5 and the bit set, even
        // polls mode 26 and the bit clear.
        engine->mode = BYTE(i & 1 ? 5 : 26);
        panel.view->UpdateStatusDisplay(engine.get(), dev.get(), nullptr, nullptr);
        ++i;
    }
}
BENCHMARK(BM_StatusDisplay)->Unit(benchmark::kMicrosecond);

void BM_IdDisplay(benchmark::State& state) {
    Panel panel;
    // Only the first record fills its third to sixth fields, and the seventh differs in each, so
    // the time reported is a mean over three kinds of input.
    const scan_id_record ids[] = {
        {0, 0, 2, 5, 3, 1, 1, 0}, {4660, 0, 0, 0, 0, 0, 2, 0}, {1000, 0, 0, 0, 0, 0, 4, 0}};
    int i = 0;
    for (auto _ : state)
        panel.view->FormatTalkgroupId(ids[i++ % 3]);
}
BENCHMARK(BM_IdDisplay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, because Qt reads it there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallScanListsWindows();
    InstallTrunkingWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
