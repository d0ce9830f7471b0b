// The transfer's command channel on a scripted radio and the virtual clock: lines, replies,
// retries, the operator's answers, Stop, the program's quit and the tick's wrap.
#include "fake_transfer_radio.h"
#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"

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

class CommandChannelTest : public ::testing::Test {
protected:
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
    // Each failure was told with its own box.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Data Transfer Error", "Data Transfer Error"}));
}

TEST_F(CommandChannelTest, TheTwelfthFailureAsksTheOperator) {
    radio.answer = [](const std::string&) { return NoReply(); };

    // Ignore: the command counts as done.
    for (int i = 0; i < 12; ++i)
        recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDIGNORE);
    EXPECT_EQ(loader.SendCommand("XA\r", 7, &dialog), 0);
    EXPECT_EQ(radio.sent.size(), 12u);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 13u);
    EXPECT_EQ(boxes.back().type & MB_TYPEMASK, MB_ABORTRETRYIGNORE);
    EXPECT_NE(boxes.back().text.find("Ref:\t7"), std::string::npos);
    EXPECT_NE(boxes.back().text.find("TX Data:\tXA\r"), std::string::npos);

    // Abort: the transfer-abort exception, and nothing is left pending.
    recorder.Clear();
    for (int i = 0; i < 12; ++i)
        recorder.ScriptAnswer(IDOK);
    recorder.ScriptAnswer(IDABORT);
    EXPECT_THROW(loader.SendCommand("XB\r", 8, &dialog), TransferAbort);
    EXPECT_TRUE(loader.PendingText().empty());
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
    for (int i = 0; i < 12; ++i)
        recorder.ScriptAnswer(IDOK);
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
    EXPECT_EQ(recorder.MessageBeeps().size(), 10u + 9u) << "each failure's box beeps, each retry beeps";
}

} // namespace
