// A receiver speaking the SR-2200 command set, as the driver meets it on a pseudo-terminal; the
// AR-One (arone_emulator.h) is the same radio with its own mode characters and settings.
//
// Commands are lines ended by CR (the LF the driver sends after it is skipped); the open's
// first line is 0x01 and a two-digit bus address. Replies are lines ended by CR LF:
//   - a setting ("RF0145000000", "MD2", "AG015", ...) is taken and echoed;
//   - a query of two letters answers that token with its value ("AG" -> "AG015");
//   - "RX" answers the status: RF, ST, AU, MD, AT, AM, AC (and on the AR-One BW, LP, HP, EN),
//     after "MR MXnnn" and with TM (the memory's text) while a memory is recalled;
//   - "LM" answers the squelch report, "LSQ" under a level squelch, "NSQ" otherwise, open
//     where the tuned frequency carries a signal (SetSignal); "LB" the level, -130 at 0;
//   - "MRnnn" recalls memory nnn, "MXnnn RF.. ST.. MD.. AT.. TM.." stores one (" RF0" clears
//     it), "VJ" returns to the VFO;
//   - a bare CR gets an empty line; "EX" and "QP" get nothing.
#pragma once

#include "testing/radio_emulator.h"

#include <map>
#include <string>

class Sr2200Emulator : public RadioEmulator {
public:
    enum class Model { sr2200, arone };

    explicit Sr2200Emulator(Model model = Model::sr2200);
    ~Sr2200Emulator() override;

    // The radio's settings as the commands left them.
    struct Settings {
        std::uint32_t step = 12500;
        std::uint8_t attenuation = 0; // the engine's code
        std::uint8_t am = 0;
        std::uint8_t ac = 0;
        int volume = 15;
        int squelch = 0;
        bool level_squelch = false;
        char bandwidth = '4';
        char low_pass = 'F';
        char high_pass = 'F';
        char en = '5';
        int bfo = 0;
    };
    Settings CurrentSettings();
    // The text stored with a memory ("" when none).
    std::string MemoryText(int number);
    // The AR-One's recall of an empty memory: it moves on to the next stored memory (from the
    // lowest one again past the last), which its status then reports. Off by default.
    void SetRecallSkipsEmpty(bool skips);

protected:
    // For a model's own subclass, which starts the thread at the end of its constructor (and
    // stops it first in its destructor): the thread must never meet a part-built object.
    struct Deferred {};
    Sr2200Emulator(Model model, Deferred) : model_(model) {}

    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    char CharacterOfMode(std::uint8_t mode) const;
    int ModeOfCharacter(char c) const;
    std::string Status() const;
    std::string Setting(const std::string& command);
    std::string Query(const std::string& name) const;
    void StoreMemory(const std::string& command);

    Model model_;
    Settings settings_;
    bool memory_mode_ = false;
    int memory_number_ = 0;
    bool recall_skips_empty_ = false;
    std::map<int, std::string> texts_;
    std::map<int, std::uint32_t> steps_;
    int address_ = 0;
};
