// The radio window's memory upload (command 28550) in the running program: the first entry of
// its scan list is a group, and after the command the group holds the simulated receiver's
// memories.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "transfer/transfer_dialogs.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/radio.h"
#include "testing/ui/modal_dialog.h"

namespace {

class RadioWindowUploadTest : public RadioWindowTest {};

TEST_F(RadioWindowUploadTest, TheUploadCommandFillsTheScanListsFirstGroupFromTheRadio) {
    // What the simulated receiver holds: two memories, written before its window opens.
    ASSERT_EQ(vhf->OpenDevice(nullptr) & 0x8000u, 0u);
    const DWORD frequencies[] = {146520000, 0, 156800000};
    for (WORD channel = 0; channel < 3; ++channel) {
        scan_vfo_record record{};
        record.channel_number = channel;
        record.frequency = frequencies[channel];
        record.step = 12500;
        record.modulation = MOD_FM;
        ASSERT_EQ(vhf->MemWrite(&record), 0u);
        vhf->DeviceWait();
    }
    vhf->CloseDevice();

    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    Roster* roster = frame->RadioRoster();
    ASSERT_NE(roster, nullptr);
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
    group->m_radioType = 1;
    auto* slot = new Slot;
    slot->m_typeCode = OBJECT_TYPE_GROUP;
    slot->m_object = group.get();
    roster->AddObject(slot, 0); // the first entry

    WhenShown<CTransferMap>([](CTransferMap& map) {
        map.SetDlgItemInt(IDC_MAP_COUNT, 3, FALSE);
        map.OnOK();
    });
    frame->SendMessage(WM_COMMAND, 28550, 0);

    for (std::size_t i = 0; i < std::size(frequencies); ++i) {
        SCOPED_TRACE(i);
        auto* bank = dynamic_cast<Bank*>(group->Banks().at(0));
        ASSERT_NE(bank, nullptr);
        auto* channel = dynamic_cast<Chan*>(bank->Channels().at(i));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->parm.frequency, frequencies[i]);
    }
    EXPECT_EQ(frame->m_busy, 0);
    EXPECT_TRUE(frame->IsWindowEnabled());
    for (const auto& box : dialogs.Boxes())
        ADD_FAILURE() << box.caption << ": " << box.text;
    roster->RemoveObject(slot);
}

} // namespace
