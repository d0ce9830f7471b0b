// The AR5001D as the driver meets it: on a pseudo-terminal, and behind its network server on
// loopback TCP with the login dialogue.
//
// Commands are texts ended by CR (an LF after it is dropped). Replies are lines ended by CR LF:
// "RX" the VFO (or the recalled memory) as "RF", "ST", "MD" and "AT" tokens, "LMX" the level as
// dBm ("LM070.0P": squelch open, "LM140.0 ": closed), "MRnnnn" the memory or "MXnnn ---", "FD"
// the line "FD" and then 163 binary bytes; queries of a setting its value, setting commands an
// empty line. A memory write line ("MXnnnn RF...") stores the memory.
//
// ServeTcp() puts the network server in front: each accepted connection gets "330", then after
// "USER <name>" "331", then after "PASS <password>" "230", or "530" for a wrong
// login (and nothing more until the connection ends). From then on bytes flow both ways
// between the connection and the radio; the first command after the login also brings the
// audio stream's announcement "231 A". DropConnection() closes the connection in use.
#pragma once

#include "testing/radio_emulator.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Ar5001dEmulator : public RadioEmulator {
public:
    Ar5001dEmulator();
    ~Ar5001dEmulator() override;

    // Starts the network server; answers its loopback port.
    std::uint16_t ServeTcp(const std::string& user, const std::string& password);
    void DropConnection();
    // Login lines the server received ("USER ...", "PASS ..."), in order.
    std::vector<std::string> LoginLines();
    // Connections accepted so far.
    int Connections() const { return connections_.load(); }

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    std::string ReplyEnd() const override;

private:
    std::string Status() const;
    std::string MemoryLine(int number) const;
    void Serve(int listener);

    int recalled_ = -1;
    unsigned step_ = 12500;

    std::string user_;
    std::string password_;
    std::thread server_;
    std::atomic<bool> stop_server_{false};
    std::atomic<bool> drop_{false};
    std::atomic<int> connections_{0};
    std::mutex login_mutex_;
    std::vector<std::string> login_lines_;
};
