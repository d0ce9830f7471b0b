// A BC895XLT's channels both ways against its emulator on a pseudo-terminal: the download
// writes them through the driver's own memory write, the upload reads them back with the
// scanner's remote commands.
#include "uniden_tt_transfer_fixture.h"

#include <algorithm>

namespace {

// Runs one round trip over two ticked banks: a group is downloaded, the emulator's memories and
// its command log are checked, and a second, empty group is uploaded from the same emulator.
// Channels are left empty between used ones to show that numbering does not close up over a gap.
class Bc895xltTransferTest : public UnidenTtTransferFixture {
protected:
    static constexpr int kType = 17;
    Bc895xltTransferTest() : UnidenTtTransferFixture("BC895XLT", 0, kType) {}

    // Looks for a whole command line, not a part of one. The log is copied first so that both
    // iterators belong to the same vector.
    bool Sent(const std::string& line) {
        const std::vector<std::string> sent = scanner_.Commands();
        return std::find(sent.begin(), sent.end(), line) != sent.end();
    }
};

TEST_F(Bc895xltTransferTest, ChannelsGoThroughTheDriversMemoryWriteAndComeBack) {
    std::unique_ptr<Group> group = EmptyGroup(kType);
    Chan* dispatch = ChannelAt(*group, 0, 0);
    dispatch->parm.frequency = 154430000;
    dispatch->parm.modulation = MOD_FM;
    dispatch->parm.hang = 2000;
    dispatch->m_lockout = 255;
    dispatch->m_name = "DISPATCH";
    Chan* tower = ChannelAt(*group, 0, 2); // the second stays empty
    tower->parm.frequency = 460250000;
    tower->parm.modulation = MOD_FM;
    Chan* second = ChannelAt(*group, 1, 0);
    second->parm.frequency = 155475000;
    second->parm.modulation = MOD_FM;

    Download(*group, Banks({0, 1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    // The frequency goes out in units of 100 Hz, padded to eight digits: 154430000 / 100 =
    // 1544300, sent as 01544300 after the three-digit channel number.
    EXPECT_TRUE(Sent("PM001 01544300")) << "the driver's program-memory line";
    const UnidenTtEmulator::Memory first = scanner_.MemoryAt(1);
    EXPECT_EQ(first.frequency, 154430000u);
    EXPECT_TRUE(first.lockout);
    // A non-zero hang must switch the delay on, which the scanner shows as anything but "F". The
    // length of 2000 is not compared, here or after the upload.
    EXPECT_NE(first.delay, "F");
    EXPECT_EQ(scanner_.MemoryAt(2).frequency, 0u);
    EXPECT_EQ(scanner_.MemoryAt(3).frequency, 460250000u);
    EXPECT_FALSE(scanner_.MemoryAt(3).lockout);
    // Banks hold 30 channels, so the second bank's first channel is 1 * 30 + 1 = 31.
    EXPECT_EQ(scanner_.MemoryAt(31).frequency, 155475000u) << "bank B starts at channel 31";
    EXPECT_EQ(scanner_.Clears(), 0) << "not every bank was ticked: no memory clear";

    std::unique_ptr<Group> back = EmptyGroup(kType);
    Upload(*back, Banks({0, 1}, false));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Chan* read = ChannelAt(*back, 0, 0);
    EXPECT_EQ(read->parm.frequency, 154430000u);
    EXPECT_EQ(read->parm.channel_number, 1);
    EXPECT_NE(read->parm.hang, 0);
    EXPECT_EQ(ChannelAt(*back, 0, 1)->parm.frequency, 0u);
    EXPECT_EQ(ChannelAt(*back, 0, 1)->parm.channel_number, 2) << "an empty channel keeps its number";
    EXPECT_EQ(ChannelAt(*back, 0, 2)->parm.frequency, 460250000u);
    EXPECT_EQ(ChannelAt(*back, 1, 0)->parm.frequency, 155475000u);
    EXPECT_EQ(ChannelAt(*back, 1, 0)->parm.channel_number, 31);
}

} // namespace
