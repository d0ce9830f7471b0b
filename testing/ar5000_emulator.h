// The AR5000 as the driver meets it, on a pseudo-terminal.
//
// Commands are texts ended by CR (the LF the driver sends after it is dropped). Every command
// gets a line ended by CR LF: a query of a setting its value, "RX" the VFO or the recalled
// memory with its step, mode and attenuator, "LM" the level as a flag (a blank while the
// squelch is open) and two hex digits, "MR" the recalled memory or "MXnnn ---" when it is empty,
// and every setting command an empty line. A memory write line ("MXnnn RF...") stores the
// memory; "MQ" clears the recalled one.
#pragma once

#include "testing/radio_emulator.h"

class Ar5000Emulator : public RadioEmulator {
public:
    Ar5000Emulator();
    ~Ar5000Emulator() override;

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    std::string Status() const;
    std::string MemoryLine(int number) const;

    int recalled_ = -1; // the memory the radio shows, -1 for the VFO
    unsigned step_ = 12500;
};
