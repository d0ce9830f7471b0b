// The generic path against the simulated receiver: channels written into the radio's memory
// come back on upload, in their places, with their names.
#include "transfer/tests/transfer_fixture.h"

#include "dravik/ui/object_doc.h"

namespace {

class GenericTransferTest : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        MakeRig("SIM", 1, {});
    }
};

TEST_F(GenericTransferTest, ADownloadedGroupComesBackOnUpload) {
    std::unique_ptr<Group> sent = EmptyGroup(1);
    const DWORD frequencies[] = {145500000, 146520000, 0, 162550000};
    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
        Chan* channel = ChannelAt(*sent, 0, i);
        ASSERT_NE(channel, nullptr);
        channel->parm.frequency = frequencies[i];
        channel->parm.step = i == 1 ? 0 : 12500; // a step of 0 goes out as the band's or 25 kHz
        channel->parm.modulation = MOD_FM;
        channel->m_name = "CH" + std::to_string(i);
    }
    Download(*sent, FirstChannels(int(std::size(frequencies))));
    EXPECT_TRUE(parent_.IsWindowEnabled()) << "the parent is enabled again";

    std::unique_ptr<Group> received = EmptyGroup(1);
    Upload(*received, FirstChannels(int(std::size(frequencies))));
    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
        SCOPED_TRACE(i);
        Chan* channel = ChannelAt(*received, 0, i);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->parm.frequency, frequencies[i]);
        if (frequencies[i] != 0) {
            EXPECT_EQ(channel->m_name, "CH" + std::to_string(i));
            EXPECT_NE(channel->parm.step, 0u);
        }
    }
    // Only the line that ends the upload: three of the four read hold a frequency.
    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Transfer Complete");
    EXPECT_NE(boxes[0].text.find("the group holds 3 channels"), std::string::npos) << boxes[0].text;
}

// An upload replaces what the group holds: a group with channels is not replaced without the
// operator's word, and a radio whose memory is empty is said to have given none.
TEST_F(GenericTransferTest, AnUploadOverAGroupWithChannelsAsksFirstAndSaysWhatCame) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    ChannelAt(*group, 0, 0)->parm.frequency = 156800000;
    ChannelAt(*group, 0, 1)->parm.frequency = 121500000;
    ChannelAt(*group, 0, 1)->parm.modulation = MOD_AM;

    recorder_.ScriptAnswer(IDCANCEL);
    Upload(*group, [] {}); // the memory map comes only after the question
    EXPECT_FALSE(rig_->IsOpen());
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 156800000u);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(recorder_.Boxes()[0].caption, "Group Replacement");

    // Confirmed, over a radio whose first channels are empty.
    std::unique_ptr<Group> blank = EmptyGroup(1);
    Download(*blank, FirstChannels(2));
    recorder_.Clear();
    Upload(*group, FirstChannels(2));
    EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 0u);
    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Group Replacement");
    EXPECT_EQ(boxes[1].caption, "Transfer Complete");
    EXPECT_NE(boxes[1].text.find("the group holds 0 channels"), std::string::npos) << boxes[1].text;
}

TEST_F(GenericTransferTest, CancellingTheMemoryMapEndsBeforeTheRadioIsOpened) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    Upload(*group, [] { WhenShown<CTransferMap>([](CTransferMap& map) { map.OnCancel(); }); });
    EXPECT_FALSE(rig_->IsOpen());
    EXPECT_TRUE(recorder_.Boxes().empty());
}

} // namespace

namespace {

TEST_F(GenericTransferTest, AGroupDocumentRecordsEachTransferAndAnUploadMarksItChanged) {
    CGroupDoc document;
    Group* group = document.NewGroup(1);
    ASSERT_NE(group, nullptr);
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    radio->NormalizeGroup(group);
    document.SetModifiedFlag(FALSE);
    FirstChannels(2)();
    CMemoryLoader loader;
    loader.UploadMemory(group, rig_.get(), &document, &parent_);
    EXPECT_TRUE(document.IsModified());
    FirstChannels(2)();
    CMemoryLoader second;
    second.DownloadMemory(group, rig_.get(), &document, &parent_);
    const auto& transfers = document.ImageTransfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_EQ(transfers[0].direction, 0);
    EXPECT_EQ(transfers[1].direction, 1);
    EXPECT_EQ(transfers[0].radioType, 1);
}

} // namespace

namespace {

TEST_F(GenericTransferTest, StopDuringAnUploadEndsItWithTheChannelsReadSoFar) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    Chan* last = ChannelAt(*group, 0, 5);
    last->parm.frequency = 151000000; // beyond where Stop lands: kept as it was
    Upload(*group, [] {
        FirstChannels(6)();
        // Stop as soon as the progress dialog shows its first channel.
        PollUntil([] {
            QWidget* active = QApplication::activeWindow();
            auto* dialog = active ? dynamic_cast<CTransfer*>(CWnd::FromWidget(active)) : nullptr;
            CString channel;
            if (dialog) dialog->GetDlgItemText(IDC_TRANSFER_CHANNEL, channel);
            if (!dialog || channel.empty()) return false;
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
            return true;
        });
    });
    EXPECT_EQ(ChannelAt(*group, 0, 5)->parm.frequency, 151000000u);
    EXPECT_TRUE(parent_.IsWindowEnabled());
    // The group held a channel: only the question before it is replaced, no completion.
    const auto boxes = recorder_.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Group Replacement");
}

} // namespace
