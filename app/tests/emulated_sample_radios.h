// The whole program on the sample configuration, with the PCR receiver, the DMA scanner and the
// trunk tracker emulated on their pseudo-terminals as scripts/run starts them. OPTOCOM-6 keeps its
// port unmapped: its window is one of a radio that does not answer.
#pragma once

#include "program_fixture.h"

#include "testing/pcr_emulator.h"
#include "testing/uniden_gss_emulator.h"
#include "testing/uniden_tt_emulator.h"

#include <functional>
#include <memory>
#include <vector>

class EmulatedSampleRadios {
public:
    // Starts the emulators and the program once; a later call finds it started. `beforeStart`
    // sets the PCR receiver up before the program first opens its port.
    bool Start(const std::function<void(PcrEmulator&)>& beforeStart = {}) {
        if (program.started) return true;
        pcr = std::make_unique<PcrEmulator>(9600);
        if (beforeStart) beforeStart(*pcr);
        dma = std::make_unique<UnidenGssEmulator>(104);
        dma->SetScanChannels({154000000, 154100000});
        tracker = std::make_unique<UnidenTtEmulator>(kSampleTrunkTrackerModel, 5);
        // A scanner with nothing in its memory gives an empty scan list, and no window.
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
    // File > Exit must end the program; the emulators go after it.
    void Stop() {
        if (program.started) {
            EXPECT_TRUE(program.Exit()) << "File > Exit did not end the program";
        }
        program.Stop();
        pcr.reset();
        dma.reset();
        tracker.reset();
    }

    WholeProgram program;
    std::unique_ptr<PcrEmulator> pcr;
    std::unique_ptr<UnidenGssEmulator> dma;
    std::unique_ptr<UnidenTtEmulator> tracker;
};
