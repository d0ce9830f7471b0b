// The AR5000 as the driver meets it, on a pseudo-terminal, and the line protocol its successors
// (ar5001d_emulator.h) keep.
//
// Commands are texts ended by CR (the LF the driver sends after it is dropped). Every command
// gets a line ended by CR LF: a query of a setting its value, "RX" the VFO or the recalled
// memory with its step, mode and attenuator, the level query the level (a blank while the
// squelch is open), "MR" the recalled memory or "MXnnn ---" when it is empty, and every setting
// command an empty line. A memory write line ("MXnnn RF...") stores the memory; "MQ" clears the
// recalled one. A memory reply carries the channel's last three digits, whatever the model
// numbers its memories with.
#pragma once

#include "testing/radio_emulator.h"

#include <cstdint>
#include <optional>
#include <string>

class Ar5000Emulator : public RadioEmulator {
public:
    Ar5000Emulator();
    ~Ar5000Emulator() override;

protected:
    // For a successor, which starts the thread itself once it is built.
    struct Deferred {};
    explicit Ar5000Emulator(Deferred) {}

    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

    // What differs between the models: the mode's digits, the level line, the setting
    // queries' replies, the digits of a memory number and the name the VFO is reported under.
    virtual std::string ModeText(std::uint8_t mode) const;
    virtual std::optional<std::uint8_t> ModeOf(const std::string& text) const;
    virtual std::size_t ModeDigits() const { return 1; }
    virtual const char* LevelQuery() const { return "LM"; }
    virtual std::string LevelLine(std::uint8_t level) const;
    // The reply to a setting query, or nothing when `command` is none.
    virtual std::optional<std::string> SettingReply(const std::string& command) const;
    virtual std::size_t MemoryDigits() const { return 3; }
    virtual const char* VfoName() const { return "VE"; }

private:
    std::string Status() const;
    std::string MemoryLine(int number) const;

    int recalled_ = -1; // the memory the radio shows, -1 for the VFO
    unsigned step_ = 12500;
};
