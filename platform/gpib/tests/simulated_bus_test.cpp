/*
 * Exercises the GPIB calls against a simulated bus that lives in the test process, with one
 * simulated instrument at a fixed address. Text goes out through Send and comes back through
 * Receive on the board, while status bytes are fetched with ibrsp through a device descriptor.
 * Outcomes are held per thread, so ThreadIbsta, ThreadIberr and ThreadIbcntl must be read on the
 * thread that made the call, before its next call. The bus is a singleton and the backend is
 * chosen by an environment variable, so both outlive a test and are set again at the start. The
 * timeout tests block on a second thread while the test thread moves a virtual clock.
 */
#include "gpib/gpib.h"
#include "gpib/simulated_bus.h"
#include "testing/virtual_clock_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <vector>

using namespace gpib;

namespace {

constexpr int kAddress = 7;

class SimulatedBusTest : public ::testing::Test {
protected:
    // The backend name is set before the first GPIB call, and the bus is reset before anything is
    // attached or opened, since both may carry state from an earlier test.
    void SetUp() override {
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        bus_.Reset();
        ASSERT_EQ(ActiveBackend(), Backend::Simulated);
        board_ = ibfind("GPIB0");
        ASSERT_GE(board_, 0);
        // With automatic polling on, the board would fetch the status byte as soon as SRQ appears
        // and SrqAsserted() would read false. The test of that behaviour turns it on itself.
        ibconfig(board_, IbcAUTOPOLL, 0);
        // The board's limit governs Receive; the device below gets its own T3s, which governs
        // ibrsp. The timeout tests rely on the two being different.
        ibtmo(board_, T100ms);
        instrument_ = std::make_shared<SimulatedInstrument>("Maker,Model 1,SN42,2.1");
        bus_.Attach(kAddress, instrument_);
        device_ = ibdev(0, kAddress, 0, T3s, 1, 0);
        ASSERT_GE(device_, 0);
    }
    // Closing the device first makes the count a leak check: a descriptor that a test opened and
    // left open fails here.
    void TearDown() override {
        ibonl(device_, 0);
        EXPECT_EQ(bus_.OpenDeviceCount(), 0);
    }

    // A failing ASSERT in a helper leaves only the helper. The failure is recorded, but the
    // calling test runs on.
    void Write(const std::string& text) {
        Send(0, MakeAddr(kAddress, 0), text.data(), long(text.size()), DABend);
        ASSERT_FALSE(ThreadIbsta() & ERR) << text;
    }
    // The bus adds no terminator, so the length comes from ThreadIbcntl(). An error gives a text
    // that no expected reply equals, so the comparison itself reports it.
    std::string Read() {
        char buffer[256];
        Receive(0, MakeAddr(kAddress, 0), buffer, sizeof buffer, STOPend);
        if (ThreadIbsta() & ERR) return "<error>";
        return std::string(buffer, std::size_t(ThreadIbcntl()));
    }
    // The cast keeps a status byte with bit 7 set positive where char is signed, so -1 can only
    // mean a failed poll.
    int Poll() {
        char status = 0;
        if (ibrsp(device_, &status) & ERR) return -1;
        return static_cast<unsigned char>(status);
    }

    SimulatedBus& bus_ = SimulatedBus::Instance();
    std::shared_ptr<SimulatedInstrument> instrument_;
    int board_ = -1;
    int device_ = -1;
};

TEST_F(SimulatedBusTest, CommonCommandsAndStatusRegisters) {
    struct Case {
        std::vector<std::string> commands; // all but the last are sent without reading
        std::string reply;
    };
    // The masks add up bit by bit: 255 without bit 6 (64) is 191. In the 96 case the command error
    // sets event bit 32, *ESE 32 passes it on as ESB (32), and *SRE 32 turns that into MSS (64),
    // so 64 + 32 = 96.
    const Case cases[] = {
        {{"*IDN?\n"}, "Maker,Model 1,SN42,2.1\n"},
        {{"*IDN?;*OPC?\r\n"}, "Maker,Model 1,SN42,2.1;1\n"},
        {{"*SRE 48\n", "*SRE?\n"}, "48\n"},
        {{"*SRE 255\n", "*SRE?\n"}, "191\n"}, // bit 6 cannot be enabled
        {{"*ESE 1;*ESE?\n"}, "1\n"},
        {{"*OPC\n", "*ESR?\n"}, "1\n"},
        {{"*OPC\n", "*ESR?;*ESR?\n"}, "1;0\n"}, // reading clears
        {{"BOGUS 12\n", "*ESR?\n"}, "32\n"},    // command error
        {{"*STB?\n"}, "0\n"},
        {{"*ESE 32\n", "*SRE 32\n", "BOGUS\n", "*STB?\n"}, "96\n"}, // ESB with MSS
        {{"FREQ?\n"}, "145000000\n"},
        {{"freq?\n"}, "145000000\n"}, // headers match without regard to case
        {{"*ESE56;*ESE?\n"}, "56\n"}, // a number right behind a common command's header
    };
    // The reply is given without a line end; the expected texts show that the instrument adds it.
    instrument_->AddReply("FREQ?", "145000000");
    for (const Case& c : cases) {
        // The cases share one instrument. Without this, the masks and the command error left by
        // one case would show in the status registers of the next.
        Write("*CLS;*SRE 0;*ESE 0\n");
        for (const auto& command : c.commands)
            Write(command);
        EXPECT_EQ(Read(), c.reply) << c.commands.back();
        // One read must take the whole response, or the rest would turn up at the front of the
        // next case's reply.
        EXPECT_EQ(instrument_->PendingOutput(), 0u) << c.commands.back();
    }
}

TEST_F(SimulatedBusTest, ResponseHeadersTagEachReplyWithItsQuery) {
    instrument_->AddReply("FREQ?", "145000000");
    instrument_->SetResponseHeaders(true);
    Write("*CLS;*ESE 0\n");
    // The query goes out in lower case, yet its tag comes back as FREQ, without the question mark.
    // Replies of one message are joined by a semicolon.
    Write("freq?;*ESR?\n");
    EXPECT_EQ(Read(), "FREQ 145000000;*ESR 0\n");
}

TEST_F(SimulatedBusTest, SendRecordsEoiAndReceiveStopsAtTheBufferThenAtEnd) {
    const std::string text = "*IDN?\n";
    Send(0, MakeAddr(kAddress, 0), text.data(), long(text.size()), DABend);
    // NULLend sends the bytes without EOI, so the message is recorded as unfinished. The reply to
    // *IDN? must survive it, as the reads below show.
    Send(0, MakeAddr(kAddress, 0), "AB", 2, NULLend);
    const auto received = instrument_->Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].data, text);
    EXPECT_TRUE(received[0].eoi);
    EXPECT_FALSE(received[1].eoi);

    // Exactly the length of "Maker": the read ends because the buffer is full, so END stays clear
    // and the rest waits for the next read. There is no room for a terminator, hence the explicit
    // length below.
    char part[5];
    Receive(0, MakeAddr(kAddress, 0), part, sizeof part, STOPend);
    EXPECT_EQ(ThreadIbcntl(), 5);
    EXPECT_FALSE(ThreadIbsta() & END);
    EXPECT_EQ(std::string(part, 5), "Maker");
    EXPECT_EQ(Read(), ",Model 1,SN42,2.1\n");
}

TEST_F(SimulatedBusTest, ServiceRequestIsAnsweredBySerialPoll) {
    Write("*SRE 16\n"); // MAV
    EXPECT_FALSE(bus_.SrqAsserted());
    instrument_->QueueOutput("READY\n");
    EXPECT_TRUE(bus_.SrqAsserted());
    // Looking at the status byte this way does not answer the request: the poll after it still
    // finds RQS, 0x40 + 0x10 = 0x50.
    EXPECT_EQ(instrument_->StatusByte(), 0x50);
    EXPECT_EQ(Poll(), 0x50); // RQS + MAV
    EXPECT_FALSE(bus_.SrqAsserted());
    EXPECT_EQ(Poll(), 0x10); // RQS answered once
    EXPECT_EQ(Read(), "READY\n");
    EXPECT_EQ(Poll(), 0x00);
}

// Each enabled bit that comes on is a new reason for service, even while another one is still
// there: an event raised while a reply waits to be read requests service again.
TEST_F(SimulatedBusTest, ANewReasonWhileAnotherStandsRequestsServiceAgain) {
    // 48 is 16 (MAV) + 32 (ESB); *ESE 8 lets event bit 8 through to ESB.
    Write("*ESE 8;*SRE 48\n"); // MAV and ESB
    instrument_->QueueOutput("READY\n");
    EXPECT_EQ(Poll(), 0x50);
    EXPECT_FALSE(bus_.SrqAsserted());
    instrument_->RaiseEvent(0x08);
    EXPECT_TRUE(bus_.SrqAsserted()) << "the event's own request";
    // 0x40 (RQS) + 0x20 (ESB) + 0x10 (MAV).
    EXPECT_EQ(Poll(), 0x70);
    EXPECT_EQ(Read(), "READY\n");
    EXPECT_FALSE(bus_.SrqAsserted()) << "a reason going is no new one";
    // Reading the reply took MAV away, but nobody has read the event register, so ESB stays on
    // without a new RQS.
    EXPECT_EQ(Poll(), 0x20);
}

TEST_F(SimulatedBusTest, AutomaticPollingKeepsTheStatusByteForTheNextSerialPoll) {
    ibconfig(board_, IbcAUTOPOLL, 1);
    Write("*SRE 16\n");
    instrument_->QueueOutput("READY\n");
    EXPECT_FALSE(bus_.SrqAsserted()); // the board polled at once
    // The byte the board fetched was kept, so its RQS bit reaches the program here. The second
    // poll shows the present state, with only MAV left.
    EXPECT_EQ(Poll(), 0x50);
    EXPECT_EQ(Poll(), 0x10);

    // A board that cannot poll by itself leaves SRQ on the line.
    Read();
    bus_.SetAutomaticPollingHonoured(false);
    // The read above emptied the output, so MAV comes on afresh here and counts as a new reason
    // for service.
    instrument_->QueueOutput("AGAIN\n");
    EXPECT_TRUE(bus_.SrqAsserted());
    EXPECT_EQ(Poll(), 0x50);
}

TEST_F(SimulatedBusTest, NotificationReportsServiceRequestAndStopsWhenDisarmed) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::pair<int, int>> calls; // descriptor, status
    };
    // A lambda turned into a plain function pointer cannot capture, so it reaches its record
    // through a static. Being static, the record also outlasts the test body, and must be cleared
    // for a repeated run.
    static Seen seen;
    seen.calls.clear();
    auto callback = +[](int ud, int status, int, long, void* refData) -> int {
        EXPECT_EQ(refData, reinterpret_cast<void*>(kAddress));
        std::lock_guard lock(seen.mutex);
        seen.calls.emplace_back(ud, status);
        seen.changed.notify_all();
        // CMPL holds whenever nothing is in progress, so keeping it in the mask would bring the
        // callback back at once.
        return RQS; // keep watching for service requests only
    };
    // The predicate looks at the count under the lock, so a call that came before the wait began
    // is not missed. The limit is real time.
    const auto waitForCalls = [&](std::size_t count) {
        std::unique_lock lock(seen.mutex);
        return seen.changed.wait_for(lock, std::chrono::seconds(5),
                                     [&] { return seen.calls.size() >= count; });
    };

    Write("*SRE 32;*ESE 1\n");
    ASSERT_FALSE(ibnotify(device_, RQS | CMPL, callback, reinterpret_cast<void*>(kAddress)) & ERR);
    ASSERT_TRUE(waitForCalls(1)); // CMPL: nothing is in progress
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(seen.calls[0].first, device_);
        EXPECT_TRUE(seen.calls[0].second & CMPL);
        EXPECT_FALSE(seen.calls[0].second & RQS);
    }
    instrument_->RaiseEvent(0x01); // operation complete -> ESB -> SRQ
    ASSERT_TRUE(waitForCalls(2));
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_TRUE(seen.calls[1].second & RQS);
        EXPECT_TRUE(seen.calls[1].second & SRQI);
    }
    EXPECT_EQ(Poll(), 0x60);

    ASSERT_FALSE(ibnotify(device_, 0, nullptr, nullptr) & ERR);
    // Counted after disarming, so the final comparison covers just the event raised below.
    const std::size_t before = [&] {
        std::lock_guard lock(seen.mutex);
        return seen.calls.size();
    }();
    // Clears the earlier operation-complete event; raising it again then turns ESB on anew and
    // makes a real request.
    Write("*CLS\n");
    instrument_->RaiseEvent(0x01);
    EXPECT_EQ(Poll(), 0x60); // the request was there, but nobody was told
    std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.calls.size(), before);
}

TEST_F(SimulatedBusTest, NotificationOfAnUnknownDescriptorFails) {
    auto callback = +[](int, int, int, long, void*) -> int { return 0; };
    EXPECT_TRUE(ibnotify(12345, RQS, callback, nullptr) & ERR);
    EXPECT_EQ(ThreadIberr(), EDVR);
}

// The clock is a member, so it is in place before SetUp runs and stays until after TearDown.
class SimulatedBusTimeoutTest : public SimulatedBusTest {
protected:
    ScopedVirtualClock clock_;
};

TEST_F(SimulatedBusTimeoutTest, NeverAnsweringInstrumentTimesOutOnTheBoardTimeout) {
    instrument_->SetSilent(true);
    Write("*IDN?\n");
    EXPECT_EQ(instrument_->Received().size(), 1u);
    // The status is collected inside the worker because the test thread has a status of its own.
    auto reading = std::async(std::launch::async, [&] {
        char buffer[256];
        Receive(0, MakeAddr(kAddress, 0), buffer, sizeof buffer, STOPend);
        return std::make_pair(ThreadIbsta(), ThreadIberr());
    });
    // Time may move only once the receive is really waiting; an earlier advance might not count
    // towards its timeout.
    ASSERT_TRUE(bus_.WaitForReceiveWaiting(kAddress, 5000));
    clock_.Advance(99);
    // At 99 of 100 virtual milliseconds the call must still be waiting; the 30 ms are real time
    // that give it a chance to end wrongly.
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    clock_.Advance(1);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [status, error] = reading.get();
    EXPECT_EQ(status & (ERR | TIMO), ERR | TIMO);
    EXPECT_EQ(error, EABO);
}

TEST_F(SimulatedBusTimeoutTest, CancelFlagEndsAWaitingReceive) {
    instrument_->SetSilent(true);
    // Declared before the future: the destructor of a future from std::async waits for the thread,
    // so the flag outlives its use there.
    std::atomic<bool> cancel{false};
    auto reading = std::async(std::launch::async, [&] {
        // The flag belongs to the calling thread, so it is set in the worker, and taken back
        // before the thread ends.
        SetThreadCancelFlag(&cancel);
        char buffer[16];
        Receive(0, MakeAddr(kAddress, 0), buffer, sizeof buffer, STOPend);
        SetThreadCancelFlag(nullptr);
        return std::make_pair(ThreadIbsta(), ThreadIberr());
    });
    ASSERT_TRUE(bus_.WaitForReceiveWaiting(kAddress, 5000));
    // The clock never moves in this test, so a timeout cannot be what ends the call; TIMO must
    // stay clear.
    cancel = true;
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [status, error] = reading.get();
    EXPECT_TRUE(status & ERR);
    EXPECT_FALSE(status & TIMO);
    EXPECT_EQ(error, EABO);
}

TEST_F(SimulatedBusTimeoutTest, MissingInstrumentRefusesDataAndTimesOutItsSerialPoll) {
    bus_.Detach(kAddress);
    Send(0, MakeAddr(kAddress, 0), "*IDN?\n", 6, DABend);
    EXPECT_TRUE(ThreadIbsta() & ERR);
    EXPECT_EQ(ThreadIberr(), ENOL);

    auto polling = std::async(std::launch::async, [&] { return Poll(); });
    // The device's T3s; the poll may start before or after a move, so keep moving a while.
    for (int i = 0; i < 250 && polling.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready;
         ++i)
        clock_.Advance(3000);
    // A zero wait only looks at the state. The loop may also have ended by running out of its 250
    // turns, and get() would then block.
    ASSERT_EQ(polling.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(polling.get(), -1);
}

// Uses no fixture, because SetUp insists on finding the board. The closing Reset matters as the
// bus is shared with tests that run later.
TEST(SimulatedBoardTest, AbsentBoardFailsEveryCall) {
    setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
    SimulatedBus::Instance().Reset();
    SimulatedBus::Instance().SetBoardPresent(false);
    EXPECT_EQ(ibfind("GPIB0"), -1);
    EXPECT_EQ(ThreadIberr(), ENEB);
    EXPECT_TRUE(ibsic(-1) & ERR);
    Send(0, MakeAddr(3, 0), "X", 1, DABend);
    EXPECT_TRUE(ThreadIbsta() & ERR);
    EXPECT_LT(ibdev(0, 3, 0, T3s, 1, 0), 0);
    SimulatedBus::Instance().Reset();
}

TEST(GpibBackendTest, AvailabilityFollowsTheConfiguredName) {
    struct Case {
        const char* name;
        bool available;
    };
    const Case cases[] = {{"", true}, {"sim", true}, {"carrier-pigeon", false}};
    for (const Case& c : cases) {
        setenv("VELTRIM_GPIB_BACKEND", c.name, 1);
        EXPECT_EQ(BackendAvailable(), c.available) << c.name;
    }
    // Puts a known name back, as the variable stays set for the rest of the process.
    setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
    EXPECT_EQ(TimeoutMilliseconds(T100ms), 100u);
    EXPECT_EQ(TimeoutMilliseconds(T3s), 3000u);
    // TNONE means no time limit, so 0 must not be taken as a timeout that ends at once.
    EXPECT_EQ(TimeoutMilliseconds(TNONE), 0u);
}

} // namespace
