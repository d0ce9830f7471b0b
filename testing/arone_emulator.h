// The AR-One as the driver meets it on a pseudo-terminal: the SR-2200 command set
// (sr2200_emulator.h) with the AR-One's mode characters and its bandwidth, filter, EN and BF
// settings.
#pragma once

#include "testing/sr2200_emulator.h"

class ArOneEmulator : public Sr2200Emulator {
public:
    ArOneEmulator() : Sr2200Emulator(Model::arone, Deferred{}) { Start(); }
    ~ArOneEmulator() override { Stop(); }
};
