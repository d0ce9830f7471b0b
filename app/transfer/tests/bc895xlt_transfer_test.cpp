// The BC895XLT transfer on a scripted scanner: the download's preset and custom fleet maps, IDs
// keyed digit by digit and a bank without its control channel; the upload's ID list and fleet map.
#include "fake_transfer_radio.h"
#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

#include "dravik/group_objects.h"
#include "dravik/id_record.h"
#include "dravik/radio.h"
#include "dravik/ui/trunk_system_options.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Answer = FakeTransferRadio::Answer;
using Lines = std::vector<std::string>;

class Bc895xltDownloadTest : public ::testing::Test {
protected:
    Bc895xltDownloadTest() {
        loader.m_radio = Radio::CreateRadio(17);
        group.reset(loader.m_radio->ConstructEmptyGroup(1));
        group->m_radioType = 17;
        loader.m_bankSelect.m_banks.fill(1);
        loader.m_bankSelect.m_settings = 1;
        // The control channel of bank D never comes; the others answer at once.
        radio.answer = [this](const std::string& command) {
            Answer a;
            const std::string line = command.substr(0, command.find('\r'));
            if (line.rfind("KEY21 ", 0) == 0) bank_ = line[6];
            a.reply = line == "MD" ? (bank_ == 'D' ? "MD12" : "MD03") : line == "AC" ? "OK" : line;
            return a;
        };
    }
    Bank* BankAt(std::size_t index) { return dynamic_cast<Bank*>(group->Banks().at(index)); }
    // A trunked bank of `type` with `map`.
    Bank* Trunked(std::size_t index, BYTE type, std::vector<BYTE> map = {}) {
        Bank* bank = BankAt(index);
        bank->m_trunkType = type;
        std::copy(map.begin(), map.end(), bank->m_fleetMap);
        auto* channel = dynamic_cast<Chan*>(bank->Channels().at(0));
        channel->parm.frequency = 851012500;
        channel->parm.flags = 0x80;
        return bank;
    }
    // The lines sent after the first `from` up to and including the first `to` after it.
    Lines Between(const std::string& from, const std::string& to) const {
        auto begin = std::find(radio.sent.begin(), radio.sent.end(), from + "\r");
        if (begin == radio.sent.end()) return {};
        auto end = std::find(begin + 1, radio.sent.end(), to + "\r");
        return Lines(begin + 1, end == radio.sent.end() ? end : end + 1);
    }
    static std::size_t Presses(const Lines& lines, const std::string& key) {
        return std::size_t(std::count(lines.begin(), lines.end(), key + "\r"));
    }

    ScopedVirtualClock clock;
    DialogRecorder recorder;
    CMemoryLoader loader;
    FakeTransferRadio radio{loader, clock};
    CTransfer dialog;
    std::unique_ptr<Group> group;
    char bank_ = 0;
};

TEST_F(Bc895xltDownloadTest, FleetMapsAreChosenFromThePresetsOrKeyedBlockByBlock) {
    Trunked(0, 1, {1, 1, 2, 2, 3, 3, 4, 4});         // preset 7
    Trunked(1, 1, {14, 14, 14, 14, 14, 14, 14, 14}); // custom
    Trunked(2, 1, {4, 4, 4, 4, 4, 4, 12, 12});       // preset 2: a 12 covers two blocks
    loader.DownloadBC895XLT(group.get(), &dialog);

    const Lines preset = Between("KEY21 A", "KEY04");
    EXPECT_EQ(Presses(preset, "KEY07"), 1u + 6u) << "the menu's own KEY07, then six mismatches";
    const Lines custom = Between("KEY21 B", "KEY09");
    ASSERT_FALSE(custom.empty());
    EXPECT_EQ(Presses(custom, "KEY07"), 1u + 16u + 14u) << "sixteen past the presets, fourteen for the code";
    EXPECT_EQ(Presses(custom, "KEY04"), 1u) << "one 14 covers every block";
    EXPECT_EQ(Presses(Between("KEY21 C", "KEY04"), "KEY07"), 1u + 1u);
}

TEST_F(Bc895xltDownloadTest, IdsAreKeyedDigitByDigitWithoutTheirLeadingZeros) {
    Bank* typeOne = Trunked(0, 1, {4, 4, 4, 4, 4, 4, 4, 4});
    auto* fleet = new User;
    fleet->m_id.value = 1;
    fleet->m_id.size_code = 4;
    fleet->m_id.block = 1;
    fleet->m_id.fleet = 0;
    fleet->m_id.subfleet = 1;
    fleet->m_id.valid = 1;
    typeOne->AddObject(fleet);
    Bank* typeTwo = Trunked(1, 2);
    auto* plain = new User;
    plain->m_id.value = 123;
    plain->m_id.valid = 2;
    typeTwo->AddObject(plain);
    loader.DownloadBC895XLT(group.get(), &dialog);

    EXPECT_EQ(Between("IC A1", "KEY04"),
              (Lines{"KEY02 1\r", "KEY02 0\r", "KEY02 0\r", "KEY03\r", "KEY02 0\r", "KEY02 1\r", "KEY04\r"}));
    const std::string afterB = "KEY21 B";
    auto at = std::find(radio.sent.begin(), radio.sent.end(), afterB + "\r");
    ASSERT_NE(at, radio.sent.end());
    auto ic = std::find(at, radio.sent.end(), std::string("IC A1\r"));
    ASSERT_NE(ic, radio.sent.end());
    EXPECT_EQ(Lines(ic + 1, ic + 5), (Lines{"KEY02 1\r", "KEY02 2\r", "KEY02 3\r", "KEY04\r"}));
}

TEST_F(Bc895xltDownloadTest, OnlyTheFirstFiftySlotsOfALongerIdListAreKeyed) {
    Bank* bank = Trunked(0, 2);
    for (unsigned i = 1; i <= 60; ++i) {
        auto* user = new User;
        user->m_id.value = i;
        user->m_id.valid = 2;
        bank->AddObject(user);
    }
    loader.DownloadBC895XLT(group.get(), &dialog);

    const auto ic = std::find(radio.sent.begin(), radio.sent.end(), std::string("IC A1\r"));
    ASSERT_NE(ic, radio.sent.end());
    const auto restore = std::find(ic, radio.sent.end(), std::string("KEY01\r"));
    const Lines keyed(ic + 1, restore);
    EXPECT_EQ(Presses(keyed, "KEY04"), 50u) << "one entry per slot";
    EXPECT_EQ(Presses(keyed, "KEY07"), 50u) << "and one step to the next";
    ASSERT_GE(keyed.size(), 4u);
    EXPECT_EQ(Lines(keyed.end() - 4, keyed.end()), (Lines{"KEY02 5\r", "KEY02 0\r", "KEY04\r", "KEY07\r"}))
        << "the fiftieth is the last keyed";
}

TEST_F(Bc895xltDownloadTest, NoControlChannelAsksRetryOrCancelAndCancelPassesTheBankOver) {
    Bank* silent = Trunked(3, 2);
    auto* id = new User;
    id->m_id.value = 77;
    id->m_id.valid = 2;
    silent->AddObject(id);
    recorder.ScriptAnswer(IDOK); // the rig-less memory write's report
    recorder.ScriptAnswer(IDRETRY);
    recorder.ScriptAnswer(IDCANCEL);
    loader.DownloadBC895XLT(group.get(), &dialog);

    std::vector<std::string> captions;
    for (const auto& box : recorder.Boxes())
        if (box.caption == "No Control Channel") captions.push_back(box.caption);
    EXPECT_EQ(recorder.Boxes().size(), 3u) << ::testing::PrintToString(recorder.Boxes().size());
    EXPECT_EQ(captions.size(), 2u) << "Retry waits again; Cancel passes the bank over";
    EXPECT_EQ(Presses(Lines(radio.sent.begin(), radio.sent.end()), "KEY02 7"), 0u) << "its IDs are not keyed";
    EXPECT_EQ(radio.sent.back(), "MUA\r") << "the transfer still ends with its restore";
}

} // namespace

namespace {

class Bc895xltUploadTest : public Bc895xltDownloadTest {
protected:
    Bc895xltUploadTest() {
        loader.m_bankSelect.m_banks.fill(0);
        loader.m_bankSelect.m_banks[0] = 1;
        loader.m_bankSelect.m_settings = 0;
        // Bank A's first channel is a trunk frequency; the driver keeps it until the next "MA".
        radio.fill = [this](device& record, const std::string& command, const std::string&) {
            if (command.rfind("MA", 0) == 0)
                onTrunk_ =
                    std::find(trunkChannels_.begin(), trunkChannels_.end(), command) != trunkChannels_.end();
            if (onTrunk_) {
                record.current_vfo.frequency = 851012500;
                record.current_vfo.flags = 0x80;
            }
        };
    }
    void Replies(std::map<std::string, std::string> replies) {
        radio.answer = [replies](const std::string& command) {
            Answer a;
            const std::string line = command.substr(0, command.find('\r'));
            const auto found = replies.find(line);
            a.reply = found != replies.end() ? found->second : line == "MD" ? "MD03" : line;
            return a;
        };
    }
    Lines trunkChannels_{"MA001\r"};
    bool onTrunk_ = false;
};

// "NG" ends the scan list's IDs, not the upload: the next trunked scan list is read as well,
// and nothing is reported.
TEST_F(Bc895xltUploadTest, TheIdListIsReadUntilTheScannerAnswersNgAndTheNextScanListFollows) {
    loader.m_bankSelect.m_banks[1] = 1;
    trunkChannels_.push_back("MA031\r"); // bank B's first channel
    Replies({{"IC A1", "IC A1 004567"}, {"IC A2", "IC A2 ------"}, {"IC A3", "NG"}});
    loader.UploadBC895XLT(group.get(), &dialog);
    for (std::size_t b : {0u, 1u}) {
        SCOPED_TRACE(b);
        Bank* bank = BankAt(b);
        EXPECT_EQ(bank->m_trunkType, 2) << "a trunked bank of no Motorola type counts as Type II";
        ASSERT_GE(bank->Users().size(), 3u);
        EXPECT_EQ(dynamic_cast<User*>(bank->Users()[0])->m_id.value, 4567u);
        EXPECT_EQ(dynamic_cast<User*>(bank->Users()[1])->m_id.value, 0u);
    }
    const auto ng = std::find(radio.sent.begin(), radio.sent.end(), std::string("IC A3\r"));
    EXPECT_NE(std::find(ng, radio.sent.end(), std::string("KEY21 B\r")), radio.sent.end());
    EXPECT_EQ(std::count(radio.sent.begin(), radio.sent.end(), std::string("IC A3\r")), 2);
    EXPECT_EQ(std::count(radio.sent.begin(), radio.sent.end(), std::string("IC A4\r")), 0);
    EXPECT_EQ(radio.sent.back(), "MUA\r");
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(loader.m_failureReported, 0) << "the upload is complete";
}

TEST_F(Bc895xltUploadTest, AnIdTheFleetMapCannotHoldOpensTheBanksTrunkSettingsOnOk) {
    BankAt(0)->m_trunkType = 1; // Type I with an empty fleet map
    Replies({{"IC A1", "IC A1 100-01"}, {"IC A2", "NG"}});
    recorder.ScriptAnswer(IDOK);
    bool shown = false;
    WhenShown<CTrunkSystemOptions>([&shown](CTrunkSystemOptions& options) {
        shown = true;
        static_cast<CComboBox*>(options.GetDlgItem(IDC_FLEET_BLOCK_0 + 1))->SetCurSel(4);
        options.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    loader.UploadBC895XLT(group.get(), &dialog);

    EXPECT_TRUE(shown);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Fleet Map Mismatch");
    Bank* bank = BankAt(0);
    EXPECT_EQ(bank->m_fleetMap[1], 4) << "the confirmed map is the bank's";
    const IdRecord& id = dynamic_cast<User*>(bank->Users().at(0))->m_id;
    EXPECT_EQ(id.block, 1);
    EXPECT_EQ(id.fleet, 0);
    EXPECT_EQ(id.subfleet, 1);
    EXPECT_EQ(std::count(radio.sent.begin(), radio.sent.end(), std::string("IC A2\r")), 1)
        << "the list goes on after the converted ID";
    EXPECT_EQ(radio.sent.back(), "MUA\r");
}

TEST_F(Bc895xltUploadTest, AnIdTheFleetMapCannotHoldAsksAndCancelEndsTheIdPart) {
    BankAt(0)->m_trunkType = 1; // Type I with an empty fleet map
    Replies({{"IC A1", "IC A1 100-01"}});
    recorder.ScriptAnswer(IDCANCEL);
    loader.UploadBC895XLT(group.get(), &dialog);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fleet Map Mismatch");
    EXPECT_EQ(std::count(radio.sent.begin(), radio.sent.end(), std::string("IC A2\r")), 0);
    EXPECT_EQ(radio.sent.back(), "MUA\r") << "the restore still runs";
    EXPECT_NE(loader.m_failureReported, 0) << "the IDs after it were not read: the upload is not complete";
}

} // namespace
