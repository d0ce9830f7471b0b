// The trunk-tracker panels without a scanner: the chooser, the forms, the remote-control texts
// of document edits, the ID display, the status display from a device record, the keys' engine
// commands and the tool-tips.
#include "radio/tests/model_view_fixture.h"
#include "testing/by_value.h"

#include "radio/opto_pcr_views.h"
#include "shell/audio_rec.h"
#include "trunking/bearcat_views.h"
#include "trunking/trunk_tracker_view.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/id_format.h"
#include "dravik/ui/object_doc.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"
#include "win/dialogs.h"

#include <dlfcn.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the panel handed Engine: the commands on their way (they go on to Engine unchanged).
std::vector<engine_command_block>& SentCommands() {
    // Built on first use and shared by all tests in the program, so a test must clear it before
    // the step it measures. The blocks are copies and stay valid after the panel's own block is
    // gone.
    static std::vector<engine_command_block> sent;
    return sent;
}
// The same kind of log for texts sent straight to the device; each entry is a string copy that
// ends at the text's first NUL.
std::vector<std::string>& SentTexts() {
    static std::vector<std::string> sent;
    return sent;
}

} // namespace

extern "C" uint32_t scan_engine_command(uint16_t engine, engine_command_block* block) {
    using Engine = uint32_t (*)(uint16_t, engine_command_block*);
    // Looks past this definition to the next library that has the name, once, and keeps the
    // pointer. The hook must forward the call, or the panel would run against an Engine that never
    // hears its commands.
    static const auto engineCommand = reinterpret_cast<Engine>(dlsym(RTLD_NEXT, "scan_engine_command"));
    if (block) SentCommands().push_back(*block);
    return engineCommand(engine, block);
}

extern "C" uint32_t scan_device_raw_command(uint16_t device, void* text) {
    using Raw = uint32_t (*)(uint16_t, void*);
    static const auto rawCommand = reinterpret_cast<Raw>(dlsym(RTLD_NEXT, "scan_device_raw_command"));
    // The text arrives as an untyped pointer and is read as a NUL-terminated string before it goes
    // on. Null is forwarded but not recorded.
    if (text) SentTexts().emplace_back(static_cast<const char*>(text));
    return rawCommand(device, text);
}

namespace {

// ---- The remote-control texts ----

struct Document {
    // A small group for the text functions: one bank numbered 1, which the scanner texts call A,
    // and the settings blob that belongs to the group. Objects are made with new, handed over
    // through AddObject and not deleted by the tests.
    Group group;
    Bank* bank = nullptr;
    Blob* blob = nullptr;
    Document() {
        bank = new Bank;
        bank->m_bankNumber = 1;
        group.AddObject(bank);
        blob = scan_fetch_blob(&group, trunk_settings_layout::kKind, 255, trunk_settings_layout::kSize);
        // Zeroed so that each value a test does not write reads as unset; the expected texts
        // depend on it, for instance the empty second row in the bank test.
        std::memset(blob->Data(), 0, blob->Size());
    }
    // The number becomes the three digits in texts such as "MA005". The returned pointer lets a
    // test go on editing the channel after the bank has it; a frequency of 0 serves where the text
    // does not depend on it.
    Chan* AddChannel(uint16_t number, uint32_t hz) {
        auto* channel = new Chan;
        channel->parm.channel_number = number;
        channel->parm.frequency = hz;
        bank->AddObject(channel);
        return channel;
    }
};

// A bar after each batch makes the borders visible in one string: "\r" ends a command inside a
// batch and "|" ends the batch. No batches give an empty string.
std::string Joined(const TrunkRemoteBatches& out) {
    std::string all;
    for (const std::string& batch : out.batches)
        all += batch + "|";
    return all;
}

TEST(TrunkRemoteCommands, ChannelHintsGiveTheScannersTexts) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(63));
    struct Case {
        const char* name;
        uint32_t hz;
        std::function<void(Chan&)> edit;
        LPARAM hint;
        const char* expected;
    };
    // Frequencies go out in units of 100 Hz with eight digits: 851012500 becomes 08510125, and
    // flag 0x80 puts a T where the blank was. Tones are tenths of a hertz, so 1000 is 100.0 Hz,
    // and a tone missing from the table sends CS000. A hang of 65531 is -5 in signed 16 bits. The
    // name case turns CR and LF into blanks and pads to 16, since a CR inside the name would end
    // the command and start another with KEY00.
    const Case cases[] = {
        {"frequency on a 5 kHz raster", 150000000, {}, 1001, "MA005\rST 5K\rPM005 01500000\r|"},
        {"12.5 kHz raster, trunked", 851012500, [](Chan& c) { c.parm.flags = 0x80; }, 1035,
         "MA005\rST 12.5K\rPM005T08510125\r|"},
        {"tone in the table", 0, [](Chan& c) { c.parm.id.value = 1000; }, 1003, "MA005\rCS012\r|"},
        {"tone not in the table", 0, [](Chan& c) { c.parm.id.value = 1001; }, 1003, "MA005\rCS000\r|"},
        {"locked tone", 0, [](Chan& c) { c.parm.id.value = 670, c.parm.id.id_flags = 0x8; }, 1003,
         "MA005\rCS001L\r|"},
        {"narrow FM", 0, [](Chan& c) { c.parm.modulation = 11; }, 1005, "MA005\rRM NFM\r|"},
        {"delay -5", 0, [](Chan& c) { c.parm.hang = 65531; }, 1017, "MA005\rDLN -5\r|"},
        {"step 12.5K", 0, [](Chan& c) { c.parm.step = 12500; }, 1021, "MA005\rST 12.5K\r|"},
        {"odd step", 0, [](Chan& c) { c.parm.step = 6250; }, 1021, "MA005\rST AUTO\r|"},
        {"channel on", 0, [](Chan& c) { c.parm.squelch_kind = 4; }, 1040, "BAN C 005\r|"},
        {"name holding CR and LF", 0, [](Chan& c) { c.m_name = "Fire\rKEY00\n"; }, 1100,
         "TA C 005 Fire KEY00      \r|"},
        {"priority channel from the blob", 0, {}, 1101, "PC A012\r|"},
        {"hint without a text", 0, {}, 1999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        const uint16_t priority = 12;
        // Copied as bytes to its place in the blob for every case, though the hint 1101 case is
        // the one whose text shows it, as A012.
        std::memcpy(doc.blob->Data() + trunk_settings_layout::kPriorityChannel.offset, &priority, 2);
        Chan* channel = doc.AddChannel(5, c.hz);
        // An empty function tests as false, so cases without an edit use the channel as AddChannel
        // made it.
        if (c.edit) c.edit(*channel);
        const TrunkRemoteBatches out = TrunkRemoteCommands(channel, c.hint, &doc.group, radio.get());
        EXPECT_EQ(Joined(out), c.expected);
        EXPECT_FALSE(out.callBase);
        if (c.hint == 1003) {
            // Making the tone text also writes to the channel: its ID system, zero at the start,
            // is 4 afterwards, the CTCSS type.
            EXPECT_EQ(ByValue(channel->parm.id.system), 4);
        }
    }
}

TEST(TrunkRemoteCommands, RangesAndIdsNeedTheirBankAndSlot) {
    Document doc;
    auto* range = new Range;
    range->parm.channel_number = 1;
    // The limits are entered the wrong way round on purpose; the text must carry the lower one,
    // 150 MHz, as 01500000.
    range->parm.low_limit = 162000000;
    range->parm.high_limit = 150000000;
    doc.bank->AddObject(range);
    EXPECT_EQ(Joined(TrunkRemoteCommands(range, 1022, &doc.group, nullptr)), "LL01500000 A\r|");
    EXPECT_EQ(ByValue(range->parm.low_limit), 150000000u); // swapped in place
    // With one limit at zero the range is incomplete, so nothing is sent, although the other limit
    // still holds a frequency.
    range->parm.low_limit = 0;
    const TrunkRemoteBatches none = TrunkRemoteCommands(range, 1023, &doc.group, nullptr);
    EXPECT_TRUE(none.batches.empty());
    EXPECT_FALSE(none.callBase);
    // This range has both limits but was not added to any bank, so there is no bank letter to put
    // in a text and no batch comes out.
    Range loose;
    loose.parm.low_limit = 1, loose.parm.high_limit = 2;
    EXPECT_TRUE(TrunkRemoteCommands(&loose, 1022, &doc.group, nullptr).batches.empty());

    // Bank B's 13th ID is slot B3; the 10th is A0 and the 11th B1.
    doc.bank->m_bankNumber = 2;
    doc.bank->m_trunkType = 1;
    std::vector<User*> users;
    // The slot comes from the ID's position in the bank: the letter advances every ten IDs and the
    // digit is the position modulo ten. Position 13 gives B3, position 10 gives A0 and position 11
    // gives B1, so the loop needs thirteen IDs to cross the border.
    for (int i = 0; i < 13; ++i) {
        auto* user = new User;
        doc.bank->AddObject(user);
        users.push_back(user);
    }
    User& thirteenth = *users[12];
    // Size code 0x11 has a bit above the low four. Cut to 4 bits it is 1, which is why the text
    // reads 2005-3; the cut value is also written back to the ID.
    thirteenth.m_id = IdRecord{0, 0, 2, 5, 3, 0x11, 1, 0};
    EXPECT_EQ(Joined(TrunkRemoteCommands(&thirteenth, 1003, &doc.group, nullptr)), "TG B B3 2005-3\r|");
    EXPECT_EQ(ByValue(thirteenth.m_id.size_code), 1); // cut to four bits
    EXPECT_EQ(Joined(TrunkRemoteCommands(users[9], 1040, &doc.group, nullptr)), "BAF I B A0\r|");
    // Bit value 4 in the flags turns the text from BAF to BAN; the tenth ID above has its flags
    // clear.
    users[10]->m_baFlags = 4;
    EXPECT_EQ(Joined(TrunkRemoteCommands(users[10], 1040, &doc.group, nullptr)), "BAN I B B1\r|");
    // An ID outside the bank has no position, hence no slot and no text.
    User stranger;
    EXPECT_TRUE(TrunkRemoteCommands(&stranger, 1003, &doc.group, nullptr).batches.empty());
}

TEST(TrunkRemoteCommands, IdTextsBySystemAndSizeCode) {
    struct Case {
        const char* name;
        IdRecord id;
        int system;
        const char* expected;
    };
    // Plain IDs are padded to six digits and individual ones to "i" and five digits, so both take
    // six characters. Zero, or a system of 0, gives "0" whatever the value field holds; LTR has no
    // text at all.
    const Case cases[] = {
        {"no ID", {1234, 0, 0, 0, 0, 0, 0, 0}, 2, "0"},
        {"Type II", {1234, 0, 0, 0, 0, 0, 2, 0}, 2, "001234"},
        {"Type II zero", {0, 0, 0, 0, 0, 0, 2, 0}, 2, "0"},
        {"Type I size code 1", {0, 0, 2, 5, 3, 1, 1, 0}, 1, "2005-3"},
        {"Type I size code 4: one fleet", {0, 0, 2, 5, 3, 4, 1, 0}, 1, "200-03"},
        {"Type I size code 15: no fleet map", {4660, 0, 2, 5, 3, 15, 1, 0}, 1, "004660"},
        {"Type I individual", {4660, 1, 0, 0, 0, 1, 1, 0}, 1, "i04660"},
        {"EDACS", {1234, 0, 0, 0, 0, 0, 6, 0}, 8, "001234"},
        {"EDACS individual", {1234, 1, 0, 0, 0, 0, 6, 0}, 6, "i01234"},
        {"LTR: no text", {1234, 0, 0, 0, 0, 0, 3, 0}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrunkTrackerIdText(c.id, c.system), c.expected);
    }
}

TEST(TrunkRemoteCommands, BankProgrammingBatches) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(63));
    Document doc;
    doc.bank->m_trunkType = 2;
    doc.bank->m_bankFlags = 0x40;
    const uint32_t base1 = 851000000, base3 = 406000000, step = 12500;
    // In the blob the three rows of the bank's table lie 100 bytes apart, with the base at +0, the
    // step at +40 and the offset at +80. Rows 1 and 3 are filled here and row 2 stays zero.
    std::memcpy(doc.blob->Data() + 0, &base1, 4);
    std::memcpy(doc.blob->Data() + 40, &step, 4);
    std::memcpy(doc.blob->Data() + 200, &base3, 4);
    std::memcpy(doc.blob->Data() + 240, &step, 4);
    const uint16_t offset = 380;
    std::memcpy(doc.blob->Data() + 80, &offset, 2);
    std::memcpy(doc.blob->Data() + 280, &offset, 2);
    const TrunkRemoteBatches out = TrunkRemoteCommands(doc.bank, 1036, &doc.group, radio.get());
    // Row 1 reads 851000000 / 100 = 08510000 and 12500 / 100 = 0125. The zero row 2 is sent all
    // the same, with a step of 0500 and an offset of 380 filled in. The zero settings after it
    // produce IRF and TCF.
    EXPECT_EQ(Joined(out), "MA001\rTR A 4 08510000 0125 380 1\rTR A 4 00000000 0500 380 2\r"
                           "TR A 4 04060000 0125 380 3\rTBN A\r|IRF A\r|TCF A\r|");
    EXPECT_TRUE(out.callBase);

    doc.bank->m_trunkType = 1;
    doc.bank->m_fleetMap[0] = 4;
    doc.blob->Data()[trunk_settings_layout::kIrSetting.offset] = 2;
    doc.blob->Data()[trunk_settings_layout::kTcSetting.offset] = 3;
    EXPECT_EQ(
        Joined(TrunkRemoteCommands(doc.bank, 27742, &doc.group, radio.get())),
        "MA001\rTR A 1\rTBN A\r|FB A 0 04\rFB A 1 00\rFB A 2 00\rFB A 3 00\rFB A 4 00\rFB A 5 00\rFB A 6 00\r"
        "FB A 7 00\r|IRY A\r|TCN A P3\r|");

    // A bank the blob has no tables for, or no blob at all: marked changed, nothing sent.
    doc.bank->m_bankNumber = 11;
    const TrunkRemoteBatches outside = TrunkRemoteCommands(doc.bank, 1036, &doc.group, radio.get());
    EXPECT_TRUE(outside.batches.empty());
    EXPECT_TRUE(outside.callBase);
    // The top byte of the flags is the change mark, set even though no text could be made.
    EXPECT_EQ(doc.bank->m_flags2 >> 24, 0xFFu);
    Bank alone;
    alone.m_bankNumber = 1;
    // With no group there is no blob, so bank programming gives nothing, but the name text needs
    // none and goes out with blanks for the empty name.
    EXPECT_TRUE(TrunkRemoteCommands(&alone, 1036, nullptr, radio.get()).batches.empty());
    EXPECT_EQ(Joined(TrunkRemoteCommands(&alone, 1100, nullptr, radio.get())), "TA B A                 \r|");
}

// ---- The panels ----

class TrunkTrackerViewTest : public ModelViewTest {
public:
    // The browseOnly value of 255 matters to the chooser: with 0 the same radios get CBlandView.
    // Both logs are cleared last, so what is sent during set-up does not count.
    void SetUp() override {
        ModelViewTest::SetUp();
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(63));
        rig->browseOnly = 255;
        SentCommands().clear();
        SentTexts().clear();
    }
    // Null when the open view is not a trunk-tracker panel; tests assert Open first and then use
    // the result unchecked.
    CTrunkTrackerView* Tt() { return dynamic_cast<CTrunkTrackerView*>(view); }
    // Gives a record of zeros with the scanner's mode byte set, so a test starts from a known
    // state: 1 shows as "Scan Hold" and 4 as "Search HOLD".
    static std::unique_ptr<device> Status(BYTE mode) {
        auto status = std::make_unique<device>();
        status->live_byte_6 = mode;
        return status;
    }
    // Writes the flag word at byte 112 of the record by copying bytes, which needs no aligned
    // field. It replaces the whole word, so a call must name all the flags it wants.
    static void SetFlags(device& status, uint32_t flags) {
        std::memcpy(reinterpret_cast<BYTE*>(&status) + 112, &flags, 4);
    }
    std::string Caption(UINT id) { return Control(id)->GetCaption().c_str(); }
    double IdValue() { return Control(IDC_TT_ID_DISPLAY)->GetDoubleProperty(seven_segment_analog::kValue); }
    // Keeps op and arg in sending order. Commands that carry their data in id or index, such as
    // the bank mask, have to be checked in SentCommands() itself.
    std::vector<std::pair<int, int>> Commands() {
        std::vector<std::pair<int, int>> out;
        for (const engine_command_block& block : SentCommands())
            out.emplace_back(block.op, block.arg);
        return out;
    }
};

TEST_F(TrunkTrackerViewTest, ChooserGivesEachModelItsPanelOnlyWithTheTrunkFlag) {
    const std::pair<int, const CRuntimeClass*> models[] = {
        {63, RUNTIME_CLASS(CTrunkTrackerView)}, {92, RUNTIME_CLASS(CTrunkTrackerView)},
        {45, RUNTIME_CLASS(CBC780View)},        {17, RUNTIME_CLASS(CBC895View)},
        {43, RUNTIME_CLASS(CBC2052View)},       {99, RUNTIME_CLASS(CBCT8View)}};
    // The same radio is tried twice, with browseOnly 255 and then 0, so a failure shows whether
    // the model or the flag was misread.
    for (const auto& [type, expected] : models) {
        Rig model("SIM", 1, Radio::CreateRadio(type));
        model.browseOnly = 255;
        EXPECT_EQ(SelectRadioViewClass(&model), expected) << type;
        model.browseOnly = 0;
        EXPECT_EQ(SelectRadioViewClass(&model), RUNTIME_CLASS(CBlandView)) << type;
    }
    for (UINT id : {IDD_TRUNK_TRACKER_VIEW, IDD_BC780_VIEW, IDD_BC895_VIEW, IDD_BC2052_VIEW, IDD_BCT8_VIEW,
                    IDD_BEARCAT_SERVICE_SELECT}) {
        const DialogTemplate* form = AfxFindDialogTemplate(id);
        ASSERT_NE(form, nullptr) << id;
        // Lint findings are reported one by one with the form's id, while a form that cannot be
        // found ends the test.
        for (const std::string& problem : LintDialogTemplate(*form))
            ADD_FAILURE() << id << ": " << problem;
    }
}

TEST_F(TrunkTrackerViewTest, TalkgroupIdsShowByTheirSystem) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    format_motorola_style(0);
    format_edacs_style(0);
    struct Case {
        const char* name;
        scan_id_record id;
        double value;
        UINT lit; // 0: none
    };
    // This display is a number, not a text, so separators turn into a decimal point or vanish:
    // 2005-3 is 2005.3, 200-03 is 200.03, and LTR 1-05-007 is 105007. The nine DCS bits 0x1FF are
    // written as their octal digits, 777.
    const Case cases[] = {
        {"Type I size code 1", {0, 0, 2, 5, 3, 1, 1, 0}, 2005.3, IDC_TT_TYPE1_LED},
        {"Type I size code 4", {0, 0, 2, 5, 3, 4, 1, 0}, 200.03, IDC_TT_TYPE1_LED},
        {"Type I size code 15 shows Type II", {4660, 0, 0, 0, 0, 15, 1, 0}, 4660, IDC_TT_TYPE2_LED},
        {"Type II", {4660, 0, 0, 0, 0, 0, 2, 0}, 4660, IDC_TT_TYPE2_LED},
        {"LTR", {(1u << 13) | (5u << 8) | 7, 0, 0, 0, 0, 0, 3, 0}, 105007, IDC_TT_LTR_LED},
        {"CTCSS", {1000, 0, 0, 0, 0, 0, 4, 0}, 100.0, IDC_TT_CTCSS_LED},
        {"DCS 0x1FF", {0x1FF, 0, 0, 0, 0, 0, 5, 0}, 777, IDC_TT_DCS_LED},
        {"EDACS", {1234, 0, 0, 0, 0, 0, 6, 0}, 1234, IDC_TT_EDACS_LED},
        {"type 7 dark", {1234, 0, 0, 0, 0, 0, 7, 0}, 0, 0},
    };
    // All six type lamps are read for every case, so a lamp left on from the case before fails the
    // test, as does any lit lamp for type 7.
    const UINT leds[] = {IDC_TT_TYPE1_LED, IDC_TT_TYPE2_LED, IDC_TT_LTR_LED,
                         IDC_TT_CTCSS_LED, IDC_TT_DCS_LED,   IDC_TT_EDACS_LED};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tt()->FormatTalkgroupId(c.id);
        EXPECT_NEAR(IdValue(), c.value, 1e-6);
        for (UINT led : leds)
            EXPECT_EQ(Control(led)->GetBoolProperty(led_rectangle::kActive) != 0, led == c.lit) << led;
    }
    format_motorola_style(2);
    Tt()->FormatTalkgroupId({4660, 0, 0, 0, 0, 0, 2, 0});
    // The fraction stays in this display: 4660 / 16 is 291.25, so the value is 800291.25.
    EXPECT_NEAR(IdValue(), 4660 / 16.0 + 800000, 1e-6);
    format_motorola_style(0);
}

TEST_F(TrunkTrackerViewTest, StatusDisplayFollowsTheScannersState) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    scan_engine engine{};
    // Mode 4 alone decides three things here: the state line, the SRCH tag and the hold lamp.
    auto status = Status(4);
    std::memcpy(status->text_1, "FIRE DISPATCH   ", 16);
    std::memcpy(status->text_2, "  NORTH ", 8); // not terminated: read as 16 characters
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_TT_LINE1), "FIRE DISPATCH");
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "Search HOLD");
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "SRCH");
    EXPECT_TRUE(Control(IDC_TT_HOLD_LED)->GetBoolProperty(led_rectangle::kActive));

    // Channel 0 is C1000; a tag byte of 0x4A reads ':' and shows as '0'.
    status = Status(1);
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "C1000");
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "Scan Hold");
    SetFlags(*status, (1u << 29) | (1u << 30));
    // The low four bits of 0x4A are 10, and '0' plus 10 is ':'. The tenth position shows as 0, and
    // with the letter from the next byte the tag becomes "0-B".
    status->live_byte_3 = 0x4A;
    status->live_byte_4 = 'B';
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "0-B");
    // The engine's own hold takes precedence: the record is unchanged, yet the tag goes from "0-B"
    // to HOLD.
    engine.hold = 1;
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "HOLD");
}

// The radio gone: the lamps that showed the scanner's last state (SRCH, the banks, the current
// bank's highlight) go out, and the state line says why.
TEST_F(TrunkTrackerViewTest, TheScannersLampsGoOutWhenItsRadioIsGone) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    scan_engine engine{};
    auto status = Status(1);
    SetFlags(*status, 0x3FF); // banks 1-10 on; the SRCH flag (bit 30) clear lights SRCH
    Tt()->m_device = *status;
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    Tt()->m_flag30OffLed.SetActive(TRUE); // as the last poll left it
    // Confirms that the bank 1 lamp was on, since a lamp that had never lit would make the later
    // dark checks prove nothing.
    ASSERT_TRUE(Tt()->m_bankLeds1.GetIndicatorActive(0, 0));

    Tt()->m_pausedLed.SetActive(TRUE);
    Tt()->m_flag25Led.SetActive(TRUE); // PRI
    // A bank pressed just before the loss, which the scanner never confirmed.
    Tt()->m_sentBankFlags = 0x3FE;
    Tt()->m_bankFlagsPending = 255;

    Tt()->ShowRadioGone("Link lost");
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "Link lost");
    for (const CiLedRectangleX* led : {&Tt()->m_flag30OffLed, &Tt()->m_pausedLed, &Tt()->m_flag25Led})
        EXPECT_FALSE(led->GetBoolProperty(led_rectangle::kActive)) << led->GetDlgCtrlID();
    // The first bank matrix is one row of five cells, banks 1 to 5.
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_FALSE(Tt()->m_bankLeds1.GetIndicatorActive(0, cell)) << "bank " << cell + 1;

    // Back after a reconnect, the scanner reports banks 1 and 3: buttons and lamps agree.
    SetFlags(*status, 0x5);
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    for (int bank = 0; bank < 5; ++bank) {
        const bool on = bank == 0 || bank == 2;
        EXPECT_EQ(Tt()->m_bankLeds1.GetIndicatorActive(0, bank) != FALSE, on) << "lamp " << bank + 1;
        EXPECT_EQ(Tt()->m_bankButtons[std::size_t(bank)].GetCheck() == BST_CHECKED, on)
            << "button " << bank + 1;
    }
}

TEST_F(TrunkTrackerViewTest, TrunkIdBanksTakeOnlyValidWordsAndKeepThemInTheProfile) {
    const std::string section = rig->name;
    // Written before the panel opens, because the panel reads its bank words when it is opened. Of
    // 0xC805 the cell bits 0x0005 remain and the marks above them go.
    CScanApp::GetScanApp()->WriteProfileInt(section.c_str(), "TrunkIDBank0", 0xC805);
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    EXPECT_EQ(Tt()->m_trunkIdBanks[0], 0x0005); // pending bits dropped at load
    scan_engine engine{};
    auto status = Status(1);
    status->status_words[1] = 0x0003; // not valid: neither matrix nor profile change
    // The valid mark lets this word through. Its cell bits 0x0201 are bits 0 and 9, so the first
    // and last cells of row 2 light up.
    status->status_words[2] = TT_BANK_VALID | TT_BANK_SHOWS_SCAN | 0x0201;
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Tt()->m_trunkIdBanks[1], 0);
    // The default of -1 coming back shows that no entry was written for the word that was not
    // valid.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(section.c_str(), "TrunkIDBank1", -1), -1);
    // The profile keeps the whole word with its marks, not just the ten cell bits.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(section.c_str(), "TrunkIDBank2", -1),
              int(TT_BANK_VALID | TT_BANK_SHOWS_SCAN | 0x0201));
    CiLedMatrixX* matrix = &Tt()->m_trunkIdMatrix;
    EXPECT_TRUE(matrix->GetIndicatorActive(2, 0));
    EXPECT_TRUE(matrix->GetIndicatorActive(2, 9));
    EXPECT_FALSE(matrix->GetIndicatorActive(1, 0));
}

TEST_F(TrunkTrackerViewTest, KeysAndSwitchesBecomePassThroughCommands) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    SentCommands().clear();
    struct Case {
        UINT command;
        int op, argument;
    };
    const Case keys[] = {{IDC_TT_KEY_28462, 36, 0},   {IDC_TT_KEY_28469, 36, 1},  {IDC_TT_KEY_28464, 36, 2},
                         {IDC_TT_KEY_PASS4, 36, 4},   {IDC_TT_KEY_28467, 36, 5},  {IDC_TT_KEY_28468, 36, 6},
                         {IDC_TT_KEY_28542, 36, 10},  {IDC_TT_KEY_28543, 36, 11}, {IDC_TT_KEY_28544, 36, 12},
                         {IDC_TT_KEY_27571, 36, 15},  {IDC_TT_KEY_28486, 36, 16}, {IDC_TT_KEY_28638, 36, 23},
                         {IDC_TT_DIGIT0 + 7, 36, 14}, {IDC_TT_LOCKOUT, 36, 8}};
    // The list is emptied before each key, so exactly one command per key is proved and a failure
    // names the key.
    for (const Case& key : keys) {
        SentCommands().clear();
        Command(key.command);
        ASSERT_EQ(SentCommands().size(), 1u) << key.command;
        EXPECT_EQ(Commands()[0], std::make_pair(key.op, key.argument)) << key.command;
    }
    // After the loop the list holds the lock-out's command, the last in the table, so this index
    // check is about that key.
    EXPECT_EQ(ByValue(SentCommands()[0].index), 0);

    // Bank buttons: the mask of the checked banks (ten buttons: bits 10-19 clear).
    SentCommands().clear();
    // The third button is bit 2, so the mask in id is 0x4. The pending mark of 255 stays until the
    // scanner reports its banks.
    Command(IDC_TT_BANK1 + 2);
    ASSERT_EQ(SentCommands().size(), 1u);
    EXPECT_EQ(ByValue(SentCommands()[0].op), 31);
    EXPECT_EQ(ByValue(SentCommands()[0].id), 0x4);
    EXPECT_EQ(Tt()->m_bankFlagsPending, 255);

    // A click on the ID matrix sends the row's ten cells; the mode matrix flips scan/search.
    SentCommands().clear();
    // One cell event, row 1 and column 3, serves both matrices. The ID matrix sends bit 3 of the
    // row, 0x8, with the row in index; the mode matrix acts on the row as a whole.
    EventArgs cell{EventValue((long long)1), EventValue((long long)3)};
    EXPECT_TRUE(view->OnControlEvent(IDC_TT_ID_MATRIX, led_matrix::kEventCellClick, cell));
    EXPECT_TRUE(view->OnControlEvent(IDC_TT_BANK_MODE_MATRIX, led_matrix::kEventCellClick, cell));
    ASSERT_EQ(SentCommands().size(), 2u);
    EXPECT_EQ(ByValue(SentCommands()[0].op), 34);
    EXPECT_EQ(ByValue(SentCommands()[0].id), 0x8);
    EXPECT_EQ(ByValue(SentCommands()[0].index), 1);
    EXPECT_EQ(Commands()[1], std::make_pair(35, 255));
    // The masked comparison checks the wish for scan mode and its pending mark, and leaves the
    // row's cell bits out.
    EXPECT_EQ(Tt()->m_trunkIdBanks[1] & (TT_BANK_WANT_SCAN | TT_BANK_CHANGE_PENDING),
              TT_BANK_WANT_SCAN | TT_BANK_CHANGE_PENDING);

    // Switches: their op with the position, kept in the profile.
    SentCommands().clear();
    MoveSlider(IDC_TT_PRIORITY_SWITCH, 2);
    MoveSlider(IDC_TT_SQUELCH_SWITCH, 1);
    MoveSlider(IDC_TT_DATA_SKIP_SWITCH, 1);
    // Comparing the full list also proves the order and that no switch sent a second command.
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{37, 2}, {38, 1}, {39, 1}}));
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA(rig->name.c_str(), "PriorityMode", -1), 2);

    // Hold outside the service and trunk modes beeps and sends nothing.
    DialogRecorder recorder;
    SentCommands().clear();
    Command(IDC_TT_HOLD_CURRENT);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
}

// A key the panel cannot carry out now sends nothing, beeps, and says why where the operator
// looks, for a machine without sound.
TEST_F(TrunkTrackerViewTest, RefusedKeysSayWhyBesideTheirBeep) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    const MainWindowShowingRefusals shown(host);
    const struct {
        UINT command;
        const char* reason;
    } cases[] = {
        // Scanning: neither on a channel nor in a call.
        {IDC_TT_HOLD_CURRENT, "Hold refused: the scanner is not stopped on a channel or a call"},
        // The test's rig has no engine open for the window.
        {IDC_TT_MARK_ALL, "Mark refused: the radio is not scanning in this window"},
        // No scan-list channel is current.
        {IDC_TT_SHOW_CHANNEL, "The scanner's current channel is not in the scan list"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.reason);
        // The recorder and the cleared list start afresh for each key, so the beep and the absence
        // of commands belong to the key named in the trace.
        DialogRecorder recorder;
        SentCommands().clear();
        Command(refused.command);
        EXPECT_TRUE(SentCommands().empty());
        EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
        EXPECT_EQ(MainStatusMessage(), refused.reason);
    }
}

TEST_F(TrunkTrackerViewTest, ServiceSearchSendsTheModelsIndex) {
    struct Case {
        Opener open;
        int selection;
        int index;
    };
    // The same dialog rows map to different numbers. The first panel sends the row plus one modulo
    // ten, so 0 gives 1 and 9 gives 0; the BC780 sends the row as it is; the BCT8 sends the row
    // plus one, so 9 gives 10.
    const Case cases[] = {{OpenerOf<CTrunkTrackerView>(), 0, 1}, {OpenerOf<CTrunkTrackerView>(), 9, 0},
                          {OpenerOf<CBC780View>(), 0, 0},        {OpenerOf<CBC780View>(), 9, 9},
                          {OpenerOf<CBCT8View>(), 0, 1},         {OpenerOf<CBCT8View>(), 9, 10}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.open(*this));
        SentCommands().clear();
        const int selection = c.selection;
        // The action is queued before the command because the dialog is modal and blocks it. It
        // takes the selection by value, and UpdateData(FALSE) puts that into the controls so that
        // OK reads it back.
        WhenShown<CBearcatServiceSelect>([selection](CBearcatServiceSelect& dialog) {
            dialog.m_selection = selection;
            dialog.UpdateData(FALSE);
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
        });
        Command(IDC_TT_SERVICE_SEARCH);
        ASSERT_FALSE(SentCommands().empty()) << view->GetRuntimeClass()->m_lpszClassName;
        // The search command has to be the last one; a panel may send others ahead of it.
        const engine_command_block& last = SentCommands().back();
        EXPECT_EQ(ByValue(last.arg), 7);
        EXPECT_EQ(ByValue(last.index), c.index)
            << view->GetRuntimeClass()->m_lpszClassName << " " << c.selection;
    }
    // The PRO-2052 asks nothing.
    ASSERT_TRUE(Open<CBC2052View>());
    SentCommands().clear();
    Command(IDC_TT_SERVICE_SEARCH);
    ASSERT_EQ(SentCommands().size(), 1u);
    EXPECT_EQ(ByValue(SentCommands()[0].index), 0);
}

TEST_F(TrunkTrackerViewTest, ModelsShowTheirOwnIds) {
    format_edacs_style(0);
    ASSERT_TRUE(Open<CBC2052View>());
    // 0x1FF is 777 in octal. This model shows the number but, as checked below, leaves the DCS
    // lamp dark.
    Tt()->FormatTalkgroupId({0x1FF, 0, 0, 0, 0, 0, 5, 0});
    EXPECT_NEAR(IdValue(), 777, 1e-6);
    Tt()->FormatTalkgroupId({(1u << 13) | 7, 0, 0, 0, 0, 0, 3, 0});
    EXPECT_NEAR(IdValue(), 0, 1e-6); // no LTR on this model
    EXPECT_FALSE(Control(IDC_TT_DCS_LED)->GetBoolProperty(led_rectangle::kActive));
    ASSERT_TRUE(Open<CBC895View>());
    Tt()->FormatTalkgroupId({1000, 0, 0, 0, 0, 0, 4, 0});
    EXPECT_NEAR(IdValue(), 100, 1e-6);
    EXPECT_TRUE(Control(IDC_TT_CTCSS_LED)->GetBoolProperty(led_rectangle::kActive));
    // A DCS code after a tone: this panel has nothing to show for it, so the number drops to 0 and
    // the CTCSS lamp lit by the previous ID must go out.
    Tt()->FormatTalkgroupId({0x1FF, 0, 0, 0, 0, 0, 5, 0});
    EXPECT_NEAR(IdValue(), 0, 1e-6);
    EXPECT_FALSE(Control(IDC_TT_CTCSS_LED)->GetBoolProperty(led_rectangle::kActive));
}

TEST_F(TrunkTrackerViewTest, Bct8HighwayPanelBeepsOnceAndFollowsTheScannerSilently) {
    // Replaced before any view is opened, because an open view holds its rig. The new rig needs
    // browseOnly set again, as SetUp did it for the old one.
    rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(99));
    rig->browseOnly = 255;
    auto* bct8 = Open<CBCT8View>();
    ASSERT_TRUE(bct8);
    EXPECT_EQ(bct8->m_stateList.GetCount(), 50);
    // Item data holds the scanner's state number, which does not follow the list's order: the
    // first row is 2 and the second 1. Code that takes the row for the number would pick the wrong
    // state.
    EXPECT_EQ(bct8->m_stateList.GetItemData(0), 2u);   // AL
    EXPECT_EQ(bct8->m_stateList.GetItemData(1), 1u);   // AK
    EXPECT_EQ(bct8->m_stateList.GetItemData(8), 8u);   // DC
    EXPECT_EQ(bct8->m_stateList.GetItemData(49), 50u); // WY
    DialogRecorder recorder;
    SentCommands().clear();
    scan_engine engine{};
    auto status = Status(1);
    BYTE* bytes = reinterpret_cast<BYTE*>(status.get());
    bytes[tt_device::kAlert] = 0xFF;
    bytes[tt_device::kHighwayMode] = 2;
    bytes[tt_device::kHighwayState] = 34; // NY
    // The same alert is reported three times; one beep in total shows that the panel reacts to the
    // alert starting, not to every poll.
    for (int i = 0; i < 3; ++i)
        bct8->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u);
    EXPECT_TRUE(SentCommands().empty()); // the status moved the switch without its event
    // The record counts modes from 1 and the switch from 0, so mode 2 is position 1. The move to
    // position 2 further down sends index 3 by the same rule.
    EXPECT_EQ(SliderPosition(IDC_BCT8_HIGHWAY_SWITCH), 1);
    // GetCurSel gives -1 with nothing selected, so the index is checked before it reaches the
    // table.
    EXPECT_EQ(std::string(bct8->m_stateList.GetCurSel() >= 0
                              ? kHighwayStates[bct8->m_stateList.GetCurSel()].postal
                              : ""),
              "NY");
    MoveSlider(IDC_BCT8_HIGHWAY_SWITCH, 2);
    ASSERT_EQ(SentCommands().size(), 1u);
    EXPECT_EQ(Commands()[0], std::make_pair(36, 22));
    EXPECT_EQ(ByValue(SentCommands()[0].index), 3);
    ExpectPanelScreenshot("bct8_view", IDD_BCT8_VIEW);
}

// A recorder that notes the modes the panel asks for.
class NotingRecorder : public CAudioRec {
public:
    NotingRecorder() : CAudioRec("SIM_AudioRecorder", "SIM") {}
    // Takes every mode and reports 0, so the test steers the panel through the recorder without a
    // recording file; the list keeps the order of the requests.
    int SetMode(int mode) override {
        modes.push_back(mode);
        m_mode = BYTE(mode);
        return 0;
    }
    std::vector<int> modes;
};

// The texts start at byte 53 with 50 bytes each, so the lines begin at 53, 103 and 153. A field
// may be full and lack a NUL, hence the bounded length.
std::string RecordText(const dal& record, int line) {
    const char* field = reinterpret_cast<const char*>(record.bytes) + 53 + 50 * line;
    return std::string(field, strnlen(field, 50));
}

TEST_F(TrunkTrackerViewTest, RecordedAlphaTagsComeBackOnPlayback) {
    NotingRecorder recorder;
    // Set before opening, since the panel takes its recorder from the rig when it opens; the
    // assertion after Open checks that it did.
    rig->audioLog = &recorder;
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    ASSERT_EQ(Tt()->m_audioLog, &recorder);

    // Live: the scanner's tags go with each record; an empty tag keeps the last one, a new first
    // tag drops the other two, and manual tuning names itself.
    scan_engine engine{};
    engine.mode = 5;
    auto status = Status(0);
    struct Step {
        const char* tags[3];
        BYTE engineMode;
        const char* kept[3];
    };
    // The steps build on one another, so their order matters. Step 2 repeats the first tag with
    // blanks after it and keeps NORTH and COUNTY; step 3 brings " EMS 2", a new first tag, and
    // drops both; in step 4 mode 7 supplies the first line itself and TAC fills the second.
    const Step steps[] = {
        {{"FIRE DISPATCH   ", "NORTH           ", "COUNTY          "},
         5,
         {"FIRE DISPATCH", "NORTH", "COUNTY"}},
        {{"FIRE DISPATCH   ", "                ", "                "},
         5,
         {"FIRE DISPATCH", "NORTH", "COUNTY"}},
        {{" EMS 2          ", "                ", "                "}, 5, {"EMS 2", "", ""}},
        {{"                ", "TAC             ", "                "}, 7, {"Manually Tuned", "TAC", ""}},
    };
    std::vector<dal> records;
    for (const Step& step : steps) {
        std::memcpy(status->text_1, step.tags[0], 16);
        std::memcpy(status->text_2, step.tags[1], 16);
        std::memcpy(status->text_3, step.tags[2], 16);
        engine.mode = step.engineMode;
        dal record{};
        Tt()->LogStatusToRecorder(&record, 8, 0, &engine, status.get());
        for (int line = 0; line < 3; ++line)
            EXPECT_EQ(RecordText(record, line), step.kept[line]) << step.tags[0] << " line " << line;
        records.push_back(record);
    }

    // Playing back: the panel empties once, then shows the recording's time and texts.
    recorder.m_mode = AUDIO_MODE_PLAY;
    Tt()->UpdateStatusToggle(&recorder);
    ASSERT_NE(Tt()->m_playback, 0);
    for (UINT id : {IDC_TT_LINE1, IDC_TT_LINE2, IDC_TT_LINE3, IDC_TT_STATUS_LINE, IDC_TT_CHANNEL_TAG})
        EXPECT_EQ(Caption(id), "") << id;
    std::tm when{};
    when.tm_year = 2026 - 1900, when.tm_mon = 2, when.tm_mday = 4, when.tm_hour = 13, when.tm_min = 5;
    // With -1, mktime works out daylight saving itself, so converting the time back to local time
    // gives 13:05:09 in whatever zone the test runs. Month 2 counts from zero and is March.
    when.tm_sec = 9, when.tm_isdst = -1;
    const DWORD time = DWORD(std::mktime(&when));
    Tt()->ShowTimeStamp(&recorder, time, 1); // not the time stamp itself
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "");
    Tt()->ShowTimeStamp(&recorder, time, 0);
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "03/04/26 13:05:09");

    // A copy of the first live record, so the tags written by the panel above are the ones read
    // back here.
    dal played = records.front();
    const uint32_t channelId = 5;
    // A channel number other than zero at byte 4 marks the record as holding scanner data; the
    // talkgroup ID goes to byte 16. The DCS value 0x1FF then shows as 777.
    std::memcpy(played.bytes + 4, &channelId, 4);
    const scan_id_record id{0x1FF, 0, 0, 0, 0, 0, 5, 0};
    std::memcpy(played.bytes + 16, &id, sizeof id);
    recorder.m_segmentTag = 12;
    Tt()->ShowChannelInfo(&recorder, &played, "");
    EXPECT_EQ(Caption(IDC_TT_LINE1), "FIRE DISPATCH");
    EXPECT_EQ(Caption(IDC_TT_LINE2), "NORTH");
    EXPECT_EQ(Caption(IDC_TT_LINE3), "COUNTY");
    EXPECT_EQ(Caption(IDC_TT_CHANNEL_TAG), "#12");
    EXPECT_NEAR(IdValue(), 777, 1e-6);
    // The status display of the live scanner leaves the played-back panel alone.
    Tt()->UpdateStatusDisplay(&engine, status.get(), nullptr, nullptr);
    EXPECT_EQ(Caption(IDC_TT_LINE1), "FIRE DISPATCH");
    // A record without scanner data empties the panel.
    std::memset(played.bytes + 4, 0, 4);
    Tt()->ShowChannelInfo(&recorder, &played, "");
    for (UINT id : {IDC_TT_LINE1, IDC_TT_LINE2, IDC_TT_LINE3, IDC_TT_STATUS_LINE})
        EXPECT_EQ(Caption(id), "") << id;
    EXPECT_NEAR(IdValue(), 0, 1e-6);

    // A key pressed during playback returns the recorder to live.
    recorder.modes.clear();
    // The key makes the panel ask for record mode, and the recorder takes it, so the next toggle
    // call finds it live and ends playback.
    Command(IDC_TT_KEY_28462);
    EXPECT_EQ(recorder.modes, std::vector<int>{AUDIO_MODE_RECORD});
    // Back live, the time stamps of a recording are ignored.
    Tt()->UpdateStatusToggle(&recorder);
    EXPECT_EQ(Tt()->m_playback, 0);
    Tt()->ShowTimeStamp(&recorder, time, 0);
    EXPECT_EQ(Caption(IDC_TT_STATUS_LINE), "");
    // The panel keeps a pointer to the recorder, a local of this test, so the view is closed
    // before the recorder goes out of scope, and the rig's pointer is cleared as well.
    CloseView();
    rig->audioLog = nullptr;
}

TEST_F(TrunkTrackerViewTest, BankTipsNameTheGroupsBanks) {
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    EXPECT_EQ(Tt()->BankToolTipText(IDC_TT_BANK1 + 3), "Bank 4"); // no group
    CGroupDoc document;
    auto* group = new Group;
    const char* const names[] = {"", "Fire", nullptr};
    for (const char* name : names) {
        auto* bank = new Bank;
        // The null entry stands for a name of 90 characters, longer than a tip may show; the tip
        // below keeps the first 72.
        bank->m_name = name ? name : std::string(90, 'X');
        group->AddObject(bank);
    }
    document.SetRoot(group);
    view->m_pDocument = &document;
    // A bank that exists but has no name still gets its colon, which tells it from "Bank 5" below,
    // where the group has no such bank.
    EXPECT_EQ(Tt()->BankToolTipText(IDC_TT_BANK1), "Bank 1:");
    EXPECT_EQ(Tt()->BankToolTipText(IDC_TT_BANK1 + 1), "Bank 2: Fire");
    EXPECT_EQ(Tt()->BankToolTipText(IDC_TT_BANK1 + 2), "Bank 3: " + std::string(72, 'X'));
    EXPECT_EQ(Tt()->BankToolTipText(IDC_TT_BANK1 + 4), "Bank 5"); // past the list
    // The document is a local and the view is still open, so the pointer is taken back before the
    // document is destroyed.
    view->m_pDocument = nullptr;
    ExpectPanelScreenshot("trunk_tracker_view", IDD_TRUNK_TRACKER_VIEW);
}

} // namespace

// A recorder that changes its mode as the program's does: play back only with a file open.
class ModalRecorder : public CAudioRec {
public:
    ModalRecorder() : CAudioRec("SIM_AudioRecorder", "SIM") {}
    // The request is noted before it can be refused, so a test sees that the panel asked. A
    // refusal returns -1 and leaves the mode as it was.
    int SetMode(int mode) override {
        modes.push_back(mode);
        if (mode == AUDIO_MODE_PLAY && !fileOpen) return -1;
        m_mode = BYTE(mode);
        return mode;
    }
    bool fileOpen = true;
    std::vector<int> modes;
};

// The Rec key, clicked: one change per press, recording from off or playback, playback from
// recording; what cannot change is said.
TEST_F(TrunkTrackerViewTest, RecKeyStartsRecordingAndPlaysBackInTurn) {
    const MainWindowShowingRefusals shown(host);
    const struct {
        BYTE from;
        bool fileOpen;
        std::vector<int> asked;
        BYTE now;
        const char* said; // null: no refusal
    } cases[] = {
        {AUDIO_MODE_OFF, true, {AUDIO_MODE_RECORD}, AUDIO_MODE_RECORD, nullptr},
        {AUDIO_MODE_PLAY, true, {AUDIO_MODE_RECORD}, AUDIO_MODE_RECORD, nullptr},
        {AUDIO_MODE_RECORD, true, {AUDIO_MODE_PLAY}, AUDIO_MODE_PLAY, nullptr},
        {AUDIO_MODE_RECORD,
         false,
         {AUDIO_MODE_PLAY},
         AUDIO_MODE_RECORD,
         "Play back refused: SIM's recorder has no recording file open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.from));
        ModalRecorder recorder;
        recorder.fileOpen = c.fileOpen;
        rig->audioLog = &recorder;
        ASSERT_TRUE(Open<CTrunkTrackerView>());
        // Set after opening, and the list cleared with it, so that neither the starting mode nor
        // the requests counted depend on what the panel did while opening.
        recorder.m_mode = c.from;
        recorder.modes.clear();
        CWnd* key = view->GetDlgItem(IDC_TT_RECORDER);
        ASSERT_NE(key, nullptr);
        // The count taken here serves the cases that expect no refusal: the status line may still
        // show an older message, so its text alone could not prove silence.
        const unsigned refusals = RefusalsShown();
        // BM_CLICK goes through the button itself rather than sending its command, so a press
        // handled twice would show up as two requests. Pending events are run before the result is
        // read.
        key->SendMessage(BM_CLICK);
        ProcessPendingEvents();
        EXPECT_EQ(recorder.modes, c.asked);
        EXPECT_EQ(recorder.m_mode, c.now);
        if (c.said)
            EXPECT_EQ(MainStatusMessage(), c.said);
        else
            EXPECT_EQ(RefusalsShown(), refusals);
        // As before, the view goes first, since the recorder dies at the end of this pass while
        // the rig lives on for the next one.
        CloseView();
        rig->audioLog = nullptr;
    }
    // Without a recorder the key says so.
    ASSERT_TRUE(Open<CTrunkTrackerView>());
    DialogRecorder beeps;
    // The loop left the rig's recorder pointer null, so this press meets a panel with no recorder:
    // one beep and a message that names the rig and the place to set one up.
    view->GetDlgItem(IDC_TT_RECORDER)->SendMessage(BM_CLICK);
    ProcessPendingEvents();
    EXPECT_EQ(MainStatusMessage(), "Rec refused: SIM has no audio recorder (Settings > Recorder Settings)");
    EXPECT_EQ(beeps.MessageBeeps().size(), 1u);
}
