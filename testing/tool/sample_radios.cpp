// The emulated radios of the sample configuration that scripts/run starts: a PCR-1000, a
// BCD996T DMA scanner, a BC785D trunk tracker, an OptoCom board and a GPS receiver, each on a
// pseudo-terminal. On a fresh profile
// it makes the configuration from the sample with those radios added; it then maps their ports
// to the emulators, prints "ready", and runs until its standard input closes (scripts/run hands
// the other end to the program, so the radios live as long as the program), when it maps the
// ports to nothing again.
//
//   build/release/bin/sample_radios build/release/share/veltrim/samples/Veltrim.ini
#include "testing/civ_bus_emulator.h"
#include "testing/nmea_talker.h"
#include "testing/optoscan_stream_encoder.h"
#include "testing/pcr_emulator.h"
#include "testing/sample_configuration.h"
#include "testing/uniden_gss_emulator.h"
#include "testing/uniden_tt_emulator.h"
#include "win/user_folders.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <iterator>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopping = 0;

void Stop(int) {
    stopping = 1;
}

// A call on the tracker's dispatch channel this often, so that its window has something to
// follow: conventional and trunked in turn, the trunked one from an EDACS talk group that the
// window's ID display shows.
constexpr int kCallEverySeconds = 15;
constexpr std::uint32_t kDispatch = 851012500;
constexpr const char* kCallIds[] = {"", "12-345"};

// The DMA scanner's memory: conventional systems whose groups hold the channels it scans, so
// that a profile read from it (the setup wizard's transfer) has sites and frequencies to show.
// One channel has its attenuator on and one records, the two switches the displays mark.
void ProgramSampleScanner(UnidenGssEmulator& scanner) {
    struct Channel {
        const char* name;
        const char* hundredsOfHz;
        const char* attenuator;
        const char* record;
    };
    struct System {
        const char* name;
        const char* quickKey;
        const char* group;
        std::vector<Channel> channels;
    };
    const System systems[] = {
        {"County Fire",
         "1",
         "Fire Dispatch",
         {{"Dispatch", "1540000", "0", "0"},
          {"Fireground", "1541000", "1", "0"},
          {"Tac 2", "1542000", "0", "1"}}},
        {"City Police", "2", "Patrol", {{"North", "4600250", "0", "0"}, {"South", "4600500", "0", "0"}}},
        {"Airport", "3", "Tower", {{"Tower", "1187000", "0", "0"}, {"Ground", "1219000", "0", "0"}}},
    };
    const auto index = [](const std::string& reply) { return reply.substr(reply.find(',') + 1); };
    scanner.ClearSystems();
    for (const System& system : systems) {
        const std::string s = index(scanner.Program("CSY,CNV,0"));
        scanner.Program("SIN," + s + "," + system.name + "," + system.quickKey + ",2,0,1");
        const std::string group = index(scanner.Program("AGC," + s));
        scanner.Program("GIN," + group + "," + system.group + ",1,0");
        for (const Channel& channel : system.channels) {
            const std::string c = index(scanner.Program("ACC," + group));
            scanner.Program("CIN," + c + "," + channel.name + "," + channel.hundredsOfHz + ",NFM,0,0,0,0," +
                            channel.attenuator + ",0,0," + channel.record + ",0");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: sample_radios SAMPLE_CONFIGURATION\n";
        return 2;
    }
    const std::string folder = UserConfigFolder();
    if (folder.empty()) {
        std::cerr << "sample_radios: no configuration folder\n";
        return 1;
    }
    const std::string configuration = folder + "/Veltrim.ini";

    // Stations on two of the frequencies of the first scan list a PCR gets (the HF sample).
    PcrEmulator pcr(9600);
    pcr.SetSignal(10000000, 120);
    pcr.SetSignal(7200000, 90);

    // Each radio spends the wire time of its configured speed (SampleEmulatedRadios), as a
    // real one would: a driver that polls on every answer waits for it on the line.
    UnidenGssEmulator dma(104);
    dma.SetWireBaud(115200);
    ProgramSampleScanner(dma);
    dma.SetScanChannels({154000000, 154100000, 154200000});
    dma.SetSignal(154000000, 150);

    UnidenTtEmulator tracker(kSampleTrunkTrackerModel, 5);
    tracker.SetWireBaud(9600);
    UnidenTtEmulator::Memory memory;
    memory.frequency = kDispatch;
    memory.name = "DISPATCH";
    tracker.SetMemory(5, memory);
    memory.frequency = 154430000;
    memory.name = "FIRE";
    tracker.SetMemory(12, memory);

    // The OptoCom's control channel carries a Motorola system for the trunking data analyzer.
    CivBusEmulator optocom(41);
    optocom.SetWireBaud(9600);
    optocom.SetOptoStream(0x80, optoscan_stream::SampleMotorolaSystem());

    NmeaTalker gps;
    gps.SetWireBaud(4800);
    gps.SetBodies(NmeaTalker::MovingFixBodies(std::time(nullptr), 0));

    std::vector<AddedRadio> radios = SampleEmulatedRadios();
    radios[0].devicePath = pcr.PortPath();
    radios[1].devicePath = dma.PortPath();
    radios[2].devicePath = tracker.PortPath();
    radios[3].devicePath = optocom.PortPath();
    radios[4].devicePath = gps.PortPath();
    if (CreateSampleConfiguration(configuration, argv[1], radios))
        std::cerr << "sample_radios: made " << configuration << " with the emulated radios\n";
    const std::vector<AddedRadio> connected = ConnectSampleRadios(configuration, radios);
    for (const AddedRadio& radio : connected)
        std::cerr << "sample_radios: " << radio.name << " on " << radio.port << " (" << radio.devicePath
                  << ")\n";

    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    std::signal(SIGHUP, Stop);
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "ready" << std::endl;

    char buffer[256];
    std::size_t calls = 0;
    // Each second the GPS receiver's fix moves on.
    for (int second = 1; !stopping; ++second) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 1000);
        if (ready == 0) {
            gps.SetBodies(NmeaTalker::MovingFixBodies(std::time(nullptr), second));
            if (second % kCallEverySeconds == 0)
                tracker.Transmit(kDispatch, kCallIds[calls++ % std::size(kCallIds)], 3000);
            continue;
        }
        if (ready < 0) continue; // a signal: the loop's test decides
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
    DisconnectSampleRadios(configuration, connected);
    return 0;
}
