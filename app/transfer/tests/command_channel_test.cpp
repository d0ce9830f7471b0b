// The transfer's command channel on a scripted radio and the virtual clock: lines, replies,
// retries, the operator's answers, Stop, the program's quit and the tick's wrap.
#include "fake_transfer_radio.h"
#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_module.h"

#include "mfc/wnd.h"
#include "win/dialogs.h"
#include "win/messages.h"

#include <gtest/gtest.h>

namespace {

using Answer = FakeTransferRadio::Answer;

Answer Silent() {
    Answer a;
    a.silent = true;
    return a;
}

Answer NoReply() {
    Answer a;
    a.replied = false;
    return a;
}

Answer Refused() {
    Answer a;
    a.refuse = 0x8123;
    return a;
}

class TransferParentOwner : public CWnd {
public:
    TransferParentOwner() {
        EXPECT_TRUE(CreateEx(0, "TransferOwner", "Group", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    }
};

class CommandChannelTest : public ::testing::Test {
protected:
    void SetUp() override { InstallTransferWindows(); }
    std::string StatusText() const {
        CString text;
        dialog.GetDlgItemText(int(IDC_TRANSFER_STATUS), text);
        return std::string(text);
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& box : recorder.Boxes())
            out.push_back(box.caption);
        return out;
    }

    ScopedVirtualClock clock;
    DialogRecorder recorder;
    CMemoryLoader loader;
    FakeTransferRadio radio{loader, clock};
    CTransfer dialog;
};

TEST_F(CommandChannelTest, LinesGoOutOneAtATimeUntilTheTextEnds) {
    struct Case {
        const char* text;
        int result;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"", 0, {}},
        {"MR\r", 0, {"MR\r"}},
        {"BM\rBS\rBQ\r", 0, {"BM\r", "BS\r", "BQ\r"}},
        // Without a final CR the rest is not sent.
        {"PA\rPI", 1, {"PA\r"}},
        {"PI", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        radio.sent.clear();
        EXPECT_EQ(loader.SendCommand(c.text, 100, &dialog), c.result);
        EXPECT_EQ(radio.sent, c.sent);
        EXPECT_TRUE(loader.PendingText().empty());
    }
    EXPECT_TRUE(recorder.Boxes().empty());
}

TEST_F(CommandChannelTest, AFailingLineIsSentAgainAloneButAKeySequenceStartsOver) {
    radio.script = {Answer{"A"}, NoReply()};
    EXPECT_EQ(loader.SendCommand("A\rB\r", 1, &dialog), 0);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"A\r", "B\r", "B\r"}));

    radio.sent.clear();
    radio.script = {Answer{"KEY01"}, NoReply()};
    EXPECT_EQ(loader.SendCommand("KEY01\rKEY02\r", 1, &dialog), 0);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"KEY01\r", "KEY02\r", "KEY01\r", "KEY02\r"}));
    // A try that fails and is made again tells nobody.
    EXPECT_TRUE(Captions().empty());
}

// Twelve tries of a command that gets no answer (timed out, refused or missing) make one box,
// the Abort/Retry/Ignore one; the progress dialog says "retrying..." meanwhile and what it
// said before once the operator has answered.
TEST_F(CommandChannelTest, TheTwelfthFailureAsksTheOperatorInTheOnlyBox) {
    TransferParentOwner owner;
    ASSERT_TRUE(dialog.Create(&owner));
    dialog.SetItem(IDC_TRANSFER_STATUS, "Scanner Frequencies");
    std::vector<std::string> shown;
    radio.onStatusRead = [&] { shown.push_back(StatusText()); };
    loader.SetReplyTimeout(300); // each silent try waits its time-out out
    const struct {
        const char* name;
        Answer answer;
    } failures[] = {{"no reply", NoReply()}, {"time-out", Silent()}, {"refused", Refused()}};
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        recorder.Clear();
        radio.sent.clear();
        shown.clear();
        radio.answer = [&failure](const std::string&) { return failure.answer; };
        // Ignore: the command counts as done.
        recorder.ScriptAnswer(IDIGNORE);
        EXPECT_EQ(loader.SendCommand("XA\r", 7, &dialog), 0);
        EXPECT_EQ(radio.sent.size(), failure.answer.refuse != 0 ? 0u : 12u);
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes.back().type & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
        EXPECT_NE(boxes.back().text.find("Ref:\t7"), std::string::npos);
        EXPECT_NE(boxes.back().text.find("TX Data:\tXA\r"), std::string::npos);
        if (failure.answer.refuse == 0) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.front(), "Scanner Frequencies") << "the first try is no retry";
            EXPECT_EQ(shown.back(), "retrying...");
        }
        EXPECT_EQ(StatusText(), "Scanner Frequencies");
    }
    dialog.DestroyWindow();
}

TEST_F(CommandChannelTest, AbortInTheBoxRaisesTheTransferAbort) {
    radio.answer = [](const std::string&) { return NoReply(); };
    // Abort: the transfer-abort exception, and nothing is left pending.
    recorder.ScriptAnswer(IDABORT);
    EXPECT_THROW(loader.SendCommand("XB\r", 8, &dialog), TransferAbort);
    EXPECT_TRUE(loader.PendingText().empty());
    EXPECT_EQ(recorder.Boxes().size(), 1u);
}

TEST_F(CommandChannelTest, RetryStartsTheWholeCommandAgainWithAFreshCount) {
    int failures = 0;
    radio.answer = [&](const std::string& command) {
        Answer a;
        a.reply = command;
        // The second line fails twelve times, then the radio answers.
        if (command == "B\r" && failures < 12) {
            ++failures;
            a.replied = false;
        }
        return a;
    };
    recorder.ScriptAnswer(IDRETRY);
    EXPECT_EQ(loader.SendCommand("A\rB\r", 1, &dialog), 0);
    ASSERT_GE(radio.sent.size(), 3u);
    EXPECT_EQ(radio.sent.front(), "A\r");
    EXPECT_EQ(radio.sent[radio.sent.size() - 2], "A\r");
    EXPECT_EQ(radio.sent.back(), "B\r");
}

TEST_F(CommandChannelTest, StopDuringAWaitEndsTheCommandWithoutABox) {
    radio.script = {Silent()};
    radio.onStatusRead = [&] { dialog.m_cancel = 1; };
    EXPECT_EQ(loader.SendCommand("MR\rMX\r", 1, &dialog), 1);
    EXPECT_EQ(radio.sent, (std::vector<std::string>{"MR\r"}));
    EXPECT_TRUE(recorder.Boxes().empty());
    // Later sends report the cancel without sending.
    loader.AppendPending("EX\r");
    EXPECT_EQ(loader.SendPending(1, &dialog), 1);
    EXPECT_EQ(radio.sent.size(), 1u);
    EXPECT_TRUE(loader.PendingText().empty());
}

TEST_F(CommandChannelTest, SilenceTimesOutWithTheErrorBoxAfterTheReplyTimeout) {
    radio.script = {Silent()};
    const DWORD before = clock.Tick();
    EXPECT_EQ(loader.AppendAndSend("MR\r", 42, &dialog), -1);
    EXPECT_GE(DWORD(clock.Tick() - before), 5000u);
    EXPECT_LT(DWORD(clock.Tick() - before), 5500u);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Data Transfer Error");
    EXPECT_NE(recorder.Boxes()[0].text.find("File:\tLoad"), std::string::npos);
    EXPECT_EQ(loader.SetReplyTimeout(30000), 5000u);
}

// The engine answers a status read it cannot serve at once (its lock held by the port thread
// past its wait) as busy, with nothing copied: the wait reads again, and only its time-out
// ends it.
TEST_F(CommandChannelTest, ABusyEngineDelaysTheWaitButDoesNotEndIt) {
    Answer delayed;
    delayed.reply = "RF0145500000";
    delayed.engineBusyReads = 5;
    radio.script = {delayed};
    EXPECT_EQ(loader.AppendAndSend("RF\r", 1, &dialog), 0);
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_STREQ(reinterpret_cast<const char*>(&loader.DeviceCopy()) + DEVICE_FIELD_REPLY_TEXT,
                 "RF0145500000")
        << "the reply of the read once the engine served it";

    Answer busy;
    busy.engineBusyReads = 1000;
    radio.script = {busy};
    const DWORD before = clock.Tick();
    EXPECT_EQ(loader.AppendAndSend("RF\r", 1, &dialog), -1);
    EXPECT_GE(DWORD(clock.Tick() - before), 5000u);
    EXPECT_LT(DWORD(clock.Tick() - before), 5500u);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Data Transfer Error");
}

TEST_F(CommandChannelTest, AReplyOfNoFieldsCountsButAMissingReplyFailsAfterAPause) {
    Answer empty;
    empty.reply = "";
    radio.script = {empty};
    EXPECT_EQ(loader.AppendAndSend("MC\r", 1, &dialog), 0);

    radio.script = {NoReply()};
    const DWORD before = clock.Tick();
    EXPECT_EQ(loader.AppendAndSend("MC\r", 1, &dialog), -1);
    EXPECT_GE(DWORD(clock.Tick() - before), 300u);
}

TEST_F(CommandChannelTest, ARefusedCommandIsReportedWithItsText) {
    Answer refused;
    refused.refuse = 0x8123;
    radio.script = {refused};
    EXPECT_EQ(loader.AppendAndSend("SR A\r", 3, &dialog), -1);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_NE(recorder.Boxes()[0].text.find("SR A"), std::string::npos);
}

TEST_F(CommandChannelTest, ALongPendingTextIsCutTo511Characters) {
    const std::string text(600, 'x');
    loader.AppendPending(text.c_str());
    loader.AppendPendingChar('\r');
    EXPECT_EQ(loader.SendPending(1, &dialog), 0);
    ASSERT_EQ(radio.sent.size(), 1u);
    EXPECT_EQ(radio.sent[0], std::string(511, 'x'));
}

TEST_F(CommandChannelTest, TheTickWrapDuringAWaitDoesNotEndIt) {
    clock.SetTick(0xFFFFFF00u);
    Answer slow;
    slow.reply = "RF0118000000";
    slow.busyReads = 20; // 2 s across the wrap
    radio.script = {slow};
    EXPECT_EQ(loader.AppendAndSend("RX\r", 1, &dialog), 0);
    EXPECT_LT(clock.Tick(), 0x1000u);
}

TEST_F(CommandChannelTest, AQuitDuringAWaitEndsItAndStaysQueued) {
    radio.script = {Silent()};
    radio.onStatusRead = [&] {
        static bool posted = false;
        if (!posted) PostQuitMessage(3);
        posted = true;
    };
    loader.AppendPending("MR\r");
    EXPECT_EQ(loader.SendPending(1, &dialog), 1);
    EXPECT_TRUE(recorder.Boxes().empty());
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(CommandChannelTest, SendLinesWithRetryGivesUpALineAfterTenTries) {
    radio.answer = [](const std::string&) { return NoReply(); };
    EXPECT_EQ(loader.SendLinesWithRetry("KEY02 1\rKEY03\r", &dialog), 1);
    EXPECT_EQ(radio.sent.size(), 10u);
    // The tenth failure of the line is told once; each retry beeps.
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].type & MB_TYPEMASK, UINT(MB_OK));
    EXPECT_NE(recorder.Boxes()[0].text.find("TX Data:\tKEY02 1\r"), std::string::npos);
    EXPECT_EQ(recorder.MessageBeeps().size(), 1u + 9u);
}

} // namespace
