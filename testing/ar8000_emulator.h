// The AR8000 as the driver meets it, on a pseudo-terminal.
//
// Commands are two-letter texts ended by CR (an LF after the CR is ignored); a memory read is
// three digits with no terminator. Replies are lines ended by CR LF: "MD" reports the mode
// digit, "VA" and "RF" the VFO with its step, mode and attenuator, "LM" the level in two hex
// digits (bit 7 set while the squelch is closed), a memory read the memory's bank and number
// and its channel, or "---" for an empty memory. A tune, a store and a bare CR get an empty
// line.
#pragma once

#include "testing/radio_emulator.h"

class Ar8000Emulator : public RadioEmulator {
public:
    Ar8000Emulator();
    ~Ar8000Emulator() override;

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    // "RF0145500000 ST012500 MD1 AT0" (mode and attenuator optional); false when not one.
    bool ParseFrequencyCommand(const std::string& text, Channel* channel) const;
    std::string Status(const char* name, const Channel& channel) const;
};
