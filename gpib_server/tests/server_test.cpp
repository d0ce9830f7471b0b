// Halvex loaded as Engine loads it (by absolute path), against a stand-in for the engine's end
// of each pipe and the simulated bus.
#include "gpib/gpib.h"
#include "gpib/simulated_bus.h"
#include "testing/checkout_paths.h"
#include "testing/temporary_home.h"
#include "testing/unique_fd.h"
#include "testing/virtual_clock_fixture.h"
#include "win/dialogs.h"
#include "win/dynamic_library.h"
#include "win/local_pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>

namespace {

using ServerControl = BYTE (*)(BYTE address, BYTE enable);
using gpib::SimulatedBus;
using gpib::SimulatedInstrument;

constexpr unsigned kWaitMs = 5000;

bool WaitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, timeoutMs) == 1;
}

// The engine's end of one address: the pipe server and the connection Halvex makes to it.
class EngineEnd {
public:
    explicit EngineEnd(unsigned address) : address_(address) { Listen(); }
    ~EngineEnd() { CloseLocalPipeServer(&server_); }

    void Listen() {
        if (!CreateLocalPipeServer(GpibPipeName(address_), &server_))
            ADD_FAILURE() << "pipe server: " << std::strerror(errno);
    }
    // Waits for Halvex to connect.
    bool Accept() {
        if (!WaitReadable(server_.listen_fd, kWaitMs)) return false;
        link_.Reset(AcceptLocalPipeClient(server_));
        return bool(link_);
    }
    void Send(const std::string& message) {
        ASSERT_EQ(SendLocalPipeMessage(link_.Get(), message.data(), message.size()), long(message.size()));
    }
    // The next message from Halvex, or nullopt when none came in time or the link ended.
    std::optional<std::string> Next(int timeoutMs = kWaitMs) {
        if (!WaitReadable(link_.Get(), timeoutMs)) return std::nullopt;
        char buffer[4096];
        const long got = ReceiveLocalPipeMessage(link_.Get(), buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        return std::string(buffer, std::size_t(got));
    }
    // True when Halvex has closed its end (without waiting).
    bool ClosedByHalvex() {
        char byte;
        return ReceiveLocalPipeMessage(link_.Get(), &byte, 1) == 0;
    }
    // The engine goes away: link and pipe closed.
    void Close() {
        link_.Reset();
        CloseLocalPipeServer(&server_);
    }

private:
    unsigned address_;
    LocalPipeServer server_;
    UniqueFd link_;
};

class HalvexTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        bus_.Reset();
        instrument_ = std::make_shared<SimulatedInstrument>("Maker,Receiver 9,SN7,1.4");
        instrument_->SetCommandHandler([](const std::string& unit, std::string* reply) {
            if (unit.rfind("FREQ", 0) != 0) return false;
            if (unit.find('?') != std::string::npos) *reply = "145000000";
            return true;
        });
        bus_.Attach(7, instrument_);
        Load();
    }
    void TearDown() override {
        for (unsigned address = 0; address < 32; ++address)
            control_(BYTE(address), 0);
        EXPECT_EQ(bus_.OpenDeviceCount(), 0);
        Unload();
    }

    void Load() {
        library_ = LoadLibraryAbsolute(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str());
        ASSERT_NE(library_, nullptr) << DynamicLibraryError();
        control_ = reinterpret_cast<ServerControl>(GetProcAddress(library_, "HalvexServerControl"));
        ASSERT_NE(control_, nullptr);
    }
    void Unload() {
        if (library_) FreeLibrary(library_);
        library_ = nullptr;
    }

    // A connected engine end for an enabled address.
    std::unique_ptr<EngineEnd> Connect(unsigned address) {
        auto end = std::make_unique<EngineEnd>(address);
        control_(BYTE(address), 255);
        EXPECT_TRUE(end->Accept()) << "Halvex did not connect to address " << address;
        return end;
    }

    SimulatedBus& bus_ = SimulatedBus::Instance();
    std::shared_ptr<SimulatedInstrument> instrument_;
    HMODULE library_ = nullptr;
    ServerControl control_ = nullptr;
};

TEST_F(HalvexTest, OnlyTheControlFunctionIsExported) {
    EXPECT_NE(GetProcAddress(library_, "HalvexServerControl"), nullptr);
    for (const char* hidden : {"gpib_notify_callback", "_Z20gpib_notify_callbackiiiiPv", "_Z6Halvexv"})
        EXPECT_EQ(GetProcAddress(library_, hidden), nullptr) << hidden;
}

TEST_F(HalvexTest, QueryGivesOneReplyAndCommandNone) {
    auto engine = Connect(7);
    engine->Send("FREQ 1E6\r\n");
    engine->Send("*IDN?\r\n");
    // Messages are relayed in order, so a reply to the command would have come first.
    EXPECT_EQ(engine->Next(), "Maker,Receiver 9,SN7,1.4\n");
    engine->Send("FREQ?\r\n");
    EXPECT_EQ(engine->Next(), "145000000\n");

    const auto received = instrument_->Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].data, "FREQ 1E6\r\n");
    EXPECT_TRUE(received[0].eoi);
    EXPECT_EQ(received[1].data, "*IDN?\r\n");
}

TEST_F(HalvexTest, MultiLineMessageTravelsAsOneLineWithOneReply) {
    auto engine = Connect(7);
    engine->Send("*IDN?\nFREQ?\n");
    EXPECT_EQ(engine->Next(), "Maker,Receiver 9,SN7,1.4;145000000\n");
    engine->Send("FREQ 2E6\rFREQ 3E6\r\n");
    engine->Send("AB"); // two bytes: relayed as they are
    engine->Send("*OPC?\r\n");
    EXPECT_EQ(engine->Next(), "1\n");
    const auto received = instrument_->Received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].data, "*IDN?;FREQ?\n");
    EXPECT_EQ(received[1].data, "FREQ 2E6;FREQ 3E6\r\n");
    EXPECT_EQ(received[2].data, "AB");
}

TEST_F(HalvexTest, EachMessageOfALongCommandIsACommandOfItsOwn) {
    auto engine = Connect(7);
    // The engine cuts a long line into messages of at most 100 bytes.
    const std::string line = "FREQ 1E6\r" + std::string(120, 'X') + "\r\n";
    engine->Send(line.substr(0, 100));
    engine->Send(line.substr(100));
    engine->Send("*IDN?\r\n");
    EXPECT_EQ(engine->Next(), "Maker,Receiver 9,SN7,1.4\n");
    const auto received = instrument_->Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].data, "FREQ 1E6;" + std::string(91, 'X'));
    EXPECT_TRUE(received[0].eoi);
    EXPECT_EQ(received[1].data, std::string(29, 'X') + "\r\n");
    EXPECT_TRUE(received[1].eoi);
}

TEST_F(HalvexTest, EnableCountFollowsOnAndOffWithinItsBounds) {
    struct Step {
        BYTE address;
        BYTE enable;
        BYTE count;
    };
    const Step steps[] = {
        {7, 255, 1}, {7, 255, 1},            // already on: unchanged
        {9, 255, 2}, {9, 1, 2},              // any non-zero value is on
        {39, 0, 1},                          // 39 is address 7 (modulo 32)
        {7, 0, 1},   {9, 0, 0},   {9, 0, 0}, // never below 0
    };
    for (const Step& step : steps)
        EXPECT_EQ(control_(step.address, step.enable), step.count)
            << int(step.address) << "," << int(step.enable);

    for (unsigned address = 0; address < 32; ++address)
        EXPECT_EQ(control_(BYTE(address), 255), address + 1);
    EXPECT_EQ(control_(200, 255), 32); // 200 is address 8, on already; never above 32
    for (unsigned address = 0; address < 32; ++address)
        EXPECT_EQ(control_(BYTE(address), 0), 31 - address);
}

TEST_F(HalvexTest, ReconnectsAfterTheEngineEndWentAway) {
    auto engine = Connect(7);
    engine->Send("*IDN?\r\n");
    ASSERT_TRUE(engine->Next());
    engine->Close(); // port closed while the address stays enabled
    engine->Listen();
    ASSERT_TRUE(engine->Accept());
    engine->Send("FREQ?\r\n");
    EXPECT_EQ(engine->Next(), "145000000\n");
}

TEST_F(HalvexTest, ServiceRequestWithMessageAvailableIsReadByThePoll) {
    auto engine = Connect(7);
    engine->Send("*SRE 16\r\n"); // request service when a message is available
    engine->Send("*SRE?\r\n");
    ASSERT_EQ(engine->Next(), "16\n");
    instrument_->QueueOutput("MEASUREMENT -73.5\n");
    EXPECT_EQ(engine->Next(), "MEASUREMENT -73.5\n");
    EXPECT_EQ(instrument_->PendingOutput(), 0u);
}

TEST_F(HalvexTest, ServiceRequestOnTheLineIsPassedOnAsEscapeAndStatusByte) {
    bus_.SetAutomaticPollingHonoured(false); // SRQ stays on the line for Halvex to see
    auto engine = Connect(7);
    engine->Send("*ESE 1;*SRE 32\r\n"); // operation complete -> ESB -> service request
    engine->Send("*OPC\r\n");
    const auto message = engine->Next();
    ASSERT_TRUE(message);
    ASSERT_EQ(message->size(), 2u);
    EXPECT_EQ(BYTE((*message)[0]), 0x1B);
    EXPECT_TRUE(BYTE((*message)[1]) & 0x20) << int(BYTE((*message)[1]));
}

TEST_F(HalvexTest, AddressWithoutPipeIsTriedAgainUntilThePipeAppears) {
    EXPECT_EQ(control_(7, 255), 1); // no engine end yet
    // Long enough for the server's passes (10 ms apart) to have found no pipe and gone on
    // serving: the pipe appears while the server waits for work, not before its first try.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EngineEnd engine(7);
    ASSERT_TRUE(engine.Accept());
    engine.Send("*IDN?\r\n");
    EXPECT_EQ(engine.Next(), "Maker,Receiver 9,SN7,1.4\n");
}

class HalvexVirtualTimeTest : public HalvexTest {
protected:
    ScopedVirtualClock clock_;
};

TEST_F(HalvexVirtualTimeTest, NeverAnsweringInstrumentGivesNoReplyAndServingGoesOn) {
    auto engine = Connect(7);
    instrument_->SetSilent(true);
    engine->Send("*IDN?\r\n");
    ASSERT_TRUE(bus_.WaitForReceiveWaiting(7, kWaitMs));
    instrument_->SetSilent(false);
    clock_.Advance(100); // the board's time-out
    engine->Send("FREQ?\r\n");
    EXPECT_EQ(engine->Next(), "145000000\n"); // the first message back: nothing for *IDN?
}

TEST_F(HalvexVirtualTimeTest, TurningTheLastAddressOffEndsTheServerDuringAReceive) {
    auto engine = Connect(7);
    instrument_->SetSilent(true);
    engine->Send("*IDN?\r\n");
    // Virtual time stands still: this receive would wait for ever unless broken off.
    ASSERT_TRUE(bus_.WaitForReceiveWaiting(7, kWaitMs));

    auto turnedOff = std::make_shared<std::promise<BYTE>>();
    auto result = turnedOff->get_future();
    std::thread([control = control_, turnedOff] { turnedOff->set_value(control(7, 0)); }).detach();
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(kWaitMs)), std::future_status::ready)
        << "the off call waited for the receive";
    EXPECT_EQ(result.get(), 0);
    // Everything of the server was gone when the call returned.
    EXPECT_TRUE(engine->ClosedByHalvex());
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);
}

TEST_F(HalvexTest, AbsentBoardShowsOneErrorBoxPerLoadAndServesNothing) {
    Unload();
    bus_.SetBoardPresent(false);
    for (int load = 0; load < 2; ++load) {
        DialogRecorder dialogs;
        Load();
        auto engine = Connect(7); // the server still runs
        EXPECT_EQ(control_(9, 255), 2);
        engine->Send("*IDN?\r\n");
        EXPECT_EQ(control_(9, 0), 1);
        EXPECT_EQ(control_(7, 0), 0);
        EXPECT_FALSE(engine->Next(0)) << "no reply without a board";
        const auto boxes = dialogs.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << "load " << load;
        EXPECT_EQ(boxes[0].caption, "IEEE-488 Controller Error");
        EXPECT_NE(boxes[0].text.find("initializing the IEEE-488 controller:\n\n\tError:\t8000\n"),
                  std::string::npos)
            << boxes[0].text;
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);
        Unload();
    }
    EXPECT_TRUE(instrument_->Received().empty());
    bus_.SetBoardPresent(true);
    Load();
}

} // namespace
