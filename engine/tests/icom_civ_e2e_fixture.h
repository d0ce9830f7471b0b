// The Icom CI-V receivers' end-to-end fixture: stations on an emulated CI-V line (a
// pseudo-terminal), reached through the configuration's port map, one fixture per model.
#pragma once

#include "testing/civ_bus_emulator.h"
#include "testing/radio_e2e_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

class IcomRadio : public RadioTest<CivBusEmulator> {
protected:
    static constexpr std::uint8_t kR7000 = 5;
    static constexpr std::uint8_t kR7100 = 6;
    static constexpr std::uint8_t kR7100A = 7;
    static constexpr std::uint8_t kR9000 = 8;
    static constexpr std::uint8_t kIc706 = 21;
    static constexpr std::uint8_t kR8500 = 28;
    static constexpr std::uint8_t kRefused = 29;
    static constexpr std::uint8_t kR10 = 37;
    static constexpr std::uint8_t kR20 = 97;
    static constexpr std::uint8_t kR75 = 98;

    explicit IcomRadio(std::uint8_t type = kR8500, WORD baud = 9600)
        : RadioTest({type, baud, "ICOM"}, [type] { return std::make_unique<CivBusEmulator>(type); }) {}

    // The models that read their squelch on a line get one (DCD); the bus is shared.
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        if (record.Type == kR7000 || record.Type == kR7100A) record.Signal = signal_;
        record.Share = 1;
        record.Flags |= flags_;
        return record;
    }

    std::uint8_t signal_ = 1;
    std::uint32_t flags_ = 0;
};

class R8500Radio : public IcomRadio {};

class R7100Radio : public IcomRadio {
protected:
    R7100Radio() : IcomRadio(kR7100) {}
};

class R10Radio : public IcomRadio {
protected:
    // The clone image crosses the line as hex text, one 16-byte block a frame behind the last
    // one's drain: about 50 s at 9600 baud, more than even the long wait allows; a quarter of
    // that at 38400.
    R10Radio() : IcomRadio(kR10, 38400) { flags_ = DEVICE_FLAG_LONG_WAIT; }
};

class R75Radio : public IcomRadio {
protected:
    R75Radio() : IcomRadio(kR75) {}
};
