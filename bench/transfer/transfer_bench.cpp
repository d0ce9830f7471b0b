// Whole channel transfers as the operator starts them, in channels per second: a generic
// upload from the simulated receiver (whose driver paces each memory read itself), and an
// AR8200 channel download against its emulator spending the wire time of 9600 baud. The
// AR8200 case reports the wire-time limit beside it: the bytes each channel puts on the line
// both ways at 10 bits a byte.
#include "../ar8200_bench_rig.h"

#include "radio/radio_module.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "transfer/Load.h"
#include "transfer/transfer_module.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "mfc/wnd.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int kChannels = 10;

class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "BenchParent", "Group", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
};

std::unique_ptr<Group> GroupOf(int type) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
    group->m_radioType = uint16_t(type);
    return group;
}

// The AOR options (channels only, when asked) and the memory map for the first channels.
void AnswerDialogs(bool aor) {
    auto map = [] {
        WhenShown<CTransferMap>([](CTransferMap& dialog) {
            dialog.SetDlgItemInt(IDC_MAP_COUNT, kChannels, FALSE);
            dialog.OnOK();
        });
    };
    if (!aor) return map();
    WhenShown<CAORTransferOptions>([map](CAORTransferOptions& options) {
        options.CheckDlgButton(IDC_AOR_CHANNELS, 1);
        options.CheckDlgButton(IDC_AOR_SEARCH_BANKS, 0);
        options.CheckDlgButton(IDC_AOR_SETTINGS, 0);
        map();
        options.OnOK();
    });
}

void BM_GenericUploadFromSimulatedReceiver(benchmark::State& state) {
    TemporaryVeltrimHome home;
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("SIM", "Type", "1", ini.c_str());
    Rig rig("SIM", 1, Radio::CreateRadio(1));
    Parent parent;
    DialogRecorder boxes;
    int channels = 0;
    for (auto _ : state) {
        std::unique_ptr<Group> group = GroupOf(1);
        AnswerDialogs(false);
        CMemoryLoader loader;
        loader.UploadMemory(group.get(), &rig, nullptr, &parent);
        channels += kChannels;
    }
    state.counters["channels_per_s"] = benchmark::Counter(channels, benchmark::Counter::kIsRate);
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_GenericUploadFromSimulatedReceiver)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Ar8200DownloadAt9600Baud(benchmark::State& state) {
    Ar8200BenchRig bench(9600);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM7", bench.Radio().PortPath().c_str(), ini.c_str());
    for (const auto& [key, value] :
         {std::pair{"Type", "36"}, {"PortName", "COM7"}, {"Baud", "9600"}, {"Dbits", "3"}, {"Sbits", "1"}})
        WritePrivateProfileStringA("AR8200", key, value, ini.c_str());
    Rig rig("AR8200", 1, Radio::CreateRadio(36));
    Parent parent;
    DialogRecorder boxes;
    std::unique_ptr<Group> group = GroupOf(36);
    for (int c = 0; c < kChannels; ++c) {
        auto* channel =
            dynamic_cast<Chan*>(static_cast<Bank*>(group->Banks()[0])->Channels()[std::size_t(c)]);
        channel->parm.frequency = DWORD(145000000 + 12500 * c);
        channel->parm.step = 12500;
        channel->m_name = "CHANNEL " + std::to_string(c);
    }
    int channels = 0;
    std::size_t commandBytes = 0;
    for (auto _ : state) {
        const std::size_t before = bench.Radio().Commands().size();
        AnswerDialogs(true);
        CMemoryLoader loader;
        loader.DownloadMemory(group.get(), &rig, nullptr, &parent);
        channels += kChannels;
        const std::vector<std::string> commands = bench.Radio().Commands();
        for (std::size_t i = before; i < commands.size(); ++i)
            commandBytes += commands[i].size() + 1;
    }
    // Each command is answered by a status line of about its own length (the reads) or an
    // empty line (the writes): the line carries at least twice the commands' bytes.
    const double wireBytesPerChannel = 2.0 * double(commandBytes) / channels;
    state.counters["channels_per_s"] = benchmark::Counter(channels, benchmark::Counter::kIsRate);
    state.counters["wire_limit_channels_per_s"] = 960.0 / wireBytesPerChannel;
    state.counters["wire_bytes_per_channel"] = wireBytesPerChannel;
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_Ar8200DownloadAt9600Baud)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallTransferWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
