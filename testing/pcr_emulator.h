// The PCR computer receivers (PCR-1000, PCR-100, PCR-1500, PCR-2500) as their drivers meet
// them, on a pseudo-terminal.
//
// Commands come without separators ("I1?I0?", "H88CJ4101") or ended by CR LF: a command is
// a letter from 'G' on and runs to a '?', a line end, the next command letter or its known
// length ("K0" tunes are 18 characters, "K2" 10, "ME" 21, "J53"/"J54"/"J74" 7, "LD" 7, other
// "J" 5, the rest 4). Replies are lines ended by CR LF:
//   "H101"/"H100"        power on / off: "G000"; "H1?" answers "H101" (on) or "H100"
//   "G300", "G301"       "G000"; "G103"/"G104"/"G105" "G000", then the radio listens at
//                        9600/19200/38400 baud
//   "GD?", "GE?", "G2?"  "GD" + the DSP value (SetGdValue), "GE02", "G200"
//   "K0"/"K1" + 10 digits + "0" + mode + "0" + filter + "00"   tunes the main/sub VFO
//   "K2"/"K3" + 8 hex digits   tunes the main/sub VFO's frequency
//   "H8xx"/"HCxx"        a lockup report, sent once the lockup time asked for has passed
//                        ((xx - 0x80) x 2 ms from the command): "H9"/"HD" + "10" (squelch
//                        open) or "01" (closed); "H800"/"H880" (and "HC..") end it
//   "I0?".."I2?", "I4?".."I6?"   squelch, signal, "I2" value of the main/sub receiver
//   "ME..."              band scope on: sixteen "NE1" lines; off: "G000"
//   other "J", "L" commands   "G000"
// The radio hears and answers only at its own line speed (it reads the port's settings):
// bytes sent at another rate are lost, as a real receiver would take them for noise.
//
//   PcrEmulator radio(38400);              // a radio that listens at 38400 baud
//   radio.SetSignal(145500000, 90);
//   radio.SwitchOff();                     // "H100" unprompted; only "H101" brings it back
//   radio.SendLine("JB60601020304AA");     // an unsolicited report
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PcrEmulator : public RadioEmulator {
public:
    explicit PcrEmulator(unsigned baud = 9600);
    ~PcrEmulator() override;

    // The rate the radio listens and answers at now.
    unsigned Baud();
    // Bytes lost because they came at another rate than the radio's, by the port's rate.
    std::map<unsigned, std::size_t> IgnoredBytes();
    // Whether the radio is switched on.
    bool PowerOn();
    // The radio switches itself off and says so ("H100"); it then listens at 9600 baud, as
    // after a power-up.
    void SwitchOff();
    // An unsolicited line (CR LF added).
    void SendLine(const std::string& line);
    void SetGdValue(std::uint8_t value);
    // The sub receiver's VFO and tunes (PCR-2500).
    Channel SubVfo();
    std::vector<std::uint32_t> SubTunes();
    // The signal the sub receiver reads on a frequency.
    void SetSubSignal(std::uint32_t frequency, std::uint8_t level);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    int UnsolicitedDueMs() override;
    std::string ReplyEnd() const override { return "\r\n"; }

private:
    unsigned PortBaud() const;
    std::string TuneCommand(const std::string& command, bool sub, bool short_form);
    std::string LockupReport(bool sub);
    std::string Scope(const std::string& command);
    std::string Query(const std::string& command);

    int slave_fd_ = -1;
    unsigned baud_;
    bool power_ = false;
    bool restarts_ = false;
    std::uint8_t gd_value_ = 0;
    std::string pending_;
    // When the lockup report asked for is due, for the main and the sub receiver (0: none).
    std::uint64_t lockup_due_[2] = {0, 0};
    std::map<unsigned, std::size_t> ignored_;
    Channel sub_vfo_;
    std::vector<std::uint32_t> sub_tunes_;
    std::map<std::uint32_t, std::uint8_t> sub_signals_;
};
