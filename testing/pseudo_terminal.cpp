/*
 * Opens a raw pseudo-terminal pair and, on request, makes its slave seem to empty its output at
 * the speed of a real serial line. The program's own `write` and `ioctl` stand before the C
 * library's: `write` reports the bytes sent to a draining slave to StartLeaving, which works out
 * when the line falls free, and `ioctl` answers queue questions from that time. Both find the pair
 * by device number in a shared registry. Where two locks are needed, the registry's is taken
 * before the pair's own.
 */
#include "testing/pseudo_terminal.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The pairs whose slave drains at line speed; the registry lock also keeps a pair alive while
// a line ioctl looks at it.
std::mutex draining_mutex;
// Lets `ioctl` and `write` skip the lock and the fstat while no pair drains. It changes only
// together with the list, under the registry lock.
std::atomic<int> draining_count{0};
std::vector<PseudoTerminalPair*>& draining_pairs() {
    static auto* pairs = new std::vector<PseudoTerminalPair*>; // outlives threads ending at exit
    return *pairs;
}

// Goes straight to the kernel, since a call to `ioctl` here would come back to this program's own.
int raw_ioctl(int fd, unsigned long request, void* argument) {
    return int(::syscall(SYS_ioctl, fd, request, argument));
}

unsigned baud_of_speed(speed_t speed) {
    struct rate {
        speed_t speed;
        unsigned baud;
    };
    static const rate rates[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const rate& entry : rates)
        if (entry.speed == speed) return entry.baud;
    // 0 stands for a speed without an entry, and StartLeaving then gives the bytes no time on the
    // line.
    return 0;
}

// Counts the start bit, data bits, parity and stop bits: 8 data bits without parity and with one
// stop bit make 10, 7 with parity and two stop bits make 11.
unsigned bits_per_byte(const termios& settings) {
    unsigned bits = 1; // start bit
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
    return bits + ((settings.c_cflag & CSTOPB) ? 2 : 1);
}

} // namespace

// The slave's output queue and line-status register as a UART's (see DrainAtLineSpeed): the code
// under test reaches the terminal through ioctl, which a test process answers here for the
// slaves that drain at line speed and passes on to the kernel for every other call.
extern "C" int ioctl(int fd, unsigned long request, ...) __THROW {
    va_list arguments;
    va_start(arguments, request);
    void* const argument = va_arg(arguments, void*);
    va_end(arguments);
    if ((request == TIOCOUTQ || request == TIOCSERGETLSR) && argument && draining_count.load() > 0) {
        struct stat status {};
        // Held until the answer is written, so the pair cannot be destroyed while it is in use.
        std::lock_guard hold(draining_mutex);
        PseudoTerminalPair* pair = nullptr;
        // The device number matches every descriptor open on the slave, not just the pair's own.
        if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode))
            pair = PseudoTerminalPair::DrainingSlave(status.st_rdev);
        if (pair) {
            const int leaving = pair->BytesLeaving();
            if (request == TIOCOUTQ)
                *static_cast<int*>(argument) = leaving;
            else
                *static_cast<unsigned int*>(argument) = leaving == 0 ? TIOCSER_TEMT : 0;
            return 0;
        }
    }
    return raw_ioctl(fd, request, argument);
}

// The bytes written to a draining slave, counted as they go in: the master sees them only once
// the kernel has moved them across, some time after the write returned.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using write_call = ssize_t (*)(int, const void*, size_t);
    // The next definition: the C library's, or a sanitizer's that watches it.
    static const auto next = reinterpret_cast<write_call>(::dlsym(RTLD_NEXT, "write"));
    // The bytes are written first, because only the count the kernel accepted may take up line
    // time.
    const ssize_t written = next ? next(fd, buffer, count) : ssize_t(::syscall(SYS_write, fd, buffer, count));
    if (written > 0 && draining_count.load() > 0) {
        // The calls below may change errno, which the caller of a successful write should find
        // untouched.
        const int saved_errno = errno;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode)) {
            std::lock_guard hold(draining_mutex);
            if (PseudoTerminalPair* pair = PseudoTerminalPair::DrainingSlave(status.st_rdev))
                pair->StartLeaving(fd, std::size_t(written));
        }
        errno = saved_errno;
    }
    return written;
}

bool MakeTerminalRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return false;
    ::cfmakeraw(&settings);
    // cfmakeraw leaves flow control alone: a pseudo-terminal must pass 0x11 and 0x13 through.
    settings.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~tcflag_t(CRTSCTS);
    settings.c_cflag |= CREAD | CLOCAL;
    // A blocking read returns as soon as one byte is there, with no timer.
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
        // errno is saved before closing can change it. The master is closed by hand because the
        // destructor does not run when a constructor throws.
        const int error = errno;
        CloseMaster();
        throw std::system_error(error, std::generic_category(), "cannot unlock the pseudo-terminal");
    }
    slave_path_ = name;

    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (slave < 0 || !MakeTerminalRaw(slave) || ::fstat(slave, &status) != 0) {
        const int error = errno;
        if (slave >= 0) ::close(slave);
        CloseMaster();
        throw std::system_error(error, std::generic_category(), "cannot set up " + slave_path_);
    }
    // While this descriptor is open, the master sees no hang-up when the code under test closes
    // its own; ReleaseSlave ends that.
    slave_ = slave;
    slave_device_ = status.st_rdev;

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
}

PseudoTerminalPair::~PseudoTerminalPair() {
    // The pair leaves the registry before anything is closed, so no `ioctl` or `write` can find it
    // half destroyed.
    if (draining_) {
        std::lock_guard hold(draining_mutex);
        auto& pairs = draining_pairs();
        pairs.erase(std::remove(pairs.begin(), pairs.end(), this), pairs.end());
        --draining_count;
    }
    ReleaseSlave();
    CloseMaster();
}

void PseudoTerminalPair::CloseMaster() {
    // The exchange hands the descriptor to one caller only, so a repeated call closes nothing.
    const int fd = master_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void PseudoTerminalPair::ReleaseSlave() {
    const int fd = slave_.exchange(-1);
    if (fd >= 0) ::close(fd);
}

// A second call changes nothing, and draining lasts until the pair is destroyed. The registry
// keeps the address, so the pair must stay where it is.
void PseudoTerminalPair::DrainAtLineSpeed() {
    std::lock_guard hold(draining_mutex);
    if (draining_) return;
    draining_ = true;
    draining_pairs().push_back(this);
    ++draining_count;
}

// The caller must hold the registry lock, for the search and for as long as it uses the result.
PseudoTerminalPair* PseudoTerminalPair::DrainingSlave(dev_t device) {
    for (PseudoTerminalPair* pair : draining_pairs())
        if (pair->slave_device_ == device) return pair;
    return nullptr;
}

void PseudoTerminalPair::StartLeaving(int fd, std::size_t bytes) {
    termios settings{};
    // This runs under the registry lock. Even if tcgetattr goes through the `ioctl` above, its
    // request is not one of the two that take that lock, so it cannot block itself.
    const unsigned baud = ::tcgetattr(fd, &settings) == 0 ? baud_of_speed(::cfgetospeed(&settings)) : 0;
    {
        std::lock_guard hold(line_mutex_);
        const std::uint64_t first = bytes_written_.fetch_add(bytes);
        // An entry is added only when the speed changes, with the index of the first byte sent at
        // it: 10 bytes at 9600 and then 5 at 19200 give (0, 9600) and (10, 19200).
        if (speeds_.empty() || speeds_.back().second != baud) speeds_.emplace_back(first, baud);
    }
    if (baud == 0) return;
    // The time of one byte: 10 bits at 9600 baud take 1041666 ns.
    const auto byte = std::chrono::nanoseconds(std::int64_t(bits_per_byte(settings)) * 1000000000 / baud);
    std::lock_guard hold(line_mutex_);
    // They leave one after another, behind those still leaving.
    const auto now = std::chrono::steady_clock::now();
    // An idle line starts from now; otherwise idle time in the past would count as time already
    // spent sending.
    if (line_free_at_ < now) line_free_at_ = now;
    line_free_at_ += byte * std::int64_t(bytes);
    byte_time_ = byte;
}

// Gives 0 for a byte not yet written or one sent at an unlisted speed. With speeds starting at
// bytes 0 and 10, byte 9 has the first and byte 12 the second.
unsigned PseudoTerminalPair::BaudOfByte(std::uint64_t index) const {
    std::lock_guard hold(line_mutex_);
    if (index >= bytes_written_.load()) return 0;
    // The last speed that began at or before the byte.
    auto after = std::upper_bound(speeds_.begin(), speeds_.end(), index,
                                  [](std::uint64_t at, const auto& speed) { return at < speed.first; });
    return after == speeds_.begin() ? 0 : std::prev(after)->second;
}

// Counts what the slave has yet to read; after ReleaseSlave, or if the kernel refuses, it is 0.
int PseudoTerminalPair::BytesArriving() const {
    const int fd = slave_.load();
    int count = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &count) != 0) return 0;
    return count;
}

std::chrono::steady_clock::time_point PseudoTerminalPair::LineFreeAt() const {
    std::lock_guard hold(line_mutex_);
    return line_free_at_;
}

int PseudoTerminalPair::BytesLeaving() const {
    std::lock_guard hold(line_mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (line_free_at_ <= now || byte_time_.count() <= 0) return 0;
    // Rounds up, so a byte partly sent still counts: two and a half byte times left give 3. The
    // queue thus reads as empty only once the last bit is out.
    return int((line_free_at_ - now + byte_time_ - std::chrono::nanoseconds(1)) / byte_time_);
}
