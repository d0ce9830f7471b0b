// The Ten-Tec RX331/RX340 as its driver meets it on a pseudo-terminal.
//
// A command line is '$', the bus address, items and a carriage return; lines for another
// address are ignored. Set items: "F" MHz, "D" mode digit, "K" attenuator 1..3, "Q" squelch,
// "I" bandwidth kHz, "B" bfo kHz, "R n" recall memory n, "W n" store the VFO in memory n,
// "*R1"/"*R0" remote on or off. Queries: a line holding "JTM" is answered with the status
// line ("S1F10.000000D7K1Q20I6.000B0.000"), "JXTM" with the level first, "X" alone with
// "X" and the level, "H0U5V" and "H0V" with the version "V1.23". SetLocal() makes the status
// report front-panel control (S0).
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <string>

class Rx3x0Emulator : public RadioEmulator {
public:
    explicit Rx3x0Emulator(int address = 1);
    ~Rx3x0Emulator() override;

    void SetLocal(bool local);
    int RemoteRequests(); // "*R1" lines received
    int Squelch();

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    std::string Status();

    int address_;
    bool local_ = false;
    int remote_requests_ = 0;
    int squelch_ = 20;
    int bandwidth_hz_ = 6000;
    int bfo_hz_ = 0;
};
