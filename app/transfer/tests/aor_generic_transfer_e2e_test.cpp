// The generic path on real drivers: the AR-3000 and the AR-One against their emulators on a
// pseudo-terminal; channels written by a download come back on upload.
#include "transfer_fixture.h"

#include "testing/ar3000_emulator.h"
#include "testing/arone_emulator.h"

namespace {

// Shared fixture for tests that run a transfer against an emulated receiver. A derived class picks
// the emulator, type number and baud rate; SetUp then turns these into a configured rig, so a test
// body can start transferring at once.
template <typename Emulator> class GenericRadioTransfer : public TransferFixture {
protected:
    GenericRadioTransfer(int type, const char* baud, std::unique_ptr<Emulator> radio)
        : type_(type), baud_(baud), radio_(std::move(radio)) {}
    void SetUp() override {
        TransferFixture::SetUp();
        // COM7 is tied to the emulator's own port path through the Ports section of the
        // configuration file. This is written before MakeRig names COM7, so the mapping is already
        // in place for the rig.
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", radio_->PortPath().c_str(), ini.c_str());
        MakeRig("Receiver", type_, {{"PortName", "COM7"}, {"Baud", baud_}, {"Dbits", "3"}, {"Sbits", "1"}});
    }

    // Downloads three channels (one of them empty) and uploads them into a fresh group.
    void ExpectRoundTrip() {
        std::unique_ptr<Group> sent = EmptyGroup(type_);
        // The zero sits between two used channels so that a shift shows up: if the empty one were
        // dropped, 162550000 would come back at index 1 instead of 2.
        const DWORD frequencies[] = {145500000, 0, 162550000};
        for (std::size_t i = 0; i < std::size(frequencies); ++i) {
            Chan* channel = ChannelAt(*sent, 0, i);
            ASSERT_NE(channel, nullptr);
            channel->parm.frequency = frequencies[i];
            channel->parm.step = 12500;
            channel->parm.modulation = MOD_FM;
        }
        Download(*sent, FirstChannels(int(std::size(frequencies))));
        // A second group receives the upload, so the values in the group that was sent cannot
        // satisfy the checks below.
        std::unique_ptr<Group> received = EmptyGroup(type_);
        Upload(*received, FirstChannels(int(std::size(frequencies))));
        for (std::size_t i = 0; i < std::size(frequencies); ++i) {
            SCOPED_TRACE(i);
            Chan* channel = ChannelAt(*received, 0, i);
            ASSERT_NE(channel, nullptr);
            EXPECT_EQ(channel->parm.frequency, frequencies[i]);
        }
        EXPECT_TRUE(parent_.IsWindowEnabled());
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& box : recorder_.Boxes())
            out.push_back(box.caption);
        return out;
    }

    int type_;
    // Not owned; the derived fixtures pass string literals, which outlive the test.
    const char* baud_;
    std::unique_ptr<Emulator> radio_;
};

class Ar3000Transfer : public GenericRadioTransfer<Ar3000Emulator> {
protected:
    Ar3000Transfer() : GenericRadioTransfer(14, "4800", std::make_unique<Ar3000Emulator>(14)) {}
};

TEST_F(Ar3000Transfer, ChannelsGoToTheRadioAndComeBack) {
    ExpectRoundTrip();
    // The AR-3000 asks the operator to pick the bank on the radio, once per transfer.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"AR3000 Bank Selection", "AR3000 Bank Selection"}));
}

class ArOneTransfer : public GenericRadioTransfer<ArOneEmulator> {
protected:
    ArOneTransfer() : GenericRadioTransfer(78, "9600", std::make_unique<ArOneEmulator>()) {}
};

TEST_F(ArOneTransfer, ChannelsGoToTheRadioAndComeBack) {
    ExpectRoundTrip();
    // The captions are printed on failure to show which box came up.
    EXPECT_TRUE(Captions().empty()) << ::testing::PrintToString(Captions());
}

} // namespace

namespace {

TEST_F(ArOneTransfer, AVanishedPortIsReportedAndTheTransferEndsCleanly) {
    // The port goes away only after SetUp has configured the rig, so the failure is met by the
    // transfer itself.
    radio_->Vanish();
    std::unique_ptr<Group> group = EmptyGroup(78);
    Chan* kept = ChannelAt(*group, 0, 0);
    kept->parm.frequency = 151000000;
    Upload(*group, FirstChannels(3));
    EXPECT_FALSE(recorder_.Boxes().empty()) << "the operator is told";
    // The channel is looked up again rather than read through kept, so the check covers what the
    // group holds after the upload.
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 151000000u) << "nothing stored is lost";
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

} // namespace
