// A WJ receiver as its driver meets it: the 87xx models (the model text in its identification
// says which) and the 8611 variant, served on a pseudo-terminal or, through CommandHandler(),
// as the command handler of a simulated GPIB instrument.
//
// Commands are three-letter mnemonics joined by ';' in lines ended by LF, a value directly
// behind the mnemonic ("FRQ162.55", "DET2"); a mnemonic ending in '?' asks ("RCL?12" asks for
// memory 12). On the pseudo-terminal each line's answers go back as one LF-ended line of
// "TAG value" items joined by ';'; the GPIB instrument adds the headers itself, so the handler
// answers values only and leaves the 488.2 common commands (*IDN?, *ESR?, *TST?, *CLS, *ESE,
// *SRE) to the instrument.
//
//   "STS?"                  the whole tuning state as tagged items (FRQ, DET, BWC, SQL, ...)
//   "SGV?"                  87xx: "dBm,squelch"; 8611: "0,squelch,dBm,offset"; the level
//                           SetSignal gave the frequency is dBm above the floor (-135 or -140)
//   "RCL?n", "STO n", "RCE n"  a memory's fields, storing and recalling one
//   "CTL n", "CTL?"         local (0), remote (1), remote with local lock-out (2)
// An unknown mnemonic sets the command-error bit of the event status register.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class WjEmulator : public RadioEmulator {
public:
    // `model` is the identification's model text: "8711", "1000", "8712", "8723", "8710", "8611".
    explicit WjEmulator(std::string model = "8711");
    ~WjEmulator() override;

    // The identification a GPIB instrument built for this radio answers to "*IDN?".
    std::string Identity() const;
    // A handler for gpib::SimulatedInstrument::SetCommandHandler, on this radio's state.
    std::function<bool(const std::string& unit, std::string* reply)> CommandHandler();

    // Readings answer asterisks (no signal measured) while set.
    void SetAsterisks(bool asterisks);
    // Identification without the model text while set (a receiver of another model).
    void SetWrongModel(bool wrong);

    int ControlMode();
    std::uint32_t Bandwidth();
    int Squelch();
    int EventStatus();

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\n"; }

private:
    struct Extra {
        std::uint32_t bandwidth = 6000;
        int squelch = 100;
        int rfp = 1;
        int bfo = 0;
        int agc = 0;
    };
    bool Is8611() const { return model_ == "8611"; }
    // One command unit; false when the radio does not know it. *reply gets a query's value.
    bool Execute(const std::string& unit, std::string* reply);
    bool Query(const std::string& name, const std::string& argument, std::string* reply);
    bool Set(const std::string& name, const std::string& argument);
    std::string Status();
    std::string Reading();

    std::string model_;
    Extra extra_;
    std::map<int, Extra> memory_extras_;
    int control_ = 0;
    int esr_ = 0;
    int agt_ = 0;
    int afc_ = 0;
    int blanker_ = 0;
    int rf_gain_ = 0;
    bool asterisks_ = false;
    bool wrong_model_ = false;
};
