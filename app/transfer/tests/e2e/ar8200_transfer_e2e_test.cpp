// The AR8200's memory both ways against its emulator on a pseudo-terminal, through Engine's
// driver and a rig: channels with bank names, search banks, scan and search groups, settings.
#include "transfer/tests/e2e/aor_transfer_fixture.h"

#include "dravik/blob_layouts.h"
#include "testing/ar8200_emulator.h"

#include <algorithm>
#include <cstring>

namespace {

namespace layout = ar8200_layout;

// Exercises the AR8200's transfers in both directions against an emulator, then with a radio that
// misbehaves. The full-path tests run Upload or Download through the dialogs and compare the
// group, its settings blob and the emulator's memory. The fault tests drive the loader's download
// procedure directly and look at the boxes shown and at which memories were written. Count matches
// whole commands in the emulator's log, so it can show that something was sent an exact number of
// times even when a later command has replaced its effect.
class Ar8200TransferTest : public AorTransferTest<Ar8200Emulator> {
protected:
    Ar8200TransferTest() : AorTransferTest("AR8200", 36) {}
    std::size_t Count(const std::string& command) {
        const std::vector<std::string> commands = radio_.Commands();
        return std::size_t(std::count(commands.begin(), commands.end(), command));
    }
};

// One used memory, bank name, search bank and scan group are set, each with values whose stored
// form differs from the radio's text or sits at an offset worth checking. Memory 1 stays unset to
// cover the "?" reply.
TEST_F(Ar8200TransferTest, AnUploadReadsBankNamesChannelsSearchBanksGroupsAndSettings) {
    Ar8200Emulator::TransferMemory police;
    police.channel = {145500000, MOD_FM, false};
    police.text = "CITY POLICE";
    police.protect = true;
    radio_.SetMemoryAt(0, police);
    radio_.SetBankName(0, "EMERGNCY");
    Ar8200Emulator::SearchBank air;
    air.lower = 118000000;
    air.upper = 137000000;
    air.step = 25000;
    air.modeDigit = '2';
    air.autoMode = true;
    air.text = "AIRBAND";
    radio_.SetSearchBankAt(21, air); // "b"
    radio_.SetGroupAt(3, {{"A", "010"}, {"B", "020"}, {"D", "15"}, {"P", "05"}, {"M", "3"}, {"L", "ABb"}});
    radio_.SetSetting("PA", "07");
    // The priority channel is stored as one number: the bank letter's value times 100 plus the
    // channel. Here "b" counts as 11, so "b05" becomes 1105; the download test goes the other way,
    // from 1005 to "a05".
    radio_.SetSetting("PP", "b05");
    radio_.SetSetting("OM", "1");
    radio_.SetSetting("message", "HELLO");

    std::unique_ptr<Group> group = EmptyGroup(36);
    Upload(*group, Options(true, true, true, 2));
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

    EXPECT_EQ(group->Banks()[0]->m_name, "EMERGNCY");
    Chan* first = ChannelAt(*group, 0, 0);
    Chan* empty = ChannelAt(*group, 0, 1);
    ASSERT_TRUE(first && empty);
    EXPECT_EQ(first->parm.frequency, 145500000u);
    EXPECT_EQ(first->m_name, "CITY POLICE");
    // The channel's text is kept in two places, the name and info_text. The explicit length of 11
    // means this comparison does not depend on a terminator.
    EXPECT_EQ(std::string(first->parm.info_text, 11), "CITY POLICE");
    EXPECT_EQ(first->m_lockout, 255);
    EXPECT_EQ(empty->parm.frequency, 0u) << "a memory answered \"?\" is empty";
    EXPECT_EQ(empty->m_lockout, 255);

    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 0, 0);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(BlobNumber(*blob, layout::kLower.At(21, layout::kBankStride)), 118000000u);
    EXPECT_EQ(BlobNumber(*blob, layout::kAutoMode.At(21, layout::kBankStride)), 255u);
    EXPECT_EQ(BlobNumber(*blob, layout::kMode.At(21, layout::kBankStride)), 2u);
    EXPECT_EQ(BlobNumber(*blob, layout::kLower), 0u);
    // Scan groups lie one stride apart from a common base, and the field offsets used below are
    // relative to the start of a group, not of the blob. The radio's three-digit "010" and "020"
    // are stored there as the plain bytes 10 and 20.
    const uint16_t group3 = uint16_t(layout::kScanGroupBase + 3 * layout::kGroupStride);
    EXPECT_EQ(blob->Data()[group3 + layout::kGroupLevelA.offset], 10);
    EXPECT_EQ(blob->Data()[group3 + layout::kGroupLevelB.offset], 20);
    EXPECT_EQ(blob->Data()[group3 + layout::kGroupD.offset], 15);
    EXPECT_EQ(blob->Data()[group3 + layout::kGroupMode.offset], 4) << "XM digit 3 is stored as 4";
    // Built without a length, so the string ends at the first zero byte. It equals "ABb" only if
    // the stored list is terminated straight after its last letter.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->Data() + group3 + layout::kGroupBanks.offset)),
              "ABb");
    EXPECT_EQ(BlobNumber(*blob, layout::kPriority), 1105u);
    EXPECT_EQ(BlobNumber(*blob, layout::kPA), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->Data() + layout::kMessage.offset), 5), "HELLO");
    EXPECT_EQ(radio_.Setting("OM"), "1") << "the opening message mode is put back";
    // The driver's open leaves the radio on MC0; the transfer's MC1 does not stay.
    EXPECT_EQ(radio_.Setting("MC"), "0");
    EXPECT_EQ(radio_.Commands().back(), "MC0");
}

// Covers the conversions and the skips of a download in one pass: rounding, cut and padded texts,
// a bank with no step, and an MC value that is sent but must not remain.
TEST_F(Ar8200TransferTest, ADownloadWritesChannelsBankNamesGroupsAndSettings) {
    std::unique_ptr<Group> group = EmptyGroup(36);
    group->Banks()[0]->m_name = "AB";
    Chan* first = ChannelAt(*group, 0, 0);
    ASSERT_NE(first, nullptr);
    // Exactly halfway between two multiples of 50 Hz, so it goes out as 433000050.
    first->parm.frequency = 433000025;
    first->parm.step = 12500;
    first->parm.modulation = MOD_FM_N;
    first->m_name = "FIFTEEN CHARACT";
    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    // Clearing the whole blob leaves every bank with a lower limit of 0 and every group without
    // links, so what reaches the radio comes from the fields set below.
    std::memset(blob->Data(), 0, blob->Size());
    SetBlobNumber(*blob, layout::kLower.At(2, layout::kBankStride), 144000000);
    SetBlobNumber(*blob, layout::kUpper.At(2, layout::kBankStride), 146000000);
    SetBlobNumber(*blob, layout::kStep.At(2, layout::kBankStride), 12500);
    // This bank has valid limits and lacks just the step. It is passed over without a message,
    // since no box is expected after the download.
    SetBlobNumber(*blob, layout::kLower.At(4, layout::kBankStride), 150000000); // step 0: skipped
    SetBlobNumber(*blob, layout::kUpper.At(4, layout::kBankStride), 160000000);
    const uint16_t group1 = uint16_t(layout::kScanGroupBase + layout::kGroupStride);
    blob->Data()[group1 + layout::kGroupLevelA.offset] = 9;
    // Two letters are copied without a terminator; the zeros from the memset above end the list.
    std::memcpy(blob->Data() + group1 + layout::kGroupBanks.offset, "CD", 2);
    SetBlobNumber(*blob, layout::kPriority, 1005);
    SetBlobNumber(*blob, layout::kPI, 17);
    SetBlobNumber(*blob, layout::kMC, 2);

    Download(*group, Options(true, true, true, 1));
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

    const auto written = radio_.MemoryAt(0);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->channel.frequency, 433000050u);
    EXPECT_EQ(written->text, "FIFTEEN CHAR") << "cut to 12";
    // Bank names are padded with spaces to eight characters.
    EXPECT_EQ(radio_.BankName(0), "AB      ");
    EXPECT_EQ(radio_.SearchBankAt(2).lower, 144000000u);
    EXPECT_EQ(radio_.SearchBankAt(4).lower, 0u);
    // The byte 9 is sent as three digits, the same form the upload test reads.
    EXPECT_EQ(radio_.GroupAt(1)["A"], "009");
    EXPECT_EQ(radio_.GroupAt(1)["L"], "CD");
    EXPECT_EQ(radio_.GroupAt(0)["A"], "") << "scan group 0 is never written";
    EXPECT_EQ(Count("BM%"), 9u) << "each group's links are cleared with one percent sign";
    EXPECT_EQ(radio_.Setting("PP"), "a05");
    EXPECT_EQ(radio_.Setting("PI"), "15") << "rounded down to a multiple of 5";
    // The setting alone could not show this, because the end step has put "0" back by the time it
    // is read. The command log still holds the one "MC2".
    EXPECT_EQ(Count("MC2"), 1u) << "the group's MC is sent with the radio options";
    EXPECT_EQ(radio_.Setting("MC"), "0") << "the radio's own MC comes back at the end, not the group's";
}

// Search banks are chosen but the fresh group has no blob to take them from. Channels are off, so
// the memory map is not answered and the count of 0 is unused.
TEST_F(Ar8200TransferTest, ADownloadWithoutSettingsTellsTheOperator) {
    std::unique_ptr<Group> group = EmptyGroup(36);
    Download(*group, Options(false, true, false, 0));
    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(boxes[0].caption, "No Global Settings");
    EXPECT_EQ(scan_fetch_blob(group.get(), layout::kKind, 0, 0), nullptr) << "nothing is made on a download";
}

} // namespace

namespace {

// A faulty radio during a channel download: each channel's tries run out, the end step runs,
// nothing is left pending and the radio's memories are not touched.
class Ar8200FaultTest : public Ar8200TransferTest {
protected:
    // Downloads a single channel with search banks and settings off, straight through the loader.
    // Memory 0 starts out empty in the emulator, so finding it still empty afterwards shows that
    // no write got through.
    void DownloadOneChannelWith(RadioEmulator::Fault fault) {
        CMemoryLoader loader;
        UseFaultyRadio(loader, fault);
        // ASSERT in the helper leaves only the helper, so without this check the test would go on
        // with a rig that did not open.
        if (HasFatalFailure()) return;
        std::unique_ptr<Group> group = EmptyGroup(36);
        ChannelAt(*group, 0, 0)->parm.frequency = 145500000;
        TransferPosition position;
        position.direction = TRANSFER_PC_TO_RADIO;
        ASSERT_EQ(loader.TransferOptions(&parent_, &position, group.get(), 0), 0);
        position.channelCount = 1;
        position.familyOption1 = position.familyOption2 = 0;
        CTransfer dialog;
        loader.DownloadAR8200(group.get(), &position, &dialog);
        EXPECT_TRUE(loader.PendingText().empty());
        EXPECT_FALSE(radio_.MemoryAt(0).has_value());
    }
};

TEST_F(Ar8200FaultTest, ShortRepliesEndTheDownloadCleanly) {
    DownloadOneChannelWith(RadioEmulator::Fault::short_reply);
}

TEST_F(Ar8200FaultTest, GarbageEndsTheDownloadCleanly) {
    DownloadOneChannelWith(RadioEmulator::Fault::garbage);
    EXPECT_FALSE(recorder_.Boxes().empty()) << "each unanswered command is reported";
}

// The radio falls silent in the middle of a download: each command that then fails costs the
// operator one Abort/Retry/Ignore box after all its tries, none for the tries themselves.
TEST_F(Ar8200TransferTest, ARadioFallingSilentCostsOneBoxPerFailingCommand) {
    // With Ignore the transfer carries on and meets three failing commands, one box for each. With
    // Abort the first box, for the second channel, ends it, so neither the third channel nor the
    // end step gets to ask.
    struct Case {
        int answer;
        std::size_t boxes; // the second and third channels, then the end step's "MC"
    };
    for (const Case& c : {Case{IDIGNORE, 3}, Case{IDABORT, 1}}) {
        SCOPED_TRACE(c.answer);
        // Both cases share one recorder, radio and rig. Boxes from the first case would spoil the
        // second's count, and the silence it left switched on would stop the first channel from
        // going out.
        recorder_.Clear();
        for (int i = 0; i < 3; ++i)
            recorder_.ScriptAnswer(c.answer);
        radio_.SetFault(RadioEmulator::Fault::none);
        // The rig may still be open from the case before, so it is opened only when needed; bit
        // 0x8000 in the result means the open failed.
        if (!rig_->IsOpen()) {
            ASSERT_EQ(rig_->OpenDevice(&parent_) & 0x8000u, 0u);
        }
        // Set up by hand rather than with UseFaultyRadio, which would switch on the fault and the
        // short time-out before the first channel had been sent.
        CMemoryLoader loader;
        loader.UseRig(rig_.get());
        loader.m_link.pause = [](DWORD) {};
        loader.m_radio = Radio::CreateRadio(36);
        // The second channel's first read finds the radio gone quiet. Only from then on is the
        // reply time-out short, so the silent tries run out quickly: the first channel's replies
        // get the usual time, which a busy machine may need.
        auto send = loader.m_link.rawCommand;
        std::size_t secondReads = 0;
        loader.m_link.rawCommand = [&](const char* text) {
            // A prefix test, so anything that follows the channel number in the sent text does not
            // matter. Counting here, before the command is passed on, includes tries that never
            // reach the radio.
            if (std::string(text).rfind("MRA01", 0) == 0) {
                radio_.SetFault(RadioEmulator::Fault::silence);
                loader.SetReplyTimeout(40);
                ++secondReads;
            }
            return send(text);
        };
        std::unique_ptr<Group> group = EmptyGroup(36);
        for (int i = 0; i < 3; ++i)
            ChannelAt(*group, 0, i)->parm.frequency = 145500000 + i * 25000;
        TransferPosition position;
        position.direction = TRANSFER_PC_TO_RADIO;
        ASSERT_EQ(loader.TransferOptions(&parent_, &position, group.get(), 0), 0);
        position.channelCount = 3;
        position.familyOption1 = position.familyOption2 = 0;
        CTransfer dialog;
        // Called directly, the procedure lets the operator's Abort out as a TransferAbort
        // exception; the dialog path is not there to catch it.
        if (c.answer == IDABORT)
            EXPECT_THROW(loader.DownloadAR8200(group.get(), &position, &dialog), TransferAbort);
        else
            loader.DownloadAR8200(group.get(), &position, &dialog);

        std::vector<DialogRecorder::Box> boxes = recorder_.Boxes();
        ASSERT_EQ(boxes.size(), c.boxes) << ::testing::PrintToString(Boxes());
        for (const DialogRecorder::Box& box : boxes) {
            EXPECT_EQ(box.caption, "Data Transfer Error");
            EXPECT_EQ(box.type & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
        }
        ASSERT_TRUE(radio_.MemoryAt(0).has_value()) << "the first channel went before the silence";
        EXPECT_FALSE(radio_.MemoryAt(1).has_value());
        // The count is the same for both answers: ten tries come before the box, and Ignore moves
        // on to the next channel instead of starting another ten.
        EXPECT_EQ(secondReads, 10u) << "every try of the second channel, and no more";
    }
}

} // namespace
