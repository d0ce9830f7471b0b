#include "testing/pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

bool MakeTerminalRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    ::cfmakeraw(&settings);
    // cfmakeraw leaves flow control alone: a pseudo-terminal must pass 0x11 and 0x13 through.
    settings.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~tcflag_t(CRTSCTS);
    settings.c_cflag |= CREAD | CLOCAL;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

PseudoTerminalPair::PseudoTerminalPair() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
    master_ = master;

    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        const int error = errno;
        CloseMaster();
        throw std::system_error(error, std::generic_category(), "cannot unlock the pseudo-terminal");
    }
    slave_path_ = name;

    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !MakeTerminalRaw(slave)) {
        const int error = errno;
        if (slave >= 0) ::close(slave);
        CloseMaster();
        throw std::system_error(error, std::generic_category(), "cannot set up " + slave_path_);
    }
    slave_ = slave;

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminalPair::~PseudoTerminalPair() {
    ReleaseSlave();
    CloseMaster();
}

void PseudoTerminalPair::CloseMaster() {
    const int fd = master_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void PseudoTerminalPair::ReleaseSlave() {
    const int fd = slave_.exchange(-1);
    if (fd >= 0) ::close(fd);
}
