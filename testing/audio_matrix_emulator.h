// An audio matrix switcher as its driver meets it on a pseudo-terminal: 4-byte messages, an
// opcode (bit 7 clear) and three data bytes (bit 7 set, the last the address). It answers
// each message of its address with the opcode | 0x40: a connect or disconnect (opcode 1 or 2)
// and a query of an output (6) with the output's input, the version query (0x3D) with
// version 2.05, anything else with zero data.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <map>

class AudioMatrixEmulator : public RadioEmulator {
public:
    AudioMatrixEmulator();
    ~AudioMatrixEmulator() override;

    // The input connected to `output` (0: none).
    int Route(int output);
    // Answers carry this address from now on (a switcher set to another address).
    void SetAnswerAddress(int address);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;

private:
    std::map<int, int> routes_;
    int answer_address_ = 1;
};
