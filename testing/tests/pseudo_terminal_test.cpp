#include "testing/fd_io.h"
#include "testing/pseudo_terminal.h"
#include "testing/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>

namespace {

TEST(PseudoTerminalPair, SlaveIsInRawModeWithoutFlowControlOrTranslation) {
    PseudoTerminalPair pty;
    // Read back through a fresh descriptor, as the code under test would open the port.
    UniqueFd slave(::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(slave) << pty.SlavePath();
    termios settings{};
    ASSERT_EQ(::tcgetattr(slave.Get(), &settings), 0);

    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(settings.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(settings.c_lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_cc[VMIN], 1);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
}

TEST(PseudoTerminalPair, EveryByteValuePassesUnchangedBothWays) {
    PseudoTerminalPair pty;
    std::string all;
    for (int value = 0; value < 256; ++value)
        all += char(value);

    ASSERT_TRUE(WriteBytes(pty.MasterFd(), all));
    EXPECT_EQ(ReadBytes(pty.SlaveFd(), all.size(), 2000), all);

    // An echo would show up here ahead of the slave's own bytes.
    ASSERT_TRUE(WriteBytes(pty.SlaveFd(), all));
    EXPECT_EQ(ReadBytes(pty.MasterFd(), all.size(), 2000), all);
}

TEST(PseudoTerminalPair, ClosingTheMasterHangsUpTheSlave) {
    PseudoTerminalPair pty;
    UniqueFd port(::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(port);

    pty.CloseMaster();
    EXPECT_EQ(pty.MasterFd(), -1);
    EXPECT_TRUE(WaitForHangUp(port.Get(), 2000));
    pty.CloseMaster(); // a second close is harmless
}

} // namespace
