// A DFP-1000 direction-finding processor on a serial line: "NAME=value" commands ended by CR LF,
// answered by "OK" (and "CLS" after "MRESET"), its model, a status line, its antenna list; after
// "START" it streams 16-character bearing records ('B', P and Q as four digits each, 'S', two
// digits, four more) until "STOP".
#pragma once

#include "testing/radio_emulator.h"

#include <string>

class DfpEmulator : public RadioEmulator {
public:
    DfpEmulator();
    ~DfpEmulator() override;

    // The P and Q of the records streamed (2048 is the centre of each).
    void SetVector(int p, int q);
    void SetAntennas(std::string line);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override { return "\r\n"; }

private:
    int p_ = 3048;
    int q_ = 2048;
    std::string antennas_ = "C LOOP,30-300/5 DIPOLE,300-1000/-3";
    bool started_ = false;
    std::uint64_t last_ms_ = 0;
};
