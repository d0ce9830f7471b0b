// Whole channel transfers as the operator starts them, in channels per second: a generic
// upload from the simulated receiver (whose driver paces each memory read itself), and an
// AR8200 channel download against its emulator spending the wire time of 9600 baud. The
// AR8200 case reports the wire-time limit beside it: the bytes each channel puts on the line
// both ways at 10 bits a byte. A TrunkTracker IV settings read (every settings node of a
// BCD996XT) against the GSS emulator at 115200 baud reports commands per second beside its
// wire-time limit. A whole profile read of a BCD996XT holding 50 systems reports objects per
// second beside the same limit.
#include "../ar8200_bench_rig.h"

#include "radio/radio_module.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "transfer/Load.h"
#include "transfer/transfer_module.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/device_fields.h"
#include "mfc/win_app.h"
#include "mfc/wnd.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/uniden_gss_emulator.h"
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

void BM_TtivSettingsReadAt115200Baud(benchmark::State& state) {
    TemporaryVeltrimHome home;
    UnidenGssEmulator scanner(128);
    scanner.SetWireBaud(115200);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM7", scanner.PortPath().c_str(), ini.c_str());
    // A Baud of 65535 is the line's 115200.
    for (const auto& [key, value] :
         {std::pair{"Type", "128"}, {"PortName", "COM7"}, {"Baud", "65535"}, {"Dbits", "3"}, {"Sbits", "1"}})
        WritePrivateProfileStringA("Scanner", key, value, ini.c_str());
    Rig rig("Scanner", 1, Radio::CreateRadio(128));
    Parent parent;
    DialogRecorder boxes;
    std::size_t commands = 0;
    std::size_t wireBytes = 0;
    for (auto _ : state) {
        CMemoryLoader loader;
        CTransfer* dialog = loader.BeginReadSession(128, &rig, nullptr, &parent);
        if (dialog == nullptr) {
            state.SkipWithError("the session did not start");
            break;
        }
        // Counts each command and, when the next goes out, the reply the last one had.
        auto send = loader.m_link.rawCommand;
        auto replyBytes = [&loader] {
            const char* reply = reinterpret_cast<const char*>(&loader.DeviceCopy()) + DEVICE_FIELD_REPLY_TEXT;
            return strnlen(reply, DEVICE_FIELD_REPLY_TEXT_SIZE) + 1;
        };
        loader.m_link.rawCommand = [&, send](const char* text) {
            ++commands;
            wireBytes += std::strlen(text) + replyBytes();
            return send(text);
        };
        DRMBlob global(0, 0), weather(0, 0), service(0, 0), search(0, 0), toneOut(0, 0);
        const int failed =
            loader.ReadGlobalSettings(&global, dialog) | loader.ReadWeatherSettings(&weather, dialog) |
            loader.ReadServiceSettings(&service, dialog) | loader.ReadSearchSettings(&search, dialog) |
            loader.ReadToneOutSettings(&toneOut, dialog);
        wireBytes += replyBytes();
        loader.m_link.rawCommand = send;
        loader.EndProgramSession(dialog);
        if (failed != 0) {
            state.SkipWithError("a settings read failed");
            break;
        }
    }
    state.counters["commands_per_s"] = benchmark::Counter(double(commands), benchmark::Counter::kIsRate);
    state.counters["wire_limit_commands_per_s"] =
        commands ? 11520.0 * double(commands) / double(wireBytes) : 0;
    state.counters["wire_bytes_per_command"] = commands ? double(wireBytes) / double(commands) : 0;
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_TtivSettingsReadAt115200Baud)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Fills the scanner with `systems` conventional systems of one group and two channels each;
// the number of objects made.
int FillProfile(UnidenGssEmulator& scanner, int systems) {
    int objects = 0;
    const auto index = [](const std::string& reply) { return reply.substr(reply.find(',') + 1); };
    for (int s = 0; s < systems; ++s) {
        const std::string system = index(scanner.Program("CSY,CNV,0"));
        scanner.Program("SIN," + system + ",System " + std::to_string(s) + ",1,2,0,1");
        const std::string group = index(scanner.Program("AGC," + system));
        scanner.Program("GIN," + group + ",Group " + std::to_string(s) + ",1,0");
        objects += 2;
        for (int c = 0; c < 2; ++c) {
            const std::string channel = index(scanner.Program("ACC," + group));
            scanner.Program("CIN," + channel + ",Channel " + std::to_string(c) + "," +
                            std::to_string(1540000 + s * 10 + c) + ",NFM,76,0,0,0,0,0,0,0,0");
            ++objects;
        }
    }
    return objects;
}

void BM_TtivProfileReadAt115200Baud(benchmark::State& state) {
    TemporaryVeltrimHome home;
    UnidenGssEmulator scanner(128);
    scanner.SetWireBaud(115200);
    scanner.ClearSystems();
    const int objectsHeld = FillProfile(scanner, 50);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("Ports", "COM7", scanner.PortPath().c_str(), ini.c_str());
    for (const auto& [key, value] :
         {std::pair{"Type", "128"}, {"PortName", "COM7"}, {"Baud", "65535"}, {"Dbits", "3"}, {"Sbits", "1"}})
        WritePrivateProfileStringA("Scanner", key, value, ini.c_str());
    Rig rig("Scanner", 1, Radio::CreateRadio(128));
    Parent parent;
    DialogRecorder boxes;
    std::size_t objects = 0;
    std::size_t wireBytes = 0;
    for (auto _ : state) {
        CMemoryLoader loader;
        CTransfer* dialog = loader.BeginReadSession(128, &rig, nullptr, &parent);
        if (dialog == nullptr) {
            state.SkipWithError("the session did not start");
            break;
        }
        auto send = loader.m_link.rawCommand;
        auto replyBytes = [&loader] {
            const char* reply = reinterpret_cast<const char*>(&loader.DeviceCopy()) + DEVICE_FIELD_REPLY_TEXT;
            return strnlen(reply, DEVICE_FIELD_REPLY_TEXT_SIZE) + 1;
        };
        loader.m_link.rawCommand = [&, send](const char* text) {
            wireBytes += std::strlen(text) + replyBytes();
            return send(text);
        };
        Root profile;
        const int failed = loader.ReadProfile(&profile, dialog);
        wireBytes += replyBytes();
        loader.m_link.rawCommand = send;
        loader.EndProgramSession(dialog);
        if (failed != 0) {
            state.SkipWithError("the profile read failed");
            break;
        }
        objects += std::size_t(objectsHeld);
    }
    state.counters["objects_per_s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
    state.counters["wire_limit_objects_per_s"] = objects ? 11520.0 * double(objects) / double(wireBytes) : 0;
    state.counters["wire_bytes_per_object"] = objects ? double(wireBytes) / double(objects) : 0;
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_TtivProfileReadAt115200Baud)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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
