// The AR5001D as the driver meets it: on a pseudo-terminal, and behind its network server on
// loopback TCP with the login dialogue.
//
// The line protocol is the AR5000's (ar5000_emulator.h) in this model's dialect: two-digit
// modes, four-digit memory numbers ("MRnnnn", "MXnnnn RF..."), the VFO reported as "RF", "LMX"
// answered with the level in dBm ("LM070.0P": squelch open, "LM140.0 ": closed), and "FD"
// answered with the line "FD" and then 163 binary bytes.
//
// ServeTcp() puts the network server in front: each accepted connection gets "330", then after
// "USER <name>" "331", then after "PASS <password>" "230", or "530" for a wrong
// login (and nothing more until the connection ends). From then on bytes flow both ways
// between the connection and the radio, but for the stream's commands ("Ag3"), which the server
// keeps; the first command after the login also brings the audio stream's announcement
// "231 A", or the "230" brings it in the same write when AnnounceStreamWithLogin() was called.
// DropConnection() closes the connection in use.
#pragma once

#include "testing/ar5000_emulator.h"
#include "testing/loopback_sockets.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Ar5001dEmulator : public Ar5000Emulator {
public:
    Ar5001dEmulator();
    ~Ar5001dEmulator() override;

    // Starts the network server; answers its loopback port.
    std::uint16_t ServeTcp(const std::string& user, const std::string& password);
    void AnnounceStreamWithLogin() { stream_with_login_ = true; }
    void DropConnection();
    // Login lines the server received ("USER ...", "PASS ..."), in order.
    std::vector<std::string> LoginLines();
    // The stream's commands (the announced prefix, then a small letter), which the server keeps
    // to itself.
    std::vector<std::string> StreamLines();
    // Connections accepted so far.
    int Connections() const { return connections_.load(); }

protected:
    std::string Answer(const std::string& command) override;
    std::string ModeText(std::uint8_t mode) const override;
    std::optional<std::uint8_t> ModeOf(const std::string& text) const override;
    std::size_t ModeDigits() const override { return 2; }
    const char* LevelQuery() const override { return "LMX"; }
    std::string LevelLine(std::uint8_t level) const override;
    std::optional<std::string> SettingReply(const std::string& command) const override;
    std::size_t MemoryDigits() const override { return 4; }
    const char* VfoName() const override { return "RF"; }

private:
    void Serve(LoopbackTcpListener& listener);

    std::string user_;
    std::string password_;
    std::thread server_;
    std::atomic<bool> stop_server_{false};
    std::atomic<bool> drop_{false};
    std::atomic<bool> stream_with_login_{false};
    std::atomic<int> connections_{0};
    std::mutex lines_mutex_;
    std::vector<std::string> login_lines_;
    std::vector<std::string> stream_lines_;
};
