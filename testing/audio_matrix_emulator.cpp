// The audio matrix switcher emulator.
#include "testing/audio_matrix_emulator.h"

namespace {

std::string Message(int opcode, int first, int second, int address) {
    return std::string{char(0x40 | opcode), char(0x80 | first), char(0x80 | second), char(0x80 | address)};
}

} // namespace

AudioMatrixEmulator::AudioMatrixEmulator() {
    Start();
}

AudioMatrixEmulator::~AudioMatrixEmulator() {
    Stop();
}

int AudioMatrixEmulator::Route(int output) {
    const auto hold = LockState();
    const auto found = routes_.find(output);
    return found == routes_.end() ? 0 : found->second;
}

void AudioMatrixEmulator::SetAnswerAddress(int address) {
    const auto hold = LockState();
    answer_address_ = address;
}

bool AudioMatrixEmulator::TakeCommand(std::string& input, std::string* command) {
    // A message starts at a byte with bit 7 clear; stray data bytes are dropped.
    while (!input.empty() && (input[0] & 0x80) != 0)
        input.erase(0, 1);
    if (input.size() < 4) return false;
    *command = input.substr(0, 4);
    input.erase(0, 4);
    return true;
}

std::string AudioMatrixEmulator::Answer(const std::string& command) {
    const int opcode = command[0] & 0x3F;
    const int first = command[1] & 0x7F;
    const int output = command[2] & 0x7F;
    if ((command[3] & 0x1F) != 1) return {};
    switch (opcode) {
    case 1:
    case 2:
        routes_[output] = first;
        return Message(opcode, first, output, answer_address_);
    case 6:
        return Message(opcode, routes_[output], output, answer_address_);
    case 0x3D:
        return Message(opcode, 2, 5, answer_address_);
    default:
        return Message(opcode, 0, 0, answer_address_);
    }
}
