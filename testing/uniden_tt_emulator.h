// A Uniden Trunk Tracker scanner as its driver meets it, on a pseudo-terminal.
//
// Commands are texts ended by CR; every command gets one reply line ended by CR ("OK" where the
// command reports nothing). The scanner keeps a small state: its model text, the "MD" value of
// its display, the current channel and bank, the memories (frequency, trunked flag, tone index),
// squelch and signal, four LCD rows, the trunk system of the banks and the ID scan lists.
//
// While it scans ("KEY00"/"KEY01"), the current channel advances through the programmed
// memories every ScanStepMs(). A transmission queued with Transmit() stops the scan on the first
// memory of its frequency: the scanner reports "+" unprompted, and "ID S ..." when the
// transmission carries a talk-group ID; after its duration it reports "ID E", and "-" a moment
// later, and scans on; "KEY00"/"KEY01" during a transmission resumes the scan at once. "KEY07"
// puts it in manual mode (the scan stops), a tune ("RF...") too.
//
//   UnidenTtEmulator scanner("BC785D", 5);      // model text and the driver's model kind
//   scanner.SetMemory(5, {851012500});
//   scanner.Transmit(851012500, "012345", 1000);  // ID field of 6 characters, or "" for none
#pragma once

#include "testing/radio_emulator.h"

#include <deque>
#include <string>

class UnidenTtEmulator : public RadioEmulator {
public:
    // `kind` is the model kind whose "MD" values the scanner reports (0-7, 10).
    UnidenTtEmulator(std::string model, int kind);
    ~UnidenTtEmulator() override;

    struct Memory {
        std::uint32_t frequency = 0;
        bool trunked = false;
        int tone_index = 0;
    };

    void SetMemory(int number, const Memory& memory);
    // The memory as last programmed (frequency 0: empty).
    Memory MemoryAt(int number);
    // Queues a transmission: the scan stops on the first memory of `frequency`. `id_field` is the
    // 6-character ID field of the "ID S" line ("" sends none).
    void Transmit(std::uint32_t frequency, const std::string& id_field, std::uint32_t duration_ms);
    // Whether the scanner is scanning (not held by a transmission, not in manual mode).
    bool Scanning();
    int CurrentBank();
    static constexpr std::uint32_t ScanStepMs() { return 40; }

protected:
    std::string Answer(const std::string& command) override;
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    std::string ReplyEnd() const override;

private:
    struct Transmission {
        std::uint32_t frequency;
        std::string id_field;
        std::uint32_t duration_ms;
    };

    std::string ChannelReply(int number) const;
    std::string ModeReply() const;
    unsigned ModeValue(int code) const;
    std::string AnswerKey(const std::string& key);
    void Advance();

    std::string model_;
    int kind_;
    int mode_code_ = 0;
    int channel_ = 1;
    int bank_ = 0;
    int selected_bank_ = 0;
    bool programming_ = false;
    bool squelch_ = false;
    std::map<int, Memory> memories_tt_;
    std::deque<Transmission> pending_;
    std::optional<Transmission> on_air_;
    std::uint64_t clock_ms_ = 0;
    std::uint64_t last_step_ms_ = 0;
    std::uint64_t on_air_since_ms_ = 0;
    bool id_ended_ = false;
    std::string id_lists_ = "A";
};
