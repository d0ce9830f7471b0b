// Bank A downloaded to each keypad-programmed family's scanner on the Trunk Tracker emulator
// spending the wire time of 9600 baud, in channels per second, beside what the download cannot
// be faster than (see transfer_limit.h). Every channel has its name, step, mode and frequency;
// the BC785D's also a delay and a tone.
#include "transfer_limit.h"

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

class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "BenchParent", "Group", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
};

struct Family {
    const char* model;
    int kind; // the emulator's
    int type;
    // The channels go through the driver's memory write (else as raw command lines), whose
    // model sends a tone line after the program line.
    bool memoryWrite = false;
    bool toneLine = false;
};
constexpr Family kFamilies[] = {
    {"BC785D", 5, 63},   {"BC895XLT", 0, 17, true, true},
    {"BC245XLT", 1, 35}, {"PRO-2052", 3, 43, true, false},
    {"BCT8", 10, 99},    {"BC780XLT", 2, 45},
};

// The Trunk Tracker driver's waits on each line. Every reply line is looked at 1 ms on. A raw
// command line puts no pause on the port; the lines of a memory write (the mode request, the
// program line and the tone line) pause CmdDelay after their carriage return, and the write
// takes a step of 1 ms without a line after the mode reply and, on a model without a tone
// command, after the program line.
TransferLimit::LineWaitsOf TrunkTrackerLineWaits(const Family& family) {
    if (!family.memoryWrite)
        return [](const std::string&) { return TransferLimit::LineWaits{kTrunkTrackerRawCommandWaitMs, 0}; };
    return [toneLine = family.toneLine](const std::string& command) {
        constexpr double step = kTrunkTrackerRawCommandWaitMs;
        if (command == "MD") return TransferLimit::LineWaits{step + step, kTrunkTrackerCmdDelayMs};
        if (command.rfind("PM", 0) == 0)
            return TransferLimit::LineWaits{toneLine ? step : step + step, kTrunkTrackerCmdDelayMs};
        if (command.rfind("CS", 0) == 0) return TransferLimit::LineWaits{step, kTrunkTrackerCmdDelayMs};
        return TransferLimit::LineWaits{step, 0};
    };
}

void BM_KeypadBankDownloadAt9600Baud(benchmark::State& state) {
    const Family& family = kFamilies[state.range(0)];
    state.SetLabel(family.model);
    TemporaryVeltrimHome home;
    UnidenTtEmulator scanner(family.model, family.kind);
    scanner.SetWireBaud(9600);
    scanner.ReportChannelFlags(true);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM7", scanner.PortPath().c_str(), ini.c_str());
    const std::string type = std::to_string(family.type);
    for (const auto& [key, value] : {std::pair{"Type", type.c_str()}, {"PortName", "COM7"}, {"Baud", "9600"}})
        WritePrivateProfileStringA(family.model, key, value, ini.c_str());
    Rig rig(family.model, 1, Radio::CreateRadio(family.type));
    Parent parent;
    DialogRecorder boxes;
    std::unique_ptr<Radio> radio(Radio::CreateRadio(family.type));
    std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
    group->m_radioType = uint16_t(family.type);
    auto* bank = dynamic_cast<Bank*>(group->Banks()[0]);
    const std::size_t channels = bank->Channels().size();
    for (std::size_t c = 0; c < channels; ++c) {
        auto* channel = dynamic_cast<Chan*>(bank->Channels()[c]);
        channel->parm.frequency = DWORD(154000000 + 12500 * c);
        channel->parm.step = 12500;
        channel->parm.modulation = MOD_FM;
        if (family.type == 63) {
            channel->parm.hang = 2000;
            channel->parm.id.value = 1000;
        }
        channel->m_name = "CHANNEL " + std::to_string(c);
    }
    rig.OpenDevice(&parent); // the scanner's own start is not the transfer's
    TransferLimit limit(9600, kTwoStopBitFrame, TrunkTrackerLineWaits(family));
    for (auto _ : state) {
        WhenShown<CBankSelect>([&limit](CBankSelect& select) {
            for (int i = 0; i < 20; ++i)
                select.CheckDlgButton(int(IDC_BANK_FIRST) + i, i == 0 ? BST_CHECKED : BST_UNCHECKED);
            select.CheckDlgButton(IDC_BANK_SETTINGS, BST_UNCHECKED);
            limit.StartClock();
            select.OnOK();
        });
        CMemoryLoader loader;
        limit.Time(state, &scanner, loader, double(channels),
                   [&] { loader.DownloadMemory(group.get(), &rig, nullptr, &parent); });
    }
    limit.Report(state, "channels");
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_KeypadBankDownloadAt9600Baud)
    ->DenseRange(0, int(std::size(kFamilies)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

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
