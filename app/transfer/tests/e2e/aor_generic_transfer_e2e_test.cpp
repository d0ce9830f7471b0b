// The generic path on real drivers: the AR-3000 and the AR-One against their emulators on a
// pseudo-terminal; channels written by a download come back on upload.
#include "transfer/tests/transfer_fixture.h"

#include "testing/ar3000_emulator.h"
#include "testing/arone_emulator.h"

namespace {

template <typename Emulator> class GenericRadioTransfer : public TransferFixture {
protected:
    GenericRadioTransfer(int type, const char* baud, std::unique_ptr<Emulator> radio)
        : type_(type), baud_(baud), radio_(std::move(radio)) {}
    void SetUp() override {
        TransferFixture::SetUp();
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", radio_->PortPath().c_str(), ini.c_str());
        MakeRig("Receiver", type_, {{"PortName", "COM7"}, {"Baud", baud_}, {"Dbits", "3"}, {"Sbits", "1"}});
    }

    // Downloads three channels (one of them empty) and uploads them into a fresh group.
    void ExpectRoundTrip() {
        std::unique_ptr<Group> sent = EmptyGroup(type_);
        const DWORD frequencies[] = {145500000, 0, 162550000};
        for (std::size_t i = 0; i < std::size(frequencies); ++i) {
            Chan* channel = ChannelAt(*sent, 0, i);
            ASSERT_NE(channel, nullptr);
            channel->parm.frequency = frequencies[i];
            channel->parm.step = 12500;
            channel->parm.modulation = MOD_FM;
        }
        Download(*sent, FirstChannels(int(std::size(frequencies))));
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
        // Not the question before a group with channels is replaced, nor the line that ends
        // every completed upload.
        for (const auto& box : recorder_.Boxes())
            if (box.caption != "Group Replacement" && box.caption != "Transfer Complete")
                out.push_back(box.caption);
        return out;
    }

    int type_;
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
    EXPECT_TRUE(Captions().empty()) << ::testing::PrintToString(Captions());
}

} // namespace

namespace {

TEST_F(ArOneTransfer, AVanishedPortIsReportedAndTheTransferEndsCleanly) {
    radio_->Vanish();
    std::unique_ptr<Group> group = EmptyGroup(78);
    Chan* kept = ChannelAt(*group, 0, 0);
    kept->parm.frequency = 151000000;
    Upload(*group, FirstChannels(3));
    EXPECT_FALSE(recorder_.Boxes().empty()) << "the operator is told";
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 151000000u) << "nothing stored is lost";
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

} // namespace

namespace {

class ArOneSkippingTransfer : public ArOneTransfer {
protected:
    std::vector<std::string> Recalls() {
        std::vector<std::string> out;
        for (const std::string& command : radio_->Commands())
            if (command.size() == 5 && command.compare(0, 2, "MR") == 0) out.push_back(command);
        return out;
    }
};

// The AR-One answers a recall of an empty memory with the next stored one: the channels up to
// it are stored empty without being read, and a jump back to the lowest memory ends the reads.
TEST_F(ArOneSkippingTransfer, AnUploadSkipsTheReadsOfChannelsTheRadioPassedOver) {
    radio_->SetMemory(0, {145500000, MOD_FM, false});
    radio_->SetMemory(4, {162550000, MOD_FM, false});
    radio_->SetRecallSkipsEmpty(true);
    std::unique_ptr<Group> group = EmptyGroup(78);
    for (std::size_t i = 0; i < 8; ++i)
        ChannelAt(*group, 0, i)->parm.frequency = 151000000; // the group's old contents
    Upload(*group, FirstChannels(8));

    const DWORD expected[] = {145500000, 0, 0, 0, 162550000, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ChannelAt(*group, 0, i)->parm.frequency, expected[i]);
    }
    EXPECT_EQ(Recalls(), (std::vector<std::string>{"MR000", "MR001", "MR004", "MR005"}));
    EXPECT_TRUE(Captions().empty()) << ::testing::PrintToString(Captions());
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

} // namespace

namespace {

// After a transfer of the whole memory the AR-3000 is left on a channel of its first bank by
// one more recall; a shorter transfer ends on its last channel.
TEST_F(Ar3000Transfer, OnlyAWholeMemoryUploadEndsWithARecallOfTheFirstBank) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(14));
    const int whole = int(radio->totalChannels);
    for (const int channels : {whole, whole - 1}) {
        SCOPED_TRACE(channels);
        const std::size_t before = radio_->Commands().size();
        std::unique_ptr<Group> group = EmptyGroup(14);
        Upload(*group, FirstChannels(channels));
        const std::vector<std::string> commands = radio_->Commands();
        // A recall the radio answered too late for the driver is asked again at once: the
        // same recall, not another (a loaded machine shows it).
        int recalls = 0;
        for (std::size_t i = before; i < commands.size(); ++i)
            if (commands[i].size() == 3 && commands[i][2] == 'Z' &&
                (i == before || commands[i] != commands[i - 1]))
                ++recalls;
        ASSERT_FALSE(commands.empty());
        if (channels == whole) {
            EXPECT_EQ(recalls, channels + 1);
            EXPECT_EQ(commands.back(), "00Z");
            EXPECT_EQ(radio_->Bank(), 0);
        } else {
            EXPECT_EQ(recalls, channels);
        }
        EXPECT_TRUE(parent_.IsWindowEnabled());
    }
    EXPECT_EQ(Captions(), (std::vector<std::string>{"AR3000 Bank Selection", "AR3000 Bank Selection"}));
}

} // namespace
