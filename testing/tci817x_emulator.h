// The TCI 8173/8174 receiver and its pan display output, as their drivers meet them on
// pseudo-terminals.
//
// The receiver takes framed commands ('{', the bus address letter, the text, two blanks, '}')
// and answers only its own address: a setting is acknowledged by echoing it ("{!Aaf14200000  }"),
// a query "qX" answers a status item "{!AsX...}". Commands are logged without their frame.
//   "f" + 8 digits    frequency (Hz)          "p..."   mode, bandwidth, codes, attenuation, threshold
//   "n1" + 3 digits   volume                  "i±nnnn" BFO
//   "qr" the signal as "sr" + hex (130 - level), "qf", "qp", "qV", "qi", "qb"
//   "bt0"             starts the self test ("sb0!!"); "qb" answers "0!!" twice, then the result
//
// The pan display answers each '?' with the byte 252 and 128 samples; it logs when each '?' came.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <string>
#include <vector>

class Tci817xEmulator : public RadioEmulator {
public:
    explicit Tci817xEmulator(char address_letter = 'A');
    ~Tci817xEmulator() override;

    // The self test's result ("000" passes).
    void SetBiteResult(const std::string& result);
    int Volume();
    int Bfo();

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "}"; }

private:
    std::string Item(const std::string& body) const;

    char address_;
    char bandwidth_ = '1';
    int volume_ = 0;
    int bfo_ = 0;
    int threshold_ = 127;
    int bite_polls_ = 0;
    std::string bite_result_ = "000";
    bool addressed_ = true; // the command being answered named this receiver
};

class Tci817xPanEmulator : public RadioEmulator {
public:
    Tci817xPanEmulator();
    ~Tci817xPanEmulator() override;

    // Milliseconds on the monotonic clock at which each poll came in.
    std::vector<std::uint64_t> PollTimes();

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;

private:
    std::vector<std::uint64_t> poll_times_;
    std::uint8_t next_level_ = 0;
};
