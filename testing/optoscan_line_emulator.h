// An OptoScan535 or OptoCom board on the in-process fake serial port, for what a
// pseudo-terminal cannot carry: its squelch is the carrier-detect line (on while the tuned
// frequency carries a signal), a toggle of RTS switches it to the channel loaded in advance with
// 7F 0E, and with DTR set the OptoCom sends the raw bits of a control channel (words made by
// optoscan_stream_encoder.h, repeated at the line's speed) instead of answering frames. In its
// Motorola decoder mode (7F 11 05) the OptoCom reports the talk group of the voice channel it is
// tuned to in scrambled 7F 36 frames, every 250 ms, with the key agreed by the driver's 7F 37
// challenge. Behind a modem (UseModem) it first plays a Hayes modem: OK to each command line,
// CONNECT 9600 to a dial, and back to commands on the "+++" escape.
//
//   OptoScanLineEmulator board("optoscan", /*optocom=*/true);
//   MapComPort("COM7", board.DevicePath());            // "fake:optoscan"
//   board.SetSignal(851012500, 1);
//   board.SetStreamWords(optoscan_stream::MotorolaStream(0x2345, 100));
//   board.SetTalkGroup(853512500, 0x2340);
//   ... open type 41 with Signal 1 (carrier detect) and scan ...
//
// The board spends the wire time of its bytes both ways at the port's speed: a frame is taken
// once its last byte has come in, its echo comes back at once (the line carries it while the
// frame goes out) and the board's answer after its own time on the wire. The stream and the
// reports are what the board sends by itself.
#pragma once

#include "win/types.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class fake_port;

class OptoScanLineEmulator {
public:
    explicit OptoScanLineEmulator(const std::string& name = "optoscan", bool optocom = false);
    ~OptoScanLineEmulator();
    OptoScanLineEmulator(const OptoScanLineEmulator&) = delete;
    OptoScanLineEmulator& operator=(const OptoScanLineEmulator&) = delete;

    std::string DevicePath() const;
    void SetSignal(std::uint32_t frequency, std::uint8_t level);
    // Every frequency tuned, by frame or by an RTS toggle, in order.
    std::vector<std::uint32_t> Tunes();
    int FrequencyFrames();
    int FastSwitches();
    // The frames the board took, their bodies from the address on.
    std::vector<std::string> Frames();
    // The speed the port was set to (0: another one).
    unsigned PortSpeed() const;

    // The control-channel words the OptoCom repeats while DTR is set, and how many passes of them
    // have begun to go out.
    void SetStreamWords(std::vector<std::uint8_t> bytes);
    int StreamRepeats();
    // The talk group a voice channel carries, and how many reports of one went out.
    void SetTalkGroup(std::uint32_t frequency, std::uint16_t id);
    int TalkGroupReports();

    // The board sits behind a Hayes modem; the command lines it took.
    void UseModem();
    std::vector<std::string> ModemLines();

private:
    void Run();
    bool BehindModem();
    std::string Answer(const std::string& frame);
    std::string ModemTake(std::string& input);
    std::string TalkGroupFrame();
    std::chrono::microseconds WireTime(std::size_t bytes) const;
    // Under mutex_.
    void UpdateLines();
    void TuneTo(std::uint32_t hz);

    bool optocom_;
    std::unique_ptr<fake_port> port_;
    std::mutex mutex_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::uint32_t> tunes_;
    std::vector<std::string> frames_;
    std::uint32_t frequency_ = 145000000;
    std::uint32_t preload_ = 0;
    bool preloaded_ = false;
    int frequency_frames_ = 0;
    int fast_switches_ = 0;
    // The OptoCom's stream and trunk reports
    std::vector<std::uint8_t> stream_;
    int stream_repeats_ = 0;
    std::map<std::uint32_t, std::uint16_t> talk_groups_;
    int talk_group_reports_ = 0;
    std::chrono::steady_clock::time_point report_due_{};
    BYTE decoder_mode_ = 0;
    bool linked_ = false;
    DWORD link_key_ = 0;
    BYTE link_index_ = 0;
    BYTE link_selector_ = 0;
    BYTE link_sequence_ = 0;
    // The modem
    bool modem_ = false;
    bool online_ = false;
    std::string modem_pending_;
    std::vector<std::string> modem_lines_;

    std::atomic<bool> stop_{false};
    std::thread thread_; // last: starts once everything above exists
};
