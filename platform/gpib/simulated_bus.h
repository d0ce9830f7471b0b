// The simulated GPIB bus: one board ("GPIB0", board index 0) and IEEE 488.2 instruments at
// primary addresses 1..30. Tests script it; users without a board get one generic instrument
// at every address, so a configuration with GPIB devices still opens and identifies them.
//
// Each instrument keeps the 488.2 status model: the status byte (MAV 0x10 while a reply
// waits, ESB 0x20 while ESR & ESE is non-zero, RQS/MSS 0x40), the service request enable
// register (*SRE), the standard event status register (*ESR?, cleared by reading) and its
// enable (*ESE). A new reason for service (status byte & SRE, bit 6 excluded) asserts SRQ;
// a serial poll answers the status byte with RQS and releases SRQ. With automatic polling
// configured on the board (and honoured, the default) the bus polls at once, keeps the byte
// for the next ibrsp and reports RQS for the device instead of SRQ on the line.
//
// Time-outs follow the process clock source (win/clock.h), so a virtual clock holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gpib {

class SimulatedInstrument {
public:
    struct ReceivedMessage {
        std::string data; // the bytes of one Send call
        bool eoi;         // EOI came with the last byte
    };
    // Called for a program message unit the instrument does not know itself ("FREQ 1E6",
    // "FREQ?"): answer true when understood, filling *reply for a query. False sets the
    // command error bit (CME, 0x20) in ESR.
    using CommandHandler = std::function<bool(const std::string& unit, std::string* reply)>;

    explicit SimulatedInstrument(std::string identity = "Veltrim,Simulated GPIB instrument,0,1.0");

    // A fixed answer for a query, matched without regard to case ("FREQ?" -> "1000000").
    void AddReply(const std::string& query, const std::string& reply);
    void SetCommandHandler(CommandHandler handler);
    // A silent instrument listens but never executes or answers anything.
    void SetSilent(bool silent);
    // With response headers on, each query's reply starts with the query's header without its
    // '?' and a blank ("*ESR?" -> "*ESR 32"), as instruments that tag their replies answer.
    void SetResponseHeaders(bool on);
    // Output the instrument produces on its own (a measurement ready): joins the output queue.
    void QueueOutput(const std::string& message);
    // Sets event bits in ESR, as an instrument's own events do (0x01 operation complete).
    void RaiseEvent(std::uint8_t esrBits);

    std::vector<ReceivedMessage> Received() const;
    // Waits until at least `count` Send calls reached the instrument.
    bool WaitForReceived(std::size_t count, unsigned timeoutMs) const;
    std::uint8_t StatusByte() const; // as *STB? answers (MSS in bit 6)
    std::uint8_t ServiceRequestEnable() const;
    std::uint8_t EventStatusEnable() const;
    std::uint8_t EventStatus() const;
    std::size_t PendingOutput() const;

private:
    friend class SimulatedBus;
    friend class SimulatedBackendImpl;

    // All of these run with the bus lock held.
    std::uint8_t Summary() const;
    bool UpdateServiceRequestForBus(); // true when a new reason for service arose
    std::uint8_t SerialPollForBus();
    void ListenForBus(const std::string& bytes, bool eoi);
    void ClearForBus();
    void Execute(const std::string& message);
    bool ExecuteUnit(const std::string& unit, std::string* reply);

    std::string identity_;
    std::vector<std::pair<std::string, std::string>> replies_;
    CommandHandler handler_;
    bool silent_ = false;
    bool response_headers_ = false;
    std::string input_;
    std::deque<std::string> output_;
    std::vector<ReceivedMessage> received_;
    std::uint8_t sre_ = 0;
    std::uint8_t ese_ = 0;
    std::uint8_t esr_ = 0;
    std::uint8_t reasons_ = 0; // status byte & SRE at the last check: the reasons for service
    bool rqs_ = false;         // SRQ asserted, not yet answered by a serial poll
};

class SimulatedBus {
public:
    static SimulatedBus& Instance();

    // Back to the default: board present, automatic polling honoured, a generic instrument at
    // every address 1..30.
    void Reset();
    void DetachAll();
    void Attach(int address, std::shared_ptr<SimulatedInstrument> instrument);
    void Detach(int address);
    std::shared_ptr<SimulatedInstrument> InstrumentAt(int address) const;

    // Without a board every call fails (ibfind with ENEB, the others with EDVR or ENEB).
    void SetBoardPresent(bool present);
    // When false, ibconfig(IbcAUTOPOLL, 1) is accepted but the board leaves SRQ to the caller.
    void SetAutomaticPollingHonoured(bool honoured);
    bool SrqAsserted() const;
    // Device descriptors handed out by ibdev and not yet released with ibonl(ud, 0).
    int OpenDeviceCount() const;
    // Waits until a Receive from `address` is waiting for the instrument to talk.
    bool WaitForReceiveWaiting(int address, unsigned timeoutMs) const;

private:
    SimulatedBus();
};

} // namespace gpib
