#include "core/port_layer.h"

#include "core/dispatcher.h"
#include "core/engine_time.h"
#include "core/fake_port.h"
#include "core/line_watch.h"
#include "core/notify.h"
#include "core/port_io.h"
#include "core/port_thread.h"
#include "win/configured_program.h"
#include "win/ini.h"
#include "win/messages.h"
#include "win/user_folders.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

port_slot port_layer_slots[SCAN_MAX_PORTS];

// The snapshot's callback fields show only whether a callback is installed.
constexpr DWORD kCallbackInstalled = 1;

constexpr DWORD kDeviceFlagDatagram = 0x4000; // network receivers streaming over UDP

std::atomic<driver_entry_resolver> entry_resolver{nullptr};
std::atomic<driver_entry_proc> modem_link{nullptr};
std::atomic<const port_gpib_link*> gpib_link{nullptr};

std::mutex config_mutex;
std::string config_file;
// The last refused open of each COM name (upper case), for the client to tell: the client asks
// after the open has failed, from its own thread.
std::map<std::string, std::string> port_layer_refusals;

std::string port_layer_upper(const char* name) {
    std::string upper = name ? name : "";
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

bool is_network_kind(BYTE kind) {
    return kind == CONNECT_NETWORK || kind == CONNECT_REMOTE_AGENT || kind == CONNECT_NET_DIAL_UP ||
           kind == CONNECT_NET_REMOTE_AGENT;
}

bool is_serial_kind(BYTE kind) {
    return kind == CONNECT_LOCAL || kind == CONNECT_DIAL_UP;
}

bool is_portless_type(BYTE type) {
    return type == 1 || type == 2 || type == 3 || type == 72 || type == 73 || type == 132;
}

void set_port_name(device* dev, const char* name) {
    std::memset(dev->PortName, 0, sizeof dev->PortName);
    std::strncpy(dev->PortName, name, sizeof dev->PortName - 1);
}

struct slot_io_choice {
    DWORD read_length = PORT_READ_BUFFER_SIZE;
    DWORD socket_type = PORT_SOCKET_NONE;
    DWORD socket_io = 0;
};

// Read length, socket type and socket calls by connection kind and radio type.
slot_io_choice choose_slot_io(const device* dev) {
    slot_io_choice choice;
    const BYTE kind = dev->ConnectType;
    if (kind == CONNECT_NETWORK || kind == CONNECT_NET_DIAL_UP) {
        const BYTE type = dev->Type;
        if (type == 117 || type == 136) {
            choice.socket_type = PORT_SOCKET_DATAGRAM;
        } else if (type == 125 || type == 137 || type == 139) {
            const bool datagram = (dev->Flags & kDeviceFlagDatagram) != 0;
            choice.socket_type = datagram ? PORT_SOCKET_DATAGRAM : PORT_SOCKET_STREAM;
            choice.socket_io = datagram ? 1 : 0;
        } else {
            choice.socket_type = PORT_SOCKET_STREAM;
            choice.socket_io = 1;
        }
    }
    // A serial port is read for whatever it holds, in one call: the bytes reach the receive
    // ring and its callback in order all the same, with one system call instead of one a byte.
    return choice;
}

// Takes the slot for the device: everything cleared (the ring reset follows in bind_device),
// no descriptor, the transmitter counted as empty.
void init_slot(port_slot* slot, const device* dev, BYTE exclusive, const slot_io_choice& choice) {
    const DWORD generation = slot->handle_generation; // never repeats for the slot
    *slot = port_slot{};
    slot->handle_generation = generation + 1;
    slot->exclusive = exclusive;
    slot->user_count = 1;
    slot->ipv4_address = dev->ipv4_address;
    slot->port_number = dev->Port;
    slot->handle = -1;
    slot->transmitter_empty = 0xFF;
    slot->connection_kind = dev->ConnectType;
    slot->read_length = choice.read_length;
    slot->socket_type = choice.socket_type;
    slot->socket_io = choice.socket_io;
}

void add_user(port_slot* slot, device* dev) {
    for (device* user : slot->users)
        if (user == dev) return;
    for (device*& user : slot->users)
        if (user == nullptr) {
            user = dev;
            return;
        }
}

void remove_user(port_slot* slot, const device* dev) {
    for (device*& user : slot->users)
        if (user == dev) user = nullptr;
}

// Every device bound to the line. The owner is among them, unless a test bound it by hand.
template <typename Apply> void for_each_user(port_slot* slot, Apply apply) {
    bool owner_seen = slot->owner == nullptr;
    for (device* user : slot->users) {
        if (user == nullptr) continue;
        owner_seen = owner_seen || user == slot->owner;
        apply(user);
    }
    if (!owner_seen) apply(slot->owner);
}

// The line is up again: whichever device reopened it, every device on it can talk again.
void mark_line_connected(port_slot* slot, device* dev) {
    slot->failed = 0;
    auto connected = [](device* user) {
        user->Flags |= DEVICE_FLAG_PORT_OPEN;
        user->Flags &= ~DWORD(DEVICE_FLAG_CONNECTION_LOST);
    };
    for_each_user(slot, connected);
    connected(dev);
}

// The line is gone: every device on it has lost its port until one of them reconnects it.
void mark_line_lost(port_slot* slot) {
    slot->failed = 0xFF;
    for_each_user(slot, [](device* user) {
        user->Flags |= DEVICE_FLAG_CONNECTION_LOST;
        user->Flags &= ~DWORD(DEVICE_FLAG_PORT_OPEN);
    });
}

void bind_device(port_slot* slot, device* dev) {
    dev->port_slot = port_slot_handle(slot);
    slot->owner = dev;
    add_user(slot, dev);
    port_reset_rings(slot);
    slot->snapshot.port_number = slot->port_number;
    slot->in_use = 0xFF;
}

port_slot* first_free_slot() {
    for (port_slot& slot : port_layer_slots)
        if (slot.in_use == 0) return &slot;
    return nullptr;
}

// The serial events a device's Signal setting waits for, besides the transmitter emptying.
DWORD line_events_of_signal(BYTE signal) {
    switch (signal) {
    case 1:
    case 5:
    case 19:
    case 20:
    case 25:
        return PORT_EV_RLSD;
    case 2:
    case 6:
    case 17:
    case 18:
        return PORT_EV_RING;
    case 3:
    case 7:
        return PORT_EV_DSR;
    case 4:
    case 8:
    case 26:
        return PORT_EV_CTS;
    default:
        return 0;
    }
}

WORD open_driver(device* dev, driver_entry_proc entry) {
    if (!entry) return ENGINE_ERROR(SCAN_E_NO_DRIVER);
    return entry(DRV_OPEN, dev, nullptr, nullptr);
}

// Line set-ups applied so far (under engine_mutex): port_connect compares it across DRV_OPEN
// to tell whether the driver set up the line itself.
unsigned serial_line_setups = 0;

struct serial_line {
    WORD baud;
    BYTE parity, data_bits_code, stop_bits_code;
    bool operator==(const serial_line&) const = default;
};

serial_line serial_line_of(const device* dev) {
    return {dev->Baud, dev->Parity, dev->Dbits, dev->Sbits};
}

// What the device's section names (non-zero) stands; the rest comes from the driver's open,
// which fills its model's defaults into the fields left 0.
serial_line serial_line_after_open(const serial_line& named, const device* dev) {
    const serial_line filled = serial_line_of(dev);
    return {named.baud ? named.baud : filled.baud, named.parity ? named.parity : filled.parity,
            named.data_bits_code ? named.data_bits_code : filled.data_bits_code,
            named.stop_bits_code ? named.stop_bits_code : filled.stop_bits_code};
}

speed_t speed_of_baud(DWORD baud) {
    struct rate {
        DWORD baud;
        speed_t speed;
    };
    static const rate rates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const rate& entry : rates)
        if (entry.baud == baud) return entry.speed;
    return B0;
}

} // namespace

// ---- Slot table ---------------------------------------------------------------------------

port_slot* port_slot_at(int index) {
    return index >= 0 && index < SCAN_MAX_PORTS ? &port_layer_slots[index] : nullptr;
}

DWORD port_slot_handle(const port_slot* slot) {
    for (int index = 0; index < SCAN_MAX_PORTS; ++index)
        if (slot == &port_layer_slots[index]) return DWORD(index) + 1;
    return 0;
}

port_slot* port_slot_from_handle(DWORD handle) {
    return handle >= 1 && handle <= SCAN_MAX_PORTS ? &port_layer_slots[handle - 1] : nullptr;
}

port_slot* device_port_slot(const device* dev) {
    return dev ? port_slot_from_handle(dev->port_slot) : nullptr;
}

void port_set_receive_callbacks(port_slot* slot, port_byte_callback byte_callback,
                                port_block_callback block_callback, void* user_data) {
    if (!slot) return;
    slot->byte_callback = byte_callback;
    slot->block_callback = block_callback;
    slot->user_data = user_data;
    slot->snapshot.byte_receive_callback = byte_callback ? kCallbackInstalled : 0;
    slot->snapshot.block_receive_callback = block_callback ? kCallbackInstalled : 0;
    slot->snapshot.user_data = user_data ? kCallbackInstalled : 0;
}

void port_set_wave_callback(port_slot* slot, port_wave_callback callback, void* context) {
    if (!slot) return;
    slot->wave_callback = callback;
    slot->wave_context = callback ? context : nullptr;
    slot->snapshot.wave_callback = callback ? kCallbackInstalled : 0;
    slot->snapshot.wave_context = callback && context ? kCallbackInstalled : 0;
}

void port_reset_rings(port_slot* slot) {
    if (!slot) return;
    std::memset(&slot->snapshot, 0, sizeof slot->snapshot);
    slot->byte_callback = nullptr;
    slot->block_callback = nullptr;
    slot->wave_callback = nullptr;
    slot->user_data = nullptr;
    slot->wave_context = nullptr;
    slot->snapshot.reset_flag = 1;
    slot->snapshot.tx_size = PORT_RING_SIZE;
    slot->snapshot.rx_size = PORT_RING_SIZE;
}

bool port_slots_in_use() {
    for (const port_slot& slot : port_layer_slots)
        if (slot.in_use) return true;
    return false;
}

// ---- Names and slots ----------------------------------------------------------------------

WORD port_parse_name(device* dev) {
    if (dev->PassThru || is_portless_type(dev->Type)) {
        dev->Port = PORT_NUMBER_NONE;
        dev->ipv4_address = 0;
        dev->ConnectType = CONNECT_LOCAL;
        return SCAN_OK;
    }
    if (is_network_kind(dev->ConnectType)) {
        if (dev->ipv4_address == 0) return ENGINE_ERROR(SCAN_E_NO_IP_ADDRESS);
        if (dev->IPPort == 0) return ENGINE_ERROR(SCAN_E_NO_IP_PORT);
        dev->Port = dev->IPPort;
        set_port_name(dev, "TCP");
        return SCAN_OK;
    }
    if (dev->ConnectType == CONNECT_IEEE_488) {
        set_port_name(dev, "IEEE-488");
        return SCAN_OK;
    }
    const std::size_t length = strnlen(dev->PortName, sizeof dev->PortName);
    for (std::size_t i = 0; i < length; ++i)
        dev->PortName[i] = char(std::toupper(static_cast<unsigned char>(dev->PortName[i])));
    if (length < 4) return ENGINE_ERROR(SCAN_E_PORT_NAME);
    if (length > 5) return ENGINE_ERROR(SCAN_E_PORT_NAME_LONG);
    if (std::strncmp(dev->PortName, "COM", 3) != 0) return ENGINE_ERROR(SCAN_E_PORT_NAME_NOT_COM);
    int number = 0;
    for (std::size_t i = 3; i < length; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(dev->PortName[i])))
            return ENGINE_ERROR(SCAN_E_PORT_NUMBER);
        number = number * 10 + (dev->PortName[i] - '0');
    }
    if (number < 1 || number > 99) return ENGINE_ERROR(SCAN_E_PORT_NUMBER);
    dev->Port = WORD(number * 8);
    dev->ipv4_address = 0;
    if (dev->ConnectType > CONNECT_DIAL_UP) dev->ConnectType = CONNECT_LOCAL;
    return SCAN_OK;
}

int port_slot_alloc(device* dev) {
    if (dev->ipv4_address == 0 && dev->Port == 0) return 0;
    port_slot* slot = first_free_slot();
    if (!slot) return -1;
    const slot_io_choice choice = choose_slot_io(dev);
    if (dev->Port != PORT_NUMBER_NONE) {
        for (const port_slot& other : port_layer_slots) {
            if (other.in_use && other.ipv4_address == dev->ipv4_address && other.port_number == dev->Port &&
                other.socket_type == choice.socket_type)
                return -1; // the port is taken
        }
    }
    init_slot(slot, dev, 0xFF, choice);
    bind_device(slot, dev);
    return 0;
}

int port_slot_share(device* dev) {
    if (dev->ipv4_address == 0 && dev->Port == 0) return 0;
    for (port_slot& slot : port_layer_slots) {
        if (!slot.in_use) continue;
        // GPIB devices match like the others, by address: joining whatever slot comes first
        // would put an instrument's commands on another device's port.
        if (slot.ipv4_address != dev->ipv4_address || slot.port_number != dev->Port ||
            slot.connection_kind != dev->ConnectType)
            continue;
        if (slot.exclusive) return -1;
        ++slot.user_count;
        dev->port_slot = port_slot_handle(&slot);
        add_user(&slot, dev);
        if (slot.handle >= 0) {
            dev->Flags |= DEVICE_FLAG_PORT_OPEN;
            dev->Flags &= ~DWORD(DEVICE_FLAG_CONNECTION_LOST);
        } else if (slot.failed) {
            // Nothing it sends can reach a line that is gone: it waits for the reconnect with
            // the others, and its commands fail at once meanwhile.
            dev->Flags |= DEVICE_FLAG_CONNECTION_LOST;
            dev->Flags &= ~DWORD(DEVICE_FLAG_PORT_OPEN);
        }
        return 0;
    }
    port_slot* slot = first_free_slot();
    if (!slot) return -1;
    init_slot(slot, dev, 0, choose_slot_io(dev));
    bind_device(slot, dev);
    return 0;
}

void port_slot_release(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (!slot) return;
    if (slot->user_count > 0) --slot->user_count;
    remove_user(slot, dev);
    // The port is served for its owner: a device still sharing it takes that over.
    if (slot->owner == dev) {
        slot->owner = nullptr;
        for (device* user : slot->users)
            if (user != nullptr) {
                slot->owner = user;
                break;
            }
    }
    if (slot->user_count == 0) {
        slot->in_use = 0;
        slot->exclusive = 0;
        slot->port_number = 0;
        slot->modem_port = 0;
    }
}

int device_shared_port_users(const device* dev) {
    if (dev->ipv4_address == 0 && dev->host_name[0] == 0 && dev->Port == 0) return 0;
    for (const port_slot& slot : port_layer_slots)
        if (slot.in_use && slot.ipv4_address == dev->ipv4_address && slot.port_number == dev->Port)
            return slot.user_count;
    return 0;
}

// ---- Connect and close --------------------------------------------------------------------

// What the rings still hold belongs to the connection that went: queued commands, often
// polls a driver kept queueing after the port failed, would reach the radio on the new line
// ahead of the open sequence, and its answers would be taken for the sequence's own.
namespace {
void drop_queued_items(port_snapshot* ring) {
    ring->tx_count = ring->tx_read = ring->tx_write = 0;
    ring->rx_count = ring->rx_read = ring->rx_write = 0;
}
} // namespace

WORD port_connect(port_slot* slot, device* dev) {
    if (!slot || !slot->in_use) return ENGINE_ERROR(SCAN_E_SLOT_NOT_IN_USE);
    const bool line_was_lost = slot->failed != 0;
    drop_queued_items(&slot->snapshot);
    const BYTE kind = slot->connection_kind;
    const serial_line named_line = serial_line_of(dev);
    WORD status = SCAN_OK;
    switch (kind) {
    case CONNECT_LOCAL:
    case CONNECT_DIAL_UP:
        if (slot->port_number == PORT_NUMBER_NONE) {
            mark_line_connected(slot, dev);
            return open_driver(dev, port_driver_entry(dev));
        }
        status = serial_open(slot, dev);
        if (status != SCAN_OK) return ENGINE_ERROR(status);
        // A section without a baud rate leaves the line to the driver's defaults, after its open.
        if (named_line.baud != 0) {
            status = port_configure_serial(slot, dev, dev->Baud, dev->Parity, dev->Dbits, dev->Sbits);
            if (status != SCAN_OK) {
                port_close_handle(slot, dev);
                return status;
            }
        }
        break;
    case CONNECT_NETWORK:
    case CONNECT_NET_DIAL_UP:
        // The open resolved the host name before it took engine_mutex; a name still unresolved
        // here is refused, since a look-up under the lock would hold up the port thread.
        if (dev->ipv4_address == 0xFFFFFFFFu && dev->host_name[0])
            return ENGINE_ERROR(SCAN_E_HOST_UNRESOLVED);
        status = socket_open(slot, dev);
        if (status != SCAN_OK) return status;
        if (slot->connecting) slot->connect_start = engine_tick_now();
        break;
    case CONNECT_IEEE_488: {
        const port_gpib_link* link = gpib_link.load();
        if (!link || !link->connect) return ENGINE_ERROR(SCAN_E_GPIB_LIBRARY);
        int listening = -1;
        status = link->connect(slot, dev, &listening);
        if (status != SCAN_OK) return status;
        slot->handle = listening;
        slot->io = port_io::pipe;
        slot->pipe_listening = listening >= 0 ? 0xFF : 0;
        break;
    }
    default: // remote agents: nothing is opened here
        break;
    }

    slot->io_armed = 0xFF;
    slot->write_in_flight = 0;
    mark_line_connected(slot, dev);
    if (kind == CONNECT_DIAL_UP || kind == CONNECT_NET_DIAL_UP) slot->modem_port = 0xFF;
    if (dev->ObsReqd == 0) dev->ObsReqd = 1;

    const unsigned setups_before_open = serial_line_setups;
    if (kind == CONNECT_DIAL_UP || kind == CONNECT_NET_DIAL_UP) {
        dev->Flags |= DEVICE_FLAG_MODEM_LINK;
        driver_entry_proc wrapper = modem_link.load();
        status = open_driver(dev, wrapper ? wrapper : port_driver_entry(dev));
    } else {
        dev->Flags &= ~DWORD(DEVICE_FLAG_MODEM_LINK);
        status = open_driver(dev, port_driver_entry(dev));
    }
    // The open filled its model's defaults into what the section left 0 (two stop bits for
    // most families); the line takes them unless the driver set the line up itself.
    if (status == SCAN_OK && slot->handle >= 0 && is_serial_kind(kind) &&
        serial_line_setups == setups_before_open) {
        const serial_line line = serial_line_after_open(named_line, dev);
        if (named_line.baud == 0 || !(line == named_line))
            status = port_configure_serial(slot, dev, line.baud, line.parity, line.data_bits_code,
                                           line.stop_bits_code);
    }
    if (status != SCAN_OK) {
        // The device is closed again by its caller; leave nothing open behind it. A line that
        // was lost stays lost for the devices still on it (told already).
        port_close(slot, dev);
        if (line_was_lost) mark_line_lost(slot);
        return status;
    }

    if (slot->handle >= 0 && is_serial_kind(kind)) {
        slot->armed_events = PORT_EV_TXEMPTY | line_events_of_signal(dev->Signal);
        if (kind == CONNECT_DIAL_UP) slot->armed_events |= PORT_EV_RLSD;
        line_watch_start(slot); // before the first read, so no change falls between them
        const BYTE lines = serial_modem_status(slot);
        slot->sampled_lines = lines;
        slot->snapshot.line_bits = BYTE((slot->snapshot.line_bits & ~PORT_LINE_STATUS_MASK) | lines);
        serial_clear_change(slot);
        port_update_squelch(slot);
    }
    port_thread_wake(); // serve the new descriptor from now on
    return SCAN_OK;
}

WORD port_configure_serial(port_slot* slot, device* dev, WORD baud, BYTE parity, BYTE data_bits_code,
                           BYTE stop_bits_code) {
    if (!slot || !slot->in_use || slot->handle < 0 || !is_serial_kind(slot->connection_kind) ||
        dev->Port == PORT_NUMBER_NONE)
        return SCAN_OK;
    ++serial_line_setups;

    termios settings{};
    if (!serial_get_settings(slot, &settings)) return engine_set_error(DWORD(errno), SCAN_E_SERIAL_GET_STATE);

    const speed_t speed = speed_of_baud(baud == 0xFFFF ? 115200 : baud);
    if (speed == B0) return engine_set_error(DWORD(EINVAL), SCAN_E_SERIAL_SET_STATE);
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);

    // Binary, no parity checking, no flow control, no character handling either way; reads
    // return as soon as one byte is there (a non-blocking read then tells "none yet" from a
    // hang-up). CLOCAL: a carrier drop is an event for the drivers, not an end of the port.
    settings.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                  IXANY | INPCK | IGNPAR);
    settings.c_oflag &= ~tcflag_t(OPOST);
    settings.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag |= CREAD | CLOCAL;
    settings.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | CRTSCTS);
    settings.c_cflag |= data_bits_code == 2 ? CS7 : CS8;
    if (stop_bits_code == 1) settings.c_cflag |= CSTOPB;
    switch (parity) {
    case 0:
        settings.c_cflag &= ~tcflag_t(PARENB | PARODD | CMSPAR);
        break;
    case 1:
        settings.c_cflag = (settings.c_cflag & ~tcflag_t(CMSPAR)) | PARENB | PARODD;
        break;
    case 2:
        settings.c_cflag = (settings.c_cflag & ~tcflag_t(CMSPAR | PARODD)) | PARENB;
        break;
    case 3:
        settings.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 4:
        settings.c_cflag = (settings.c_cflag & ~tcflag_t(PARODD)) | PARENB | CMSPAR;
        break;
    default:
        break; // keep the port's parity
    }
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;

    const BYTE signal = dev->Signal;
    bool dtr = true;
    bool rts = true;
    switch (signal) {
    case 17:
    case 18:
    case 24:
    case 25:
        dtr = false;
        rts = false;
        break;
    case 19:
    case 23:
        dtr = false;
        break;
    case 20:
        dtr = false;
        rts = dev->Type == 18;
        break;
    case 21:
        rts = false;
        break;
    case 26:
        settings.c_cflag |= CRTSCTS;
        break;
    case 27:
        settings.c_iflag |= IXON;
        settings.c_cc[VSTART] = 0x11;
        settings.c_cc[VSTOP] = 0x13;
        break;
    default:
        break;
    }
    if (!serial_set_settings(slot, settings)) return engine_set_error(DWORD(errno), SCAN_E_SERIAL_SET_STATE);

    slot->dtr_state = dtr ? 0xFF : 0;
    slot->rts_state = rts ? 0xFF : 0;
    serial_set_modem_bits(slot, (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0),
                          (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS));
    return SCAN_OK;
}

void port_close(port_slot* slot, device* dev) {
    if (!slot || !slot->in_use) return;
    if (slot->connection_kind == CONNECT_IEEE_488) {
        const port_gpib_link* link = gpib_link.load();
        if (link && link->close) link->close(slot, dev);
    }
    port_close_handle(slot, dev);
    slot->io_armed = 0;
    slot->armed_events = 0;
}

void port_close_handle(port_slot* slot, device* dev) {
    if (!slot) return;
    if (slot->handle >= 0 && fcntl(slot->handle, F_GETFD) < 0) slot->handle = -1; // closed behind our back
    line_watch_stop(slot); // its wait holds the descriptor
    if (slot->handle >= 0) {
        switch (slot->io) {
        case port_io::serial:
        case port_io::fake:
            serial_close(slot);
            break;
        case port_io::none:
            break;
        default:
            ::close(slot->handle);
            break;
        }
    } else if (slot->io == port_io::fake && slot->fake) {
        slot->fake->PortClosed();
    }
    slot->handle = -1;
    ++slot->handle_generation;
    slot->io = port_io::none;
    slot->fake = nullptr;
    slot->connecting = 0;
    slot->pipe_listening = 0;
    slot->write_in_flight = 0; // whatever had not gone out is lost with the port
    slot->write_length = 0;
    slot->write_done = 0;
    // The descriptor is the line's: no device on it has an open port any more.
    for_each_user(slot, [](device* user) { user->Flags &= ~DWORD(DEVICE_FLAG_PORT_OPEN); });
    if (dev) dev->Flags &= ~DWORD(DEVICE_FLAG_PORT_OPEN);
    port_thread_wake(); // let go of the descriptor it may still be waiting on
}

void port_fail(port_slot* slot) {
    if (!slot) return;
    port_close_handle(slot, slot->owner);
    if (slot->failed) return; // the same loss, reported again
    mark_line_lost(slot);
    // Each device's client redials on it: a tone reader sharing the radio's line as well.
    for_each_user(slot, [](device* user) {
        if (user->notify_window != 0 || user->notify_event != 0) device_notify(user, WM_SCAN_LINK_LOST, 0, 0);
    });
}

void port_update_squelch(port_slot* slot) {
    device* dev = slot ? slot->owner : nullptr;
    if (!dev || dev->squelch_line_mask == 0) return;
    bool open = (slot->snapshot.line_bits & dev->squelch_line_mask) != 0;
    if (dev->squelch_line_inverted) open = !open;
    dev->squelch_open = open ? 0xFF : 0;
}

void port_set_control_line(port_slot* slot, int action) {
    if (!slot || !slot->in_use || !is_serial_kind(slot->connection_kind)) return;
    BYTE* state;
    int line;
    if (action >= PORT_DTR_ON && action <= PORT_DTR_TOGGLE) {
        state = &slot->dtr_state;
        line = TIOCM_DTR;
    } else if (action >= PORT_RTS_ON && action <= PORT_RTS_TOGGLE) {
        state = &slot->rts_state;
        line = TIOCM_RTS;
    } else {
        return;
    }
    switch (action) {
    case PORT_DTR_ON:
    case PORT_RTS_ON:
        *state = 0xFF;
        break;
    case PORT_DTR_OFF:
    case PORT_RTS_OFF:
        *state = 0;
        break;
    default:
        *state = *state == 0xFF ? 0 : 0xFF;
        break;
    }
    if (*state == 0xFF)
        serial_set_modem_bits(slot, line, 0);
    else
        serial_set_modem_bits(slot, 0, line);
}

WORD port_reopen(device* dev) {
    port_slot* slot = device_port_slot(dev);
    if (!slot) return ENGINE_ERROR(SCAN_E_BAD_HANDLE);
    port_close(slot, dev);
    return port_connect(slot, dev);
}

// ---- Hooks --------------------------------------------------------------------------------

void port_set_driver_resolver(driver_entry_resolver resolver) {
    entry_resolver.store(resolver);
}

driver_entry_proc port_driver_entry(const device* dev) {
    driver_entry_resolver resolver = entry_resolver.load();
    return resolver && dev ? resolver(dev) : nullptr;
}

void port_set_modem_link(driver_entry_proc modem_link_proc) {
    modem_link.store(modem_link_proc);
}

driver_entry_proc port_modem_link() {
    return modem_link.load();
}

void port_set_gpib_link(const port_gpib_link* link) {
    gpib_link.store(link);
}

// ---- Configuration ------------------------------------------------------------------------

void port_set_config_file(const char* path) {
    std::lock_guard hold(config_mutex);
    config_file = path ? path : "";
}

std::string port_config_file() {
    {
        std::lock_guard hold(config_mutex);
        if (!config_file.empty()) return config_file;
    }
    const std::string folder = UserConfigFolder();
    return folder.empty() ? std::string() : folder + "/Veltrim.ini";
}

std::string port_map_lookup(const char* com_name, std::string* refusal) {
    if (refusal) refusal->clear();
    const std::string file = port_config_file();
    if (!com_name || !*com_name || file.empty()) return {};
    char path[1024] = {};
    GetPrivateProfileStringA("Ports", com_name, "", path, sizeof path, file.c_str());
    if (!*path) return {};
    // The port gets the radio's commands, and with them the user's rights: a map that another
    // user could have written could send them into any file or device the user may write.
    if (std::string why = ConfigurationFileRefusal(file); !why.empty()) {
        if (refusal)
            *refusal = std::string(com_name) + " is not opened at \"" + path +
                       "\": the port map can be changed by other users\nThe [Ports] section of a "
                       "configuration file that someone else could have written is not used: " +
                       why + ".";
        return {};
    }
    return path;
}

void port_note_refusal(const char* com_name, const std::string& refusal) {
    std::lock_guard hold(config_mutex);
    if (refusal.empty())
        port_layer_refusals.erase(port_layer_upper(com_name));
    else
        port_layer_refusals[port_layer_upper(com_name)] = refusal;
}

std::string port_refusal(const char* com_name) {
    std::lock_guard hold(config_mutex);
    const auto found = port_layer_refusals.find(port_layer_upper(com_name));
    return found == port_layer_refusals.end() ? std::string() : found->second;
}
