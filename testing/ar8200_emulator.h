// The AR8200 family (AR8200, AR8600, QT-640) as the driver meets it, on a pseudo-terminal.
//
// Commands are two-letter texts ended by CR (an LF after the CR is ignored). Replies are lines
// ended by CR LF:
//   "RX"            the status: RF, ST, AU, MD and AT fields of the VFO
//   "VF"            "VF" (the radio is in VFO mode)
//   "LM"            the level: a blank (squelch open) or '%' (closed) and the three-digit
//                   reading SetSignal gave the tuned frequency
//   "MA" + number   a memory's channel, "MX" + bank letter + two digits and its fields, or
//                   "---" for an empty memory; the number is a bank character ('0'..'9' or a
//                   bank letter) and two digits
//   "MX" + number   stores a memory from its RF, ST, AU, MD, AT and TM fields
//   "RF", "ST", "MD", "AT", "AU", "NL", "AF", "SC", "SI", "LS" with a value set that setting;
//   "AF", "NL", "SI", "LS" alone report it; other known set-up commands and a bare CR get an
//   empty line; "EX" and "QP" (the radio leaves remote control) get nothing; anything else
//   "?".
// Its memory as a transfer reaches it:
//   "MR" + number   selects a memory (memory mode): its channel as "MA" gives it, or "?" when
//                   empty; "RX" then reports that memory; "MP" protects, "MQ" clears it
//   "TB" + bank     the bank's 8-character name; with the name, stores it
//   "SR", "SE"      40 search banks (A-T, a-t): "SR" reads one ("SRA ---" when empty), "SE" stores
//   "GM"/"GS" + g   selects scan or search group g; "GM", "GS" and "GV" (the VFO search) read
//                   its levels; "XA", "XB", "XD", "XP", "XM" (scan), "SA", "SB", "SD", "SP", "AS"
//                   (search) and "DA", "DB", "DD", "DP", "VT" (VFO search) set them; "BM", "BS"
//                   read the group's linked banks ("BM" + group digit + 20 characters), "BM%" /
//                   "BS%" clear them and "BM"/"BS" + letters set them
//   "PP", "PA", "PI", "TI", "DT", "LB", "VL", "VR", "OM", "MC": the radio's settings (the name
//                   alone reads, with a value sets; "OM2 " + text stores the opening message)
#pragma once

#include "testing/radio_emulator.h"

#include <array>
#include <map>
#include <optional>
#include <string>

class Ar8200Emulator : public RadioEmulator {
public:
    Ar8200Emulator();
    ~Ar8200Emulator() override;

    // The stored text of a memory ("" when none), and the VFO's step in Hz.
    std::string MemoryText(int number);
    std::uint32_t Step();

    // A memory as a transfer sees it: bank 0-19 and channel 0-99 make number bank * 100 + channel.
    struct TransferMemory {
        Channel channel;
        std::uint32_t step = 12500;
        bool stepPlus = false, autoMode = false, protect = false;
        std::string text;
    };
    struct SearchBank {
        std::uint32_t lower = 0, upper = 0, step = 0;
        bool stepPlus = false, autoMode = false, attenuator = false;
        char modeDigit = '1';
        std::string text;
    };
    // A scan group (0-9), search group (10-19) or the VFO search (20): setting name to text.
    using Group = std::map<std::string, std::string>;
    static constexpr int kSearchBanks = 40;

    std::optional<TransferMemory> MemoryAt(int number);
    void SetMemoryAt(int number, const TransferMemory& memory);
    std::string BankName(int bank);
    void SetBankName(int bank, const std::string& name);
    SearchBank SearchBankAt(int n);
    void SetSearchBankAt(int n, const SearchBank& bank);
    Group GroupAt(int index);
    void SetGroupAt(int index, const Group& group);
    std::string Setting(const std::string& name);
    void SetSetting(const std::string& name, const std::string& value);

protected:
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    // A setting command with its value ("MD3", "ST012500"); false when `command` is not one.
    bool ApplySetting(const std::string& command);
    std::string Status(const Channel& channel, std::uint32_t step) const;
    std::string MemoryRead(const std::string& number);
    std::string MemoryWrite(const std::string& fields);
    // The transfer's commands; false when `command` is none of them.
    bool AnswerTransfer(const std::string& command, std::string* reply);
    std::string GroupReply(int index) const;

    struct MemoryExtra {
        std::uint32_t step = 0;
        std::string text;
        bool stepPlus = false, autoMode = false, protect = false;
    };
    std::uint32_t step_ = 12500;
    bool auto_mode_ = false;
    std::map<std::string, std::string> settings_; // AF, NL, SI, LS, SC as last set
    std::map<int, MemoryExtra> extras_;
    std::map<int, std::string> bankNames_;
    std::array<SearchBank, kSearchBanks> searchBanks_{};
    std::array<Group, 21> groups_{};
    std::map<std::string, std::string> radioSettings_;
    bool memoryMode_ = false;
    int selected_ = 0;
    int group_ = 0; // the group the level commands set: scan 0-9, search 10-19, VFO search 20
};
