// The AR-3000 and AR-3000A as the driver meets them, on a pseudo-terminal.
//
// The AR-3000A answers each command line (ended by CR) and ends every reply with its '>'
// prompt. The AR-3000 takes commands without a terminator and reports its status in lines
// ended by LF. The real radio reports while RTS is raised; a pseudo-terminal has no RTS line,
// so the emulator reports where the driver raises RTS for a report: unprompted until the first
// command (the open), and in answer to a status request, a recall or a tune. It stays quiet
// after a bank select or a store, as the radio does while the driver holds RTS low: a report
// then would overwrite the record the driver is about to send.
//
// Status replies carry the memory number (#nn), the frequency in tens of hertz (Y), the mode
// letter, the attenuator (W on, X off), the step (Z) and the signal letter of the level the
// tuned frequency carries (SetSignal), or % while the squelch is closed. An empty memory
// reports 2036 MHz.
#pragma once

#include "testing/radio_emulator.h"

class Ar3000Emulator : public RadioEmulator {
public:
    // `type` is the radio type: 14 AR-3000, 15 AR-3000A.
    explicit Ar3000Emulator(int type);
    ~Ar3000Emulator() override;

    int Bank();

    // How often the AR-3000 reports unprompted before the first command (ms between reports).
    static constexpr std::uint64_t kReportIntervalMs = 100;

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override;

private:
    bool TakeAr3000Command(std::string& input, std::string* command);
    // A tune command ("T 0145.50000 N", with or without the blank before the letter); false
    // when it is not one.
    bool ParseTune(const std::string& text, Channel* channel) const;
    std::string Status(const Channel& channel, int memory) const;
    std::string Reply(const std::string& body) const;

    const int type_;
    int bank_ = 0;
    int memory_ = 0;
    std::uint64_t last_report_quiet_ = 0;
    bool heard_command_ = false;
};
