// The transfer's options before any radio is touched: marked channels, append mode, the
// confirmations of the clone-image radios, and the fleet-map IDs of Type I banks.
#include "transfer_fixture.h"

#include "dravik/id_record.h"
#include "transfer/Load_bc785d.h"

namespace {

class TransferOptionsTest : public TransferFixture {
protected:
    // The options of a group of radio type `type`, the memory map confirmed as it comes.
    int Options(Group& group, int type, BYTE direction, bool confirmMap = true) {
        delete loader_.m_radio;
        loader_.m_radio = Radio::CreateRadio(type);
        position_ = TransferPosition{};
        position_.direction = direction;
        if (confirmMap) WhenShown<CTransferMap>([](CTransferMap& map) { map.OnOK(); });
        return loader_.TransferOptions(&parent_, &position_, &group, 255);
    }
    static int ChannelColumn(const Radio& radio) {
        for (int i = 0; i < kGridColumnCount; ++i)
            if (radio.gridColumns[std::size_t(i)] == OBJECT_TYPE_CHAN) return i;
        return -1;
    }

    CMemoryLoader loader_;
    TransferPosition position_;
};

TEST_F(TransferOptionsTest, MarkedChannelsMoveAloneFromTheFirstMarkedOne) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    const int column = ChannelColumn(*radio);
    ASSERT_GE(column, 0);
    ChannelAt(*group, 0, 4)->m_markers[std::size_t(column)] = 1;
    ChannelAt(*group, 0, 6)->m_markers[std::size_t(column)] = 1;
    ChannelAt(*group, 1, 2)->m_markers[std::size_t(column)] = 1;
    ASSERT_EQ(Options(*group, 1, TRANSFER_PC_TO_RADIO), 0);
    EXPECT_EQ(position_.channelCount, 3);
    EXPECT_EQ(position_.partial, 255);
    EXPECT_EQ(position_.groupStartChannel, 4);
    EXPECT_EQ(position_.channelIndex, 4);
}

TEST_F(TransferOptionsTest, AnAppendingUploadStartsAfterTheGroupsBanks) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    loader_.m_radio = Radio::CreateRadio(1);
    position_.direction = TRANSFER_RADIO_TO_PC;
    WhenShown<CTransferMap>([](CTransferMap& map) {
        map.CheckRadioButton(IDC_MAP_REPLACE, IDC_MAP_APPEND, IDC_MAP_APPEND);
        map.OnOK();
    });
    ASSERT_EQ(loader_.TransferOptions(&parent_, &position_, group.get(), 255), 0);
    EXPECT_EQ(position_.appendMode, 255);
    EXPECT_EQ(position_.bankIndex, group->Banks().size());
}

TEST_F(TransferOptionsTest, CloneImageRadiosConfirmAndACancelledMapStops) {
    std::unique_ptr<Group> group = EmptyGroup(1);
    recorder_.ScriptAnswer(IDCANCEL);
    EXPECT_EQ(Options(*group, 37, TRANSFER_PC_TO_RADIO, false), -1);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(recorder_.Boxes()[0].caption, "Erase Radio Memory?");

    delete loader_.m_radio;
    loader_.m_radio = Radio::CreateRadio(1);
    position_ = TransferPosition{};
    position_.direction = TRANSFER_RADIO_TO_PC;
    WhenShown<CTransferMap>([](CTransferMap& map) { map.EndDialog(IDCANCEL); });
    EXPECT_EQ(loader_.TransferOptions(&parent_, &position_, group.get(), 255), 1);
}

// The "TG" line's ID in each keypad scanner's form. A Type I ID without fleets (size code 0 or
// 15) reads as its number in either case: a zero one is "0" where the scanner writes a zero as
// "0", as under size code 0.
TEST(KeypadIdForms, EachScannerWritesItsTalkGroupIdsInItsOwnForm) {
    const auto id = [](uint32_t value, uint8_t kind, uint8_t sizeCode = 0, uint16_t flags = 0) {
        IdRecord record{};
        record.value = value;
        record.valid = kind;
        record.block = 2;
        record.fleet = 5;
        record.subfleet = 3;
        record.size_code = sizeCode;
        record.flags = flags;
        return record;
    };
    struct Case {
        const char* what;
        IdRecord id;
        int trunkType;
        const char *pro2052, *trunkTracker, *bc785d, *sixDigit;
    } cases[] = {
        {"no ID", id(77, 0), 2, "000000", "000000", "0", "000000"},
        {"Type II", id(77, 2), 2, "000077", "000077", "000077", "000077"},
        {"Type II zero", id(0, 2), 2, "0", "0", "0", "000000"},
        {"Type I parts", id(77, 1, 2), 1, "205-03", "205-03", "205-03", "205-03"},
        {"Type I without fleets", id(77, 1, 15), 1, "000077", "000077", "000077", "000077"},
        {"Type I zero, size code 0", id(0, 1, 0), 1, "0", "0", "0", "000000"},
        {"Type I zero, size code 15", id(0, 1, 15), 1, "0", "0", "0", "000000"},
        {"Type I individual", id(77, 1, 2, ID_FLAG_INDIVIDUAL), 1, "i00077", "i00077", "i00077", "i00077"},
        {"EDACS individual", id(77, 6, 0, ID_FLAG_INDIVIDUAL), 8, "i00077", "i00077", "i00077", "000077"},
        {"LTR", id((1u << 13) | (5u << 8) | 7, 3), 3, "", "105007", "105007", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ScannerIdText(c.id, c.trunkType, bc785d::kPro2052IdForm), c.pro2052);
        EXPECT_EQ(ScannerIdText(c.id, c.trunkType, bc785d::kTrunkTrackerIdForm), c.trunkTracker);
        EXPECT_EQ(ScannerIdText(c.id, c.trunkType, bc785d::kBc785dIdForm), c.bc785d);
        EXPECT_EQ(ScannerIdText(c.id, c.trunkType, bc785d::kSixDigitIdForm), c.sixDigit);
    }
}

TEST_F(TransferOptionsTest, FleetMapIdsFollowTheSizeCodeTable) {
    struct Case {
        uint8_t block, fleet, subfleet, sizeCode, trunkType;
        const char* text;
    };
    const Case cases[] = {
        {9, 130, 5, 1, 1, "1002-1"},  // block AND 7, fleet mod 128, subfleet mod 4
        {3, 17, 9, 2, 1, "301-01"},   // fleet mod 16, subfleet mod 8
        {7, 0, 17, 14, 1, "000-01"},  // block mask 0, subfleet mod 16
        {1, 1, 1, 0, 1, "012345"},    // size code 0: the plain ID
        {1, 1, 1, 15, 1, "012345"},   // 15 too
        {1, 1, 1, 0x12, 1, "101-01"}, // cut to its low 4 bits: 2
        {1, 1, 1, 3, 2, "012345"},    // a Type II bank shows the plain ID
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IdRecord id{};
        id.value = 12345;
        id.block = c.block;
        id.fleet = c.fleet;
        id.subfleet = c.subfleet;
        id.size_code = c.sizeCode;
        Bank bank;
        bank.m_trunkType = c.trunkType;
        EXPECT_STREQ(loader_.FormatFleetMapId(&id, &bank), c.text);
        EXPECT_LT(id.size_code, 16) << "the size code is stored back cut";
    }
}

} // namespace
