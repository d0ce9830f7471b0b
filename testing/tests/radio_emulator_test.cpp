#include "testing/ar3000_emulator.h"
#include "testing/fd_io.h"
#include "testing/pcr_emulator.h"
#include "testing/radio_emulator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// A radio that echoes each CR-terminated command in brackets and ends every reply with '>'.
class EchoRadio : public RadioEmulator {
public:
    EchoRadio() { Start(); }
    ~EchoRadio() override { Stop(); }

protected:
    bool TakeCommand(std::string& input, std::string* command) override {
        return TakeLine(input, '\r', command);
    }
    std::string Answer(const std::string& command) override { return "[" + command + "]>"; }
    std::string ReplyEnd() const override { return ">"; }
};

// A radio of the default framing that answers nothing.
class QuietRadio : public RadioEmulator {
public:
    QuietRadio() { Start(); }
    ~QuietRadio() override { Stop(); }

protected:
    std::string Answer(const std::string&) override { return {}; }
};

class PortEnd {
public:
    explicit PortEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~PortEnd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

TEST(RadioEmulator, AnswersEachFramedCommandAndAppliesItsFaults) {
    EchoRadio radio;
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);

    ASSERT_TRUE(WriteBytes(port.Fd(), "ONE\rTW"));
    EXPECT_EQ(ReadBytes(port.Fd(), 6, 2000), "[ONE]>");
    ASSERT_TRUE(WriteBytes(port.Fd(), "O\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 6, 2000), "[TWO]>") << "a command split across writes";

    radio.SetFault(RadioEmulator::Fault::short_reply);
    ASSERT_TRUE(WriteBytes(port.Fd(), "LONGER\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 100, 200), "[LON>") << "half the answer and its end marker";

    radio.SetFault(RadioEmulator::Fault::garbage);
    ASSERT_TRUE(WriteBytes(port.Fd(), "ABC\r"));
    const std::string noise = ReadBytes(port.Fd(), 6, 2000);
    EXPECT_EQ(noise.size(), 6u);
    EXPECT_EQ(noise.find('>'), std::string::npos) << "noise never holds the end marker";

    radio.SetFault(RadioEmulator::Fault::silence);
    ASSERT_TRUE(WriteBytes(port.Fd(), "HUSH\r"));
    ASSERT_TRUE(radio.WaitForCommands(5, 2000));
    EXPECT_EQ(ReadBytes(port.Fd(), 1, 100), "");

    EXPECT_EQ(radio.Commands(), (std::vector<std::string>{"ONE", "TWO", "LONGER", "ABC", "HUSH"}));
    radio.Vanish();
    EXPECT_TRUE(WaitForHangUp(port.Fd(), 2000)) << "the port sees the cable pulled";
}

TEST(RadioEmulator, ACommandWrittenBeforeAFaultChangeIsAnsweredUnderTheFaultItWasSentIn) {
    EchoRadio radio;
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);
    // At 300 baud the radio takes the command a sixth of a second after it was written: the
    // fault is cleared in between, as a test does once the code under test has given up.
    radio.SetWireBaud(300);
    radio.SetFault(RadioEmulator::Fault::silence);
    ASSERT_TRUE(WriteBytes(port.Fd(), "LATE\r"));
    radio.SetFault(RadioEmulator::Fault::none);
    ASSERT_TRUE(radio.WaitForCommands(1, 2000));
    EXPECT_EQ(ReadBytes(port.Fd(), 1, 300), "") << "a stale answer would meet the next command";
    ASSERT_TRUE(WriteBytes(port.Fd(), "NEXT\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 7, 2000), "[NEXT]>");
}

// A radio whose thread a test can hold back, as a busy machine does.
class LatePcr : public PcrEmulator {
public:
    using PcrEmulator::LockState;
};

bool SetPortBaud(int fd, speed_t speed) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// A UART sends what it was given before a change of rate at the old rate: the radio hears a rate
// command sent at its rate even when it reads it only after the port has moved on.
TEST(PcrEmulator, JudgesEachByteByTheRateItWasSentAtHoweverLateItIsRead) {
    LatePcr radio;
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);
    ASSERT_TRUE(SetPortBaud(port.Fd(), B9600));
    ASSERT_TRUE(WriteBytes(port.Fd(), "H101\r\n"));
    ASSERT_TRUE(radio.WaitForCommand("H101", 0, 2000));
    EXPECT_EQ(ReadBytes(port.Fd(), 6, 2000), "G000\r\n");
    {
        auto held = radio.LockState();
        ASSERT_TRUE(WriteBytes(port.Fd(), "G105\r\n"));
        ASSERT_TRUE(SetPortBaud(port.Fd(), B38400));
    }
    ASSERT_TRUE(radio.WaitForCommand("G105", 0, 2000));
    EXPECT_EQ(radio.Baud(), 38400u);
    ASSERT_TRUE(WriteBytes(port.Fd(), "H1?\r\n"));
    EXPECT_TRUE(radio.WaitForCommand("H1?", 0, 2000)) << "heard at the new rate";
    // Only the line end that followed the rate command at the old rate was noise to the radio.
    const std::map<unsigned, std::size_t> ignored = radio.IgnoredBytes();
    EXPECT_EQ(ignored, (std::map<unsigned, std::size_t>{{9600, 2}}));
}

class LateEchoRadio : public EchoRadio {
public:
    using RadioEmulator::LockState;
};

// The radio answers as the command's last byte comes in: when its thread gets there late (a busy
// machine), what the wire would have carried meanwhile goes at once, with no wire time again.
TEST(RadioEmulator, AnswersFromTheCommandsArrivalHoweverLateItsThreadGetsThere) {
    LateEchoRadio radio;
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);
    ASSERT_TRUE(SetPortBaud(port.Fd(), B300));
    radio.SetWireBaud(300);
    // At 300 baud the command is in 0.7 s after it was written, and its answer 0.73 s later.
    const std::string command = "ABCDEFGHIJKLMNOPQRST";
    {
        auto held = radio.LockState();
        ASSERT_TRUE(WriteBytes(port.Fd(), command + "\r"));
        EXPECT_EQ(ReadBytes(port.Fd(), 1, 1600), "") << "the radio's thread is held";
    }
    EXPECT_EQ(ReadBytes(port.Fd(), command.size() + 3, 400), "[" + command + "]>");
    // The next answer takes its wire time again.
    ASSERT_TRUE(WriteBytes(port.Fd(), "A\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 4, 100), "") << "two bytes in, four out: 0.2 s";
    EXPECT_EQ(ReadBytes(port.Fd(), 4, 2000), "[A]>");
}

TEST(RadioEmulator, FramesCarriageReturnLinesByDefaultAndWaitsForACommandSeenSoOften) {
    QuietRadio radio;
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);

    ASSERT_TRUE(WriteBytes(port.Fd(), "\nA\r\nB\r\n\nA\r\nC"));
    EXPECT_TRUE(radio.WaitForCommand("A", 0, 2000, 2));
    EXPECT_EQ(radio.Commands(), (std::vector<std::string>{"A", "B", "A"}))
        << "line feeds dropped, C unfinished";
    EXPECT_FALSE(radio.WaitForCommand("A", 1, 50, 2)) << "counted from the given command on";
    EXPECT_FALSE(radio.WaitForCommand("B", 2, 50));
    ASSERT_TRUE(WriteBytes(port.Fd(), "\r"));
    EXPECT_TRUE(radio.WaitForCommand("C", 3, 2000));
}

TEST(Ar3000Emulator, KeepsMemoriesPerBankAndReportsTheSignalOfTheTunedFrequency) {
    Ar3000Emulator radio(15);
    PortEnd port(radio.PortPath());
    ASSERT_GE(port.Fd(), 0);
    radio.SetSignal(145500000, 80);

    ASSERT_TRUE(WriteBytes(port.Fd(), " T 0145.50000N\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 3, 2000), "\r\n>");
    ASSERT_TRUE(WriteBytes(port.Fd(), "Y\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 4, 2000), "K\r\n>");
    ASSERT_TRUE(WriteBytes(port.Fd(), "2X\r05M  R 0162.55000A\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), 6, 2000), "\r\n>\r\n>");
    ASSERT_TRUE(radio.Memory(205).has_value());
    EXPECT_EQ(radio.Memory(205)->frequency, 162550000u);
    EXPECT_TRUE(radio.Memory(205)->attenuator);
    EXPECT_EQ(radio.Bank(), 2);

    const std::string recall = "#05 Y 016255000 S W Z 0000500 %\r\n>";
    ASSERT_TRUE(WriteBytes(port.Fd(), "05Z\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), recall.size(), 2000), recall);
    const std::string empty = "#06 Y 203600000 Q X Z 0000500 %\r\n>";
    ASSERT_TRUE(WriteBytes(port.Fd(), "06Z\r"));
    EXPECT_EQ(ReadBytes(port.Fd(), empty.size(), 2000), empty) << "an empty memory";
    EXPECT_EQ(radio.Tunes(), (std::vector<std::uint32_t>{145500000, 162550000}));
}

} // namespace
