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
//
// The WJ-860x and KZ models ("KZ7391", "8604", "KZ7393", "8654", "KZ7398") speak their own
// dialect: detection codes 0..9, bandwidths chosen by number from the list "BWL?" reports,
// "COR" for the squelch, the range ("FRG?"), and
//   "SGV?"                  "0,squelch,dBm,offset" from -140 dBm
//   "SSD?"                  "0,R0," and the levels (140 - level) of the watched sweep range;
//                           after "SSO-1" an "SSD" line every 200 ms by itself until "*RST"
//   "AUS1,8,8", "AUD?"      (KZ-7398) audio on; each "AUD?" then answers "0,0800," and 800
//                           binary bytes counting up (LF and ESC among them), "0,0000," while off
//
// The WJ-8618 and WJ-8615 ("8618", "8615") speak the older dialect: mnemonics of any length
// ("FM", "SS?", "AGC/"), a trailing '/' turning a switch off, "BW n" bandwidth numbers (the
// 8618 takes 1..5, the 8615 1..3), "SS?" the level as a positive number, "CST?"/"CST/" the
// squelch, "RCL?n" choosing a memory that "EXC" recalls. Each query answers a whole item.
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
    // WJ-860x and KZ models.
    int Volume();
    int BandwidthIndex();
    // Audio bytes sent in "AUD" blocks so far (KZ-7398).
    std::uint64_t AudioBytesSent();
    // The range "SSD?" reports levels of (default 100.000 to 100.100 MHz in 25 kHz steps).
    void SetSweepRange(std::uint32_t start, std::uint32_t stop, std::uint32_t step);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\n"; }
    // WJ-860x and KZ: after "SSO-1" the sweep data follow every 200 ms until "*RST".
    std::string Unsolicited(std::uint64_t quiet_ms) override;

private:
    struct Extra {
        std::uint32_t bandwidth = 6000;
        int squelch = 100;
        int rfp = 1;
        int bfo = 0;
        int agc = 0;
        int bandwidth_number = 3; // WJ-860x and KZ: 1-based into the reported list
    };
    bool Is8611() const { return model_ == "8611"; }
    bool Is860x() const;
    bool Is861x() const { return model_ == "8618" || model_ == "8615"; }
    std::string Answer861x(const std::string& command);
    bool Execute861x(const std::string& unit, std::string* reply);
    bool Query860x(const std::string& name, const std::string& argument, std::string* reply);
    bool Set860x(const std::string& name, const std::string& argument);
    std::string SweepData();
    std::string AudioBlock();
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
    int volume_ = 0;
    int antenna_ = 1;
    int recall_choice_ = 0;
    int sao_ = 0;
    bool audio_on_ = false;
    bool sweep_output_ = false;
    std::uint64_t last_sweep_ms_ = 0;
    std::uint64_t audio_sent_ = 0;
    std::uint32_t sweep_start_ = 100000000;
    std::uint32_t sweep_stop_ = 100100000;
    std::uint32_t sweep_step_ = 25000;
};
