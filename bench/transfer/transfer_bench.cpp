// Whole transfers as the operator starts them, each beside what it cannot be faster than (see
// transfer_limit.h): a generic upload from the simulated receiver, whose driver takes its own
// time for each memory read; a 1,000-channel AR8200 download and a bank of the AR8000 against
// their emulators at 9600 baud; a TrunkTracker IV settings read (every settings node of a
// BCD996XT) and a whole profile read of one holding 50 systems, against the GSS emulator at
// 115200 baud.
#include "../ar8200_bench_rig.h"
#include "transfer_limit.h"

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
#include "testing/ar8000_emulator.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/uniden_gss_emulator.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>

namespace {

// Each channel costs 340 ms of simulated reading, so ten channels set a floor of 3.4 s for one
// upload.
constexpr int kGenericChannels = 10;
constexpr int kAr8200Channels = 1000;
constexpr int kAr8000Channels = 50;
// The simulated receiver's memory read: the read, 100 ms to its check, 40 ms to the status
// request, 100 ms to the VFO request, 100 ms to the end.
constexpr double kSimulatedMemoryReadMs = 340;

// The window exists as soon as the object is constructed, so a Parent can be handed to OpenDevice
// or to the loader straight after its declaration.
class Parent : public CWnd {
public:
    Parent() { CreateEx(0, "BenchParent", "Group", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0); }
};

// The radio is needed only to shape the empty group and is freed on return. The group outlives it
// and so carries the type itself, in m_radioType.
std::unique_ptr<Group> GroupOf(int type) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
    std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
    group->m_radioType = uint16_t(type);
    return group;
}

// The AOR options (channels only, when asked) and the memory map for the first `channels`,
// whose OK starts `limit`'s clock.
void AnswerDialogs(bool aor, int channels, TransferLimit& limit) {
    // Holds `limit` by reference, so the limit must outlive the dialogs; the channel count is
    // copied.
    auto map = [channels, &limit] {
        WhenShown<CTransferMap>([channels, &limit](CTransferMap& dialog) {
            dialog.SetDlgItemInt(IDC_MAP_COUNT, UINT(channels), FALSE);
            // Restarting the clock before OnOK drops the time the dialogs took to appear and be
            // answered, and keeps everything the OK sets going.
            limit.StartClock();
            dialog.OnOK();
        });
    };
    if (!aor) return map();
    WhenShown<CAORTransferOptions>([map](CAORTransferOptions& options) {
        options.CheckDlgButton(IDC_AOR_CHANNELS, 1);
        // Search banks and settings are switched off so that the bytes and waits measured belong
        // to the channels, the items the rates are given in.
        options.CheckDlgButton(IDC_AOR_SEARCH_BANKS, 0);
        options.CheckDlgButton(IDC_AOR_SETTINGS, 0);
        // The map's answer is put in place before this dialog closes, so that it is ready by the
        // time the map can appear.
        map();
        options.OnOK();
    });
}

void BM_GenericUploadFromSimulatedReceiver(benchmark::State& state) {
    // Declared first, so it is destroyed last, after the rig and the windows.
    TemporaryVeltrimHome home;
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    WritePrivateProfileStringA("SIM", "Type", "1", ini.c_str());
    Rig rig("SIM", 1, Radio::CreateRadio(1));
    Parent parent;
    DialogRecorder boxes;
    rig.OpenDevice(&parent); // the device's own start is not the transfer's
    // No port is involved: Time gets a null radio and adds no wire time, so the limit consists of
    // the loader's own pauses and the waits given to AddWaits below.
    TransferLimit limit(0, 0, 0);
    for (auto _ : state) {
        std::unique_ptr<Group> group = GroupOf(1);
        // Called again for each iteration, because every transfer shows its dialogs anew.
        AnswerDialogs(false, kGenericChannels, limit);
        CMemoryLoader loader;
        limit.Time(state, nullptr, loader, kGenericChannels,
                   [&] { loader.UploadMemory(group.get(), &rig, nullptr, &parent); });
        // Adds 10 * 340 = 3400 ms for each upload, matching the ten items Time has just counted.
        limit.AddWaits(kGenericChannels * kSimulatedMemoryReadMs);
    }
    limit.Report(state, "channels");
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_GenericUploadFromSimulatedReceiver)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// An AOR radio on the emulator: its section, the rig, and a group whose first `channels`
// channels hold frequencies and names.
struct AorSetup {
    // The emulator must outlive this object, because the configuration written here leads the rig
    // to the emulator's port.
    AorSetup(RadioEmulator& radio, const char* name, int type, int channels) {
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        // The radio's section names COM7, and this entry ties that name to the path of the
        // emulator's port.
        WritePrivateProfileStringA("Ports", "COM7", radio.PortPath().c_str(), ini.c_str());
        // Kept in a named string because the list below holds only a pointer to its text.
        const std::string typeText = std::to_string(type);
        // Sbits 1 is the code for two stop bits, which is why the limits of both AOR benchmarks
        // use the 11-bit frame: at 9600 baud a byte to the radio takes 11 * 1000 / 9600, about
        // 1.15 ms.
        for (const auto& [key, value] : {std::pair{"Type", typeText.c_str()},
                                         {"PortName", "COM7"},
                                         {"Baud", "9600"},
                                         {"Dbits", "3"},
                                         {"Sbits", "1"}})
            WritePrivateProfileStringA(name, key, value, ini.c_str());
        rig = std::make_unique<Rig>(name, 1, Radio::CreateRadio(type));
        group = GroupOf(type);
        // Counts across banks, so numbering runs on from one bank to the next. Channel 999 gets
        // 145000000 + 12500 * 999 = 157487500.
        int c = 0;
        for (Object* bankObject : group->Banks())
            for (Object* channelObject : static_cast<Bank*>(bankObject)->Channels()) {
                // Leaves the inner loop only; each later bank is still entered and left at its
                // first channel.
                if (c >= channels) break;
                auto* channel = dynamic_cast<Chan*>(channelObject);
                channel->parm.frequency = DWORD(145000000 + 12500 * c);
                channel->parm.step = 12500;
                channel->m_name = "CHANNEL " + std::to_string(c);
                ++c;
            }
        // Opened once here, outside any timed section, so the device's start counts in neither the
        // run nor its limit.
        rig->OpenDevice(&parent);
    }
    // Both benchmarks declare the emulator before the setup, so the device is closed while its
    // port still exists.
    ~AorSetup() {
        rig->CloseDevice();
        scan_shutdown();
    }

    Parent parent;
    DialogRecorder boxes;
    std::unique_ptr<Rig> rig;
    std::unique_ptr<Group> group;
};

void BM_Ar8200DownloadAt9600Baud(benchmark::State& state) {
    Ar8200BenchRig bench(9600);
    AorSetup setup(bench.Radio(), "AR8200", 36, kAr8200Channels);
    TransferLimit limit(9600, kTwoStopBitFrame, kAorRawCommandWaitMs);
    for (auto _ : state) {
        AnswerDialogs(true, kAr8200Channels, limit);
        CMemoryLoader loader;
        // Time works with differences of the emulator's counters, so what passed on the line while
        // the device was opened is left out of the limit.
        limit.Time(state, &bench.Radio(), loader, kAr8200Channels, [&] {
            loader.DownloadMemory(setup.group.get(), setup.rig.get(), nullptr, &setup.parent);
        });
    }
    limit.Report(state, "channels");
}
BENCHMARK(BM_Ar8200DownloadAt9600Baud)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_Ar8000DownloadAt9600Baud(benchmark::State& state) {
    TemporaryVeltrimHome home;
    Ar8000Emulator radio;
    // This speed, the Baud in the radio's section and the baud given to the limit must agree. The
    // limit is calculated from its own figure, so changing one alone would falsify the fraction
    // reported.
    radio.SetWireBaud(9600);
    AorSetup setup(radio, "AR8000", 18, kAr8000Channels);
    TransferLimit limit(9600, kTwoStopBitFrame, kAorRawCommandWaitMs);
    for (auto _ : state) {
        AnswerDialogs(true, kAr8000Channels, limit);
        CMemoryLoader loader;
        limit.Time(state, &radio, loader, kAr8000Channels, [&] {
            loader.DownloadMemory(setup.group.get(), setup.rig.get(), nullptr, &setup.parent);
        });
    }
    limit.Report(state, "channels");
}
BENCHMARK(BM_Ar8000DownloadAt9600Baud)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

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
    TransferLimit limit(115200, kTwoStopBitFrame, kGssRawCommandWaitMs);
    for (auto _ : state) {
        CMemoryLoader loader;
        // The session is started and ended outside Time, so its commands are neither clocked nor
        // counted.
        CTransfer* dialog = loader.BeginReadSession(128, &rig, nullptr, &parent);
        if (dialog == nullptr) {
            state.SkipWithError("the session did not start");
            break;
        }
        DRMBlob global(0, 0), weather(0, 0), service(0, 0), search(0, 0), toneOut(0, 0);
        int failed = 0;
        // Taken after the session has begun, so that only the commands of the settings reads are
        // counted.
        const std::size_t before = scanner.Commands().size();
        std::size_t commands = 0;
        // Zero items are passed because the number of commands is known only after the reads;
        // AddItems supplies it below.
        limit.Time(state, &scanner, loader, 0, [&] {
            // The results are joined with | and not ||, so every read runs even when another has
            // failed, and a nonzero result from any of them leaves `failed` nonzero.
            failed =
                loader.ReadGlobalSettings(&global, dialog) | loader.ReadWeatherSettings(&weather, dialog) |
                loader.ReadServiceSettings(&service, dialog) | loader.ReadSearchSettings(&search, dialog) |
                loader.ReadToneOutSettings(&toneOut, dialog);
            commands = scanner.Commands().size() - before;
        });
        limit.AddItems(double(commands));
        // Ended before the result is checked, so a failed read does not leave the session open.
        loader.EndProgramSession(dialog);
        if (failed != 0) {
            state.SkipWithError("a settings read failed");
            break;
        }
    }
    limit.Report(state, "commands");
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_TtivSettingsReadAt115200Baud)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// Fills the scanner with `systems` conventional systems of one group and two channels each;
// the number of objects made.
int FillProfile(UnidenGssEmulator& scanner, int systems) {
    int objects = 0;
    // Takes what follows the first comma, so "CSY,12" gives "12". A reply without a comma comes
    // back whole, since npos + 1 wraps to 0.
    const auto index = [](const std::string& reply) { return reply.substr(reply.find(',') + 1); };
    for (int s = 0; s < systems; ++s) {
        const std::string system = index(scanner.Program("CSY,CNV,0"));
        scanner.Program("SIN," + system + ",System " + std::to_string(s) + ",1,2,0,1");
        const std::string group = index(scanner.Program("AGC," + system));
        scanner.Program("GIN," + group + ",Group " + std::to_string(s) + ",1,0");
        objects += 2;
        for (int c = 0; c < 2; ++c) {
            const std::string channel = index(scanner.Program("ACC," + group));
            // The frequency figure differs for every channel as long as a group has at most ten:
            // system 49, channel 1 gives 1540000 + 490 + 1 = 1540491.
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
    // Cleared first, so that the number FillProfile returns is the whole of what the profile read
    // finds.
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
    TransferLimit limit(115200, kTwoStopBitFrame, kGssRawCommandWaitMs);
    for (auto _ : state) {
        CMemoryLoader loader;
        CTransfer* dialog = loader.BeginReadSession(128, &rig, nullptr, &parent);
        if (dialog == nullptr) {
            state.SkipWithError("the session did not start");
            break;
        }
        // A new root for each iteration, so no read adds to the objects of the one before.
        Root profile;
        int failed = 0;
        limit.Time(state, &scanner, loader, objectsHeld,
                   [&] { failed = loader.ReadProfile(&profile, dialog); });
        loader.EndProgramSession(dialog);
        if (failed != 0) {
            state.SkipWithError("the profile read failed");
            break;
        }
    }
    limit.Report(state, "objects");
    rig.CloseDevice();
    scan_shutdown();
}
BENCHMARK(BM_TtivProfileReadAt115200Baud)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, since Qt chooses its platform plugin
    // there; offscreen lets the windows work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AfxInstallMessagePump();
    InstallShellWindows();
    InstallRadioWindows();
    InstallTransferWindows();
    // Runs after QApplication has removed the arguments it knows from argc and argv, leaving the
    // rest to the benchmark library.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
