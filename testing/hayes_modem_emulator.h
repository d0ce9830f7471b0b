// A Hayes modem on the far end of a line (a pseudo-terminal's master, or a fake serial port's
// peer), played on a thread of its own: it answers every command line with "OK", each dial with
// the script's next answer, and once on line passes the data through until the "+++" escape.
//
//   PseudoTerminalPair pty;
//   HayesModem modem(pty.MasterFd(), ModemScript{.dial_answers = {""}}); // dials go unanswered
#pragma once

#include "win/sync.h"
#include "win/types.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct ModemScript {
    bool answers_commands = true; // "OK" to every command line but the dial
    // The answer to each dial, in order ("" never answers); the last one repeats.
    std::vector<std::string> dial_answers{"CONNECT 9600"};
};

struct ModemLine {
    std::string text;
    DWORD tick; // engine tick at which the line arrived (= when it was sent)
};

class HayesModem {
public:
    // `on_connect` raises the carrier where the line has one (a fake serial port's lines).
    HayesModem(int fd, ModemScript script, std::function<void()> on_connect = {});
    ~HayesModem();
    HayesModem(const HayesModem&) = delete;
    HayesModem& operator=(const HayesModem&) = delete;

    // Byte counts for quiescence checks: each reply is written before the lock is let go.
    std::size_t BytesReceived();
    std::size_t BytesSent();
    std::vector<ModemLine> Lines();
    std::vector<std::string> Texts();
    // The ticks of the "ATDT" lines.
    std::vector<DWORD> DialTicks();
    // Bytes passed through while on line.
    std::string Data();
    void SendData(std::string_view bytes);

private:
    void Run();
    void Take(char c);
    void Answer(const std::string& line);
    void Write(std::string_view bytes);

    int fd_;
    ModemScript script_;
    std::function<void()> on_connect_;
    Event stop_{true, false};
    std::mutex mutex_;
    std::size_t received_ = 0;
    std::size_t sent_ = 0;
    std::vector<ModemLine> lines_;
    std::string pending_;
    std::string data_;
    bool online_ = false;
    std::size_t dials_ = 0;
    std::thread thread_; // last: starts once everything above exists
};
