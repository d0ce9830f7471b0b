// The GPIB bus as Halvex drives it: the NI-488.2 calls it needs, answered by a back end.
//
// Back ends: the simulated bus (simulated_bus.h), always there, and linux-gpib, loaded with
// dlopen when its library is installed. VELTRIM_GPIB_BACKEND chooses: "sim", "linux-gpib",
// or unset/empty for linux-gpib when it loads and finds board "GPIB0", else the simulated bus.
// The choice is made once per process, on the first call.
//
// The calls keep their NI-488.2 names, inside namespace gpib so that they never collide with
// the symbols of a loaded libgpib. Each call leaves its status word, error and count for the
// calling thread (ThreadIbsta, ThreadIberr, ThreadIbcntl); no process-wide ibsta exists.
#pragma once

#include <atomic>
#include <cstdint>

namespace gpib {

// Status word bits (ibsta).
inline constexpr int ERR = 0x8000;  // the call failed
inline constexpr int TIMO = 0x4000; // time-out
inline constexpr int END = 0x2000;  // EOI or end-of-string seen
inline constexpr int SRQI = 0x1000; // the SRQ line is asserted
inline constexpr int RQS = 0x0800;  // the device requests service
inline constexpr int CMPL = 0x0100; // I/O complete
inline constexpr int REM = 0x0040;  // remote state
inline constexpr int CIC = 0x0020;  // controller in charge
inline constexpr int ATN = 0x0010;  // attention asserted

// Error codes (iberr), valid when ERR is set.
inline constexpr int EDVR = 0;  // system error / no such descriptor
inline constexpr int ECIC = 1;  // not controller in charge
inline constexpr int ENOL = 2;  // no listener on the bus
inline constexpr int EADR = 3;  // addressing error
inline constexpr int EARG = 4;  // invalid argument
inline constexpr int ESAC = 5;  // not system controller
inline constexpr int EABO = 6;  // I/O aborted (time-out or cancel)
inline constexpr int ENEB = 7;  // no such board
inline constexpr int ECAP = 11; // capability not offered
inline constexpr int EBUS = 14; // bus error

// Time-out codes for ibdev and ibtmo.
// clang-format off
enum TimeoutCode : int {
    TNONE = 0, T10us, T30us, T100us, T300us, T1ms, T3ms, T10ms, T30ms, T100ms, T300ms,
    T1s, T3s, T10s, T30s, T100s, T300s, T1000s
};
// clang-format on

inline constexpr int IbcAUTOPOLL = 0x0007; // ibconfig option: automatic serial polling

// End modes of Send and the termination of Receive.
inline constexpr int NULLend = 0;     // no EOI
inline constexpr int NLend = 1;       // LF with EOI after the data
inline constexpr int DABend = 2;      // EOI with the last byte
inline constexpr int STOPend = 0x100; // Receive stops on EOI only

using Addr4882_t = std::uint16_t;
constexpr Addr4882_t MakeAddr(int primary, int secondary) {
    return Addr4882_t((primary & 0xFF) | ((secondary & 0xFF) << 8));
}

// Notification callback: the descriptor, its status word, error and count at the event, and
// the reference data given to ibnotify. Answers the mask for the next notification (0: none).
using GpibNotifyCallback_t = int (*)(int ud, int ibsta, int iberr, long ibcntl, void* refData);

int ibfind(const char* boardName); // board descriptor, -1 on failure
int ibsic(int ud);                 // interface clear
int ibsre(int ud, int enable);     // remote enable
int ibtmo(int ud, int timeoutCode);
int ibconfig(int ud, int option, int value);
int ibdev(int boardIndex, int primary, int secondary, int timeoutCode, int eoi, int eosMode);
int ibonl(int ud, int online);       // 0 releases a device descriptor
int ibclr(int ud);                   // device clear
int ibrsp(int ud, char* statusByte); // serial poll
// Notifications run on the bus layer's own thread. Mask 0 (or ibonl 0) stops them and returns
// only when no callback for `ud` is still running (unless called from that callback).
// Valid mask bits for a device: TIMO, END, RQS, CMPL. TIMO makes the callback run, with TIMO
// set, when none of the others happened within the device's time-out.
int ibnotify(int ud, int mask, GpibNotifyCallback_t callback, void* refData);
void Send(int boardIndex, Addr4882_t address, const void* data, long count, int endMode);
// Stops at EOI (STOPend), after `count` bytes, or on the board's time-out.
void Receive(int boardIndex, Addr4882_t address, void* buffer, long count, int termination);

int ThreadIbsta();
int ThreadIberr();
long ThreadIbcntl();

// Calls of this thread that wait (Receive, serial poll) give up within about 10 ms once *flag
// is true, with ERR and EABO. nullptr: never. The linux-gpib back end cannot break off a call
// in progress; its calls end at their own time-outs.
void SetThreadCancelFlag(const std::atomic<bool>* flag);

enum class Backend { None, Simulated, LinuxGpib };
// The back end the calls use (chosen on first use).
Backend ActiveBackend();
const char* BackendName(Backend backend);
// Whether a bus back end can serve this process: the simulated bus always can unless
// linux-gpib was asked for by name and does not load. Cheap; touches no board.
bool BackendAvailable();

// Milliseconds of a time-out code (0 for TNONE: wait for ever; codes past T1000s clamp).
unsigned TimeoutMilliseconds(int timeoutCode);

} // namespace gpib
