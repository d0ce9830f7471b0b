// The AR5001D driven through the exported interface against its emulator behind the radio's
// network server on loopback TCP, with the login dialogue. Its serial port has its own tests
// (ar5001d_serial_e2e_test.cpp).
#include "engine/scan_api.h"

#include "testing/ar5000_family_fixture.h"
#include "testing/ar5001d_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kUser[] = "operator";
constexpr char kPassword[] = "s3cret";

class Ar5001dServer : public Ar5000FamilyRadio<Ar5001dEmulator> {
protected:
    Ar5001dServer() : Ar5000FamilyRadio({133, 9600, "AR5001D"}) {}

    void SetUp() override {
        Ar5000FamilyRadio::SetUp();
        port_ = radio_->ServeTcp(kUser, kPassword);
    }

    // The radio behind its network server, with the login.
    device Record(std::uint8_t type = 0) const override { return NetworkRecord(kPassword, type); }
    device NetworkRecord(const char* password, std::uint8_t type = 0) const {
        device record = Ar5000FamilyRadio::Record(type);
        std::memset(record.PortName, 0, sizeof record.PortName);
        record.ConnectType = 2; // Network
        record.ipv4_address = htonl(INADDR_LOOPBACK);
        record.IPPort = port_;
        record.Option3 = 255; // through the radio's network server, with its login
        std::strncpy(record.UserName, kUser, sizeof record.UserName - 1);
        std::strncpy(record.Password, password, sizeof record.Password - 1);
        record.notify_window = sink_.Hwnd();
        return record;
    }

    uint16_t port_ = 0;
};

// The secret never shows in a status copy: neither its field nor the bytes queued for the port.
void ExpectNoPassword(const device& status) {
    EXPECT_EQ(std::string(status.Password, strnlen(status.Password, sizeof status.Password)), "");
    std::string queued;
    for (uint16_t item : status.snapshot.tx_ring)
        queued += char(item & 0xFF);
    EXPECT_EQ(queued.find(kPassword), std::string::npos);
    const std::string echo(reinterpret_cast<const char*>(status.line_buffers), sizeof status.line_buffers);
    EXPECT_EQ(echo.find(kPassword), std::string::npos);
}

TEST_F(Ar5001dServer, LogsInSetsUpTheStreamTunesReadsStoresRecallsAndReadsTheBandScope) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_EQ(radio_->LoginLines(), (std::vector<std::string>{"USER operator", "PASS s3cret"}));
    // The stream set-up leaves in the last steps of the open, 2 ms apart, with the prefix the
    // server announced.
    EXPECT_TRUE(WaitUntil([&] { return radio_->StreamLines().size() >= 7; }, 2000));
    EXPECT_EQ(radio_->StreamLines(),
              (std::vector<std::string>{"Ag3", "Af0", "Ab1400", "As16000", "At0", "Al0", "Ap1"}));
    const std::vector<std::string> commands = radio_->Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "RF");
    for (const char* expected : {"DB114", "LMX", "DC000", "WV128"})
        EXPECT_NE(std::ranges::count(commands, expected), 0) << expected;
    ExpectNoPassword(Status(handle));

    ExpectTuningAndMemoriesGoBothWays(handle, 123);

    char band_scope[] = "FD\r";
    ASSERT_EQ(scan_device_raw_command(handle, band_scope), 0u);
    ASSERT_EQ(scan_device_wait(handle), 0u);
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return Status(handle).other_settings_2750[162] == 162; }, 2000));
    const device status = Status(handle);
    for (int i = 0; i < 163; ++i)
        ASSERT_EQ(int(status.other_settings_2750[i]), i) << "the block, carriage returns included";

    EXPECT_EQ(scan_close_device(handle), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

// The server may send the stream's announcement in the same write as its "230": the login
// still completes, and the stream set-up uses the announced prefix.
TEST_F(Ar5001dServer, TheLoginCompletesWhenTheStreamLineComesWithTheAccept) {
    radio_->AnnounceStreamWithLogin();
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(WaitUntil([&] { return radio_->StreamLines().size() >= 7; }, 2000));
    ASSERT_FALSE(radio_->StreamLines().empty());
    EXPECT_EQ(radio_->StreamLines().front(), "Ag3");
}

// A refused login leaves the device in the login, polling; closing it ends cleanly.
TEST_F(Ar5001dServer, AWrongPasswordNeverGetsPastTheLoginAndTheDeviceCloses) {
    device record = NetworkRecord("wrong");
    const uint32_t handle = scan_api_call(API_OPEN_DEVICE, 0, 0, &record);
    ASSERT_FALSE(scan_status_is_error(handle)) << std::hex << handle;
    ASSERT_TRUE(WaitUntil([&] { return radio_->LoginLines().size() >= 2; }, 3000));
    EXPECT_EQ(radio_->LoginLines()[1], "PASS wrong");
    EXPECT_FALSE(WaitUntil([&] { return !radio_->Commands().empty(); }, 600))
        << "no command reached the radio";
    EXPECT_EQ(value_of(Status(uint16_t(handle)).driver_state), 122);
    EXPECT_NE(value_of(Status(uint16_t(handle)).Flags) & 0x400, 0u) << "the long wait of a login";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(scan_close_device(uint16_t(handle)), 0u);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(Ar5001dServer, ALoginTextWithALineBreakIsRefusedAndNothingIsSent) {
    for (const char* password : {"pw\rUSER root", "pw\n"}) {
        device record = NetworkRecord(password);
        EXPECT_EQ(scan_open_device_ex(&record, sink_.Hwnd(), 0), uint32_t(SCAN_E_BAD_ARGUMENT));
        Settle();
        EXPECT_EQ(scan_device_count(), 0x0A00u);
    }
    EXPECT_TRUE(radio_->LoginLines().empty());
}

TEST_F(Ar5001dServer, ADroppedConnectionIsReportedAndTheDeviceOpensAgain) {
    const uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    radio_->DropConnection();
    scan_vfo_record read = Vfo(0);
    ASSERT_EQ(scan_api_call(API_VFO_READ, handle, 0, &read), 0u);
    EXPECT_TRUE(WaitUntil(ConnectionLost(handle), 3000));
    EXPECT_EQ(scan_device_stop(handle), 0u);
    EXPECT_EQ(scan_close_device(handle), 0u);
    Settle();

    radio_->SetVfo({146000000, MOD_FM, false});
    const uint16_t again = Open();
    ASSERT_EQ(again, 1);
    EXPECT_EQ(radio_->Connections(), 2);
    ASSERT_EQ(scan_device_vfo_read(again, &read), 0u);
    Settle();
    EXPECT_EQ(value_of(read.frequency), 146000000u);
    EXPECT_EQ(scan_close_device(again), 0u);
}

} // namespace
