// What the AR8200 benchmarks share: a temporary home whose port map leads "COM7" to the
// emulator, which spends the wire time of `baud` both ways; the engine's dialogs off; and the
// device record of an AR8200 on that port.
#pragma once

#include "engine/scan_api.h"

#include "testing/ar8200_emulator.h"
#include "testing/message_sink.h"
#include "testing/temporary_home.h"
#include "win/messages.h"

#include <cstring>
#include <fstream>
#include <memory>

class Ar8200BenchRig {
public:
    explicit Ar8200BenchRig(unsigned baud) : baud_(baud), radio_(std::make_unique<Ar8200Emulator>()) {
        radio_->SetWireBaud(baud);
        std::ofstream(home_.ConfigPath("Veltrim.ini")) << "[Ports]\nCOM7=" << radio_->PortPath() << "\n";
        scan_set_product_info(0, 0, 0, 0, 0, 0, 1);
    }
    ~Ar8200BenchRig() {
        scan_set_product_info(0, 0, 0, 0, 0, 0, 0);
        MSG leftover;
        while (PeekMessage(&leftover, 0, 0, 0, PM_REMOVE)) {
        }
    }
    Ar8200BenchRig(const Ar8200BenchRig&) = delete;
    Ar8200BenchRig& operator=(const Ar8200BenchRig&) = delete;

    device Record() const {
        device record;
        std::memset(&record, 0, sizeof record);
        record.Type = 36; // AR8200
        record.Baud = WORD(baud_);
        record.Dbits = 3;
        record.Sbits = 1;
        std::strncpy(record.PortName, "COM7", sizeof record.PortName);
        std::strncpy(record.radio_name, "AR8200", sizeof record.radio_name);
        return record;
    }
    Ar8200Emulator& Radio() { return *radio_; }
    MessageSink& Sink() { return sink_; }

private:
    unsigned baud_;
    TemporaryVeltrimHome home_;
    MessageSink sink_;
    std::unique_ptr<Ar8200Emulator> radio_;
};
