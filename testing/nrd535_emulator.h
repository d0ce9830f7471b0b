// A JRC NRD-535 as its driver meets it on a pseudo-terminal: CR-ended commands of a letter (or
// "U" and a digit) and a value; the queries answer a CR-ended line named by the same letter.
//
//   "I"          the report: attenuator, filter, mode, 8 frequency digits (Hz), AGC; "IV"
//                after the recall of an empty memory
//   "I1", "I0"   automatic reports on and off (on: a report and a signal line every 100 ms)
//   "Cnnn"       recalls memory nnn ("Cnnn", or "CnnnV" for an empty one)
//   "Lnnn[nnn]"  memory nnn's report ("LnnnV" when empty); "L" alone the current channel
//   "Knnn..."    stores the report's fields in memory nnn; "U5nnn" clears it
//   "Q", "M"     squelch ('0' open) and signal (255 - level, three digits)
//   "R1hhmm"     sets the clock; "H" answers "H1"
// Empty commands (a lone CR) are taken and ignored.
#pragma once

#include "testing/radio_emulator.h"

#include <string>

class Nrd535Emulator : public RadioEmulator {
public:
    Nrd535Emulator();
    ~Nrd535Emulator() override;

    // The clock last set ("hhmm", empty while never set); automatic reports on.
    std::string Clock();
    bool Reporting();

protected:
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    std::string Report(const Channel& channel) const;
    bool SetReport(const std::string& fields, Channel* channel) const;
    std::string MemoryReply(char letter, int number);

    std::string clock_;
    bool reporting_ = false;
    bool empty_channel_ = false; // recalled an empty memory: "I" answers "IV"
    char report_mode_ = '0';
    int channel_ = 0;
    int agc_ = 0;
    char filter_ = '2';
    std::uint64_t last_report_ms_ = 0;
};
