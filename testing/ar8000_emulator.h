// The AR8000 as the driver meets it, on a pseudo-terminal.
//
// Commands are two-letter texts ended by CR (an LF after the CR is ignored); a memory read is
// three digits with no terminator. Replies are lines ended by CR LF: "MD" reports the mode
// digit, "VA" and "RF" the VFO with its step, mode and attenuator, "LM" the level in two hex
// digits (bit 7 set while the squelch is closed), a memory read the memory's bank and number
// and its channel, or "---" for an empty memory. A tune, a store and a bare CR get an empty
// line.
//
// Its memory as a transfer reaches it: banks A-J and a-j of channels 00-49 ("MR" reads one as
// "MX" bank, channel, frequency, step, mode, attenuator, protect and 7-character text, or
// "MX" and "---" when empty; "MX" with the fields stores one, "MP" protects and "MQ" clears the
// last one named), 20 search banks ("SR" reads, "SE" stores), the search-bank and memory-bank
// links ("BS", "BM": 20 letters or "-", a letter to link, a letter and "-" to unlink), and the
// settings that take one value ("MC", "PA", "SN" and the others: the name alone reads, the
// name and a value sets). Set-up commands get an empty line.
#pragma once

#include "testing/radio_emulator.h"

#include <array>
#include <optional>

class Ar8000Emulator : public RadioEmulator {
public:
    Ar8000Emulator();
    ~Ar8000Emulator() override;

    struct TransferMemory {
        Channel channel;
        std::uint32_t step = 12500;
        bool stepPlus = false;
        bool protect = false;
        std::string text; // 7 characters as the radio keeps them
    };
    struct SearchBank {
        std::uint32_t lower = 0, upper = 0, step = 0;
        bool stepPlus = false, autoMode = false, attenuator = false;
        char modeDigit = '1';
        std::string text;
    };
    static constexpr int kBanks = 20, kChannels = 50;

    // Bank index 0-19 (A-J, a-j), channel 0-49.
    std::optional<TransferMemory> MemoryAt(int bank, int channel);
    void SetMemoryAt(int bank, int channel, const TransferMemory& memory);
    // Search bank 0-19; an unset bank is empty (lower 0).
    SearchBank SearchBankAt(int n);
    void SetSearchBankAt(int n, const SearchBank& bank);
    // Bit n: bank n linked.
    std::uint32_t Links(bool search);
    void SetLinks(bool search, std::uint32_t mask);
    // A single-value setting's text ("MC" -> "1"); empty when never set.
    std::string Setting(const std::string& name);
    void SetSetting(const std::string& name, const std::string& value);

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    // "RF0145500000 ST012500 MD1 AT0" (mode and attenuator optional); false when not one.
    bool ParseFrequencyCommand(const std::string& text, Channel* channel) const;
    std::string Status(const char* name, const Channel& channel) const;
    // The transfer's commands; false when `command` is none of them.
    bool AnswerTransfer(const std::string& command, std::string* reply);

    std::map<int, TransferMemory> banked_;
    std::array<SearchBank, kBanks> searchBanks_{};
    std::uint32_t links_[2] = {0, 0}; // memory banks, search banks
    std::map<std::string, std::string> settings_;
    int selectedBank_ = 0, selectedChannel_ = 0;
};
