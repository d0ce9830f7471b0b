// A Yaesu FRG-9600 on the in-process fake serial port: it takes the driver's 5-byte commands
// (0x0A and four BCD bytes of the frequency; a mode byte and four zeros) and answers nothing.
// Its squelch is the carrier-detect line: on while the frequency tuned carries a signal. The
// up-converter of a modified receiver (FitConverter) is switched by DTR, which the emulator reads
// back when a frequency arrives (a frequency above 100 MHz with DTR on is that minus 100 MHz).
//
//   Frg9600Emulator radio("frg");
//   MapComPort("COM7", radio.PortPath());     // "fake:frg"
//   radio.SetSignal(460075000, 80);
//   ... open type 16 with Signal 1 (carrier detect) and scan ...
//
// Each command takes effect once its five bytes would have crossed the wire at the set rate.
#pragma once

#include "testing/radio_emulator.h"
#include "win/types.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class fake_port;

class Frg9600Emulator {
public:
    explicit Frg9600Emulator(const std::string& name = "frg9600", unsigned baud = 4800);
    ~Frg9600Emulator();
    Frg9600Emulator(const Frg9600Emulator&) = delete;
    Frg9600Emulator& operator=(const Frg9600Emulator&) = delete;

    std::string PortPath() const;
    // The receiver is modified: DTR switches its up-converter in.
    void FitConverter();
    void SetSignal(std::uint32_t frequency, std::uint8_t level);
    // Every frequency tuned, in order (the antenna frequency: the converter taken off).
    std::vector<std::uint32_t> Tunes();
    std::uint32_t Frequency();
    int Mode(); // the last mode byte, -1 before any
    bool Dtr() const;
    // Pulls the cable: the port sees a hang-up.
    void Vanish();
    // The receiver answers nothing in any case; with a fault set it also acts on no command
    // (a receiver deaf to its control line), though each still arrives.
    void SetFault(RadioEmulator::Fault fault);
    // Every command that arrived, in order, as hex ("0A14550000").
    std::vector<std::string> Commands();
    // The bytes sent and not read yet: none, as the receiver never answers.
    int BytesUnread() const { return 0; }

private:
    void Run();
    void Take(const std::string& frame);

    std::unique_ptr<fake_port> port_;
    unsigned baud_;
    std::mutex mutex_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::uint32_t> tunes_;
    std::vector<std::string> commands_;
    RadioEmulator::Fault fault_ = RadioEmulator::Fault::none;
    std::uint32_t frequency_ = 0;
    int mode_ = -1;
    bool converter_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
