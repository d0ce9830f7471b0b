// The BC785D family's bank procedures on a scripted scanner: the memory clear's outcome, the
// lines a bank sends or leaves out, and the fleet map read from doubtful replies.
#include "fake_transfer_radio.h"
#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using Answer = FakeTransferRadio::Answer;
namespace layout = trunk_settings_layout;

// A private home: the model identification writes the profile's default radio type.
class Bc785dBankTest : public TemporaryHomeTest {
protected:
    Bc785dBankTest() {
        loader.m_radio = Radio::CreateRadio(63);
        group.reset(loader.m_radio->ConstructEmptyGroup(1));
        group->m_radioType = 63;
        for (std::size_t i = 0; i < group->Banks().size(); ++i)
            Bank(i)->m_bankNumber = WORD(i + 1);
        // A BC250D: its menus are reached by fixed keys; row 1 is highlighted on "1".
        radio.fill = [this](device& record, const std::string& command, const std::string&) {
            BYTE* bytes = reinterpret_cast<BYTE*>(&record);
            bytes[UNIDEN_TT_FIELD_MODEL_INDEX] = BYTE(model);
            if (command.rfind("TB", 0) == 0) bytes[UNIDEN_TT_FIELD_TRUNK_CODE] = BYTE(trunkCode);
            bytes[UNIDEN_TT_FIELD_DISPLAY_ROWS] = '1';
            bytes[UNIDEN_TT_FIELD_DISPLAY_ROWS + 16] = '*';
        };
        // As the transfer's model identification left it.
        reinterpret_cast<BYTE*>(&loader.DeviceCopy())[UNIDEN_TT_FIELD_MODEL_INDEX] = BYTE(model);
    }
    Chan* ChannelAtFirst() { return dynamic_cast<Chan*>(Bank(0)->Channels().at(0)); }
    ::Bank* Bank(std::size_t index) { return dynamic_cast<::Bank*>(group->Banks().at(index)); }
    bool Sent(const std::string& line) const {
        return std::find(radio.sent.begin(), radio.sent.end(), line + "\r") != radio.sent.end();
    }
    std::size_t Count(const std::string& prefix) const {
        return std::size_t(std::count_if(radio.sent.begin(), radio.sent.end(),
                                         [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }
    // The line sent after the first `line`.
    std::string After(const std::string& line) const {
        auto at = std::find(radio.sent.begin(), radio.sent.end(), line + "\r");
        return at == radio.sent.end() || at + 1 == radio.sent.end() ? std::string() : *(at + 1);
    }

    ScopedVirtualClock clock;
    DialogRecorder recorder;
    CMemoryLoader loader;
    FakeTransferRadio radio{loader, clock};
    CTransfer dialog;
    std::unique_ptr<Group> group;
    int model = 4;
    int trunkCode = 0;
};

TEST_F(Bc785dBankTest, EmptyChannelsAreSkippedOnlyAfterAClearTheScannerAnswered) {
    struct Case {
        const char* name;
        Answer clear;
        bool skipped;
    };
    Answer ok;
    ok.reply = "OK";
    Answer refused;
    refused.refuse = 0x8001;
    Answer silent;
    silent.silent = true;
    Answer ng;
    ng.reply = "NG";
    for (const Case& c : {Case{"answered", ok, true}, Case{"refused", refused, false},
                          Case{"silent", silent, false}, Case{"NG", ng, false}}) {
        SCOPED_TRACE(c.name);
        radio.sent.clear();
        radio.script = {c.clear};
        loader.m_bankSelect.m_banks.fill(1);
        loader.m_bankSelect.m_settings = 1;
        ChannelAtFirst()->parm.frequency = 154430000;
        loader.DownloadBC785D(group.get(), &dialog);
        EXPECT_TRUE(Sent("PM001 01544300"));
        EXPECT_EQ(Sent("PM002 00000000"), !c.skipped) << "an empty channel after the clear";
        EXPECT_EQ(Count("LOF"), c.skipped ? 0u : 1u) << "a clear value after the clear sends no line";
    }
}

// The progress box's channel line follows each channel read or written: a named channel shows
// its name, an unnamed one its frequency and an empty slot "empty", never the name of a channel
// before it.
TEST_F(Bc785dBankTest, TheChannelLineShowsEachChannelsOwnNameOrWhatItHolds) {
    ASSERT_TRUE(dialog.Create(nullptr));
    struct Memory {
        WORD channel;
        DWORD hz;
        const char* tag;
        const char* shown;
    };
    const Memory memories[] = {
        {21, 154430000, "FIRE", "FIRE"},
        {22, 0, "", "empty"},
        {23, 155010000, "", "155.0100"},
        {24, 0, "", "empty"},
    };
    const Memory* current = nullptr;
    const auto before = radio.fill;
    radio.fill = [&](device& record, const std::string& command, const std::string& reply) {
        before(record, command, reply);
        if (command.rfind("MA", 0) == 0) record.current_vfo.frequency = current->hz;
        if (command.rfind("TA C", 0) == 0)
            std::snprintf(record.current_vfo.info_text, sizeof record.current_vfo.info_text, "%-15.15s",
                          current->tag);
    };
    const auto line = [&] {
        CString text;
        dialog.GetDlgItemText(IDC_TRANSFER_FREQUENCY, text);
        return std::string(text);
    };
    for (const Memory& slot : memories) {
        SCOPED_TRACE(slot.channel);
        current = &slot;
        Chan* channel = ChannelAtFirst();
        channel->parm.channel_number = slot.channel;
        ASSERT_EQ(loader.ReadChannelBC785D(channel, &dialog), 0);
        EXPECT_EQ(line(), slot.shown) << "read";
        if (slot.hz == 0) continue;
        channel->m_name = slot.tag;
        ASSERT_EQ(loader.WriteChannelBC785D(channel, &dialog), 0);
        EXPECT_EQ(line(), slot.shown) << "written";
    }
    dialog.DestroyWindow();
}

TEST_F(Bc785dBankTest, ABankSendsNoLineForWhatTheScannerHasNoneFor) {
    Blob* blob = scan_fetch_blob(group.get(), layout::kKind, 255, layout::kSize);
    SetBlobNumber(*blob, layout::kIrSetting, 7);
    SetBlobNumber(*blob, layout::kPriorityChannel, 0);
    for (const BYTE type : {BYTE(4), BYTE(5), BYTE(7)}) {
        SCOPED_TRACE(int(type));
        radio.sent.clear();
        Bank(0)->m_trunkType = type;
        EXPECT_EQ(loader.WriteBankBC785D(Bank(0), group.get(), &dialog), 0);
        EXPECT_EQ(Count("TR "), 0u);
        EXPECT_EQ(Count("TB"), 0u);
        EXPECT_EQ(Count("IR"), 0u) << "an IR byte without a letter";
    }
}

TEST_F(Bc785dBankTest, TheEdacsIdFormGoesBackAsItWasRead) {
    for (const bool set : {false, true}) {
        radio.sent.clear();
        Bank(0)->m_trunkType = 6;
        Bank(0)->m_bankFlags = set ? 0x200 : 0;
        ASSERT_EQ(loader.WriteBankBC785D(Bank(0), group.get(), &dialog), 0)
            << ::testing::PrintToString(radio.sent);
        // The upload reads choice 1 as the flag clear.
        EXPECT_EQ(After("KEY04"), set ? "KEY02 2\r" : "KEY02 1\r") << set;
    }
}

TEST_F(Bc785dBankTest, AFleetMapReadCountsDoubtfulSizeCodesAsNoneAndWrapsPastBlockSeven) {
    trunkCode = 2; // Type I
    const std::map<std::string, std::string> replies = {
        {"FB A 0", "FB A 0 12"}, {"FB A 2", "FB A 2 x7"}, {"FB A 3", "FB A 3 99"}, {"FB A 4", "FB A 4 0"},
        {"FB A 5", "FB A 5 03"}, {"FB A 6", "FB A 6 00"}, {"FB A 7", "FB A 7 12"}};
    radio.answer = [&](const std::string& command) {
        Answer a;
        const std::string line = command.substr(0, command.find('\r'));
        const auto found = replies.find(line);
        a.reply = found != replies.end() ? found->second : line;
        return a;
    };
    ASSERT_EQ(loader.ReadBankBC785D(Bank(0), group.get(), &dialog), 0);
    EXPECT_EQ(Bank(0)->m_trunkType, 1);
    const std::vector<int> map(Bank(0)->m_fleetMap, Bank(0)->m_fleetMap + 8);
    EXPECT_EQ(map, (std::vector<int>{12, 12, 0, 0, 0, 3, 0, 12}));
    EXPECT_EQ(Count("FB A 1"), 0u) << "a block that a 12 covers is not read";
}

} // namespace

namespace {

TEST_F(Bc785dBankTest, TheModelAndItsPrefixGiveTheGroupsTypeAndTheMenuExitKey) {
    struct Case {
        int model;
        int prefix;
        int type;
        const char* exitKey;
    };
    CScanApp& app = *CScanApp::GetScanApp();
    for (const Case& c : {Case{4, 1, 71, "KEY07"}, Case{4, 0, 64, "KEY07"}, Case{5, 1, 70, "KEY13"},
                          Case{5, 0, 63, "KEY13"}, Case{6, 1, 89, "KEY13"}, Case{6, 0, 91, "KEY13"},
                          Case{7, 1, 90, "KEY13"}, Case{7, 0, 92, "KEY13"}, Case{255, 0, 63, "unchanged"}}) {
        SCOPED_TRACE(c.model * 10 + c.prefix);
        group->m_radioType = 63;
        loader.m_work = "unchanged";
        model = c.model;
        radio.fill = [&c](device& record, const std::string&, const std::string&) {
            reinterpret_cast<BYTE*>(&record)[UNIDEN_TT_FIELD_MODEL_INDEX] = BYTE(c.model);
            reinterpret_cast<BYTE*>(&record)[UNIDEN_TT_FIELD_MODEL_PREFIX] = BYTE(c.prefix);
        };
        loader.AppendAndSend("SI\r", __LINE__, &dialog);
        loader.IdentifyBC785D(group.get());
        EXPECT_EQ(group->m_radioType, c.type);
        EXPECT_EQ(loader.m_work, c.exitKey);
        EXPECT_EQ(app.GetProfileIntA("Settings", "DefaultRadioType", 0), c.type);
    }
}

} // namespace
