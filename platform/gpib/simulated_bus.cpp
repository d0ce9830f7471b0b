/*
 * Plays a GPIB board and its instruments in memory behind the BusBackend interface. Send hands its
 * bytes to the addressed instrument, which gathers them into a message, executes it and queues a
 * reply; Receive waits for that queue and takes from its front. The board settings, instruments,
 * open devices and kept poll bytes share one BusState under a single non-recursive mutex: public
 * methods lock it, while the instruments' private methods expect it to be held already. Changes to
 * output, events or the attached instruments end in Commit, which evaluates service requests,
 * wakes waiting calls, unlocks and only then passes notifications on.
 */
#include "gpib/simulated_bus.h"

#include "gpib/gpib_backend.h"
#include "win/clock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace gpib {

namespace {

constexpr int kLastAddress = 30;
constexpr int kBoardDescriptor = 0;
// Device descriptors start well above the board's 0, so a descriptor alone tells which of the two
// a call means.
constexpr int kFirstDeviceDescriptor = 16;
// Bus calls that wait re-check their time-out and the caller's cancel flag this often.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

struct DeviceRecord {
    int primary;
    int timeoutCode;
};

// One lock for the whole bus and its instruments: bus calls come from a server thread and a
// notification thread at most, so a finer split buys nothing.
struct BusState {
    // Guards the private fields of every instrument as well as this structure. It is not
    // recursive, so code that holds it must not call a public method of the bus, an instrument or
    // the back end.
    std::mutex mutex;
    std::condition_variable changed;
    // Indexed directly by primary address, hence the extra element. Slot 0 stays empty because
    // Attach and Reset fill valid addresses only.
    std::shared_ptr<SimulatedInstrument> instruments[kLastAddress + 1];
    // The status byte an automatic poll fetched, kept per address until a serial poll takes it,
    // the device is cleared or the instrument at the address is replaced.
    std::optional<std::uint8_t> automatic_poll[kLastAddress + 1];
    // The number of Receive calls now waiting on each address. A count rather than a flag, so that
    // one call ending does not hide another that still waits.
    int receiving[kLastAddress + 1] = {};
    bool board_present = true;
    bool automatic_polling_honoured = true;
    bool automatic_polling = false;
    int board_timeout_code = T10s;
    std::map<int, DeviceRecord> devices;
    // Only ever counts up, so a released descriptor is not handed out again and a stale one fails
    // with EDVR instead of reaching another device.
    int next_descriptor = kFirstDeviceDescriptor;
};

BusState& State() {
    // Never destroyed: instruments and back-end calls may outlive other static objects.
    static BusState* state = new BusState;
    return *state;
}

bool ValidAddress(int address) {
    return address >= 1 && address <= kLastAddress;
}

std::string Upper(std::string text) {
    // The cast matters: std::toupper is undefined for the negative values a plain char can hold.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    // Text of blanks alone gives an empty string. Past this point a non-blank exists, so the
    // second search cannot fail: " FREQ? \n" has its first at 1 and its last at 5, which keeps 5
    // characters.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

enum class WaitResult { Ready, TimedOut, Cancelled };

// Waits with the bus lock held until ready(), the time-out (0: none) or the caller's cancel.
template <class Ready>
WaitResult WaitOnBus(std::unique_lock<std::mutex>& lock, unsigned timeoutMs, Ready ready) {
    // The condition is tested before cancel and time-out, so a call whose data is already there
    // succeeds even when a cancel is pending or the time has run out.
    const std::uint64_t start = MonotonicMillisecondsNow();
    while (!ready()) {
        if (detail::CancelRequested()) return WaitResult::Cancelled;
        if (timeoutMs != 0 && MonotonicMillisecondsNow() - start >= timeoutMs) return WaitResult::TimedOut;
        // The lock is released while sleeping, so other calls can change the bus or close devices
        // in between. Callers must look up again whatever they found before the wait. The short
        // slice also lets the loop notice a cancel or a moved clock that signals nothing on this
        // condition variable.
        State().changed.wait_for(lock, kWaitSlice);
    }
    return WaitResult::Ready;
}

void FailWait(WaitResult result, CallStatus& status) {
    // Both outcomes are EABO; TIMO is what tells a time-out from a cancel. Call it only for a wait
    // that did not end in Ready.
    status.Fail(EABO, result == WaitResult::TimedOut ? TIMO : 0);
}

} // namespace

// Has to live in gpib itself, not in the unnamed namespace: the friend declaration in
// SimulatedInstrument names gpib::SimulatedBackendImpl, and a class of the same name elsewhere
// would have no access.
class SimulatedBackendImpl;

namespace {
// Defined with the back end, which may reach into instruments.
void Commit(std::unique_lock<std::mutex>& lock);
} // namespace

// ---- SimulatedInstrument ----------------------------------------------------------------

SimulatedInstrument::SimulatedInstrument(std::string identity) : identity_(std::move(identity)) {}

void SimulatedInstrument::AddReply(const std::string& query, const std::string& reply) {
    std::lock_guard lock(State().mutex);
    // The query is stored trimmed and in upper case because ExecuteUnit compares it with text
    // treated the same way. Entries are searched in the order added, so the first of two equal
    // queries answers.
    replies_.emplace_back(Upper(Trim(query)), reply);
}

void SimulatedInstrument::SetCommandHandler(CommandHandler handler) {
    std::lock_guard lock(State().mutex);
    // The handler later runs inside Send with the bus lock held. It must work from its arguments
    // and its own data; calling back into the instrument's or the bus's public methods would lock
    // the same mutex twice.
    handler_ = std::move(handler);
}

void SimulatedInstrument::SetSilent(bool silent) {
    std::lock_guard lock(State().mutex);
    silent_ = silent;
}

void SimulatedInstrument::SetResponseHeaders(bool on) {
    std::lock_guard lock(State().mutex);
    response_headers_ = on;
}

void SimulatedInstrument::QueueOutput(const std::string& message) {
    std::unique_lock lock(State().mutex);
    // The message is queued exactly as given. Unlike the replies of Execute it gets no LF, so a
    // caller who wants one must include it.
    output_.push_back(message);
    Commit(lock);
}

void SimulatedInstrument::RaiseEvent(std::uint8_t esrBits) {
    std::unique_lock lock(State().mutex);
    esr_ |= esrBits;
    Commit(lock);
}

std::vector<SimulatedInstrument::ReceivedMessage> SimulatedInstrument::Received() const {
    std::lock_guard lock(State().mutex);
    return received_;
}

bool SimulatedInstrument::WaitForReceived(std::size_t count, unsigned timeoutMs) const {
    std::unique_lock lock(State().mutex);
    // Waits on the real clock, not on the one WaitOnBus reads, so a virtual clock that stands
    // still does not hold this call. The Commit at the end of each Send wakes it.
    return State().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return received_.size() >= count; });
}

std::uint8_t SimulatedInstrument::StatusByte() const {
    std::lock_guard lock(State().mutex);
    // Bit 6 is worked out from the present state, so a serial poll does not clear it. With ESR,
    // ESE and SRE all 0x20 the summary is 0x20 and the result 0x60.
    return std::uint8_t(Summary() | ((Summary() & sre_ & 0xBF) ? 0x40 : 0));
}

std::uint8_t SimulatedInstrument::ServiceRequestEnable() const {
    std::lock_guard lock(State().mutex);
    return sre_;
}

std::uint8_t SimulatedInstrument::EventStatusEnable() const {
    std::lock_guard lock(State().mutex);
    return ese_;
}

std::uint8_t SimulatedInstrument::EventStatus() const {
    std::lock_guard lock(State().mutex);
    return esr_;
}

std::size_t SimulatedInstrument::PendingOutput() const {
    std::lock_guard lock(State().mutex);
    return output_.size();
}

std::uint8_t SimulatedInstrument::Summary() const {
    return std::uint8_t((output_.empty() ? 0 : 0x10) | ((esr_ & ese_) ? 0x20 : 0));
}

bool SimulatedInstrument::UpdateServiceRequestForBus() {
    // Only the state at each Commit is compared, so a bit that falls and rises again between two
    // of them is no new reason. With SRE 0x30 and ESE 0x20, a waiting reply gives reasons 0x10 and
    // raises the request; a command error then gives 0x30, whose new bit 0x20 raises it again,
    // even if a poll had answered the first.
    const std::uint8_t reasons = std::uint8_t(Summary() & sre_ & 0xBF);
    // A new reason is an enabled bit that was not set: an event while a reply still waits
    // requests service of its own.
    const bool arose = (reasons & ~reasons_) != 0;
    reasons_ = reasons;
    // SRQ follows its reasons: it drops when they go before anyone polled.
    if (reasons == 0) rqs_ = false;
    if (arose) rqs_ = true;
    return arose;
}

std::uint8_t SimulatedInstrument::SerialPollForBus() {
    // Bit 6 comes from rqs_, not from the enabled reasons. For a waiting reply enabled in SRE the
    // first poll answers 0x50 and the next 0x10, although the reply is still there.
    const std::uint8_t status = std::uint8_t(Summary() | (rqs_ ? 0x40 : 0));
    rqs_ = false;
    return status;
}

void SimulatedInstrument::ListenForBus(const std::string& bytes, bool eoi) {
    // Recorded before the silent check, so tests can see what was sent to an instrument that does
    // not react.
    received_.push_back({bytes, eoi});
    if (silent_) return;
    // Bytes without an end mark stay here, so one program message may arrive over several Send
    // calls.
    input_ += bytes;
    // A program message ends with EOI or with LF.
    if (eoi || (!input_.empty() && input_.back() == '\n')) {
        std::string message;
        // Empties input_ before execution, so the next message starts afresh.
        message.swap(input_);
        Execute(message);
    }
}

void SimulatedInstrument::ClearForBus() {
    // Drops the half-received message and waiting replies only; ESR, ESE, SRE and the record of
    // received messages stay. The caller's Commit then withdraws a service request that rested on
    // a waiting reply alone.
    input_.clear();
    output_.clear();
}

void SimulatedInstrument::Execute(const std::string& message) {
    std::string replies;
    std::size_t start = 0;
    // Splits the message at semicolons, skips empty units and joins the answers of its queries
    // into one reply. "*ESE 32;*ESE?" runs both units but queues only "32\n", or "*ESE 32\n" with
    // response headers on. The last unit sets end to the message size, so start passes it and the
    // loop stops.
    while (start <= message.size()) {
        std::size_t end = message.find(';', start);
        if (end == std::string::npos) end = message.size();
        const std::string unit = Trim(message.substr(start, end - start));
        std::string reply;
        if (!unit.empty() && ExecuteUnit(unit, &reply) && unit.find('?') != std::string::npos) {
            if (!replies.empty()) replies += ';';
            if (response_headers_) replies += Upper(unit.substr(0, unit.find('?'))) + ' ';
            replies += reply;
        }
        start = end + 1;
    }
    if (!replies.empty()) output_.push_back(replies + "\n");
}

bool SimulatedInstrument::ExecuteUnit(const std::string& unit, std::string* reply) {
    const std::size_t space = unit.find_first_of(" \t");
    std::string header = Upper(unit.substr(0, space));
    std::string argument = space == std::string::npos ? std::string() : Trim(unit.substr(space));
    // Some instruments take a common command's number right behind its header ("*ESE56").
    const std::size_t digits = header.find_first_of("0123456789");
    // For "*ESE56" the first digit is at 4, which leaves the header "*ESE" and the argument "56".
    // Asking for a position above 1 keeps at least one character between the star and the number.
    if (header[0] == '*' && argument.empty() && digits != std::string::npos && digits > 1) {
        argument = header.substr(digits);
        header.resize(digits);
    }
    // Keeps the low eight bits: "300" becomes 44, and a missing or non-numeric argument becomes 0.
    const auto number = [&] { return std::uint8_t(std::strtol(argument.c_str(), nullptr, 10) & 0xFF); };

    if (header == "*IDN?")
        *reply = identity_;
    else if (header == "*RST" || header == "*WAI") {
    } else if (header == "*CLS")
        esr_ = 0;
    else if (header == "*ESE")
        ese_ = number();
    else if (header == "*ESE?")
        *reply = std::to_string(ese_);
    else if (header == "*ESR?") {
        *reply = std::to_string(esr_);
        // Cleared only after the value has gone into the reply, since reading the register is what
        // resets it.
        esr_ = 0;
    } else if (header == "*SRE")
        sre_ = std::uint8_t(number() & 0xBF); // bit 6 cannot be enabled
    else if (header == "*SRE?")
        *reply = std::to_string(sre_);
    else if (header == "*STB?")
        *reply = std::to_string(Summary() | ((Summary() & sre_ & 0xBF) ? 0x40 : 0));
    else if (header == "*OPC")
        esr_ |= 0x01;
    else if (header == "*OPC?")
        reply->assign(1, '1');
    else if (header == "*TST?")
        reply->assign(1, '0'); // self-test passed
    else {
        // Reached only by units that no built-in command matched, so a scripted reply cannot
        // replace "*IDN?" and its like. A reply stored for "MEAS?" also answers "MEAS? CH1",
        // because the header alone is compared too. Scripted replies go before the handler, which
        // receives the unit in its original case.
        const std::string whole = Upper(unit);
        for (const auto& [query, answer] : replies_) {
            if (query == whole || query == header) {
                *reply = answer;
                return true;
            }
        }
        if (handler_ && handler_(unit, reply)) return true;
        esr_ |= 0x20; // command error
        return false;
    }
    return true;
}

// ---- SimulatedBus -----------------------------------------------------------------------

SimulatedBus::SimulatedBus() {
    Reset();
}

SimulatedBus& SimulatedBus::Instance() {
    static SimulatedBus* bus = new SimulatedBus;
    return *bus;
}

void SimulatedBus::Reset() {
    std::unique_lock lock(State().mutex);
    BusState& state = State();
    state.board_present = true;
    state.automatic_polling_honoured = true;
    state.automatic_polling = false;
    state.board_timeout_code = T10s;
    // Runs under the lock, which works because the instrument's constructor does not take it. Open
    // device descriptors are left alone and afterwards reach the new instrument at their address.
    for (int address = 0; address <= kLastAddress; ++address) {
        state.automatic_poll[address].reset();
        state.instruments[address].reset();
        if (ValidAddress(address))
            state.instruments[address] = std::make_shared<SimulatedInstrument>(
                "Veltrim,Simulated GPIB instrument," + std::to_string(address) + ",1.0");
    }
    Commit(lock);
}

void SimulatedBus::DetachAll() {
    std::unique_lock lock(State().mutex);
    for (auto& instrument : State().instruments)
        instrument.reset();
    for (auto& poll : State().automatic_poll)
        poll.reset();
    Commit(lock);
}

void SimulatedBus::Attach(int address, std::shared_ptr<SimulatedInstrument> instrument) {
    if (!ValidAddress(address)) return;
    std::unique_lock lock(State().mutex);
    State().instruments[address] = std::move(instrument);
    // A byte kept from the previous instrument must not be answered in the name of the new one.
    State().automatic_poll[address].reset();
    Commit(lock);
}

void SimulatedBus::Detach(int address) {
    // Takes no lock of its own, since Attach locks the same mutex.
    Attach(address, nullptr);
}

std::shared_ptr<SimulatedInstrument> SimulatedBus::InstrumentAt(int address) const {
    if (!ValidAddress(address)) return nullptr;
    std::lock_guard lock(State().mutex);
    return State().instruments[address];
}

void SimulatedBus::SetBoardPresent(bool present) {
    std::unique_lock lock(State().mutex);
    State().board_present = present;
    Commit(lock);
}

void SimulatedBus::SetAutomaticPollingHonoured(bool honoured) {
    std::unique_lock lock(State().mutex);
    State().automatic_polling_honoured = honoured;
    Commit(lock);
}

bool SimulatedBus::SrqAsserted() const {
    std::lock_guard lock(State().mutex);
    for (const auto& instrument : State().instruments)
        if (instrument && instrument->rqs_) return true;
    return false;
}

int SimulatedBus::OpenDeviceCount() const {
    std::lock_guard lock(State().mutex);
    return int(State().devices.size());
}

bool SimulatedBus::WaitForReceiveWaiting(int address, unsigned timeoutMs) const {
    if (!ValidAddress(address)) return false;
    std::unique_lock lock(State().mutex);
    // Receive signals the condition variable as soon as it has raised its count, so this returns
    // without waiting for a Commit.
    return State().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return State().receiving[address] > 0; });
}

// ---- the back end -----------------------------------------------------------------------

class SimulatedBackendImpl : public BusBackend {
public:
    // Looks for instruments with a new reason for service (lock held) and answers the
    // notifications they cause, to be latched once the lock is released.
    static std::vector<std::pair<int, int>> CollectServiceRequests(BusState& state) {
        std::vector<std::pair<int, int>> latches;
        for (int address = 1; address <= kLastAddress; ++address) {
            auto& instrument = state.instruments[address];
            // The call does more than test: it brings the instrument's reasons and its request up
            // to date, so it must run for each attached instrument on every Commit.
            if (!instrument || !instrument->UpdateServiceRequestForBus()) continue;
            int bits = RQS | SRQI;
            // The board polls on the caller's behalf. The poll releases the request, so the
            // notification carries RQS without SRQI, and the byte, 0x50 for a waiting reply, is
            // kept for the next SerialPoll.
            if (state.automatic_polling && state.automatic_polling_honoured) {
                state.automatic_poll[address] = instrument->SerialPollForBus();
                bits = RQS;
            }
            // Several descriptors may be open on one address; each gets its own notification.
            for (const auto& [ud, device] : state.devices)
                if (device.primary == address) latches.emplace_back(ud, bits);
        }
        return latches;
    }

    // Ends a change made under the bus lock: service requests are evaluated, waiting calls woken
    // and notifications latched once the lock is released (the notifier asks the bus for status
    // without holding its own lock; latching here with the bus lock held would invert that).
    static void Commit(std::unique_lock<std::mutex>& lock) {
        // Takes the lock held and returns with it released, so a caller must be done with the
        // shared state by then.
        BusState& state = State();
        auto latches = CollectServiceRequests(state);
        state.changed.notify_all();
        lock.unlock();
        for (const auto& [ud, bits] : latches)
            detail::LatchNotification(ud, bits);
        if (latches.empty()) detail::WakeNotifier();
    }

    int Find(const char* boardName, CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        if (!State().board_present || !boardName || Upper(boardName) != "GPIB0") {
            status.Fail(ENEB);
            return -1;
        }
        status.sta = CMPL | CIC;
        return kBoardDescriptor;
    }

    void InterfaceClear(int ud, CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        if (BoardCheck(ud, status)) status.sta = CMPL | CIC;
    }

    void RemoteEnable(int ud, int enable, CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        if (BoardCheck(ud, status)) status.sta = CMPL | CIC | (enable ? REM : 0);
    }

    void SetTimeout(int ud, int timeoutCode, CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        // Checked before the descriptor, so a code out of range gives EARG even for an unknown
        // device.
        if (timeoutCode < TNONE || timeoutCode > T1000s) return status.Fail(EARG);
        if (ud == kBoardDescriptor) {
            if (!BoardCheck(ud, status)) return;
            State().board_timeout_code = timeoutCode;
        } else {
            auto device = State().devices.find(ud);
            if (device == State().devices.end()) return status.Fail(EDVR);
            device->second.timeoutCode = timeoutCode;
        }
        status.sta = CMPL;
    }

    void Configure(int ud, int option, int value, CallStatus& status) override {
        std::unique_lock lock(State().mutex);
        if (!BoardCheck(ud, status)) return;
        if (option != IbcAUTOPOLL) return status.Fail(ECAP);
        State().automatic_polling = value != 0;
        status.sta = CMPL | CIC;
        Commit(lock); // a request already pending is polled now
    }

    int OpenDevice(int boardIndex, int primary, int secondary, int timeoutCode, int, int,
                   CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        if (boardIndex != 0 || !State().board_present) {
            status.Fail(ENEB);
            return -1;
        }
        // Whether an instrument is present is not checked here. An empty address shows up on use:
        // DeviceClear fails with ENOL and SerialPoll runs into its time-out.
        if (primary < 0 || primary > kLastAddress || secondary != 0 || timeoutCode < TNONE ||
            timeoutCode > T1000s) {
            status.Fail(EARG);
            return -1;
        }
        const int ud = State().next_descriptor++;
        State().devices[ud] = {primary, timeoutCode};
        status.sta = CMPL;
        return ud;
    }

    void Online(int ud, int online, CallStatus& status) override {
        std::lock_guard lock(State().mutex);
        if (ud == kBoardDescriptor) {
            BoardCheck(ud, status);
            return;
        }
        auto device = State().devices.find(ud);
        if (device == State().devices.end()) return status.Fail(EDVR);
        if (!online) State().devices.erase(device);
        status.sta = CMPL;
    }

    void DeviceClear(int ud, CallStatus& status) override {
        std::unique_lock lock(State().mutex);
        const DeviceRecord* device = DeviceCheck(ud, status);
        if (!device) return;
        auto& instrument = State().instruments[device->primary];
        if (!instrument) return status.Fail(ENOL);
        instrument->ClearForBus();
        State().automatic_poll[device->primary].reset();
        status.sta = CMPL;
        Commit(lock);
    }

    void SerialPoll(int ud, char* statusByte, CallStatus& status) override {
        std::unique_lock lock(State().mutex);
        const DeviceRecord* found = DeviceCheck(ud, status);
        if (!found) return;
        // A copy, because the wait below releases the lock and Online may erase the record
        // meanwhile.
        const DeviceRecord device = *found;
        auto& kept = State().automatic_poll[device.primary];
        // An automatically polled byte is handed out once. Descriptors on the same address share
        // it, so the first to poll takes it and the next polls the instrument itself.
        if (kept) {
            *statusByte = char(*kept);
            kept.reset();
            status.sta = CMPL;
            return;
        }
        // A missing instrument never talks: the poll runs into the device's time-out.
        const WaitResult waited =
            WaitOnBus(lock, TimeoutMilliseconds(device.timeoutCode),
                      [&primary = device.primary] { return State().instruments[primary] != nullptr; });
        if (waited != WaitResult::Ready) return FailWait(waited, status);
        *statusByte = char(State().instruments[device.primary]->SerialPollForBus());
        status.sta = CMPL;
        Commit(lock);
    }

    void Send(int boardIndex, Addr4882_t address, const void* data, long count, int endMode,
              CallStatus& status) override {
        std::unique_lock lock(State().mutex);
        if (boardIndex != 0 || !State().board_present) return status.Fail(ENEB);
        if (count < 0 || (count > 0 && !data)) return status.Fail(EARG);
        // The low byte of the address is the primary address; the rest is ignored.
        const int primary = address & 0xFF;
        if (!ValidAddress(primary) || !State().instruments[primary]) return status.Fail(ENOL);
        std::string bytes(static_cast<const char*>(data), std::size_t(count));
        if (endMode == NLend) bytes += '\n';
        State().instruments[primary]->ListenForBus(bytes, endMode == DABend || endMode == NLend);
        status.sta = CMPL;
        // Counts the caller's bytes only; an LF added for NLend is not included, though the
        // instrument records it.
        status.cntl = count;
        Commit(lock);
    }

    void Receive(int boardIndex, Addr4882_t address, void* buffer, long count, int termination,
                 CallStatus& status) override {
        std::unique_lock lock(State().mutex);
        if (boardIndex != 0 || !State().board_present) return status.Fail(ENEB);
        if (count <= 0 || !buffer) return status.Fail(EARG);
        const int primary = address & 0xFF;
        if (!ValidAddress(primary)) return status.Fail(EARG);
        BusState& state = State();
        // Announces the waiting call before it sleeps. The matching decrement comes directly after
        // the wait, ahead of any return, so a time-out or a cancel leaves the count right.
        ++state.receiving[primary];
        state.changed.notify_all();
        // The time-out is read once here; a later SetTimeout does not affect a Receive already
        // waiting.
        const WaitResult waited = WaitOnBus(
            lock, TimeoutMilliseconds(state.board_timeout_code), [&instruments = state.instruments, primary] {
                return instruments[primary] && !instruments[primary]->output_.empty();
            });
        --state.receiving[primary];
        if (waited != WaitResult::Ready) return FailWait(waited, status);

        std::string& message = state.instruments[primary]->output_.front();
        // The shorter of buffer and message wins, and a termination character ends the transfer
        // early, itself included. From "12;34\n" a count of 4 takes "12;3" and leaves "4\n";
        // termination at ';' takes "12;" instead.
        std::size_t length = std::min<std::size_t>(std::size_t(count), message.size());
        if (termination != STOPend) {
            const auto eos = message.find(char(termination & 0xFF));
            if (eos != std::string::npos && eos < length) length = eos + 1;
        }
        std::memcpy(buffer, message.data(), length);
        // Worked out before the message is popped or shortened, as both change what the reference
        // shows. END is reported only with the last piece, which tells the caller to read on until
        // then.
        const bool whole = length == message.size();
        if (whole)
            state.instruments[primary]->output_.pop_front();
        else
            message.erase(0, length);
        status.sta = CMPL | (whole ? END : 0);
        status.cntl = long(length);
        Commit(lock);
    }

    int DeviceStatus(int ud) override {
        std::lock_guard lock(State().mutex);
        auto device = State().devices.find(ud);
        if (device == State().devices.end()) return -1;
        const int primary = device->second.primary;
        // CMPL is missing while a Receive waits on this address. RQS concerns this device alone,
        // from a kept poll byte or an open request; SRQI is set when any instrument on the bus
        // requests service.
        int status = State().receiving[primary] > 0 ? 0 : CMPL;
        const auto& instrument = State().instruments[primary];
        if (State().automatic_poll[primary] || (instrument && instrument->rqs_)) status |= RQS;
        for (const auto& any : State().instruments)
            if (any && any->rqs_) status |= SRQI;
        return status;
    }

    unsigned DeviceTimeoutMilliseconds(int ud) override {
        std::lock_guard lock(State().mutex);
        auto device = State().devices.find(ud);
        return device == State().devices.end() ? 0 : TimeoutMilliseconds(device->second.timeoutCode);
    }

private:
    // Lock held. False (with the failure recorded) unless `ud` is the present board.
    static bool BoardCheck(int ud, CallStatus& status) {
        if (!State().board_present) {
            status.Fail(ENEB);
            return false;
        }
        if (ud != kBoardDescriptor) {
            // An open device used where the board is needed is a wrong argument (EARG); a
            // descriptor that stands for nothing is EDVR. DeviceCheck draws the same line the
            // other way round.
            status.Fail(ud >= kFirstDeviceDescriptor && State().devices.count(ud) ? EARG : EDVR);
            return false;
        }
        return true;
    }

    static const DeviceRecord* DeviceCheck(int ud, CallStatus& status) {
        if (!State().board_present) {
            status.Fail(ENEB);
            return nullptr;
        }
        auto device = State().devices.find(ud);
        if (device == State().devices.end()) {
            status.Fail(ud == kBoardDescriptor ? EARG : EDVR);
            return nullptr;
        }
        // The pointer holds only until the record is erased, so it must not be used after the lock
        // has been released. Opening other devices does not move it, as the map's elements stay in
        // place.
        return &device->second;
    }
};

namespace {
void Commit(std::unique_lock<std::mutex>& lock) {
    SimulatedBackendImpl::Commit(lock);
}
} // namespace

BusBackend& SimulatedBackend() {
    // Make sure the default instruments are in place before the first call.
    SimulatedBus::Instance();
    // Left undestroyed like the bus state, so calls made during program exit still find it.
    static SimulatedBackendImpl* backend = new SimulatedBackendImpl;
    return *backend;
}

} // namespace gpib
