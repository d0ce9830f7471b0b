// The AR8200 family (AR8200, AR8600, QT-640) as the driver meets it, on a pseudo-terminal.
//
// Commands are two-letter texts ended by CR (an LF after the CR is ignored). Replies are lines
// ended by CR LF:
//   "RX"            the status: RF, ST, AU, MD and AT fields of the VFO
//   "VF"            "VF" (the radio is in VFO mode)
//   "LM"            the level: a blank (squelch open) or '%' (closed) and the three-digit
//                   reading SetSignal gave the tuned frequency
//   "MA" + number   a memory's channel, "MX" + bank letter + two digits and its fields, or
//                   "---" for an empty memory; the number is a bank character ('0'..'9' or a
//                   bank letter) and two digits
//   "MX" + number   stores a memory from its RF, ST, AU, MD, AT and TM fields
//   "RF", "ST", "MD", "AT", "AU", "NL", "AF", "SC", "SI", "LS" with a value set that setting;
//   "AF", "NL", "SI", "LS" alone report it; other known set-up commands and a bare CR get an
//   empty line; "EX" and "QP" (the radio leaves remote control) get nothing; anything else
//   "?".
#pragma once

#include "testing/radio_emulator.h"

#include <map>
#include <string>

class Ar8200Emulator : public RadioEmulator {
public:
    Ar8200Emulator();
    ~Ar8200Emulator() override;

    // The stored text of a memory ("" when none), and the VFO's step in Hz.
    std::string MemoryText(int number);
    std::uint32_t Step();

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    // A setting command with its value ("MD3", "ST012500"); false when `command` is not one.
    bool ApplySetting(const std::string& command);
    std::string Status(const Channel& channel, std::uint32_t step) const;
    std::string MemoryRead(const std::string& number);
    std::string MemoryWrite(const std::string& fields);

    struct MemoryExtra {
        std::uint32_t step = 0;
        std::string text;
    };
    std::uint32_t step_ = 12500;
    bool auto_mode_ = false;
    std::map<std::string, std::string> settings_; // AF, NL, SI, LS, SC as last set
    std::map<int, MemoryExtra> extras_;
};
