// The command sweep over each tool window of the Tools menu that asks for its radio (the scopes,
// the analyzers and the signal data recorder), on a simulated receiver; File > Exit ends it.
#include "command_sweep.h"

namespace {

TEST_F(CommandSweepTest, EveryCommandOfTheToolWindows) {
    CommandSweep sweep(main);
    const struct {
        const char* name;
        UINT command;
    } tools[] = {
        {"RF spectrum analyzer", ID_SPECTRUM_ANALYZER}, {"band scope", ID_BAND_SCOPE},
        {"band occupancy scope", ID_OCCUPANCY_SCOPE},   {"interference analyzer", ID_INTERFERENCE_ANALYZER},
        {"traffic analyzer", ID_TRAFFIC_ANALYZER},      {"signal data recorder", ID_SIGNAL_DATA_RECORDER}};
    for (const auto& tool : tools) {
        const UINT command = tool.command;
        sweep.Sweep(
            Kind(tool.name, [command](const ProgramWindows& w) { w.OpenForRig(command, "SIMHF-2"); }));
    }
}

} // namespace
