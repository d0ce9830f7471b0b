// A whole BC785D bank (100 channels, each with its name, step, delay, mode and tone) downloaded
// to the Trunk Tracker emulator spending the wire time of 9600 baud, in channels per second,
// beside the wire-time limit: the bytes each channel puts on the line both ways at 10 bits a
// byte.
#include "radio/radio_module.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_module.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "mfc/wnd.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/uniden_tt_emulator.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

constexpr int kType = 63;
constexpr int kChannels = 100;

class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "BenchParent", "Group", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
};

void BM_Bc785dBankDownloadAt9600Baud(benchmark::State& state) {
    TemporaryVeltrimHome home;
    UnidenTtEmulator scanner("BC785D", 5);
    scanner.SetWireBaud(9600);
    scanner.ReportChannelFlags(true);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM7", scanner.PortPath().c_str(), ini.c_str());
    for (const auto& [key, value] : {std::pair{"Type", "63"}, {"PortName", "COM7"}, {"Baud", "9600"}})
        WritePrivateProfileStringA("BC785D", key, value, ini.c_str());
    Rig rig("BC785D", 1, Radio::CreateRadio(kType));
    Parent parent;
    DialogRecorder boxes;
    std::unique_ptr<Radio> radio(Radio::CreateRadio(kType));
    std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
    group->m_radioType = kType;
    auto* bank = dynamic_cast<Bank*>(group->Banks()[0]);
    for (int c = 0; c < kChannels; ++c) {
        auto* channel = dynamic_cast<Chan*>(bank->Channels()[std::size_t(c)]);
        channel->parm.frequency = DWORD(154000000 + 12500 * c);
        channel->parm.step = 12500;
        channel->parm.modulation = MOD_FM;
        channel->parm.hang = 2000;
        channel->parm.id.value = 1000;
        channel->m_name = "CHANNEL " + std::to_string(c);
    }
    int channels = 0;
    std::size_t commandBytes = 0;
    for (auto _ : state) {
        const std::size_t before = scanner.Commands().size();
        WhenShown<CBankSelect>([](CBankSelect& select) {
            for (int i = 0; i < 20; ++i)
                select.CheckDlgButton(int(IDC_BANK_FIRST) + i, i == 0 ? BST_CHECKED : BST_UNCHECKED);
            select.CheckDlgButton(IDC_BANK_SETTINGS, BST_UNCHECKED);
            select.OnOK();
        });
        CMemoryLoader loader;
        loader.DownloadMemory(group.get(), &rig, nullptr, &parent);
        channels += kChannels;
        const std::vector<std::string> commands = scanner.Commands();
        // Each command with its CR, and its "OK" and CR back (the bank's few reads answer more).
        for (std::size_t i = before; i < commands.size(); ++i)
            commandBytes += commands[i].size() + 1 + 3;
    }
    const double wireBytesPerChannel = double(commandBytes) / channels;
    state.counters["channels_per_s"] = benchmark::Counter(channels, benchmark::Counter::kIsRate);
    state.counters["wire_limit_channels_per_s"] = 960.0 / wireBytesPerChannel;
    state.counters["wire_bytes_per_channel"] = wireBytesPerChannel;
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_Bc785dBankDownloadAt9600Baud)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
