// The command sweep over the radio window on a simulated receiver and on the emulated PCR
// receiver, DMA scanner and trunk tracker (each on its pseudo-terminal, as scripts/run starts
// them); File > Exit ends it.
#include "command_sweep.h"

#include "testing/pcr_emulator.h"
#include "testing/uniden_gss_emulator.h"
#include "testing/uniden_tt_emulator.h"

namespace {

class SweptRadios : public ::testing::Environment {
public:
    void TearDown() override {
        if (program.started) {
            EXPECT_TRUE(program.Exit()) << "File > Exit did not end the program";
        }
        program.Stop();
        pcr.reset();
        dma.reset();
        tracker.reset();
    }
    static bool Start() {
        if (program.started) return true;
        pcr = std::make_unique<PcrEmulator>(9600);
        pcr->SetSignal(7200000, 90);
        dma = std::make_unique<UnidenGssEmulator>(104);
        dma->SetScanChannels({154000000, 154100000});
        tracker = std::make_unique<UnidenTtEmulator>("BC785D", 5);
        UnidenTtEmulator::Memory memory;
        memory.frequency = 851012500;
        memory.name = "DISPATCH";
        tracker->SetMemory(5, memory);
        std::vector<AddedRadio> radios = SampleEmulatedRadios();
        radios[0].devicePath = pcr->PortPath();
        radios[1].devicePath = dma->PortPath();
        radios[2].devicePath = tracker->PortPath();
        return program.Start(radios);
    }
    static inline WholeProgram program;
    static inline std::unique_ptr<PcrEmulator> pcr;
    static inline std::unique_ptr<UnidenGssEmulator> dma;
    static inline std::unique_ptr<UnidenTtEmulator> tracker;
};

::testing::Environment* const swept_radios = ::testing::AddGlobalTestEnvironment(new SweptRadios);

class RadioWindowSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(RadioWindowSweep, EveryCommandOfTheRadioWindow) {
    ASSERT_TRUE(SweptRadios::Start());
    CMDIFrameWnd* main = SweptRadios::program.Main();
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
