// The GPIB pipe link under the port layer and the port thread: first against a stand-in for the
// server library that speaks the pipe's messages itself, then against the real libhalvex.so on
// the simulated bus.
#include "core/gpib_link.h"

#include "port_test_fixture.h"

#include "gpib/gpib.h"
#include "gpib/simulated_bus.h"
#include "testing/checkout_paths.h"
#include "testing/unique_fd.h"
#include "win/local_pipe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// NextMessage returns as soon as a message is there, so the full wait is spent only when nothing
// comes.
constexpr int kWaitMs = 3000;

using Call = std::pair<int, int>; // address, enable

// Plays the server library: counts enabled addresses as the library does, and connects to an
// address's pipe when told to serve it (the library's server thread does so within 10 ms).
struct StandInServer {
    // Guards all the fields below, which the server callback changes and the tests read.
    std::mutex mutex;
    std::vector<Call> calls;
    BYTE table[32] = {};
    BYTE count = 0;
    std::map<int, UniqueFd> clients;

    // Control is a plain function without a context argument, so it finds its server here. The
    // pointer must be set before the first open and stay set until the link has let go of Control.
    static StandInServer*& Current() {
        static StandInServer* current = nullptr;
        return current;
    }

    static BYTE Control(BYTE address, BYTE enable) {
        StandInServer& server = *Current();
        std::lock_guard hold(server.mutex);
        // Logged before the check for a repeated request, so calls that change nothing are seen by
        // the tests too.
        server.calls.emplace_back(address, enable);
        address %= 32;
        // Enabling an enabled address or disabling a disabled one leaves the count alone. Both
        // sides are reduced to a bool because the enable value may be 255 as well as 1.
        if ((server.table[address] != 0) == (enable != 0)) return server.count;
        server.table[address] = enable;
        if (enable) {
            ++server.count;
            // The connect happens inside this call, so the link must have created the pipe before
            // it enables the address.
            server.clients[address] = UniqueFd(ConnectLocalPipe(GpibPipeName(address)));
        } else {
            --server.count;
            server.clients.erase(address);
        }
        return server.count;
    }

    std::vector<Call> Calls() {
        std::lock_guard hold(mutex);
        return calls;
    }
    // The descriptor stays owned by the map and is good only until the address is disabled. An
    // unconnected address gives -1, which NextMessage turns into nullopt.
    int Client(int address) {
        std::lock_guard hold(mutex);
        auto found = clients.find(address);
        return found == clients.end() ? -1 : found->second.Get();
    }
};

// The next message on a pipe end; nullopt when none came in time, "" when the far end closed.
std::optional<std::string> NextMessage(int fd, int timeout_ms = kWaitMs) {
    pollfd entry{fd, POLLIN, 0};
    if (fd < 0 || poll(&entry, 1, timeout_ms) != 1) return std::nullopt;
    char buffer[4096];
    const long got = ReceiveLocalPipeMessage(fd, buffer, sizeof buffer);
    if (got < 0) return std::nullopt;
    return std::string(buffer, std::size_t(got));
}

bool Exists(const std::string& path) {
    // lstat looks at the directory entry itself, so a leftover name counts even if it is a link
    // that leads nowhere.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

class GpibLinkTest : public PortTest {
protected:
    void SetUp() override {
        // Opening a port checks for a usable back end, so the variable has to be in place before
        // any test opens one.
        setenv("VELTRIM_GPIB_BACKEND", "sim", 1);
        gpib_link_install();
        StandInServer::Current() = &server_;
        gpib_link_set_server_stand_in(StandInServer::Control);
        driver_.block_consumes = PORT_READ_BUFFER_SIZE; // replies arrive as whole blocks
    }
    void TearDown() override {
        for (auto& dev : devices_)
            Close(dev.get());
        {
            EngineMutexLock lock(INFINITE);
            gpib_link_unload_server();
        }
        gpib_link_set_server_stand_in(nullptr);
        gpib_link_set_server_path(nullptr);
        StandInServer::Current() = nullptr;
        unsetenv("VELTRIM_GPIB_BACKEND");
    }

    // For this connect type the Port field carries the bus address.
    device* NewGpibDevice(WORD address) {
        device* dev = NewDevice();
        dev->ConnectType = CONNECT_IEEE_488;
        dev->Port = address;
        return dev;
    }
    static std::string PipePath(int address) { return LocalPipePath(GpibPipeName(unsigned(address))); }

    // Queues one command as a driver does: the whole line at once, its last byte ending the write.
    void SendCommand(device* dev, const std::string& text) {
        {
            // Held for the whole line, so that the port thread cannot pick up half a command.
            EngineMutexLock lock(INFINITE);
            for (std::size_t i = 0; i < text.size(); ++i) {
                // The item kind sits in the high byte and the character in the low byte. Only the
                // last character carries the END kind; the others have 0 there.
                const WORD kind = i + 1 == text.size() ? WORD(PORT_ITEM_KIND_END) << 8 : 0;
                ASSERT_EQ(port_tx_put(&Slot(dev)->snapshot, WORD(kind | BYTE(text[i]))), 0);
            }
        }
        // Woken after the mutex is released, so the port thread need not wait for this one to let
        // go.
        port_thread_wake();
    }
    // Opens the device and waits for the server's connection, which reaches the driver as a read
    // of no bytes.
    ::testing::AssertionResult OpenConnected(device* dev) {
        int before;
        {
            // Read before the open, because the connection may reach the driver before Open
            // returns.
            std::lock_guard hold(driver_.mutex);
            before = driver_.block_calls;
        }
        if (const WORD status = Open(dev)) return ::testing::AssertionFailure() << "open: " << status;
        if (!driver_.WaitFor([&] { return driver_.block_calls > before; }))
            return ::testing::AssertionFailure() << "the server did not connect";
        return ::testing::AssertionSuccess();
    }
    std::string BlockSeen() {
        std::lock_guard hold(driver_.mutex);
        return driver_.block_seen;
    }
    bool Loaded() {
        EngineMutexLock lock(INFINITE);
        return gpib_link_server_loaded();
    }

    StandInServer server_;
};

TEST_F(GpibLinkTest, ThePipeOfTheAddressCarriesCommandsRepliesAndServiceRequests) {
    device* dev = NewGpibDevice(5);
    ASSERT_EQ(Open(dev), SCAN_OK);
    EXPECT_STREQ(dev->PortName, "IEEE-488");
    // The link enables with 255 and later disables with 0.
    EXPECT_EQ(server_.Calls(), (std::vector<Call>{{5, 255}}));
    EXPECT_TRUE(Loaded());
    const std::string path = PipePath(5);
    EXPECT_EQ(path, home_.Root() + "/run/orvane_ieee_488_05");
    EXPECT_TRUE(Exists(path));
    struct stat folder {};
    ASSERT_EQ(stat((home_.Root() + "/run").c_str(), &folder), 0);
    // The pipe's folder is open to its owner alone; an open is refused when others have access, as
    // the failed-connect test shows.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    ASSERT_TRUE(driver_.WaitFor([&] { return driver_.block_calls == 1; }))
        << "the server's connection arrives as the first read";
    EXPECT_EQ(BlockSeen(), "");

    const int client = server_.Client(5);
    SendCommand(dev, "*IDN?\r\n");
    EXPECT_EQ(NextMessage(client), "*IDN?\r\n");
    const std::string reply = "Maker,Receiver 9,SN7,1.4\n";
    ASSERT_EQ(SendLocalPipeMessage(client, reply.data(), reply.size()), long(reply.size()));
    // Two raw bytes behind the reply must come through unchanged, as a message of their own. The
    // driver's buffer then holds the reply and these two.
    ASSERT_EQ(SendLocalPipeMessage(client, "\x1B\x50", 2), 2);
    ASSERT_TRUE(driver_.WaitFor([&] { return driver_.block_seen.size() == reply.size() + 2; }));
    EXPECT_EQ(BlockSeen(), reply + "\x1B\x50");

    // Closing the only address brings the server's count to 0, which must unload the library and
    // remove the pipe's name.
    Close(dev);
    EXPECT_EQ(server_.Calls(), (std::vector<Call>{{5, 255}, {5, 0}}));
    EXPECT_FALSE(Loaded()) << "no address is left";
    EXPECT_FALSE(Exists(path));
}

TEST_F(GpibLinkTest, TwoAddressesShareOneServerWhichGoesWithTheLastAndComesBackWithTheNext) {
    device* first = NewGpibDevice(5);
    device* second = NewGpibDevice(7);
    ASSERT_TRUE(OpenConnected(first));
    ASSERT_TRUE(OpenConnected(second));

    // The count goes from 2 to 1, so the server has to stay for the other address.
    Close(first);
    EXPECT_TRUE(Loaded()) << "address 7 is still served";
    SendCommand(second, "*CLS\r\n");
    EXPECT_EQ(NextMessage(server_.Client(7)), "*CLS\r\n");
    Close(second);
    EXPECT_FALSE(Loaded());

    device* again = NewGpibDevice(5);
    ASSERT_EQ(Open(again), SCAN_OK);
    EXPECT_TRUE(Loaded());
    // Five calls in order: two enables, two disables, and a fresh enable after the server had
    // gone.
    EXPECT_EQ(server_.Calls(), (std::vector<Call>{{5, 255}, {7, 255}, {5, 0}, {7, 0}, {5, 255}}));
    EXPECT_TRUE(Exists(PipePath(5))) << "the same name is created again";
}

TEST_F(GpibLinkTest, AFailedConnectLeavesNoPipeNoServerAndTheAddressFreeForTheNextTry) {
    // The file of a library that lacks the server's export.
    Dl_info other{};
    // The address of a function linked into this test leads to the file that holds it. That file
    // can be loaded, so the failure comes from the missing export and not from a missing file.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&gpib::BackendAvailable), &other), 0);
    const std::string library_without_export = other.dli_fname;
    const std::string run_folder = home_.Root() + "/run";
    // Plays the other engine. Its lock_fd is below 0 while it holds nothing, which is how the loop
    // tells this case from the rest.
    LocalPipeServer taken;

    struct Case {
        const char* name;
        WORD address;
        WORD status;
        std::function<void()> arrange; // makes the connect fail
        // The cases share one fixture, so each must put back what it changed before the retry and
        // the next case.
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"address 21", 21, SCAN_E_GPIB_ADDRESS, [] {}, [] {}},
        {"no bus back end", 5, SCAN_E_GPIB_LIBRARY, [] { setenv("VELTRIM_GPIB_BACKEND", "linux-gpib", 1); },
         [] { setenv("VELTRIM_GPIB_BACKEND", "sim", 1); }},
        {"pipe held by another engine", 5, SCAN_E_GPIB_PIPE,
         [&] { ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(5), &taken)); },
         [&] { CloseLocalPipeServer(&taken); }},
        {"runtime folder open to others", 5, SCAN_E_GPIB_PIPE, [&] { chmod(run_folder.c_str(), 0755); },
         [&] { chmod(run_folder.c_str(), 0700); }},
        {"server library missing", 5, SCAN_E_GPIB_SERVER,
         [&] {
             gpib_link_set_server_stand_in(nullptr);
             gpib_link_set_server_path((home_.Root() + "/nowhere/libhalvex.so").c_str());
         },
         [] { gpib_link_set_server_stand_in(StandInServer::Control); }},
        {"server library without its export", 5, SCAN_E_GPIB_SERVER,
         [&] {
             gpib_link_set_server_stand_in(nullptr);
             gpib_link_set_server_path(library_without_export.c_str());
         },
         [] { gpib_link_set_server_stand_in(StandInServer::Control); }},
    };
    // The chmod case needs the folder to be there already, so its path is asked for once before
    // the loop.
    ASSERT_FALSE(LocalPipePath("probe").empty()); // the runtime folder exists
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This case fails only where the named back end cannot be used. It is probed with the
        // variable switched over, and the variable is put back before the decision to skip.
        if (c.status == SCAN_E_GPIB_LIBRARY) {
            c.arrange();
            const bool available = gpib::BackendAvailable();
            c.undo();
            if (available) continue; // linux-gpib is installed here
        }
        device* dev = NewGpibDevice(c.address);
        c.arrange();
        EXPECT_EQ(Open(dev), c.status);
        EXPECT_FALSE(Loaded());
        EXPECT_EQ(Flags(dev) & DEVICE_FLAG_PORT_OPEN, 0u);
        // Closing a device whose open failed must be harmless, and must not send the server a
        // disable for an address it was not told to enable.
        Close(dev);
        // Read before undo, which lets go of the other engine's pipe.
        const bool held_by_other = taken.lock_fd >= 0;
        EXPECT_EQ(Exists(PipePath(c.address)), held_by_other) << "only the other engine's pipe is there";
        c.undo();
        EXPECT_TRUE(server_.Calls().empty()) << "the server was never told to serve";

        // Address 21 is refused as such, so only the cases with address 5 can succeed on a second
        // try.
        if (c.address == 5) { // with the cause gone, the same address opens
            device* retry = NewGpibDevice(5);
            EXPECT_EQ(Open(retry), SCAN_OK);
            Close(retry);
            std::lock_guard hold(server_.mutex);
            server_.calls.clear();
        }
    }
}

// The real server library, loaded as the engine loads it, on the simulated bus.
class GpibLinkHalvexTest : public GpibLinkTest {
protected:
    void SetUp() override {
        GpibLinkTest::SetUp();
        gpib_link_set_server_stand_in(nullptr);
        gpib_link_set_server_path(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str());
        // The bus is one instance for the whole process, so what an earlier test left on it has to
        // be cleared before the instruments are attached.
        bus_.Reset();
        bus_.Attach(5, instrument_5_);
        bus_.Attach(7, instrument_7_);
    }
    void TearDown() override {
        // The base class closes the devices and unloads the server first; only then can the
        // library be expected gone and the bus idle.
        GpibLinkTest::TearDown();
        EXPECT_FALSE(InProcess()) << "the server library stays loaded";
        EXPECT_EQ(bus_.OpenDeviceCount(), 0);
    }

    static bool InProcess() {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and does not
        // load it. The handle counts as a reference, so it is closed again, or the check itself
        // would keep the library loaded.
        void* library = dlopen(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (library) dlclose(library);
        return library != nullptr;
    }
    // Sends a query and waits for its reply to reach the driver.
    std::string Ask(device* dev, const std::string& query) {
        // The driver's buffer grows over the whole test, so the reply is what comes after this
        // length. The wait ends at the first growth, so a reply has to arrive as one block.
        const std::size_t before = BlockSeen().size();
        SendCommand(dev, query);
        if (!driver_.WaitFor([&] { return driver_.block_seen.size() > before; })) return "(no reply)";
        return BlockSeen().substr(before);
    }

    gpib::SimulatedBus& bus_ = gpib::SimulatedBus::Instance();
    std::shared_ptr<gpib::SimulatedInstrument> instrument_5_ =
        std::make_shared<gpib::SimulatedInstrument>("Maker,Receiver 5,SN5,1.0");
    std::shared_ptr<gpib::SimulatedInstrument> instrument_7_ =
        std::make_shared<gpib::SimulatedInstrument>("Maker,Receiver 7,SN7,2.0");
};

TEST_F(GpibLinkHalvexTest, AnIdentityQueryReachesTheInstrumentAndItsReplyTheDriver) {
    device* dev = NewGpibDevice(5);
    ASSERT_TRUE(OpenConnected(dev));
    EXPECT_TRUE(InProcess());

    SendCommand(dev, "*CLS\r\n"); // no '?': nothing comes back
    EXPECT_EQ(Ask(dev, "*IDN?\r\n"), "Maker,Receiver 5,SN5,1.0\n") << "and nothing before it";
    const auto received = instrument_5_->Received();
    // Both commands reached the instrument as separate messages, although only the query was
    // answered.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].data, "*CLS\r\n");
    EXPECT_EQ(received[1].data, "*IDN?\r\n");
    EXPECT_TRUE(received[1].eoi);
    EXPECT_TRUE(instrument_7_->Received().empty());
}

TEST_F(GpibLinkHalvexTest, ALineLongerThanOneMessageReachesTheInstrumentAsCommandsOfTheirOwn) {
    device* dev = NewGpibDevice(5);
    ASSERT_TRUE(OpenConnected(dev));
    // 11 + 110 + 3 = 124 bytes. The test expects two pieces, so this must be more than
    // PORT_WRITE_BUFFER_SIZE and at most twice that.
    const std::string line = "DISP:TEXT '" + std::string(110, 'X') + "'\r\n";
    SendCommand(dev, line);
    ASSERT_TRUE(instrument_5_->WaitForReceived(2, kWaitMs));
    const auto received = instrument_5_->Received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].data, line.substr(0, PORT_WRITE_BUFFER_SIZE));
    EXPECT_EQ(received[1].data, line.substr(PORT_WRITE_BUFFER_SIZE));
    // The first piece ends with EOI although the line goes on, so the instrument takes it for a
    // complete command.
    EXPECT_TRUE(received[0].eoi);
}

TEST_F(GpibLinkHalvexTest, TwoInstrumentsShareTheLoadedServerUntilTheLastCloses) {
    device* first = NewGpibDevice(5);
    device* second = NewGpibDevice(7);
    ASSERT_TRUE(OpenConnected(first));
    ASSERT_TRUE(OpenConnected(second));
    EXPECT_EQ(Ask(second, "*IDN?\r\n"), "Maker,Receiver 7,SN7,2.0\n");

    Close(first);
    EXPECT_TRUE(InProcess());
    // Asked again after the first address closed, to show that the server still works and is not
    // merely loaded.
    EXPECT_EQ(Ask(second, "*IDN?\r\n"), "Maker,Receiver 7,SN7,2.0\n");
    Close(second);
    EXPECT_FALSE(InProcess());
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);

    // Loaded again, with its board set up again, for the next instrument.
    device* again = NewGpibDevice(5);
    ASSERT_TRUE(OpenConnected(again));
    EXPECT_EQ(Ask(again, "*IDN?\r\n"), "Maker,Receiver 5,SN5,1.0\n");
}

TEST_F(GpibLinkHalvexTest, TheLibraryStopFreesTheServerAndALaterCloseDoesNotCallIt) {
    device* dev = NewGpibDevice(5);
    ASSERT_TRUE(OpenConnected(dev));
    {
        EngineMutexLock lock(INFINITE);
        gpib_link_unload_server();
    }
    EXPECT_FALSE(InProcess());
    // The library is no longer mapped, so a close that still called its export would jump to code
    // that is gone.
    Close(dev);
    EXPECT_EQ(bus_.OpenDeviceCount(), 0);
}

} // namespace
