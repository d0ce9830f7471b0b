// The AR8000's memory both ways against its emulator on a pseudo-terminal, through Engine's
// driver and a rig: channels, search banks with their links, and the radio's settings.
#include "transfer/tests/e2e/aor_transfer_fixture.h"

#include "dravik/blob_layouts.h"
#include "testing/ar8000_emulator.h"

namespace {

namespace layout = ar8000_layout;

// Runs the AR8000's transfers against an emulator that keeps the radio's memory and a log of the
// commands it received. The full-path tests fill the radio or a group, go through the option
// dialogs with Upload or Download, then compare the other side; radio, rig and recorded boxes come
// from the AorTransferTest base. The fault tests further down skip the dialogs and call the
// loader's AR8000 procedures directly, so that retries against a broken radio can be counted. In
// both, options must be armed or set before the transfer starts, because it runs to its end inside
// the call.
class Ar8000TransferTest : public AorTransferTest<Ar8000Emulator> {
protected:
    Ar8000TransferTest() : AorTransferTest("AR8000", 18) {}
};

// Memory 1 is left unset between two used ones, so the upload has to store an empty channel and
// still put the next reply in slot 2 rather than slot 1. The blob is looked up after the upload
// because a fresh group has none until the transfer makes it.
TEST_F(Ar8000TransferTest, AnUploadReadsChannelsSearchBanksAndSettings) {
    Ar8000Emulator::TransferMemory police;
    police.channel = {145500000, MOD_FM, false};
    police.text = "POLICE";
    radio_.SetMemoryAt(0, 0, police);
    Ar8000Emulator::TransferMemory tower;
    tower.channel = {433000000, MOD_AM, true};
    tower.step = 25000;
    tower.protect = true;
    tower.text = "TOWERXY";
    radio_.SetMemoryAt(0, 2, tower);
    Ar8000Emulator::SearchBank air;
    air.lower = 118000000;
    air.upper = 137000000;
    air.step = 25000;
    air.modeDigit = '2';
    air.text = "AIR";
    radio_.SetSearchBankAt(0, air);
    // The two link sets are stored in different shapes. The true set becomes one flag per bank:
    // 0b101 gives 255, 0, 255 for banks 0, 1 and 2. The false set stays a single number, so 0b10
    // is read back from kLinkMask as 2.
    radio_.SetLinks(true, 0b101);
    radio_.SetLinks(false, 0b10);
    radio_.SetSetting("MC", "2");
    radio_.SetSetting("PA", "05");
    radio_.SetSetting("SN", "ABCD");

    std::unique_ptr<Group> group = EmptyGroup(18);
    Upload(*group, Options(true, true, true, 3));
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

    Chan* first = ChannelAt(*group, 0, 0);
    Chan* empty = ChannelAt(*group, 0, 1);
    Chan* third = ChannelAt(*group, 0, 2);
    ASSERT_TRUE(first && empty && third);
    EXPECT_EQ(first->parm.frequency, 145500000u);
    EXPECT_EQ(first->parm.modulation, MOD_FM);
    EXPECT_EQ(first->m_name, "POLICE");
    EXPECT_EQ(first->m_lockout, 0);
    EXPECT_EQ(empty->parm.frequency, 0u);
    EXPECT_EQ(empty->m_lockout, 255) << "an empty memory is stored locked out";
    EXPECT_TRUE(empty->m_name.empty());
    EXPECT_EQ(third->parm.frequency, 433000000u);
    EXPECT_EQ(third->parm.step, 25000u);
    EXPECT_EQ(third->parm.attenuation, 1);
    EXPECT_EQ(third->m_lockout, 255) << "the radio's protect";
    EXPECT_EQ(third->m_name, "TOWERXY");

    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 0, 0);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(BlobNumber(*blob, layout::kLower), 118000000u);
    EXPECT_EQ(BlobNumber(*blob, layout::kUpper), 137000000u);
    EXPECT_EQ(BlobNumber(*blob, layout::kStep), 25000u);
    EXPECT_EQ(BlobNumber(*blob, layout::kMode), 2u);
    // Bank 1 was never set in the radio, and a lower limit of 0 is how an unused bank looks in the
    // blob.
    EXPECT_EQ(BlobNumber(*blob, layout::kLower.At(1, layout::kBankStride)), 0u);
    EXPECT_EQ(BlobNumber(*blob, layout::kLink), 255u);
    EXPECT_EQ(BlobNumber(*blob, layout::kLink.At(1, layout::kBankStride)), 0u);
    EXPECT_EQ(BlobNumber(*blob, layout::kLink.At(2, layout::kBankStride)), 255u);
    EXPECT_EQ(BlobNumber(*blob, layout::kLinkMask), 2u);
    EXPECT_EQ(BlobNumber(*blob, layout::kMC), 2u);
    EXPECT_EQ(BlobNumber(*blob, layout::kPA), 5u);
    EXPECT_EQ(ReadSlotText(*blob, layout::kSN), "ABCD");

    EXPECT_EQ(radio_.Setting("MC"), "2") << "the radio's MC setting is put back";
    EXPECT_TRUE(parent_.IsWindowEnabled());
}

// The group's values are chosen to need conversion on the way out, and the checks read the
// emulator for what arrived. The group is checked again too, since a download writes the adjusted
// frequency and step back into the channel it sent.
TEST_F(Ar8000TransferTest, ADownloadWritesChannelsSearchBanksAndSettings) {
    Ar8000Emulator::TransferMemory old;
    old.channel = {150000000, MOD_FM, false};
    radio_.SetMemoryAt(0, 1, old);
    radio_.SetSetting("MC", "0");

    std::unique_ptr<Group> group = EmptyGroup(18);
    Chan* first = ChannelAt(*group, 0, 0);
    ASSERT_NE(first, nullptr);
    // Rounding goes to the nearest 50 Hz, with halves going up: 24 Hz over is less than half a
    // step and drops to 145500000, while the bank limit 118000025 below is exactly halfway and
    // becomes 118000050.
    first->parm.frequency = 145500024; // rounds down to the 50 Hz raster
    first->parm.step = 0;              // goes out as 25 kHz
    first->parm.modulation = MOD_AM;
    first->m_name = "A LONG NAME";
    first->m_lockout = 255;
    // Passing 255 and a size makes the blob in this fresh group; the 0, 0 form used after an
    // upload merely looks for one.
    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    SetBlobNumber(*blob, layout::kLower.At(3, layout::kBankStride), 118000025); // rounds up
    SetBlobNumber(*blob, layout::kUpper.At(3, layout::kBankStride), 137000000);
    SetBlobNumber(*blob, layout::kStep.At(3, layout::kBankStride), 25000);
    SetBlobNumber(*blob, layout::kMode.At(3, layout::kBankStride), 2);
    SetBlobNumber(*blob, layout::kAutoMode.At(3, layout::kBankStride), 255);
    WriteSlotText(*blob, layout::kText.At(3, layout::kBankStride), "AIR");
    // Bank 5: lower equal to upper is out of range and skipped with a message.
    SetBlobNumber(*blob, layout::kLower.At(5, layout::kBankStride), 118000000);
    SetBlobNumber(*blob, layout::kUpper.At(5, layout::kBankStride), 118000000);
    SetBlobNumber(*blob, layout::kStep.At(5, layout::kBankStride), 25000);
    // Banks other than 3 and 5 get a lower limit of 0, which marks them unused. They are passed
    // over silently, and this is why a single box, the one for bank 5, is expected at the end.
    for (int n = 0; n < 20; ++n) {
        if (n != 3 && n != 5) SetBlobNumber(*blob, layout::kLower.At(n, layout::kBankStride), 0);
        SetBlobNumber(*blob, layout::kLink.At(n, layout::kBankStride), n == 3 ? 255 : 0);
    }
    SetBlobNumber(*blob, layout::kLinkMask, 0b1001);
    for (BlobField field : {layout::kML, layout::kBQ, layout::kXA, layout::kSA, layout::kXO})
        SetBlobNumber(*blob, field, 255);
    // Numbers are turned into the radio's own text: 15 tenths goes out as "1.5", 7 is padded to
    // "07", and an XM of 0 is sent as "F".
    SetBlobNumber(*blob, layout::kSD, 15);
    SetBlobNumber(*blob, layout::kPA, 7);
    // Deliberately different from the "0" set in the radio above, so the last check can tell a
    // restored MC from one taken from the group.
    SetBlobNumber(*blob, layout::kMC, 1);
    SetBlobNumber(*blob, layout::kXM, 0);
    WriteUnterminatedText(*blob, layout::kSN, "WXYZ", ' ');

    Download(*group, Options(true, true, true, 2));

    const auto written = radio_.MemoryAt(0, 0);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->channel.frequency, 145500000u);
    EXPECT_EQ(written->step, 25000u);
    EXPECT_EQ(written->channel.mode, MOD_AM);
    // Text is fitted to exactly seven characters: the eleven of "A LONG NAME" are cut to "A LONG
    // ", and "AIR" below is padded with four spaces.
    EXPECT_EQ(written->text, "A LONG ");
    EXPECT_TRUE(written->protect);
    EXPECT_EQ(first->parm.frequency, 145500000u) << "the rounded frequency is written back";
    EXPECT_EQ(first->parm.step, 25000u);
    EXPECT_FALSE(radio_.MemoryAt(0, 1).has_value()) << "an empty group channel clears a used memory";

    const Ar8000Emulator::SearchBank air = radio_.SearchBankAt(3);
    EXPECT_EQ(air.lower, 118000050u);
    EXPECT_EQ(air.upper, 137000000u);
    EXPECT_TRUE(air.autoMode);
    EXPECT_EQ(air.modeDigit, '2');
    EXPECT_EQ(air.text, "AIR    ");
    EXPECT_EQ(radio_.SearchBankAt(5).lower, 0u);
    // Bank 3 was the one bank with its link flag set, which gives bit 3, 0b1000. The other set is
    // the mask 0b1001 passed on unchanged.
    EXPECT_EQ(radio_.Links(true), 0b1000u);
    EXPECT_EQ(radio_.Links(false), 0b1001u);
    EXPECT_EQ(radio_.Setting("SD"), "1.5");
    EXPECT_EQ(radio_.Setting("PA"), "07");
    EXPECT_EQ(radio_.Setting("XM"), "F");
    EXPECT_EQ(radio_.Setting("SN"), "WXYZ");
    EXPECT_EQ(radio_.Setting("MC"), "0") << "the end step puts the radio's own MC back, not the group's";

    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(Boxes());
    // Banks are lettered from A at index 0, so index 5 is reported as F.
    EXPECT_EQ(boxes[0].caption, "Search Bank F Skipped");
    for (const std::string& command : radio_.Commands())
        EXPECT_EQ(command.find("EX"), std::string::npos) << "no exit command prefixes anything: " << command;
}

// Six channels with distinct frequencies, 145000000 upward in 25 kHz steps, give the transfer
// enough reads to be interrupted partway. Stop must keep the channels already stored and enable
// the parent window again.
TEST_F(Ar8000TransferTest, StopMidTransferEndsItCleanlyAndKeepsWhatWasStored) {
    for (int c = 0; c < 6; ++c) {
        Ar8000Emulator::TransferMemory memory;
        memory.channel = {uint32_t(145000000 + c * 25000), MOD_FM, false};
        radio_.SetMemoryAt(0, c, memory);
    }
    std::unique_ptr<Group> group = EmptyGroup(18);
    Upload(*group, [&] {
        // The trailing parentheses matter: Options returns a function, and calling it arms the
        // answer to the options dialog. The poll is set up in the same callback, so it is already
        // watching when reads begin.
        Options(true, false, false, 6)();
        // Stop once the radio has answered two channel reads.
        PollUntil([this] {
            // Counted afresh on each poll, because Commands() gives the whole log and not just
            // what is new.
            int reads = 0;
            for (const std::string& command : radio_.Commands())
                reads += command.rfind("MRA", 0) == 0;
            QWidget* active = QApplication::activeWindow();
            auto* dialog = active ? dynamic_cast<CTransfer*>(CWnd::FromWidget(active)) : nullptr;
            // Until two reads are out and the active window is the transfer dialog itself, the
            // poll asks to be called again. Cancel sent earlier could reach the options dialog or
            // no window at all.
            if (reads < 2 || dialog == nullptr) return false;
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        });
    });
    ASSERT_NE(ChannelAt(*group, 0, 0), nullptr);
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 145000000u) << "what was read before Stop stays";
    const std::vector<std::string> commands = radio_.Commands();
    // The bound is fewer than six rather than exactly two, since further reads can go out between
    // the poll seeing the second and the dialog acting on Cancel.
    EXPECT_LT(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.rfind("MRA", 0) == 0; }),
              6);
    EXPECT_TRUE(parent_.IsWindowEnabled());
    // The unfiltered list is checked here, so a "Transfer Complete" box would fail the test as
    // well: a stopped upload must not announce completion.
    EXPECT_TRUE(recorder_.Boxes().empty()) << ::testing::PrintToString(Boxes());
}

} // namespace

namespace {

// The family procedure on its own against a faulty radio.
class Ar8000FaultTest : public Ar8000TransferTest {
protected:
    // The three BYTE arguments are flags, 255 for on and 0 for off, which stand in for the
    // operator's choices. The transfer must return with no pending text, however the radio
    // behaved.
    void Run(RadioEmulator::Fault fault, bool upload, Group& group, BYTE channels, BYTE searchBanks,
             BYTE settings) {
        CMemoryLoader loader;
        UseFaultyRadio(loader, fault);
        // A failed ASSERT in UseFaultyRadio returns from that helper alone, so it has to be tested
        // here before the loader is used.
        if (HasFatalFailure()) return;
        TransferPosition position;
        position.direction = upload ? TRANSFER_RADIO_TO_PC : TRANSFER_PC_TO_RADIO;
        ASSERT_EQ(loader.TransferOptions(&parent_, &position, &group, 0), 0);
        // Set after TransferOptions has prepared the position, so that these values are the ones
        // the transfer sees.
        position.channelCount = 2;
        position.showMap = channels;
        position.familyOption1 = searchBanks;
        position.familyOption2 = settings;
        CTransfer dialog;
        if (upload)
            loader.UploadAR8000(&group, &position, &dialog);
        else
            loader.DownloadAR8000(&group, &position, &dialog);
        EXPECT_TRUE(loader.PendingText().empty());
    }
};

// The frequency put in beforehand serves as a marker: if a failed read were stored as an empty
// channel, it would turn to 0.
TEST_F(Ar8000FaultTest, ShortRepliesExhaustTheChannelReadsAndKeepTheGroupsChannels) {
    std::unique_ptr<Group> group = EmptyGroup(18);
    ChannelAt(*group, 0, 0)->parm.frequency = 151000000;
    Run(RadioEmulator::Fault::short_reply, true, *group, 255, 0, 0);
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 151000000u)
        << "a channel never read is not overwritten";
    // The loader asks 200 times and gives up. An ask the engine refuses while the one before is
    // still on the line (the reply time-out here is far shorter than a loaded machine's wire
    // time) never reaches the radio, so the radio hears at most 200, and most of them.
    radio_.WaitForCommand("MRA00", 0, 2000, 200);
    const std::vector<std::string> commands = radio_.Commands();
    const auto asks = std::count(commands.begin(), commands.end(), "MRA00");
    EXPECT_LE(asks, 200);
    EXPECT_GE(asks, 100);
}

// With channels, search banks and settings all off, the commands left are the read of "MC" and the
// "MC1" that follows it, which keeps the expected boxes down to two. Each takes one of the
// scripted Ignore answers.
TEST_F(Ar8000FaultTest, ASilentRadioGetsItsRetriesAndTheTransferErrorBoxes) {
    std::unique_ptr<Group> group = EmptyGroup(18);
    Run(RadioEmulator::Fault::silence, false, *group, 0, 0, 0);
    const auto boxes = recorder_.Boxes();
    ASSERT_FALSE(boxes.empty());
    for (const auto& box : boxes)
        EXPECT_EQ(box.caption, "Data Transfer Error");
    // One box for the hundred tries of reading "MC" (the operator may try again), one for the
    // single "MC1".
    ASSERT_EQ(boxes.size(), 2u);
    // The mask strips icon and default-button bits, leaving the button set to compare.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    EXPECT_NE(boxes[0].text.find("TX Data:\tMC\r"), std::string::npos);
    EXPECT_NE(boxes[1].text.find("TX Data:\tMC1\r"), std::string::npos);
}

} // namespace
