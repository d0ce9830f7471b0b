// Serial lines: the device path of a COM name, termios settings, modem control and status
// lines, and the fake port that tests stand in for a serial line.
#include "core/port_io.h"

#include "core/fake_port.h"
#include "core/line_watch.h"
#include "core/port_layer.h"

#include "win/file_kit.h"
#include "win/path_walk.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/kd.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What a path that is not a serial line leads to, for the operator.
const char* port_serial_kind(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a disk (a block device)";
    if (S_ISCHR(mode)) return "a device of another kind";
    return "not a device";
}

// `status` is the refusal's first line, for a status line.
WORD port_serial_refused(const char* name, const std::string& status, int error) {
    port_note_refusal(
        name, status + "\nNothing was written to it. The [Ports] section of the configuration gives " + name +
                  " this path: give it the serial device instead (such as /dev/ttyUSB0).");
    return WORD(SCAN_E_OS_ERROR_BASE + error);
}

WORD port_serial_not_a_port(const char* name, const std::string& path, const char* kind) {
    return port_serial_refused(
        name, std::string(name) + " is \"" + path + "\", " + kind + ", not a serial port", ENOTTY);
}

WORD port_serial_not_a_port(const char* name, const std::string& path, mode_t mode) {
    return port_serial_not_a_port(name, path, port_serial_kind(mode));
}

// Whether the kernel files the device under another class than the terminals' (a memory
// device, a watchdog, the kernel's log): such a device is never opened, as opening some of them
// acts by itself. Devices it does not list (pseudo-terminals) are judged once open.
bool port_serial_other_class(dev_t device) {
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/char/%u:%u/subsystem", major(device), minor(device));
    char target[PATH_MAX];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash ? slash + 1 : target, "tty") != 0;
}

// The terminals the kernel keeps for every process (major 5): the process's own controlling
// terminal, the system console, the pseudo-terminal multiplexer (whose every open makes a new
// pair) and the kernel-log printer. Each answers the terminal calls, and none is a line to a radio.
const char* port_serial_shared_terminal(dev_t device) {
    if (major(device) != 5) return nullptr;
    switch (minor(device)) {
    case 0:
        return "the controlling terminal";
    case 1:
        return "the console";
    case 2:
        return "the pseudo-terminal multiplexer";
    default:
        return "a terminal of the kernel's";
    }
}

} // namespace

WORD serial_open(port_slot* slot, const device* dev) {
    char name[sizeof dev->PortName + 1] = {};
    for (std::size_t i = 0; i < sizeof dev->PortName && dev->PortName[i]; ++i)
        name[i] = dev->PortName[i];
    std::string refusal;
    const std::string path = port_map_lookup(name, &refusal);
    port_note_refusal(name, refusal);
    if (!refusal.empty()) return WORD(SCAN_E_OS_ERROR_BASE + EPERM);
    if (path.empty()) return WORD(SCAN_E_OS_ERROR_BASE + ENOENT);

    if (fake_port* fake = fake_port_find(path)) {
        const int fd = fake->OpenPortEnd();
        if (fd < 0) return WORD(SCAN_E_OS_ERROR_BASE + (errno & 0x3FFF));
        slot->handle = fd;
        slot->io = port_io::fake;
        slot->fake = fake;
        slot->lines_readable = 0xFF;
        return SCAN_OK;
    }

    // A serial port is a terminal device. What the path leads to is judged before it is
    // opened for writing: the radio's first command would otherwise go over a file of the
    // user's that a mistyped path names, and opening some other things (a pipe, a disk) acts.
    // Links are followed as the writers follow them (the stable /dev/serial/by-id names are
    // root's): one someone else could have put on the way leads nowhere here.
    WalkedPath at;
    if (!WalkPath(path, &at)) {
        const int error = errno;
        if (!at.RefusedLink().empty())
            return port_serial_refused(
                name, std::string(name) + " is \"" + path + "\": " + WalkRefusalWords(at), error);
        return WORD(SCAN_E_OS_ERROR_BASE + (error & 0x3FFF));
    }
    struct stat seen {};
    if (fstatat(at.Folder(), at.Name().c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return WORD(SCAN_E_OS_ERROR_BASE + (errno & 0x3FFF));
    if (!S_ISCHR(seen.st_mode) || port_serial_other_class(seen.st_rdev))
        return port_serial_not_a_port(name, path, seen.st_mode);
    if (const char* shared = port_serial_shared_terminal(seen.st_rdev))
        return port_serial_not_a_port(name, path, shared);
    // A port is the system's device (root's: a serial line, a line root made for an emulated
    // radio) or the user's own (a pseudo-terminal the user opened). Another user's terminal, left
    // open to everyone, would hand the radio's commands to that user's program.
    if (seen.st_uid != 0 && seen.st_uid != geteuid())
        return port_serial_refused(name,
                                   std::string(name) + " is \"" + path + "\": the terminal \"" + at.Path() +
                                       "\" belongs to another user",
                                   EACCES);

    const int fd =
        openat(at.Folder(), at.Name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return WORD(SCAN_E_OS_ERROR_BASE + (errno & 0x3FFF));
    // The name may have been given something else between the look and the open.
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != seen.st_rdev ||
        opened.st_uid != seen.st_uid) {
        ::close(fd);
        return port_serial_not_a_port(name, path, opened.st_mode);
    }
    // A terminal answers the terminal calls; a console is a terminal, but no line to a radio.
    termios line{};
    int keyboard = 0;
    if (tcgetattr(fd, &line) != 0) {
        ::close(fd);
        return port_serial_not_a_port(name, path, opened.st_mode);
    }
    if (ioctl(fd, KDGKBTYPE, &keyboard) == 0) {
        ::close(fd);
        return port_serial_not_a_port(name, path, "a console");
    }
    // No sharing with other programs while the engine has the port.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        const int error = errno;
        ::close(fd);
        return WORD(SCAN_E_OS_ERROR_BASE + (error & 0x3FFF));
    }
    slot->handle = fd;
    slot->io = port_io::serial;
    slot->fake = nullptr;
    int status = 0;
    slot->lines_readable = ioctl(fd, TIOCMGET, &status) == 0 ? 0xFF : 0;
    return SCAN_OK;
}

void serial_close(port_slot* slot) {
    if (slot->io == port_io::fake) {
        ::close(slot->handle);
        if (slot->fake) slot->fake->PortClosed();
        return;
    }
    // The exclusive mark outlives our descriptor while others keep the terminal open, and
    // would then refuse our own re-open.
    ioctl(slot->handle, TIOCNXCL);
    ::close(slot->handle);
}

bool serial_get_settings(port_slot* slot, termios* settings) {
    if (slot->io == port_io::fake) {
        if (!slot->fake) return false;
        *settings = slot->fake->Settings();
        return true;
    }
    return tcgetattr(slot->handle, settings) == 0;
}

bool serial_set_settings(port_slot* slot, const termios& settings) {
    if (slot->io == port_io::fake) {
        if (!slot->fake) return false;
        slot->fake->StoreSettings(settings);
        return true;
    }
    return tcsetattr(slot->handle, TCSANOW, &settings) == 0;
}

void serial_set_modem_bits(port_slot* slot, int raise, int lower) {
    if (slot->io == port_io::fake) {
        if (slot->fake) slot->fake->SetControlLines(slot->dtr_state == 0xFF, slot->rts_state == 0xFF);
        return;
    }
    if (slot->handle < 0) return;
    if (raise) ioctl(slot->handle, TIOCMBIS, &raise);
    if (lower) ioctl(slot->handle, TIOCMBIC, &lower);
}

BYTE serial_modem_status(port_slot* slot) {
    if (slot->io == port_io::fake) return slot->fake ? slot->fake->Lines() : 0;
    int status = 0;
    if (slot->lines_readable != 0xFF || slot->handle < 0 || ioctl(slot->handle, TIOCMGET, &status) != 0)
        return PORT_LINE_CTS_ON;
    BYTE bits = 0;
    if (status & TIOCM_CTS) bits |= PORT_LINE_CTS_ON;
    if (status & TIOCM_DSR) bits |= PORT_LINE_DSR_ON;
    if (status & TIOCM_RNG) bits |= PORT_LINE_RING_ON;
    if (status & TIOCM_CAR) bits |= PORT_LINE_DCD_ON;
    return bits;
}

bool serial_output_empty(port_slot* slot) {
    if (slot->io == port_io::fake) return !slot->fake || slot->fake->OutputQueueEmpty();
    int queued = 0;
    if (ioctl(slot->handle, TIOCOUTQ, &queued) == 0 && queued > 0) return false;
    // Where the driver tells, wait for the shift register too, as the transmitter-empty
    // event does.
    unsigned int line_status = 0;
    if (ioctl(slot->handle, TIOCSERGETLSR, &line_status) == 0) return (line_status & TIOCSER_TEMT) != 0;
    return true;
}

namespace {

DWORD baud_of_speed(speed_t speed) {
    struct rate {
        speed_t speed;
        DWORD baud;
    };
    static const rate rates[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const rate& entry : rates)
        if (entry.speed == speed) return entry.baud;
    return 0;
}

} // namespace

DWORD serial_line_bits_per_byte(const termios& settings) {
    DWORD bits = 1; // start bit
    switch (settings.c_cflag & CSIZE) {
    case CS5:
        bits += 5;
        break;
    case CS6:
        bits += 6;
        break;
    case CS7:
        bits += 7;
        break;
    default:
        bits += 8;
        break;
    }
    if (settings.c_cflag & PARENB) ++bits;
    bits += (settings.c_cflag & CSTOPB) ? 2 : 1;
    return bits;
}

DWORD serial_line_baud(const termios& settings) {
    return baud_of_speed(cfgetospeed(&settings));
}

DWORD serial_drain_ms(port_slot* slot) {
    if (slot->io == port_io::fake) return slot->fake ? slot->fake->DrainMs() : 0;
    if (slot->handle < 0) return 0;
    int queued = 0;
    if (ioctl(slot->handle, TIOCOUTQ, &queued) == 0 && queued > 0) {
        termios settings{};
        const DWORD baud = tcgetattr(slot->handle, &settings) == 0 ? serial_line_baud(settings) : 0;
        if (baud == 0) return 1;
        // The byte in the shift register is looked for once the queue is empty.
        const std::uint64_t bits = std::uint64_t(queued) * serial_line_bits_per_byte(settings);
        return DWORD((bits * 1000 + baud - 1) / baud);
    }
    unsigned int line_status = 0;
    if (ioctl(slot->handle, TIOCSERGETLSR, &line_status) == 0 && !(line_status & TIOCSER_TEMT)) return 1;
    return 0;
}

int serial_change_fd(const port_slot* slot) {
    if (slot->io == port_io::fake) return slot->fake ? slot->fake->ChangeFd() : -1;
    return slot->io == port_io::serial ? line_watch_fd(slot) : -1;
}

void serial_clear_change(port_slot* slot) {
    if (slot->io == port_io::fake && slot->fake)
        slot->fake->ClearChange();
    else if (slot->io == port_io::serial)
        line_watch_clear(slot);
}
