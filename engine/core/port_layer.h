// The port layer: turns a device record's connection settings into an open port. It checks and
// normalises the port name, takes or shares one of the 10 port slots, opens the serial port,
// socket or GPIB pipe, configures the serial line, arms the port for the port thread and calls
// the device's driver with DRV_OPEN. It also closes ports, switches DTR and RTS and resets a
// slot's rings.
//
// Every function runs under engine_mutex (the dispatcher's device open, close and re-open, or a
// driver's state machine on the port thread). Statuses are 16-bit SCAN_* codes, 0 for success;
// each refusal is noted with engine_set_error.
//
// A "COMn" name stays "COMn" in the records (port number n x 8); the device path behind it comes
// from the configuration file's port map, section "Ports", key "COMn", value a device path such
// as /dev/serial/by-id/usb-...-if00-port0 or /dev/ttyUSB0. A COM name without a mapping fails to
// open as a missing port does (0xC000 + ENOENT). Only a character device is opened as a port: a
// path that leads to anything else (a file of the user's, a folder, a pipe) is refused before
// a byte is written (0xC000 + ENOTTY), and a map that another user could have written is not
// used at all (0xC000 + EPERM); port_refusal tells both in words.
#pragma once

#include "core/port_slot.h"
#include "engine/scan_records.h"
#include "win/types.h"

#include <string>

// Port-layer failures beyond those of scan_records.h.
enum : WORD {
    SCAN_E_PORT_NAME_LONG = 0x9902,
    SCAN_E_PORT_NAME_NOT_COM = 0x9903,
    SCAN_E_PORT_NUMBER = 0x9904,
    SCAN_E_SERIAL_GET_STATE = 0x9905,
    SCAN_E_SERIAL_TIMEOUTS = 0x9906,
    SCAN_E_SERIAL_SET_STATE = 0x9907,
    SCAN_E_SLOT_NOT_IN_USE = 0x9909,
    SCAN_E_SOCKET_CREATE = 0xA801,
    SCAN_E_SOCKET_BUFFERS = 0xA802,
    SCAN_E_SOCKET_NODELAY = 0xA803,
    SCAN_E_SOCKET_CONNECT = 0xA804,
    SCAN_E_SOCKET_BIND = 0xA805,
    SCAN_E_NO_IP_ADDRESS = 0xA901,
    SCAN_E_NO_IP_PORT = 0xA902,
};

// Socket buffer sizes of network ports.
inline constexpr int PORT_SOCKET_RECEIVE_BUFFER = 262144;
inline constexpr int PORT_SOCKET_SEND_BUFFER = 131072;
// How long the port thread lets a TCP connect run before it gives the port up (engine ticks):
// as long as the device wait loop waits for a network device.
inline constexpr DWORD PORT_CONNECT_TIMEOUT_MS = 20000;

// Control-line actions of port_set_control_line.
enum : int {
    PORT_DTR_ON = 0,
    PORT_DTR_OFF = 1,
    PORT_DTR_TOGGLE = 2,
    PORT_RTS_ON = 3,
    PORT_RTS_OFF = 4,
    PORT_RTS_TOGGLE = 5,
};

// Normalises the port fields before a slot is taken: network kinds get port number = IP port
// and PortName "TCP", IEEE-488 keeps its GPIB address and gets "IEEE-488", serial names are
// upper-cased and checked ("COM1".."COM99", port number n x 8).
WORD port_parse_name(device* dev);
// Takes a free slot for the device alone; 0, or -1 when none is left or the port is taken.
int port_slot_alloc(device* dev);
// Joins a matching shared slot or takes a new shareable one; 0 or -1. A device joining an open
// line gets the port-open flag; one joining a line that failed gets the connection-lost flag.
int port_slot_share(device* dev);
// Drops the device from its slot (a device still on it becomes the owner when it was that);
// the slot is freed at zero users.
void port_slot_release(device* dev);
// Users of the slot that matches the device's address and port (0 when none).
int device_shared_port_users(const device* dev);

// Opens the port of the slot, calls DRV_OPEN and arms the port for the port thread.
WORD port_connect(port_slot* slot, device* dev);
// Applies serial settings (drivers call it to change the baud rate): baud 0xFFFF is 115200;
// data bits code 2 is 7 bits, else 8; stop bits code 1 is two, else one; parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space, other values keep the current parity. Does nothing for slots that
// are not open serial ports.
WORD port_configure_serial(port_slot* slot, device* dev, WORD baud, BYTE parity, BYTE data_bits_code,
                           BYTE stop_bits_code);
// Closes the port (the GPIB link is told first) and disarms the slot; the slot stays taken.
void port_close(port_slot* slot, device* dev);
// Closes the descriptor only and clears the port-open flag of the device and of every device on
// the line.
void port_close_handle(port_slot* slot, device* dev);
// A port that failed under the port thread: closes the descriptor and sets the port-failure flag
// (0x1000) of every device bound to the line, clearing their port-open flag (0x40). The first
// failure since the line was connected also tells each of them WM_SCAN_LINK_LOST (device_notify:
// its window, or its event): nothing reads the flags of a radio that is only being watched, and
// its client redials on that message. A successful port_connect, through any of the devices,
// clears the flag on all of them.
void port_fail(port_slot* slot);
// Sets the owner's squelch-open byte from the modem line its Signal setting names (the squelch
// line mask and inverted byte of the device); nothing when it has none.
void port_update_squelch(port_slot* slot);
// Switches DTR or RTS (PORT_DTR_* / PORT_RTS_*) of a serial slot in use.
void port_set_control_line(port_slot* slot, int action);
// Zeroes the snapshot (and with it the receive callbacks), sets its reset flag and both ring
// sizes to 200.
void port_reset_rings(port_slot* slot);
// True while any slot is taken.
bool port_slots_in_use();

// Device re-open (API instruction 108): closes the device's port and connects it again, which
// calls DRV_OPEN again. SCAN_E_BAD_HANDLE when the device has no slot.
WORD port_reopen(device* dev);

// --- Hook points for the pieces that bind drivers and links ---------------------------------

// A driver family's entry: entry(op, device, engine or null, pointer) -> status.
using driver_entry_proc = WORD (*)(int op, device* dev, void* engine, void* pointer);
// How the port layer finds a device's driver entry (the device table keeps the entries; the
// record holds only a handle). Until one is installed, devices have no callable entry.
using driver_entry_resolver = driver_entry_proc (*)(const device* dev);
void port_set_driver_resolver(driver_entry_resolver resolver);
// The device's entry, or null.
driver_entry_proc port_driver_entry(const device* dev);

// The dial-up modem wrapper: port_connect sends DRV_OPEN of kinds 1 and 5 to it, and a carrier
// drop is not reported as a lost link while it is the device's entry.
void port_set_modem_link(driver_entry_proc modem_link_proc);
driver_entry_proc port_modem_link();

// The GPIB pipe link (connection kind 4). connect creates the local message socket of the
// device's GPIB address, listening, and answers its descriptor in *listening_fd (the port
// thread accepts the server's connection as the slot's first read), or a status; close tells
// the server before the descriptor is closed. Without a link, kind 4 fails with 0xAB04.
struct port_gpib_link {
    WORD (*connect)(port_slot* slot, device* dev, int* listening_fd);
    void (*close)(port_slot* slot, device* dev);
};
void port_set_gpib_link(const port_gpib_link* link);

// --- Configuration ----------------------------------------------------------------------------

// The configuration file whose "Ports" section maps COM names to device paths. The engine's
// start-up sets it to the client's configuration file; while unset (or set to null or "") the
// default is "Veltrim.ini" in the user's configuration folder.
void port_set_config_file(const char* path);
std::string port_config_file();
// The device path mapped to a COM name ("COM3"), or "" when there is none. A map read from a
// configuration file that someone else could have written is not used: the answer is "" and
// `refusal` (when given) says why in the words of port_refusal; otherwise it is emptied.
std::string port_map_lookup(const char* com_name, std::string* refusal = nullptr);
// Why the last open of a COM name was refused without a byte written, in words naming the COM
// name and the path: a first line for a status, a line break, then the explanation. "" when the
// last open went through the map (it may still have failed, as its status tells). The names
// are matched without regard to case.
void port_note_refusal(const char* com_name, const std::string& refusal);
std::string port_refusal(const char* com_name);

// Resolves a host name or dotted address to an IPv4 address in network order; 0 or
// SCAN_E_HOST_UNRESOLVED.
WORD port_resolve_host(const char* host, DWORD* ipv4_address);
// A networked record whose address is -1 gets its host name resolved into its address. Called
// before engine_mutex is taken: a slow name server must not hold the port thread up. SCAN_OK
// (also when there is nothing to resolve), or SCAN_E_HOST_UNRESOLVED.
WORD port_resolve_record_host(device* record);
