// The command sweep over the radio window on a simulated receiver and on the emulated PCR
// receiver, DMA scanner and trunk tracker (each on its pseudo-terminal, as scripts/run starts
// them); File > Exit ends it.
#include "command_sweep.h"
#include "emulated_sample_radios.h"

namespace {

class SweptRadios : public ::testing::Environment {
public:
    void TearDown() override { radios.Stop(); }
    static bool Start() {
        return radios.Start([](PcrEmulator& pcr) { pcr.SetSignal(7200000, 90); });
    }
    static inline EmulatedSampleRadios radios;
};

::testing::Environment* const swept_radios = ::testing::AddGlobalTestEnvironment(new SweptRadios);

class RadioWindowSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(RadioWindowSweep, EveryCommandOfTheRadioWindow) {
    ASSERT_TRUE(SweptRadios::Start());
    CMDIFrameWnd* main = SweptRadios::radios.program.Main();
    ASSERT_NE(main, nullptr);
    const std::string rig = GetParam();
    CommandSweep sweep(main);
    sweep.Sweep({"radio window on " + rig, 0, [main, rig]() -> CFrameWnd* {
                     ProgramWindows{main}.OpenRadioWindow(rig);
                     return main->MDIGetActive();
                 }});
    EXPECT_GT(sweep.sent, 50);
}

INSTANTIATE_TEST_SUITE_P(Radios, RadioWindowSweep,
                         ::testing::Values("SIMVHF-1", "PCR1000-3", "BCD996T-4", "BC785D-5"));

} // namespace
