#include "testing/dfp_emulator.h"

#include <cstdio>

namespace {
constexpr std::uint64_t kRecordPeriodMs = 100;
}

DfpEmulator::DfpEmulator() {
    Start();
}

DfpEmulator::~DfpEmulator() {
    Stop();
}

void DfpEmulator::SetVector(int p, int q) {
    auto lock = LockState();
    p_ = p;
    q_ = q;
}

void DfpEmulator::SetAntennas(std::string line) {
    auto lock = LockState();
    antennas_ = std::move(line);
}

bool DfpEmulator::TakeCommand(std::string& input, std::string* command) {
    DropLeadingLineFeeds(input);
    return TakeLine(input, '\r', command);
}

std::string DfpEmulator::Answer(const std::string& command) {
    if (command == "MRESET") {
        started_ = false;
        return "CLS\r\nOK\r\n";
    }
    if (command == "MODEL") return "DFP-1000B\r\n";
    if (command == "STATUS") return "S 00 00\r\n";
    if (command == "BAND=00") return antennas_ + "\r\n";
    if (command == "START") {
        started_ = true;
        last_ms_ = 0;
        return {};
    }
    if (command == "STOP") started_ = false;
    return "OK\r\n";
}

std::string DfpEmulator::Unsolicited(std::uint64_t) {
    const std::uint64_t now = NowMs();
    if (!started_ || now - last_ms_ < kRecordPeriodMs) return {};
    last_ms_ = now;
    char record[32];
    std::snprintf(record, sizeof record, "B%04d%04dS42ABCD\r\n", p_ % 10000, q_ % 10000);
    return record;
}
