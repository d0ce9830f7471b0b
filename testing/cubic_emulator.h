// A Cubic LCR-2000 (radio types 53 and 54) or CDR-3100 (55) on its addressed bus, as the driver
// meets it. Lines are STX, three address digits, blank-separated items and CR; lines of another
// address are not for it. It answers queries with items, stores and recalls memories, and, once
// told to sweep, sends binary "TB" blocks of signed dBm samples by itself.
//
//   "R?"        the tuning state: F, M, W, P and L (N on type 54)
//   "SS?"       the level SetSignal gave the frequency, as dBm (level - 116, 128 or 134), and
//               "CD1" with it when the level is not 0 (the squelch is open), else "CD0"
//   "X?" "CN?" "CD?" "SA?" "SF?" ":?"   their reports ("OK:" for ":?")
//   "STnnn" "RCnnn"   store the VFO in, and recall it from, memory nnn
//   "SW249"     starts the sweep: from then on a block every sweep period; "TB?" asks for one
//   "K"         stops reporting and sweeping
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <string>

class CubicEmulator : public RadioEmulator {
public:
    explicit CubicEmulator(int type = 53, int address = 0);
    ~CubicEmulator() override;

    // Samples in each sweep block (big-endian 16 bits on the wire).
    void SetBlockSamples(std::uint16_t samples);
    // Answers a sweep start with a test report other than "OK" while set.
    void SetSweepRefused(bool refused);
    // Milliseconds between blocks while sweeping (50 by default; 0 as fast as the wire goes).
    void SetSweepPeriodMs(std::uint64_t period_ms);
    std::uint32_t BlocksSent();
    // The items of the last line that tuned the VFO, as received.
    std::string LastTuningLine();
    // A whole block line as this receiver sends it: `samples` bytes of `dbm`.
    static std::string BlockLine(const std::string& address, std::uint16_t samples, std::int8_t dbm);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\r"; }

private:
    bool Is54() const { return type_ == 54; }
    std::string Address() const;
    std::string Item(const std::string& item, std::string* replies);
    std::string Block();

    int type_;
    int address_;
    std::uint32_t bandwidth_hz_ = 2800;
    std::uint32_t step_hz_ = 1000;
    int squelch_ = 0;
    std::uint16_t block_samples_ = 100;
    bool sweeping_ = false;
    bool sweep_refused_ = false;
    std::uint32_t blocks_sent_ = 0;
    std::uint64_t last_block_ms_ = 0;
    std::uint64_t sweep_period_ms_ = 50;
    std::string last_tuning_line_;
};
